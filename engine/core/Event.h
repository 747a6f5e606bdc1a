#pragma once
// Multicast callback. Handlers run in the order they were added; handlers added during an
// invocation run from the next invocation on, handlers removed during it are skipped.
// Invoking allocates nothing: handlers are called in place. Handlers added while a call is
// running wait in a side list, so the list being walked never moves under a running handler.
#include "engine/core/Arena.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace strat {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Id = uint32_t; // 0 is never a valid id

    Id Add(Handler h) {
        (depth_ > 0 ? added_ : handlers_).push_back({++lastId_, std::move(h)});
        return lastId_;
    }
    void Remove(Id id) {
        if (id == 0) return;
        for (auto& e : handlers_)
            if (e.id == id) e.id = 0;
        for (auto& e : added_)
            if (e.id == id) e.id = 0;
        if (depth_ == 0) Compact();
    }
    void Clear() {
        for (auto& e : handlers_) e.id = 0;
        for (auto& e : added_) e.id = 0;
        if (depth_ == 0) Compact();
    }
    bool Empty() const {
        for (auto& e : handlers_)
            if (e.id != 0) return false;
        for (auto& e : added_)
            if (e.id != 0) return false;
        return true;
    }
    void Invoke(Args... args) {
        ++depth_;
        const size_t n = handlers_.size();
        for (size_t i = 0; i < n; ++i)
            if (handlers_[i].id != 0) handlers_[i].fn(args...); // removal only clears the id
        if (--depth_ == 0) {
            for (auto& e : added_) handlers_.push_back(std::move(e));
            added_.clear();
            Compact();
        }
    }
    void operator()(Args... args) { Invoke(args...); }
    Event& operator+=(Handler h) {
        Add(std::move(h));
        return *this;
    }

private:
    struct Entry {
        Id id;
        Handler fn;
    };
    void Compact() {
        std::erase_if(handlers_, [](const Entry& e) { return e.id == 0; });
    }
    // In the object arena: an event is a field of the object or component that raises it.
    ArenaVector<Entry> handlers_;
    ArenaVector<Entry> added_; // added while invoking
    Id lastId_ = 0;
    int depth_ = 0;
};

} // namespace strat

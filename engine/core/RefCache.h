#pragma once
// What one reference read, kept until any object dies: a reference held by a component and read
// every frame then costs no look-up in the handle table (a cache miss per read when the target
// lives far away in it). Reads exactly what `ref.get()` would, since a handle's read changes only
// when an object dies.
#include "engine/core/Object.h"

#include <cstdint>

namespace strat {

namespace detail {
// Bumps whenever an object dies.
extern constinit uint64_t gHandleReleases;
} // namespace detail

template <class T>
class RefCache {
public:
    T* get(const Ref<T>& ref) {
        const RefBase& key = ref;
        if (releases_ != detail::gHandleReleases || !(key == key_)) {
            key_ = key;
            releases_ = detail::gHandleReleases;
            ptr_ = ref.get();
        }
        return ptr_;
    }

private:
    RefBase key_;
    uint64_t releases_ = ~uint64_t(0);
    T* ptr_ = nullptr;
};

} // namespace strat

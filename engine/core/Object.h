#pragma once
// Base of scene objects and components, and the generational handles that refer to them.
// A handle is (slot, generation); slot 0 is null. When an object is really destroyed (end of
// frame) its slot's generation moves on, so every handle to it reads empty from then on.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

namespace strat {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t handleSlot() const { return slot_; }
    uint32_t handleGeneration() const { return gen_; }
    // Unique for the run; stable while the object lives.
    uint64_t instanceId() const { return id_; }
    // Number of the object's concrete class, which keys the cast caches below:
    // kSceneObjectCastType, a ComponentType's id once the component is attached, 0 before.
    uint32_t castType() const { return castType_; }
    bool isSceneObject() const;

    // Scene objects and components come from the object arena (Arena.h): what is made together
    // lies together, on huge pages. Deletion passes the concrete class's size back.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t align);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept;
    static void operator delete(void*, void*) noexcept {}

private:
    friend class SceneObject;
    uint32_t slot_;
    uint32_t gen_;
    uint64_t id_;
    uint32_t castType_ = 0;
};

constexpr uint32_t kSceneObjectCastType = 1;
inline bool Object::isSceneObject() const { return castType_ == kSceneObjectCastType; }

namespace detail {
struct HandleSlot {
    Object* ptr = nullptr;
    uint32_t gen = 1;
    uint32_t nextFree = 0;
};
// The handle table's slots as handles read them; the table refreshes it whenever it grows.
// Inline, since every Ref read goes through it.
struct HandleView {
    const HandleSlot* slots = nullptr;
    uint32_t count = 0;
};
extern constinit HandleView gHandles;
inline Object* ResolveHandle(uint32_t slot, uint32_t gen) {
    if (slot >= gHandles.count) return nullptr;
    const HandleSlot& s = gHandles.slots[slot];
    return s.gen == gen ? s.ptr : nullptr;
}

// Casts by table: per target class, the pointer offset from the Object part to the target for
// each concrete class, learnt by one dynamic_cast the first time a class is met. After that a
// lookup (exact class, base class or interface) is an index and two compares.
constexpr int32_t kCastUnknown = INT32_MIN;
constexpr int32_t kCastNo = INT32_MIN + 1;
struct CastCache {
    std::vector<int32_t> offsets; // by castType; kCastUnknown, kCastNo or an offset in bytes
};
template <class T>
inline CastCache castCache; // constant-initialised: no guard on the hot path
void* CastSlow(Object* o, CastCache& cache, void* (*probe)(Object*));
template <class T>
void* CastProbe(Object* o) {
    return dynamic_cast<T*>(o);
}
template <class T>
T* Cast(Object* o) {
    const CastCache& cache = castCache<T>;
    const uint32_t type = o->castType();
    if (type < cache.offsets.size()) {
        const int32_t off = cache.offsets[type];
        if (off > kCastNo) return reinterpret_cast<T*>(reinterpret_cast<char*>(o) + off);
        if (off == kCastNo) return nullptr;
    }
    return static_cast<T*>(CastSlow(o, castCache<T>, &CastProbe<T>));
}
} // namespace detail

// Untyped handle; the typed Ref<T> below is what gameplay code holds.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* o) {
        if (o) {
            slot_ = o->handleSlot();
            gen_ = o->handleGeneration();
        }
    }
    Object* object() const { return slot_ ? detail::ResolveHandle(slot_, gen_) : nullptr; }
    void Reset() { slot_ = gen_ = 0; }
    void Set(const Object* o) { *this = RefBase(o); }
    bool IsNullHandle() const { return slot_ == 0; }
    uint32_t handleSlot() const { return slot_; } // what Object::handleSlot() was when made
    // For walks over many handles: asks for the table entry a later read goes through, and (once
    // that entry is in) for the first two lines of the object it names. Neither waits on memory
    // beyond the entry, nor checks the generation; a stale entry only wastes the request.
    void PrefetchEntry() const {
        if (slot_ < detail::gHandles.count) __builtin_prefetch(&detail::gHandles.slots[slot_]);
    }
    void PrefetchTarget() const {
        if (slot_ >= detail::gHandles.count) return;
        if (const char* o = reinterpret_cast<const char*>(detail::gHandles.slots[slot_].ptr)) {
            __builtin_prefetch(o);
            __builtin_prefetch(o + 64);
        }
    }
    friend bool operator==(const RefBase& a, const RefBase& b) {
        return a.slot_ == b.slot_ && a.gen_ == b.gen_;
    }

private:
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

// Weak reference to a scene object or component (or an interface a component implements).
// A destroyed target reads as null.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : RefBase(ToObject(p)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : RefBase(other) {}

    T* get() const {
        Object* o = object();
        if (!o) return nullptr;
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<T*>(o);
        else
            return detail::Cast<T>(o);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }
    Ref& operator=(T* p) {
        Set(ToObject(p));
        return *this;
    }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    static const Object* ToObject(T* p) {
        if constexpr (std::is_base_of_v<Object, T>)
            return p;
        else
            return dynamic_cast<const Object*>(p); // when a reference is made, not when it is read
    }
};

// True when the reference is set and its target still lives.
template <class T>
bool Alive(const Ref<T>& r) {
    return r.get() != nullptr;
}

} // namespace strat

#pragma once
// Behaviour attached to a scene object. The world calls its hooks at fixed moments of the frame
// (see World.h for the order). Hooks a class does not override cost nothing: the world keeps a
// list per hook and only lists the components whose class overrides it.
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace strat {

class SceneObject;
class World;
class Collider;
struct ComponentType;

enum HookBit : uint32_t {
    kHookTick = 1u << 0,
    kHookLateTick = 1u << 1,
    kHookPhysicsTick = 1u << 2,
    kHookTriggerEnter = 1u << 3, // trigger bits: reports skip classes that do not listen
    kHookTriggerStay = 1u << 4,
    kHookTriggerExit = 1u << 5,
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& object() const { return *object_; }
    World& world() const { return *world_; } // kept here: ticks ask often, the object is a miss away
    const ComponentType& type() const { return *type_; }
    const char* typeName() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool activeAndEnabled() const;
    bool started() const { return started_; }
    bool destroyQueued() const { return destroyQueued_; }
    // A component with nothing to do each frame until something happens to it rests its tick:
    // the frame's pass then skips it without reading it, and it keeps its place in the order
    // for when it is woken. Going dormant and live again wakes it too.
    void SetTickResting(bool rest);

    // Lookups on the owning object and its hierarchy (defined in SceneObject.h).
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

    // Timed routines. A routine runs at once up to its first wait; it stops when the object is
    // deactivated or destroyed, or when stopped by handle.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Designer fields, in declaration order.
    virtual void Reflect(Reflector&) {}
    // Values that read well but cannot work (a health of 0), found after the fields are read;
    // the content loader reports each with file, object and component.
    struct FieldFault {
        std::string field;
        std::string message;
    };
    virtual void CheckContent(std::vector<FieldFault>& /*faults*/) const {}

    // ---- hooks ----
    virtual void OnCreate() {} // once, when the object first becomes active
    virtual void OnStart() {}  // once, before the first tick, while enabled and active
    virtual void OnTick() {}   // every frame
    virtual void OnLateTick() {}
    virtual void OnPhysicsTick() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {} // only for components whose OnCreate ran
    virtual void OnAppPause(bool /*paused*/) {}
    virtual void OnAppQuit() {}

private:
    friend class World;
    friend struct ValidateProbe; // tests break the bookkeeping on purpose
    friend class SceneObject;
    // First, in the Object part's tail padding: with the vtable pointer these are what the
    // hook passes and the start pass read, so they share the object's first 32 bytes.
    bool started_ = false;
    bool live_ = false; // OnEnabled ran and OnDisabled has not: listed in the hook lists
    bool enabled_ = true;
    bool destroyQueued_ = false;
    SceneObject* object_ = nullptr;
    World* world_ = nullptr; // the object's
    const ComponentType* type_ = nullptr;
    bool created_ = false;
    bool noticed_ = false; // systems heard OnComponentLive and not yet OnComponentDormant
    bool startQueued_ = false;
    int32_t hookIndex_[3] = {-1, -1, -1};
    uint32_t typeIndex_ = UINT32_MAX;       // place in the world's by-class list; UINT32_MAX: not listed
    std::vector<Routine::Handle> routines_; // live until the world compacts them
};

} // namespace strat

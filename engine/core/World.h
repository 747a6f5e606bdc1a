#pragma once
// The world owns scenes, scene objects, systems and the frame loop. One Step() is one frame:
//   1 load      finish a pending scene load, then the scene-loaded notification
//   2 input     latch input, then the systems' input step (devices, UI pointer events), so that
//               physics ticks already read this frame's input
//   3 start     start hooks of components that became live
//   4 physics   per fixed step: start hooks of components that became live since, physics-tick
//               hooks, routines waiting for a physics tick, start hooks again, the systems'
//               physics step (which delivers trigger reports)
//   5 tick      start hooks of components that became live during physics, frame-tick hooks,
//               then routines whose wait ended, then the systems' update
//   6 late      late-tick hooks, then the systems' late update
//   7 render    the systems' render step
//   8 end       end-of-frame routines, delayed and deferred destruction
// Start comes first: a component that became live gets OnStart before its first physics tick,
// trigger report or frame tick, in the order it became live. Passes iterate a snapshot: what
// goes live during a hook pass is skipped by that pass, what is removed during it is skipped.
// The order between components inside one hook is not defined.
#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Event.h"
#include "engine/core/HostServices.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace strat {

class Content;
class Input;

struct Time {
    float deltaTime = 0;         // seconds of game time this frame (fixed step inside physics ticks)
    float unscaledDeltaTime = 0; // real seconds this frame
    double time = 0;             // game seconds since start
    double unscaledTime = 0;     // real seconds since start (as stepped)
    double fixedTime = 0;        // game seconds at the current physics tick
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maxDeltaTime = 1.0f / 3.0f;
    int maxPhysicsStepsPerFrame = 8; // a slow frame must not spiral
    int64_t frameCount = 0;
    bool inPhysicsTick = false;
};

enum class Phase : int { Load, Input, Start, Physics, Tick, Late, Render, End, Count };
const char* PhaseName(Phase p);

struct FrameProfile {
    std::array<double, int(Phase::Count)> lastMs{};    // last frame, per phase
    std::array<double, int(Phase::Count)> averageMs{}; // smoothed over recent frames
    double lastFrameMs = 0;
    int physicsStepsLastFrame = 0;
};

// Engine services that live beside the frame loop (physics, navigation, render, audio…).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnPhysicsStep(float /*dt*/) {}
    virtual void OnInput() {}
    virtual void OnUpdate(float /*dt*/) {}
    virtual void OnLateUpdate(float /*dt*/) {}
    virtual void OnRender() {}
    virtual void OnSceneLoaded(int /*scene*/) {}
    virtual void OnBeforeSceneUnload(int /*scene*/) {}
    virtual void OnAppPause(bool /*paused*/) {}
    // A component went live (after its OnEnabled) or dormant (before its OnDisabled, also on
    // destruction), so that systems keep their own lists instead of scanning. A system made
    // later hears only later changes: it finds what is already live in OnAttached.
    virtual void OnComponentLive(Component& /*c*/) {}
    virtual void OnComponentDormant(Component& /*c*/) {}
    // Right after the system is created; a system made after a scene load reads that scene's
    // settings here, since it missed the load.
    virtual void OnAttached() {}
    // Lower first, within a phase.
    virtual int order() const { return 0; }
    World& world() const { return *world_; }

private:
    friend class World;
    World* world_ = nullptr;
};

struct WorldConfig {
    uint64_t seed = 1;
    std::filesystem::path contentDir; // empty: no content (tests building scenes in code)
    std::filesystem::path saveDir;    // empty: preferences kept in memory only
};

namespace detail {
uint32_t NextSystemKey();
// A small number per system class, so that System<S>() is an index rather than a hash lookup.
template <class S>
uint32_t SystemKey() {
    static const uint32_t key = NextSystemKey();
    return key;
}
} // namespace detail

class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The live world (the game runs one); singletons find their object through it. With several,
    // the newest still alive, whatever order they are destroyed in.
    static World* Current();

    // ---- objects ----
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // Queues the object (with its children) or component for destruction at the end of the
    // frame, or after `delay` seconds of game time.
    void Destroy(Object* target, float delay = 0);
    // Deep copy of an object tree (a template or a live object) into the active scene,
    // references inside the tree remapped to the copy.
    SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    SceneObject* Instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                             SceneObject* parent = nullptr);
    template <class T>
    T* Instantiate(const T& component, const Vec3& position, const Quat& rotation,
                   SceneObject* parent = nullptr) {
        SceneObject* copy = Instantiate(component.object(), position, rotation, parent);
        return copy ? MatchingComponent<T>(component, *copy) : nullptr;
    }
    // Moves a root object to the kept scene so that it survives scene loads.
    void KeepAcrossLoads(SceneObject* object);

    // ---- lookup (loaded and kept scenes; templates excluded) ----
    SceneObject* FindObject(std::string_view name) const; // active objects only
    SceneObject* FindWithTag(std::string_view tag) const; // active objects only
    void FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    SceneObject* FindByPath(std::string_view path) const; // "/Root/Child"
    // Both visit only objects that hold a matching class (the by-class index below), in the
    // order of the world's object slots, as a walk over every object would.
    // Whether components of that class are (or implement) a T; the sample, one of them, is only
    // read the first time the pair is met.
    template <class T>
    static bool ClassCasts(uint32_t type, Component* sample) {
        const std::vector<int32_t>& offsets = detail::castCache<T>.offsets;
        if (type < offsets.size() && offsets[type] != detail::kCastUnknown)
            return offsets[type] != detail::kCastNo;
        return detail::Cast<T>(sample) != nullptr;
    }
    template <class T>
    T* FindComponent(bool includeInactive = false) const {
        SceneObject* best = nullptr;
        for (uint32_t type : typesSeen_) {
            const std::vector<Component*>& list = byType_[type].items;
            if (list.empty() || !ClassCasts<T>(type, list.front())) continue;
            for (Component* listed : list) {
                SceneObject* o = listed->object_;
                if (best && o->worldIndex_ >= best->worldIndex_) continue;
                if (o->destroyQueued_ || (!includeInactive && !o->activeInTree_)) continue;
                if (Component* c = o->ComponentOf<T>())
                    if (includeInactive || c->enabled_) best = o;
            }
        }
        return best ? detail::Cast<T>(best->ComponentOf<T>()) : nullptr;
    }
    template <class T>
    void FindComponents(std::vector<T*>& out, bool includeInactive = false) const {
        std::vector<SceneObject*>& holders = findScratch_;
        holders.clear();
        for (uint32_t type : typesSeen_) {
            const std::vector<Component*>& list = byType_[type].items;
            if (list.empty() || !ClassCasts<T>(type, list.front())) continue;
            for (Component* listed : list) {
                SceneObject* o = listed->object_;
                if (!o->destroyQueued_ && (includeInactive || o->activeInTree_)) holders.push_back(o);
            }
        }
        std::sort(holders.begin(), holders.end(),
                  [](const SceneObject* a, const SceneObject* b) { return a->worldIndex_ < b->worldIndex_; });
        holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
        for (SceneObject* o : holders) o->GetComponents<T>(out);
    }
    template <class F>
    void ForEachObject(F&& f) const {
        for (SceneObject* o : objects_)
            if (o) f(*o);
    }
    size_t objectCount() const;
    // Objects active in the scenes (templates never are), kept as activity changes: no walk.
    size_t objectsInPlay() const { return inPlay_; }

    // ---- templates ----
    // The stored template of that name (loaded from content on first use), or null with an
    // error naming it.
    SceneObject* Template(std::string_view name);
    // Adds a template tree built in code (tests, generated content).
    SceneObject* CreateTemplate(std::string name);

    // ---- scenes ----
    // Replaces the open scenes on a later frame; kept objects survive.
    bool LoadSceneAsync(std::string_view name);
    bool sceneLoadPending() const { return !pendingScene_.empty(); }
    const std::string& activeSceneName() const { return activeSceneName_; }
    int activeScene() const { return activeScene_; }
    Event<const std::string&> sceneLoaded;
    // Loads a scene at once (start-up and tests); false with errors logged when refused.
    bool LoadSceneNow(std::string_view name);

    // ---- frame ----
    void Step(float realSeconds);
    const Time& time() const { return time_; }
    void SetTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }
    void SetFixedDeltaTime(float s) { time_.fixedDeltaTime = s; }
    const FrameProfile& profile() const { return profile_; }
    Phase phase() const { return phase_; }

    // ---- application notifications ----
    void NotifyPause(bool paused);
    void NotifyQuit();

    // ---- services ----
    Random& random() { return random_; }
    Input& input() { return *input_; }
    Content& content() { return *content_; }
    // From the platform layer (HostServices).
    PreferenceStore& prefs() { return services().prefs(); }
    AppServices& app() { return services().app(); }
    const WorldConfig& config() const { return config_; }

    template <class S>
    S& System() {
        const uint32_t key = detail::SystemKey<S>();
        if (key < systemsByKey_.size() && systemsByKey_[key]) return static_cast<S&>(*systemsByKey_[key]);
        auto it = systems_.find(std::type_index(typeid(S)));
        if (it != systems_.end()) return static_cast<S&>(*it->second);
        auto s = std::make_unique<S>();
        S& ref = *s;
        AddSystem(std::type_index(typeid(S)), key, std::move(s));
        return ref;
    }
    template <class S>
    S* FindSystem() const {
        const uint32_t key = detail::SystemKey<S>();
        return key < systemsByKey_.size() ? static_cast<S*>(systemsByKey_[key]) : nullptr;
    }

    // Called by SceneObject and Component; not for gameplay code.
    void OnComponentAttached(Component& c);
    void OnComponentEnabledChanged(Component& c);
    void OnActiveChanged(SceneObject& o);
    void OnParentChanged(SceneObject& o);
    RoutineId StartRoutine(Component& owner, Routine r);
    void StopRoutine(Component& owner, RoutineId id);
    void StopAllRoutines(Component& owner);
    void BeginWait(Routine::promise_type& p, WaitKind kind, double seconds);
    bool StartChildRoutine(Routine::Handle parent, Routine::Handle child);
    // Copies the designer fields of one component into another of the same type.
    static void CopyFields(Component& from, Component& to);
    // Runs creation hooks for a freshly built tree (scene load, instantiate).
    void ActivateTree(SceneObject& root);
    // Removes a tree that was built but never activated (a refused scene).
    void DiscardTree(SceneObject& root);
    // Creates an object in a given scene (content loading).
    SceneObject* CreateObjectInScene(std::string name, int scene) {
        return NewObject(std::move(name), scene);
    }
    // Layer names ("Default" is 0); -1 for an unknown name.
    int LayerNamed(std::string_view name) const;
    std::string LayerName(int layer) const;
    void SetLayerName(int layer, std::string name);
    bool building() const { return building_ > 0; }
    bool shuttingDown() const { return shuttingDown_; } // objects are going with the world

    // ---- validation ----
    // Whole-world consistency check: hook lists against live components, parent/child
    // symmetry, the handle table, the start queue, cached world poses. Returns one line per
    // fault; empty when sound. Allocates nothing when sound.
    std::vector<std::string> Validate() const;
    // When set, every world validates after each Step and hands faults here (test builds).
    using StepCheck = void (*)(const World& world, const std::vector<std::string>& faults);
    static void SetStepCheck(StepCheck check) { stepCheck_ = check; }

private:
    friend class SceneObject;
    friend class Content;
    friend struct ValidateProbe; // tests break the bookkeeping on purpose
    template <class T>
    static T* MatchingComponent(const T& original, SceneObject& copy);
    SceneObject* NewObject(std::string name, int scene);
    void AddSystem(std::type_index type, uint32_t key, std::unique_ptr<WorldSystem> s);
    void IndexComponent(Component& c);
    void UnindexComponent(Component& c);
    void ApplyActive(SceneObject& o, bool wasActive);
    void GoLive(Component& c);
    void GoDormant(Component& c);
    void RunStarts();
    HostServices& services();
    void ValidateObject(const SceneObject& o, std::vector<std::string>& out) const;
    void ListHooks(Component& c);
    void UnlistHooks(Component& c);
    friend class Component; // RestHook
    void RestHook(Component& c, int hook, bool rest);
    void DestroyNow(SceneObject& root);
    size_t CollectTree(SceneObject& root, bool activeOnly);
    void DestroyChildless(SceneObject& o);
    void DestroyComponentNow(Component& c);
    void FlushDestroyed();
    void FinishSceneLoad();
    void UnloadScenes(int keep);
    SceneObject* InstantiateAt(const SceneObject& original, SceneObject* parent, const Vec3* position,
                               const Quat* rotation);
    // RefreshActive of a tree, keeping the count of objects in play.
    void RefreshActiveCounted(SceneObject& o, bool parentActive);
    size_t ActiveBelow(const SceneObject& o);
    void RunPhysicsTicks();
    template <void (Component::*Hook)()>
    void RunHookPass(int hook);
    void ResumeRoutines(WaitKind kind);
    void Resume(Routine::Handle h);
    void CompactRoutines();
    void CompactHooks();
    SceneObject* CopyTree(const SceneObject& src, SceneObject* parent, int scene,
                          std::unordered_map<const Object*, Object*>& map);
    void TimePhase(Phase p, std::chrono::steady_clock::time_point& t0);

    WorldConfig config_;
    Time time_;
    FrameProfile profile_;
    Phase phase_ = Phase::Load;
    Random random_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<HostServices> services_;

    std::vector<SceneObject*> objects_; // owning (freed in DestroyNow); null holes reused
    size_t inPlay_ = 0;                 // of objects_, those active in the tree
    std::vector<size_t> freeObjectSlots_;
    std::array<std::vector<Component*>, 3> hookLists_;
    // Beside each list, each entry's object (null at holes), which the passes ask for ahead, with
    // the lowest bit set while the entry rests (Component::SetTickResting): the passes skip it
    // without reading the component.
    std::array<std::vector<SceneObject*>, 3> hookObjects_;
    bool hookHoles_ = false;
    std::array<size_t, 3> hookHoleCount_{};                             // null entries in each list
    std::array<size_t, 3> hookFirstHole_{SIZE_MAX, SIZE_MAX, SIZE_MAX}; // the first of them
    std::vector<Component*> startQueue_;
    std::vector<RefBase> destroyQueue_;
    std::vector<RefBase> destroyFlushing_;
    struct DelayedDestroy {
        RefBase target;
        double at;
    };
    std::vector<DelayedDestroy> delayedDestroy_;
    std::vector<Routine::Handle> routines_;
    RoutineId nextRoutineId_ = 1;
    double accumulator_ = 0;

    std::unordered_map<std::type_index, std::unique_ptr<WorldSystem>> systems_;
    std::vector<WorldSystem*> systemOrder_;
    std::vector<WorldSystem*> systemsByKey_; // by detail::SystemKey; null where none was made

    int activeScene_ = 0;
    int nextScene_ = 1;
    std::string activeSceneName_;
    std::string pendingScene_;
    bool shuttingDown_ = false;
    static inline StepCheck stepCheck_ = nullptr;
    std::array<std::string, 32> layerNames_{};
    int building_ = 0; // > 0 while a tree is assembled: lifecycle hooks wait for ActivateTree
    int64_t physicsTicks_ = 0;
    bool systemsDirty_ = false;
    std::vector<Component*> startSnapshot_;
    mutable std::vector<const SceneObject*> validateStack_; // scratch of Validate
    std::vector<SceneObject*> destroyStack_;                // scratch of DestroyNow
    std::vector<SceneObject*> walk_;                        // scratch of CollectTree
    std::vector<SceneObject*> activeStack_;                 // scratch of RefreshActive, CollectTree
    uint64_t treeStamps_ = 0;                               // last SceneObject::treeStamp() handed out
    // Components of non-template objects by concrete class (castType), each knowing its place
    // (Component::typeIndex_); typesSeen_ lists the classes met, so finds skip the rest.
    struct ByType {
        std::vector<Component*> items;
        bool met = false;
    };
    std::vector<ByType> byType_;
    std::vector<uint32_t> typesSeen_;
    mutable std::vector<SceneObject*> findScratch_; // scratch of FindComponents
};

template <class T>
T* World::MatchingComponent(const T& original, SceneObject& copy) {
    // The copy has the same component layout as the original tree's root.
    const SceneObject& src = original.object();
    for (size_t i = 0; i < src.components().size() && i < copy.components().size(); ++i)
        if (src.components()[i].get() == &original) return detail::Cast<T>(copy.components()[i].get());
    return copy.GetComponent<T>();
}

} // namespace strat

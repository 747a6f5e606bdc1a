#pragma once
// The physics system of a World (`world.System<PhysicsWorld>()`), on Bullet.
//
// Each physics tick (OnPhysicsStep), in this order:
//   1 poses of objects moved by code are read (unchanged ones are skipped by pose version),
//     collider edits and layer changes are picked up;
//   2 constant forces are applied and Bullet steps the dynamic bodies, which collide with
//     level geometry, with each other and with code-moved solids near them;
//   3 dynamic bodies write their pose back to their objects;
//   4 trigger overlaps are found and diffed against the previous tick, then delivered to every
//     live component of both objects (and of the body's object when a collider sits on a
//     child of a body): all exits, then all enters, then all stays, each in a fixed order.
// A pair reports when at least one collider is a trigger, their layers collide and they do
// not belong to the same body or object. Enter comes on the first tick of an overlap, stay on
// each later tick while it lasts, exit on the first tick without it. Two static colliders
// never pair.
//
// A collider that leaves its pairs for any reason (disabled, its object or an ancestor
// deactivated, as pools do, queued for destruction or destroyed, its trigger or static flag
// changed) ends them with an exit at the next report, in the order of the other exits; a
// collider destroyed before that report has its exits delivered as it is destroyed, while it
// can still be named. Coming back while overlapping is a new enter. A scene unload or the
// world's end takes its colliders without reports.
//
// Who hears: the live components of both objects (and of the body's object when a collider
// sits on a child of a body) whose class overrides the hook. A component hears in live
// periods: a period starts with an enter, on the next report, for every overlap already going
// on, and ends silently when it goes dormant. So a component hears an exit or a stay only for
// an enter it heard in the same period, and a list kept from enters and exits, cleared in
// OnDisabled, is always true. The side that went hears nothing unless its components are
// still live (only the collider went): then they hear the exit too.
//
// Handlers may move, create, disable and destroy objects (or load a scene): moves count from
// the next tick; when a collider goes while its enter is being reported, those that had not
// heard it yet hear neither it nor its exit; an object queued for destruction hears nothing more.
// Trigger volumes are not Bullet objects: pairs come from our own grid and closed-form tests
// (meshes go through Bullet's narrow phase), so code-moved pairs report like any other.
//
// Scene settings (the scene file's "settings" object), read when a scene loads; a load first
// resets gravity and the layer matrix (to layers.json's, engine/core/Layers.h):
//   "physics": { "gravity": [0, -9.81, 0],
//                "ignore": [ ["Player", "PlayerBullets"], ["Enemy", 9] ] }
// "ignore" lists pairs of layers (names from the layer table, or numbers 0..31) that neither
// collide nor report triggers; a layer may be paired with itself.
//
// Queries see colliders at their poses as of the last step (and new ones at the pose they were
// enabled with); SyncTransforms() brings them up to date first.
#include "engine/core/World.h"
#include "engine/physics/Bounds.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace strat {

class Collider;
class PhysicsBody;
class ConstantForce;

constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
};

class PhysicsWorld : public WorldSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // ---- settings ----
    Vec3 gravity() const;
    void SetGravity(const Vec3& g);
    void SetLayerCollision(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;
    uint32_t CollisionMask(int layer) const; // bit per layer that `layer` collides with
    // Resets gravity and the matrix, then applies a scene's "physics" settings; errors name the
    // scene. Returns false when an entry was refused (the rest still applies).
    bool ApplySettings(const Json& settings, std::string_view sceneName);
    // Threads that find trigger pairs (the caller's included): by default the CPUs this process
    // may use, at most 8; 1 keeps everything on the calling thread. The reports are the same,
    // in the same order, for any count.
    void SetWorkerThreads(int threads);
    int workerThreads() const;

    // ---- queries (results in a fixed order) ----
    // Colliders on `layerMask` overlapping the sphere; `out` is cleared first. Returns the count.
    int OverlapSphere(const Vec3& center, float radius, uint32_t layerMask, std::vector<Collider*>& out,
                      bool includeTriggers = false);
    int OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation, uint32_t layerMask,
                   std::vector<Collider*>& out, bool includeTriggers = false);
    // Nearest collider hit along the ray within maxDist; colliders the ray starts inside are
    // not hit. `direction` need not be unit length.
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDist, uint32_t layerMask,
                 RaycastHit& hit, bool includeTriggers = false);
    void SyncTransforms();
    // Room for `count` more colliders (free slots, and departures in one report): copies made in
    // advance (a pool's idle copies) then come live and leave without an allocation.
    void ReserveColliders(size_t count);

    // ---- statistics of the last step ----
    struct Stats {
        int enters = 0, stays = 0, exits = 0;
        int colliders = 0, triggers = 0, bodies = 0;
        int bulletKinematics = 0; // code-moved solids currently handed to Bullet (near bodies)
    };
    const Stats& lastStep() const { return stats_; }

    // ---- WorldSystem ----
    void OnPhysicsStep(float dt) override;
    void OnAttached() override { OnSceneLoaded(world().activeScene()); }
    void OnSceneLoaded(int scene) override;
    void OnBeforeSceneUnload(int scene) override;
    // A listener that goes dormant ends its live period at once, so one disabled and enabled
    // again between two reports still starts a new period (late enters) at the next report.
    // Going live marks its colliders, whose receivers are read again only when marked.
    void OnComponentLive(Component& c) override;
    void OnComponentDormant(Component& c) override;

    struct Impl;

private:
    friend class Collider;
    friend class PhysicsBody;
    friend class ConstantForce;
    void Register(Collider& c);
    void Unregister(Collider& c);
    void Forget(Collider& c); // the collider is being destroyed
    void Register(PhysicsBody& b);
    void Unregister(PhysicsBody& b);
    void Register(ConstantForce& f);
    void Unregister(ConstantForce& f);

    std::unique_ptr<Impl> impl_;
    Stats stats_;
};

} // namespace strat

#pragma once
// Internals of PhysicsWorld, shared by its source files; not for gameplay code.
//
// Every enabled collider has a proxy: its world shape, box, layer and how it moves. Proxies
// live in three spatial indexes (static, moved by code, dynamic bodies) that trigger pairs and
// queries search. Bullet sees only what it must simulate: dynamic bodies (one compound shape
// each), static solids, and code-moved solids while a dynamic body is near them. Keeping the
// many moving triggers and code-moved units out of Bullet is what makes large scenes cheap:
// Bullet's broad phase costs about a microsecond per moved object per step even when nothing
// collides.
#include "engine/core/Arena.h"
#include "engine/core/WorkerPool.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SpatialIndex.h"

#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <vector>

namespace strat {

struct PhysicsWorld::Impl {
    enum class Mover : uint8_t { Static, Code, Body };

    struct MeshData {
        std::unique_ptr<btTriangleMesh> triangles;
        std::unique_ptr<btBvhTriangleMeshShape> shape; // unscaled; proxies wrap it with their scale
    };

    // A component that hears a proxy's reports. It hears them in live periods: each starts
    // with an enter for every overlap already going on and ends silently (see PhysicsWorld.h).
    struct Receiver {
        RefBase ref; // reads null once the component is really gone
        uint8_t hooks = 0;
        bool live = false;     // as seen at the last report (or delivery)
        int64_t liveSince = 0; // first report of its current live period
    };

    // An object's component count and newest component (by handle).
    // An object's component list as last seen: its components version (0: never seen, none).
    using ListMark = uint32_t;

    // Laid out by when it is read. Each sync reads the first line of every proxy and the
    // second (its shape's description); one that moved also reads the third and fourth (its
    // shape and box, which the index build reads too). The rest is for Bullet and re-parenting.
    // A move writes only the second line on: the first, which reports read on the calling
    // thread, stays clean where the workers synced it.
    struct alignas(64) Proxy {
        Collider* collider = nullptr; // null: free slot
        uint32_t serial = 0;          // never reused: pairs and events name proxies by it
        bool trigger = false;
        Mover mover = Mover::Code;
        bool staticFlag = false;
        bool dead = false; // object queued for destruction: out of pairs and queries
        bool meshEmpty = false;
        bool poll = false; // read its receivers' live periods at the next sync
        bool inBullet = false;
        int layer = 0;
        SceneObject* owner = nullptr;             // the body's object, else the collider's own object
        ListMark marks[2] = {0, 0};               // the component lists its receivers were read from
        const SceneObject* markedOwner = nullptr; // (its object's, then the body's object's)
        int32_t body = -1;                        // attached body entry
        uint32_t stamp = 0;                       // query de-duplication
        alignas(64) ShapeDesc desc;               // the second line
        float travel = 0;      // how far its shape's centre went at its last update, at that tick
        float reach = 0;       // how far any point of its shape went at that update, at most
        uint64_t poseHash = 0; // PoseStamp at the last geometry update
        physics::ShapeGeo geo;
        Bounds box;
        int64_t travelTick = 0;
        // Bullet side: a shape built at the world size, and an object for static solids,
        // code-moved solids near bodies, and meshes (which queries test through Bullet).
        std::unique_ptr<btRigidBody> object;
        uint64_t ancestry = 0; // ids of the ancestors: a change means re-parenting
        uint64_t relHash = 0;  // chain below the body's object (compound layout)
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1};
        std::unique_ptr<MeshData> mesh;
        std::unique_ptr<btCollisionShape> shape;
        Vec4 shapeDims{-1};
        int64_t keepUntil = 0;
    };

    // Per slot, beside the proxies (cold during pair finding): who hears the proxy's reports,
    // on its object, then on the body's object.
    // In the object arena: a slot's list is made when its collider registers, beside it.
    using ReceiverList = ArenaVector<Receiver>;
    struct Listeners {
        ReceiverList receivers;
    };

    // What is left of a collider that left, until the next report has told the live receivers
    // of its pairs. Its slot is free at once (and may hold another collider by then).
    struct Departed {
        uint32_t serial = 0, slot = 0;
        Collider* collider = nullptr; // null once destroyed
        uint8_t wants = 0;
        ReceiverList receivers; // taken from the slot; entries are reused with their capacity
    };
    // Departures since the last report, and those the current report is telling of (sorted
    // by serial). Only the first `...Count` entries are in use.
    struct DepartedList {
        std::vector<Departed> items;
        size_t count = 0;
        Departed& Add() {
            if (count == items.size()) items.emplace_back();
            return items[count++];
        }
    };

    struct BodyEntry {
        PhysicsBody* body = nullptr; // null: free slot
        std::unique_ptr<btRigidBody> rb;
        std::unique_ptr<btCompoundShape> compound;
        std::vector<std::unique_ptr<btCollisionShape>> parts;
        std::vector<uint32_t> colliders; // attached proxies
        bool inWorld = false;
        bool compoundDirty = true;
        bool kick = false; // start of the leapfrog: half a step of constant acceleration
        uint64_t lastHash = 0;
        Vec3 lastScale{1};
        float mass = -1, drag = -1, angularDrag = -1, dampingDt = 0;
        int freeze = -1;
        Vec3 gravity{0};
        int layer = -1;
        // Pushes given while the body waits to be simulated (released from kinematic since the
        // last step), by ForceMode; applied at the next step, dropped if it turns kinematic again.
        std::array<Vec3, 4> pending{};
        bool hasPending = false;
    };

    struct Pair {
        uint64_t key; // (serial of the querying trigger) << 32 | serial of the other
        uint32_t a, b;
        // Left unset: the per-step lists are resized and then written entry by entry, and
        // zeroing them first cost as much as filling them.
        Pair() {}
        Pair(uint64_t k, uint32_t x, uint32_t y) : key(k), a(x), b(y) {}
    };

    struct LayerFilter : btOverlapFilterCallback {
        const std::array<uint32_t, 32>* matrix = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    };

    explicit Impl(PhysicsWorld& self);
    ~Impl();

    PhysicsWorld& self;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> bt;
    LayerFilter filter;

    Vec3 gravity{0, -9.81f, 0};
    std::array<uint32_t, 32> matrix{};
    bool filterDirty = false;

    HugeVector<Proxy> proxies;
    std::vector<Listeners> listeners;
    // Per slot: the collider's object (null for a free slot), for the sync to ask for ahead
    // without waiting for the proxy and the collider.
    HugeVector<const SceneObject*> slotObjects;
    // Per slot: the serial while the proxy lives and its object is not queued for destruction,
    // else 0. Kept apart from the proxies so that checks during delivery stay in cache.
    HugeVector<uint32_t> liveSerial;
    // Per slot: which trigger hooks the components hearing its reports override. A pair that
    // nobody on either side listens to for a kind of report is not delivered at all.
    // kFresh: a receiver's live period starts at this report (it hears late enters).
    std::vector<uint8_t> wants;
    static constexpr uint8_t kFresh = 8;
    // Colliders that left (disabled, deactivated, destroyed, flags changed): since the last
    // report, and being reported. A pending one is found through its collider's proxy_ field.
    DepartedList departing, reporting;
    std::vector<Collider*> departedTwice; // registered again while a departure was pending
    int64_t flushing = -1;                // entry of `departing` whose exits go out right now
    bool unloading = false;               // a scene unload: its colliders go without reports
    // Pairs of `prev` by slot, built when a destroyed collider needs its pairs between reports.
    std::vector<uint32_t> pairsBySlot, pairsBySlotStart;
    int64_t pairsBySlotTick = -1;
    ReceiverList receiverScratch;
    std::vector<Collider*> colliderScratch; // colliders below a component going dormant
    // Receivers that missed an enter because a collider left while it was being reported: they
    // must not hear the exit either. Kept until the report after the one that made them.
    struct Unheard {
        uint64_t key;
        RefBase who;
        int64_t tick;
    };
    std::vector<Unheard> unheard;
    std::vector<uint32_t> freeProxies;
    // A bit per slot that holds a collider, so per-tick walks skip free slots (a pool's idle
    // copies) for a few bits each; `liveSlots` lists them in slot order for the walk at hand.
    std::vector<uint64_t> occupied;
    std::vector<uint32_t> liveSlots;
    bool slotsChanged = true; // a slot was taken or freed since liveSlots was made
    void ListOccupied();
    uint32_t nextSerial = 1;
    struct TriggerRef {
        uint32_t slot, serial;
    };
    std::vector<TriggerRef> triggers; // ascending serial; entries whose slot moved on are stale
    bool triggerHoles = false;
    int liveTriggers = 0;
    std::vector<BodyEntry> bodies;
    std::vector<uint32_t> freeBodies;
    int dynamicCount = 0;
    std::vector<ConstantForce*> forces;

    // Settled proxies sit in three indexes (static, moved by code, on bodies), each by its box
    // grown by a margin, which it may move within for many steps: while it does, the index keeps
    // it (its item's box and shape are updated in place) and every trigger keeps the candidates
    // found at the settling. A proxy that leaves its grown box, changes otherwise, is new or
    // moves fast is loose: the loose index holds those at their boxes and is rebuilt each step
    // they change. Enough loose proxies, or a new layer matrix, settle everything again.
    // A mover's box grows by what it would cover in kLead steps at its last step's speed, at
    // least kMargin; one that would need more than kMaxMargin (a jump, a dart) stays loose.
    static constexpr float kMargin = 1.0f, kMaxMargin = 10.0f, kLead = 16;
    float Travel(const Proxy& p) const { return p.travelTick + 1 >= tick ? p.travel : 0.0f; }
    physics::SpatialIndex staticIndex, codeIndex, bodyIndex, looseIndex;
    bool looseDirty = true, unsettled = true; // loose index to rebuild; settle at the next build
    // Per slot: the serial while the proxy is settled (else 0), its grown box and its item.
    HugeVector<uint32_t> settledSerial;
    HugeVector<Bounds> grownBox;
    HugeVector<physics::IndexItem*> settledItem;
    size_t settledCount = 0;  // at the settling
    size_t looseAtSettle = 0; // live proxies the settling left loose
    uint32_t escapes = 0;     // settled proxies that left their grown box since
    std::array<uint32_t, 32> settledMatrix{};
    bool Settled(uint32_t i, uint32_t serial) const { return settledSerial[i] == serial && serial; }
    // After a move: true when the proxy stays settled (its item now holds its box and shape).
    bool Refit(uint32_t i, Proxy& p, uint32_t& escaped);
    void Loosen(uint32_t i) {
        settledSerial[i] = 0;
        looseDirty = true;
    }
    void Settle();
    // A wide settling's parts: how many proxies each put in each index, and where its first go.
    struct alignas(64) SettlePart {
        std::array<uint32_t, 3> count{}, first{};
    };
    std::vector<SettlePart> settleParts;
    std::vector<uint8_t> settleMover; // per entry of liveSlots: its index (by Mover), or kNoIndex
    static constexpr uint8_t kNoIndex = 3;
    std::vector<uint32_t> looseSlots; // live proxies not settled, by slot, for BuildLoose
    void BuildLoose();
    // Asks for the lines of a proxy's record that an index build reads (all but the Bullet side).
    void AskForRecord(uint32_t i) const {
        const char* p = reinterpret_cast<const char*>(&proxies[i]);
        for (size_t line = 0; line < sizeof(Proxy) && line < 256; line += 64) __builtin_prefetch(p + line);
    }

    std::vector<Pair> prev, cur, enters, stays, exits;
    std::vector<uint8_t> enterLate; // per entry of `enters`: only receivers new to the pair hear it
    std::vector<uint32_t> rankOf, rankCount;
    // Pair finding: every trigger's query, split in equal runs over the workers, each with its
    // own output (pairs in query order, a run per query, mesh pairs still to test).
    // What a settled trigger last found of one of its candidates: the test's answer holds while
    // the two shapes together have moved less than the gap it measured (their odometers' sum
    // stays below `until`), so most candidates are answered without reading their items.
    struct Candidate {
        uint32_t slot, serial;
        double until; // below 0: test at the next step
        bool overlap;
    };
    struct TriggerQuery {
        const physics::IndexItem* item;
        bool fromStatic;
        // A settled trigger's candidates, found at the settling by the grown boxes; null for
        // a loose one, which searches the indexes.
        const physics::IndexItem* const* list;
        Candidate* known; // beside `list`
        uint32_t count;
        uint32_t slot, serial; // a settled trigger's, checked each step without its item (0: loose)
    };
    // The settled triggers' queries (kept from the settling, in index order), then the loose
    // triggers' (made each step).
    std::vector<TriggerQuery> queries;
    size_t settledQueryCount = 0;
    // The settled triggers' candidates, in the lists of the parts that found them.
    // Lines of their own: each part adds to its lists candidate by candidate.
    struct alignas(64) SettledAnswers {
        HugeVector<const physics::IndexItem*> list;
        HugeVector<Candidate> known; // beside `list`
    };
    std::vector<SettledAnswers> settledAnswers;
    // Per slot: how far the settled proxy's shape moved at most since the settling (summed
    // motion bounds), which is what a candidate's kept answer is checked against.
    HugeVector<double> odometer;
    struct PairRun {
        uint32_t rank, begin, count; // the querying trigger's rank; its pairs in `raw`, by key
    };
    // Lines of their own: every query resizes `raw` and adds a run, and parts that threads run
    // side by side would otherwise pull each other's lines to and fro.
    struct alignas(64) PairPart {
        std::vector<Pair> raw;
        std::vector<PairRun> runs;
        std::vector<size_t> meshChecks;
        // Storage for the query at hand (sized to the largest so far): its candidates, those
        // that meet its box, and its pairs as other serial << 32 | slot.
        std::vector<const physics::IndexItem*> candidates, near;
        std::vector<uint64_t> keys;
    };
    std::vector<PairPart> pairParts;
    WorkerPool workers;
    int64_t stayCount = 0;
    std::vector<uint32_t> pending, toAdd, activeKinematic;
    struct Found {
        uint32_t serial;
        Collider* collider;
    };
    std::vector<Found> found;
    int64_t tick = 0;
    uint32_t stampCounter = 0;
    float lastDt = 0.02f;

    // ---- registration ----
    uint32_t AddProxy(Collider& c);
    void RemoveProxy(uint32_t i);
    int32_t ResolveBody(const Collider& c) const;
    void Attach(uint32_t i);
    void SetMover(uint32_t i, Mover m);
    void MarkDirty(const Proxy& p);
    void AddToBullet(Proxy& p, uint32_t index);
    void RemoveFromBullet(Proxy& p);
    void BuildMesh(Proxy& p);
    uint64_t PoseStamp(const SceneObject& o) const;
    bool PoseChanged(Proxy& p) const;
    uint64_t AncestryHash(const SceneObject& o) const; // ids of the ancestors: a change means re-parenting
    uint64_t RelHash(const SceneObject& o, const SceneObject* stop) const;
    void UpdateGeometry(Proxy& p, uint32_t index);
    bool EnsureShape(Proxy& p);
    btTransform BulletPose(const Proxy& p) const;

    // ---- bodies ----
    void RebuildCompound(BodyEntry& e);
    void UpdateBodyMode(BodyEntry& e);
    void SyncBody(BodyEntry& e, float dt);
    void WriteBack();

    // ---- per step ----
    void SyncProxies();
    void RefreshReceivers(uint32_t i);
    // Out of line: the cheap look above runs for every proxy each step.
    [[gnu::noinline]] void RebuildReceivers(uint32_t i, const SceneObject& o, const SceneObject* owner);
    void PollReceivers(uint32_t i);
    void ForgetCollider(Collider& c);
    void FlushDeparted(size_t entry);
    const Departed* FindReported(uint32_t serial) const;
    Departed* DepartedNamed(uint32_t serial); // being flushed, or in this report
    Collider* ColliderOf(uint32_t slot, uint32_t serial, bool departedToo) const;
    enum class Report : uint8_t { Enter, LateEnter, Stay, Exit };
    void DeliverSide(uint64_t pairKey, uint32_t hearer, uint32_t hearerSerial, uint32_t other,
                     uint32_t otherSerial, Report r, int64_t report);
    bool Silent() const; // scene unload or world shutdown: departures report nothing
    void SyncProxy(uint32_t i);
    // A primitive outside Bullet: its shape and box at its object's pose.
    void Reshape(Proxy& p, const SceneObject& o) const;
    // A sync over many proxies: each part's share of dirty indexes (by Mover) and the proxies
    // it left to SyncProxy; in an index build, where the part's items go.
    // Below kWideSync proxies, waking the workers costs more than they save. From about a
    // thousand units up the sync and the pair search both go to the workers: either one alone
    // lost more to lines moving between cores (the other phase reading what it wrote) than it
    // saved.
    static constexpr size_t kWideSync = 2048;
    struct alignas(64) SyncPart { // written as each part runs: one cache line each
        bool dirty = false;
        uint32_t escapes = 0;
        std::vector<uint32_t> rest;
        size_t items = 0;
    };
    std::vector<SyncPart> syncParts;
    uint8_t poseRun = 0; // tells one wide sync's claims on roots from the last one's
    bool SyncMoved(uint32_t i, SyncPart& part, uint16_t claim);
    static physics::IndexPayload Payload(const Proxy& p);
    void BuildIndexes();
    void ActivateKinematicsNearBodies(float dt);
    void FindPairs();
    // Enough work for the workers, judged by the last step: its triggers and pairs.
    bool WideStep() const { return size_t(liveTriggers) + prev.size() >= 2048; }
    void QueryPart(PairPart& part, size_t first, size_t last);
    void Diff();
    // Merges prev[i, prevEnd) with cur[j, curEnd) into enters (with their late marks), stays
    // and exits.
    void DiffRange(size_t i, size_t prevEnd, size_t j, size_t curEnd, std::vector<Pair>& in,
                   std::vector<uint8_t>& late, std::vector<Pair>& stay, std::vector<Pair>& out,
                   int64_t& stayed) const;
    struct alignas(64) DiffPart { // lines of their own, as the pair parts
        size_t prevBegin = 0, curBegin = 0;
        std::vector<Pair> enters, stays, exits;
        std::vector<uint8_t> late;
        int64_t stayCount = 0;
    };
    std::vector<DiffPart> diffParts;
    void Deliver();
    static constexpr uint16_t kItemTrigger = 1, kItemStatic = 2;
    bool Exact(uint32_t qSlot, const physics::ShapeGeo& q, uint32_t cSlot, const physics::ShapeGeo& c);
    bool ShapeVsMesh(const physics::ShapeGeo& g, const Proxy& mesh);
    bool Valid(uint32_t index, uint32_t serial) const {
        return index < liveSerial.size() && liveSerial[index] == serial;
    }
    // Every proxy whose index box meets q, once (a settled one by its grown box).
    template <class F>
    void QueryAll(const Bounds& q, uint32_t layerMask, bool includeStatic, F&& f) {
        const auto settled = [&](const physics::IndexItem& it) {
            if (Settled(it.id, it.data.serial)) f(it);
        };
        if (includeStatic) staticIndex.Query(q, layerMask, settled);
        codeIndex.Query(q, layerMask, settled);
        bodyIndex.Query(q, layerMask, settled);
        looseIndex.Query(q, layerMask, [&](const physics::IndexItem& it) {
            if (includeStatic || !(it.data.flags & kItemStatic)) f(it);
        });
    }
    void Refilter();
};

btVector3 ToBt(const Vec3& v);
// Bullet rotation whose columns are the shape's axes.
btMatrix3x3 BasisOf(const physics::ShapeGeo& g);
// Bullet shape of a primitive at its world size (capsules along the shape's axis[1]); null for meshes.
std::unique_ptr<btCollisionShape> MakeBulletShape(const physics::ShapeGeo& g);
Vec3 FromBt(const btVector3& v);
btQuaternion ToBt(const Quat& q);
Quat FromBt(const btQuaternion& q);

} // namespace strat

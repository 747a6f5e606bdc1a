/*
 * Runs the navigation mesh between bakes: it allocates and frees the Detour objects, answers point
 * and path queries, and keeps obstacles cut into the tiles. Each frame, obstacle transforms are
 * compared with the last ones seen, changes go to the tile cache in small batches, and a few tiles
 * are rebuilt before agents step. An obstacle is tied to its cut by ref_, which has meaning only
 * for the cache that issued it, so replacing the mesh must clear or invalidate the refs. Queries
 * share scratch buffers in Core, so they must not overlap.
 */
#include "engine/nav/NavMeshSystem.h"

#include "engine/core/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavInternal.h"
#include "engine/nav/NavObstacle.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>

namespace strat {
namespace nav {

// Invalidates everything handed out since the last reset. The block may grow only here, because
// resizing it while a build holds pointers into it would leave them dangling. For example, a 600
// byte block after a build that needed 1000 becomes 1500.
void LinearAlloc::reset() {
    for (void* p : spill) std::free(p);
    spill.clear();
    // Grow once to what the last build needed, so the next one fits in the block.
    if (need > block.size()) block.resize(need + need / 2);
    top = 0;
    need = 0;
}

// Bumps top through the block in 16 byte steps, so a request for 20 bytes takes 32 and the next
// pointer keeps its alignment. need counts spilled requests too; that total is what lets reset
// size the block for the whole build.
void* LinearAlloc::alloc(size_t size) {
    size = (size + 15) & ~size_t(15);
    need += size;
    if (top + size <= block.size()) {
        void* p = block.data() + top;
        top += size;
        return p;
    }
    // A spilled request leaves top alone, so a smaller one later can still use the rest of the
    // block. The pointer is recorded because free does nothing and reset is what releases it.
    void* p = std::malloc(size);
    if (p) spill.push_back(p);
    return p;
}

// A plain copy, so the output length equals the input length; the buffer is checked first and
// nothing is written when it is too small.
dtStatus PassThrough::compress(const unsigned char* in, int n, unsigned char* out, int max, int* outN) {
    if (n > max) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(out, in, size_t(n));
    *outN = n;
    return DT_SUCCESS;
}

dtStatus PassThrough::decompress(const unsigned char* in, int n, unsigned char* out, int max, int* outN) {
    return compress(in, n, out, max, outN);
}

// A polygon with flags 0 shares no bit with a query filter's include mask, so searches skip it.
// The area ids themselves are left unchanged.
void MeshFlags::process(dtNavMeshCreateParams* params, unsigned char* areas, unsigned short* flags) {
    for (int i = 0; i < params->polyCount; ++i) flags[i] = areas[i] == DT_TILECACHE_NULL_AREA ? 0 : kPolyWalk;
}

Core::Core() {
    avoid = dtAllocObstacleAvoidanceQuery();
    // Room for as many circles as an agent has neighbours, plus 8 wall segments.
    avoid->init(kMaxNeighbours, 8);
    // Sampling patterns from coarse to fine; the other weights are Detour's usual ones.
    const unsigned char divs[4] = {5, 5, 5, 7}, rings[4] = {1, 2, 2, 2}, depth[4] = {1, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        dtObstacleAvoidanceParams& p = avoidParams[i];
        p.velBias = 0.4f;
        p.weightDesVel = 2.0f;
        p.weightCurVel = 0.75f;
        p.weightSide = 0.75f;
        p.weightToi = 2.5f;
        p.horizTime = 2.5f;
        p.gridSize = 33;
        p.adaptiveDivs = divs[i];
        p.adaptiveRings = rings[i];
        p.adaptiveDepth = depth[i];
    }
}

Core::~Core() {
    FreeMesh();
    dtFreeObstacleAvoidanceQuery(avoid);
}

// The query goes first because it refers to the mesh. The pointers are nulled since callers test
// them to learn whether a mesh exists, and a repeated call then does nothing. Unfinished tile work
// ends with the cache, so its flag must not carry over to the next one.
void Core::FreeMesh() {
    dtFreeNavMeshQuery(query);
    dtFreeTileCache(cache);
    dtFreeNavMesh(mesh);
    query = nullptr;
    cache = nullptr;
    mesh = nullptr;
    tilesPending = false;
}

// Callers must test the returned ref before using onMesh: with no mesh or no polygon in the box,
// it is not filled in.
dtPolyRef Core::Nearest(const Vec3& p, const Vec3& halfExtents, Vec3& onMesh) const {
    if (!query) return 0;
    dtPolyRef ref = 0;
    if (dtStatusFailed(query->findNearestPoly(F(p), F(halfExtents), &filter, &ref, F(onMesh)))) return 0;
    return ref;
}

// Begin must have set the cell size. With cells of 2, an item at x = 3.5 and radius 1 spans 2.5 to
// 4.5, which is columns 1 and 2; the same span in z gives four entries.
void CellGrid::Add(const Item& item) {
    const Vec3& p = item.pos;
    const int x0 = Cell(p.x - item.radius), x1 = Cell(p.x + item.radius);
    const int z0 = Cell(p.z - item.radius), z1 = Cell(p.z + item.radius);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) raw_.push_back({x, z, item});
}

// Must run after the last Add and before Query. The bucket count stays a power of two, as the mask
// needs, and at least twice the entries: 40 entries need 80, so 128 buckets. A larger table from
// an earlier frame is kept whole.
void CellGrid::Build() {
    uint32_t size = 64;
    while (size < raw_.size() * 2) size <<= 1;
    if (size + 1 > start_.size()) start_.resize(size + 1);
    size = uint32_t(start_.size() - 1);
    mask_ = size - 1;
    std::fill(start_.begin(), start_.end(), 0u);
    // Counting one slot up makes the running sum below leave start_[b] as the number of entries in
    // buckets before b, which is where bucket b begins.
    for (const Entry& e : raw_) ++start_[Hash(e.cx, e.cz) + 1];
    for (uint32_t b = 0; b < size; ++b) start_[b + 1] += start_[b];
    sorted_.resize(raw_.size());
    // Scatter, using start_ as the write cursor and shifting it back afterwards.
    for (const Entry& e : raw_) sorted_[start_[Hash(e.cx, e.cz)]++] = e;
    // After the scatter each start_[b] has advanced to the end of its bucket, which is the start
    // of the next, so moving all of them up one slot restores the starts. It runs downwards so
    // that no value is overwritten before it is copied.
    for (uint32_t b = size; b > 0; --b) start_[b] = start_[b - 1];
    start_[0] = 0;
}

// Only the first 16 points are used, and out needs room for 3 floats per point. Each y is carried
// along but plays no part in the hull. Duplicate points and points on a straight edge are dropped
// by the cross product test; fewer than two points give 0.
int ConvexHullXZ(const Vec3* points, int n, float* out) {
    // Monotone chain over (x, z).
    Vec3 p[16];
    n = std::min(n, 16);
    std::copy(points, points + n, p);
    std::sort(p, p + n, [](const Vec3& a, const Vec3& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    auto cross = [](const Vec3& o, const Vec3& a, const Vec3& b) {
        return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
    };
    Vec3 h[32];
    int k = 0;
    for (int i = 0; i < n; ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 1e-9f) --k;
        h[k++] = p[i];
    }
    // The way back starts from the last point, already on the chain. lower stops the popping from
    // eating into the first half.
    for (int i = n - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && cross(h[k - 2], h[k - 1], p[i]) <= 1e-9f) --k;
        h[k++] = p[i];
    }
    // The chain ends by pushing its first point again, so that copy is not counted.
    const int m = std::max(0, k - 1);
    for (int i = 0; i < m; ++i) {
        out[i * 3 + 0] = h[i].x;
        out[i * 3 + 1] = h[i].y;
        out[i * 3 + 2] = h[i].z;
    }
    return m;
}

} // namespace nav

namespace {

constexpr double kStationarySeconds = 0.5;
constexpr int kTileBuildsPerFrame = 16;
constexpr int kObstacleRequestsPerBatch = 8; // each touches at most 8 tiles; the cache queues 64

// World-space form of an obstacle, as both the carving and the avoidance circles use it. Only the
// fields of its own kind are filled; the rest stay zero, except that yaw and footprint are set for
// both.
struct ObstacleShape {
    bool box;
    Vec3 centre; // box centre, or cylinder base centre
    Vec3 half;   // box half extents
    float yaw;   // radians, turning +Z toward +X
    float radius, height;
    float footprint; // radius of the circle around the footprint
};

// Sizes are made positive, so mirrored scales and negative sizes still give a valid shape. A box
// with half extents 3 and 4 in x and z gets a footprint of 5, its half diagonal.
ObstacleShape ShapeOf(const NavObstacle& o) {
    const SceneObject& so = o.object();
    const Vec3 scale = glm::abs(so.worldScale());
    const Vec3 f = so.forward();
    ObstacleShape s{};
    s.yaw = std::atan2(f.x, f.z);
    const Vec3 c = so.TransformPoint(o.Center);
    if (o.Shape == NavObstacleShape::Box) {
        s.box = true;
        s.centre = c;
        s.half = glm::abs(o.Size) * scale * 0.5f;
        s.footprint = std::sqrt(s.half.x * s.half.x + s.half.z * s.half.z);
    } else {
        s.radius = std::abs(o.Radius) * std::max(scale.x, scale.z);
        s.height = std::abs(o.Height) * scale.y;
        // The tile cache takes a cylinder by its base, while Center is its middle: height 2
        // centred at y = 1 gives a base at 0.
        s.centre = c - Vec3{0, s.height * 0.5f, 0};
        s.footprint = s.radius;
    }
    return s;
}

} // namespace

NavMeshSystem::NavMeshSystem() : core_(std::make_unique<nav::Core>()) {
    agents_.reserve(64);
    obstacles_.reserve(64);
    pathQueue_.reserve(64);
}

NavMeshSystem::~NavMeshSystem() {
    // The world disables every component before it drops its systems; this only guards a
    // system dropped on its own.
    for (NavAgent* a : agents_) a->system_ = nullptr;
    for (NavObstacle* o : obstacles_) o->system_ = nullptr;
}

void NavMeshSystem::OnSceneLoaded(int) { Bake(); }

// The sync comes first because UpdateObstacles reads the movedAt_ it sets, and agents step last so
// that they meet the changed mesh. With dt at 0 carving still advances but agents stay put.
void NavMeshSystem::OnUpdate(float dt) {
    if (core_->mesh) {
        SyncObstacleShapes();
        if (UpdateObstacles(false)) AfterMeshChange();
        if (dt > 0) StepAgents(dt);
    }
}

// Refs and queued removals belong to the cache just freed; kept, they could name obstacles in the
// next one. Agents stay registered but must be placed and given a path again.
void NavMeshSystem::Clear() {
    core_->FreeMesh();
    removals_.clear();
    for (NavObstacle* o : obstacles_) {
        o->ref_ = 0;
        o->rejected_ = false;
    }
    for (NavAgent* a : agents_) {
        DropFromQueue(*a);
        nav::AgentSim& s = *a->sim_;
        s.placed = false;
        s.path = nav::PathState::None;
    }
    stats_ = {};
}

bool NavMeshSystem::hasMesh() const { return core_->mesh != nullptr; }

bool NavMeshSystem::upToDate() const {
    if (!core_->cache) return true;
    if (core_->tilesPending || !removals_.empty()) return false;
    // A carving obstacle still waiting to come to rest counts as unfinished; a rejected one does
    // not, or this would never become true.
    for (const NavObstacle* o : obstacles_)
        if (o->Carve && !o->ref_ && !o->rejected_) return false;
    return true;
}

bool NavMeshSystem::SamplePosition(Vec3 p, float maxDistance, Vec3& hit) const {
    const nav::Core& c = *core_;
    // Written as a negated comparison so that a NaN distance is refused too.
    if (!c.query || !(maxDistance >= 0)) return false;
    // Grow the search box: a point found within the box's half size is the nearest one, and
    // small boxes keep the polygon lists short.
    float e = std::min(maxDistance, 1.0f);
    for (;;) {
        Vec3 onMesh{0};
        const dtPolyRef ref = c.Nearest(p, Vec3{std::max(e, 0.01f)}, onMesh);
        const float d = ref ? glm::distance(onMesh, p) : FLT_MAX;
        // A hit in a corner of the box can lie farther than e, and a nearer point may then sit
        // just outside, so the box is widened. For maxDistance 5 the tries are 1, 2, 4 and 5. hit
        // is left alone on failure.
        if (d <= e || e >= maxDistance) {
            if (d > maxDistance) return false;
            hit = onMesh;
            return true;
        }
        e = std::min(e * 2, maxDistance);
    }
}

bool NavMeshSystem::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
    corners.clear();
    nav::Core& c = *core_;
    Vec3 start, end;
    const dtPolyRef startRef = c.Nearest(from, c.placeExtents, start);
    const dtPolyRef endRef = c.Nearest(to, c.targetExtents, end);
    if (!startRef || !endRef) return false;
    int n = 0;
    const dtStatus st = c.query->findPath(startRef, endRef, nav::F(start), nav::F(end), &c.filter,
                                          c.path.data(), &n, nav::kMaxPathPolys);
    if (dtStatusFailed(st) || n == 0) return false;
    // The search can succeed and still stop short, either because no way exists or because the
    // path outgrew its buffer; neither counts as complete.
    const bool complete = c.path[size_t(n - 1)] == endRef && !dtStatusDetail(st, DT_BUFFER_TOO_SMALL);
    // The end is pulled onto the last polygon reached, so the corners finish inside the corridor
    // that was found.
    if (c.path[size_t(n - 1)] != endRef)
        c.query->closestPointOnPoly(c.path[size_t(n - 1)], nav::F(end), nav::F(end), nullptr);
    int ns = 0;
    c.query->findStraightPath(nav::F(start), nav::F(end), c.path.data(), n, c.straight.data(), nullptr,
                              nullptr, &ns, nav::kMaxPathPolys);
    for (int i = 0; i < ns; ++i) corners.push_back(nav::V(&c.straight[size_t(i) * 3]));
    return complete;
}

// ---------------------------------------------------------------- obstacles

void NavMeshSystem::Register(NavObstacle& o) {
    o.system_ = this;
    o.index_ = int(obstacles_.size());
    obstacles_.push_back(&o);
    o.ref_ = 0;
    o.rejected_ = false;
    const ObstacleShape s = ShapeOf(o);
    o.lastPos_ = s.centre;
    o.lastYaw_ = s.yaw;
    o.movedAt_ = -1e9; // counts as standing still: carves at once
}

// The cut is not lifted here but queued by its ref, since the obstacle itself may be gone by the
// next update. A ref from an earlier bake is dropped, as its cache no longer exists.
void NavMeshSystem::Unregister(NavObstacle& o) {
    if (o.ref_ && o.meshEpoch_ == meshEpoch_ && core_->cache) removals_.push_back(o.ref_);
    o.ref_ = 0;
    if (o.index_ >= 0 && o.index_ < int(obstacles_.size()) && obstacles_[size_t(o.index_)] == &o) {
        // The last obstacle fills the gap, so its index_ must follow it. If o is itself the last,
        // this assigns it to itself and index_ is cleared below.
        obstacles_[size_t(o.index_)] = obstacles_.back();
        obstacles_[size_t(o.index_)]->index_ = o.index_;
        obstacles_.pop_back();
    }
    o.index_ = -1;
    o.system_ = nullptr;
}

// True only once the cut has reached the mesh; a request still being processed does not count.
bool NavObstacle::carving() const {
    if (!system_ || !ref_ || meshEpoch_ != system_->meshEpoch_ || !system_->core_->cache) return false;
    const dtTileCacheObstacle* ob = system_->core_->cache->getObstacleByRef(ref_);
    return ob && ob->state == DT_OBSTACLE_PROCESSED;
}

// Movement is measured against the previous frame, so movedAt_ holds the last time the obstacle
// was seen moving. Obstacles without a cut are listed as circles, rebuilt from scratch each call.
void NavMeshSystem::SyncObstacleShapes() {
    const double now = world().time().time;
    nav::Core& c = *core_;
    c.circles.clear();
    for (NavObstacle* o : obstacles_) {
        const ObstacleShape s = ShapeOf(*o);
        if (glm::distance(s.centre, o->lastPos_) > 1e-4f || std::abs(s.yaw - o->lastYaw_) > 1e-4f) {
            o->movedAt_ = now;
            o->lastPos_ = s.centre;
            o->lastYaw_ = s.yaw;
        }
        if (!o->ref_) {
            const float base = s.box ? s.centre.y - s.half.y : s.centre.y;
            const float top = s.box ? s.centre.y + s.half.y : s.centre.y + s.height;
            c.circles.push_back({{s.centre.x, base, s.centre.z}, s.footprint, top});
        }
    }
}

// Returns true while tile work is under way. drain only waives the wait for stillness; the request
// and build limits still hold, so one call may not finish the job.
bool NavMeshSystem::UpdateObstacles(bool drain) {
    nav::Core& c = *core_;
    if (!c.cache) return false;
    bool worked = false;
    // New requests wait until the previous batch is fully built, which keeps the tiles queued at
    // once within the cache's limit.
    if (!c.tilesPending) {
        const double now = world().time().time;
        int budget = kObstacleRequestsPerBatch;
        while (!removals_.empty() && budget > 0) {
            c.cache->removeObstacle(removals_.back());
            removals_.pop_back();
            --budget;
            c.tilesPending = true;
        }
        const float r = settings_.agentRadius, climb = settings_.agentClimb;
        for (size_t i = 0; i < obstacles_.size() && budget > 0; ++i) {
            NavObstacle& o = *obstacles_[i];
            const ObstacleShape s = ShapeOf(o);
            const bool still = drain || now - o.movedAt_ >= kStationarySeconds;
            if (o.ref_) {
                // Turning is converted to the distance the outer edge travels, so it adds to the
                // shift: 0.1 radians on a footprint of 5 counts as 0.5.
                const float drift =
                    glm::distance(s.centre, o.carvedPos_) + std::abs(s.yaw - o.carvedYaw_) * s.footprint;
                const bool moved = drift > std::max(o.MoveThreshold, 1e-3f);
                if (o.Carve && !moved) continue;
                // A cut cannot be moved, so it is lifted and added again, costing two requests. If
                // the budget runs out in between, or the obstacle must first rest, the add happens
                // in a later batch.
                c.cache->removeObstacle(o.ref_);
                o.ref_ = 0;
                --budget;
                c.tilesPending = true;
                if (o.CarveOnlyStationary && !still) continue;
            }
            if (!o.Carve || o.rejected_ || budget == 0) continue;
            if (o.CarveOnlyStationary && !still) continue;
            // Grown by the agent radius (the mesh keeps agents that far from walls too) and
            // reaching down past the ground it stands on.
            dtObstacleRef ref = 0;
            dtStatus st;
            if (s.box) {
                const Vec3 half = s.half + Vec3{r, climb, r};
                st = c.cache->addBoxObstacle(nav::F(s.centre), nav::F(half), s.yaw, &ref);
            } else {
                // Lowering the base by climb and adding climb to the height leaves the top where
                // it was: base 0 and height 2 with climb 0.4 span -0.4 to 2.
                const Vec3 base = s.centre - Vec3{0, climb, 0};
                st = c.cache->addObstacle(nav::F(base), s.radius + r, s.height + climb, &ref);
            }
            --budget;
            // Running out of obstacle slots is remembered, so the warning is not repeated each
            // batch. After other failures ref_ stays 0 and the add is tried again.
            if (dtStatusFailed(st)) {
                if (dtStatusDetail(st, DT_OUT_OF_MEMORY)) {
                    o.rejected_ = true;
                    log::Warning("navigation: more than {} obstacles; \"{}\" does not carve",
                                 nav::kMaxObstacles, o.object().Path());
                }
                continue;
            }
            o.ref_ = ref;
            o.meshEpoch_ = meshEpoch_;
            o.carvedPos_ = s.centre;
            o.carvedYaw_ = s.yaw;
            c.tilesPending = true;
        }
        worked = c.tilesPending;
    }
    if (c.tilesPending) {
        bool done = false;
        // Each update builds at most one tile, so a full batch touching 64 tiles takes about 4
        // frames.
        for (int i = 0; i < kTileBuildsPerFrame && !done; ++i) c.cache->update(0, c.mesh, &done);
        if (done) c.tilesPending = false;
        worked = true;
    }
    return worked;
}

} // namespace strat

// Agents: placement, path requests, and the per-frame steering of every live agent. The steps
// follow Detour's crowd (corridor, local boundary, sampled avoidance, iterative separation), run
// by us so that braking, stopping distance, stop/resume and path budgets behave as game code
// expects and the agent list can grow without rebuilding anything.
#include "engine/nav/NavAgent.h"

#include "engine/core/SceneObject.h"
#include "engine/nav/NavInternal.h"
#include "engine/nav/NavMeshSystem.h"

#include <DetourCommon.h>

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(NavAgent)

using nav::AgentSim;
using nav::PathState;

namespace {
constexpr float kArriveDistance = 0.01f; // closer than this to the destination is there
constexpr float kGridCell = 4.0f;
constexpr int kCollisionIterations = 4;
constexpr int kMaxRetries = 16;   // path searches continued from the end of a truncated one
constexpr int kCornersEvery = 4;  // frames between an agent's corner refreshes, while far from them
constexpr int kShortcutEvery = 8; // frames between an agent's path shortcut checks

float Len2D(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Path length through the agent's corners (2D), and whether the destination is among them.
float CornerDistance(const AgentSim& s, bool& endInView) {
    // The sum starts at the agent: from (0, 0) through corners (3, 4) and (3, 10) it is 5 + 6 =
    // 11. When the destination is not among the corners, it covers only the stretch up to the last
    // one held.
    float d = 0;
    Vec3 prev = s.pos;
    for (int i = 0; i < s.ncorners; ++i) {
        const Vec3 c = nav::V(&s.corners[i * 3]);
        d += nav::Dist2D(prev, c);
        prev = c;
    }
    endInView = s.ncorners > 0 && (s.cornerFlags[s.ncorners - 1] & DT_STRAIGHTPATH_END);
    return d;
}
} // namespace

// ---------------------------------------------------------------- component

NavAgent::NavAgent() : sim_(std::make_unique<AgentSim>()) {}
// Defined here, where AgentSim is a complete type, because unique_ptr needs that to delete it.
NavAgent::~NavAgent() = default;

// Registration sets system_ and Unregister clears it, so a null system_ in the methods below means
// the agent is not enabled.
void NavAgent::OnEnabled() { world().System<NavMeshSystem>().Register(*this); }
void NavAgent::OnDisabled() {
    if (system_) system_->Unregister(*this);
}

bool NavAgent::SetDestination(Vec3 target) { return system_ && system_->RequestPath(*this, target); }

Vec3 NavAgent::destination() const {
    // A valid path reports where its corridor really ends, which for a partial path is not the
    // requested point. Otherwise the last requested target is returned.
    return sim_->path == PathState::Valid ? nav::V(sim_->corridor.getTarget()) : sim_->destination;
}

// The path and its corners are kept, so Resume carries on without a new search. A stopped agent
// can still be pushed aside by the separation step.
void NavAgent::Stop() {
    AgentSim& s = *sim_;
    s.stopped = true;
    s.vel = s.dvel = s.nvel = Vec3{0};
}

void NavAgent::Resume() { sim_->stopped = false; }
bool NavAgent::isStopped() const { return sim_->stopped; }

bool NavAgent::Warp(Vec3 position) { return system_ && system_->Place(*this, position); }

// Slides the agent along the mesh by the offset, so a move into a wall ends at the wall. The path
// is kept and its corners are found again from the new place.
void NavAgent::Move(Vec3 offset) {
    if (!system_ || !system_->core_->query) return;
    // Picks up an outside move of the object first; otherwise the write below would overwrite it.
    system_->FollowObject(*this);
    AgentSim& s = *sim_;
    if (!s.placed) return;
    nav::Core& c = *system_->core_;
    const Vec3 target = s.pos + offset;
    s.corridor.movePosition(nav::F(target), c.query, &c.filter);
    s.pos = nav::V(s.corridor.getPos());
    if (s.path == PathState::Valid)
        s.ncorners = s.corridor.findCorners(s.corners, s.cornerFlags, s.cornerPolys, nav::kMaxCorners,
                                            c.query, &c.filter);
    if (updatePosition) {
        object().SetPosition(s.pos);
        // Read back rather than copied from s.pos, because the object may return a slightly
        // rounded value and FollowObject would take the difference for an outside move.
        s.lastWritten = object().position();
    }
}

void NavAgent::ResetPath() {
    // Must leave the queue too, or the waiting search would bring a path back later. The velocity
    // is not touched here: StepAgents brakes it at the agent's acceleration.
    if (system_) system_->DropFromQueue(*this);
    sim_->path = PathState::None;
    sim_->ncorners = 0;
}

bool NavAgent::hasPath() const { return sim_->path == PathState::Valid; }
bool NavAgent::pathPending() const { return sim_->path == PathState::Pending; }

// Finds up to 16 corners afresh instead of using the few kept for steering. If the end is not
// among them, the rest is taken as a straight line to the target, so the result can be too short
// on a winding path. Without a valid path it returns 0, which does not mean arrived.
float NavAgent::remainingDistance() const {
    AgentSim& s = *sim_;
    if (s.path != PathState::Valid || !system_) return 0;
    nav::Core& c = *system_->core_;
    float verts[16 * 3];
    unsigned char flags[16];
    dtPolyRef refs[16];
    const int n = s.corridor.findCorners(verts, flags, refs, 16, c.query, &c.filter);
    float d = 0;
    Vec3 prev = s.pos;
    for (int i = 0; i < n; ++i) {
        d += glm::distance(prev, nav::V(&verts[i * 3]));
        prev = nav::V(&verts[i * 3]);
    }
    if (n == 0 || !(flags[n - 1] & DT_STRAIGHTPATH_END))
        d += glm::distance(prev, nav::V(s.corridor.getTarget()));
    return d;
}

Vec3 NavAgent::steeringTarget() const {
    const AgentSim& s = *sim_;
    return s.path == PathState::Valid && s.ncorners > 0 ? nav::V(s.corners) : s.pos;
}

Vec3 NavAgent::velocity() const { return sim_->vel; }
Vec3 NavAgent::desiredVelocity() const { return sim_->dvel; }

// Walks the corners until the distance is used up. With segments of 3 and 5 and a distance of 5, 2
// are left for the second segment and the result lies 2/5 along it. If the corners found end
// sooner, the last one is returned, still with true. A negative distance counts as 0.
bool NavAgent::SamplePathPosition(float maxDistance, Vec3& out) const {
    AgentSim& s = *sim_;
    if (s.path != PathState::Valid || !system_) return false;
    nav::Core& c = *system_->core_;
    float verts[16 * 3];
    unsigned char flags[16];
    dtPolyRef refs[16];
    const int n = s.corridor.findCorners(verts, flags, refs, 16, c.query, &c.filter);
    Vec3 prev = s.pos;
    float left = std::max(maxDistance, 0.0f);
    for (int i = 0; i < n; ++i) {
        const Vec3 next = nav::V(&verts[i * 3]);
        const float seg = glm::distance(prev, next);
        if (seg >= left) {
            // A zero segment gets here only when no distance is left; the test keeps 0 / 0 out of
            // the result.
            out = prev + (next - prev) * (seg > 0 ? left / seg : 0.0f);
            return true;
        }
        left -= seg;
        prev = next;
    }
    out = prev;
    return true;
}

bool NavAgent::isOnNavMesh() const { return system_ && sim_->placed; }
Vec3 NavAgent::nextPosition() const { return sim_->pos; }

// ---------------------------------------------------------------- system side

void NavMeshSystem::Register(NavAgent& a) {
    a.system_ = this;
    // index_ mirrors the agent's place in agents_. Unregister and the neighbour ids both depend on
    // it.
    a.index_ = int(agents_.size());
    agents_.push_back(&a);
    AgentSim& s = *a.sim_;
    s.placed = false;
    s.path = PathState::None;
    s.stopped = false;
    s.queued = false;
    s.ncorners = 0;
    s.nneis = 0;
    s.vel = s.dvel = s.nvel = Vec3{0};
    // Without a mesh, or too far from it, the agent stays registered but unplaced, and StepAgents
    // tries again every frame.
    if (core_->mesh) Place(a, a.object().position());
}

void NavMeshSystem::Unregister(NavAgent& a) {
    // The queue holds plain pointers, so the agent has to leave it before it may go away.
    DropFromQueue(a);
    if (a.index_ >= 0 && a.index_ < int(agents_.size()) && agents_[size_t(a.index_)] == &a) {
        // The last agent fills the gap, so removal is cheap but the order changes. The agent's own
        // index_ is cleared only afterwards, since the agent may itself be the last one and have
        // it rewritten here.
        agents_[size_t(a.index_)] = agents_.back();
        agents_[size_t(a.index_)]->index_ = a.index_;
        agents_.pop_back();
    }
    a.index_ = -1;
    a.system_ = nullptr;
    a.sim_->placed = false;
    a.sim_->path = PathState::None;
    a.sim_->ncorners = 0;
}

// Puts the agent on the nearest mesh point within the placing extents and drops velocity, corners
// and neighbours. On failure nothing about the agent changes; callers decide whether it leaves the
// mesh.
bool NavMeshSystem::Place(NavAgent& a, Vec3 at) {
    Vec3 p;
    const dtPolyRef ref = core_->Nearest(at, core_->placeExtents, p);
    if (!ref) return false;
    AgentSim& s = *a.sim_;
    // Read before the path is cleared below: an agent with a valid or pending path gets a new
    // search from its new place.
    const bool heading = s.placed && s.path != PathState::None;
    s.corridor.reset(ref, nav::F(p));
    s.boundary.reset();
    s.pos = p;
    s.vel = s.dvel = s.nvel = Vec3{0};
    s.ncorners = 0;
    s.nneis = 0;
    s.placed = true;
    if (a.updatePosition) {
        a.object().SetPosition(p);
        s.lastWritten = a.object().position();
    }
    // The old corridor is gone; the destination is searched again from here.
    s.path = PathState::None;
    if (heading) {
        s.path = PathState::Pending;
        Enqueue(a);
    }
    return true;
}

// Tells outside moves from the agent's own by comparing the object with the position last written
// to it; differences up to about 0.00001 are ignored.
void NavMeshSystem::FollowObject(NavAgent& a) {
    AgentSim& s = *a.sim_;
    if (!s.placed || !a.updatePosition) return;
    const Vec3 want = a.object().position();
    const Vec3 d = want - s.lastWritten;
    if (glm::dot(d, d) <= 1e-10f) return;
    // A nudge (a push, a moving parent) slides the agent along the mesh and keeps its path;
    // anything else puts it down afresh.
    if (nav::Dist2D(want, s.pos) < 1.0f) {
        // Only the horizontal distance was compared, so an object that merely changed height also
        // comes here and is set back to the corridor's height.
        nav::Core& c = *core_;
        s.corridor.movePosition(nav::F(want), c.query, &c.filter);
        const Vec3 got = nav::V(s.corridor.getPos());
        // The slide can end at a mesh edge. If that leaves it 0.05 or more from the wanted point,
        // the agent is placed afresh there.
        if (nav::Dist2D(got, want) < 0.05f) {
            s.pos = got;
            a.object().SetPosition(got);
            s.lastWritten = a.object().position();
            return;
        }
    }
    if (!Place(a, want)) {
        DropFromQueue(a);
        s.placed = false; // taken off the mesh; placed again when brought back near it
        s.path = PathState::None;
    }
}

void NavMeshSystem::Enqueue(NavAgent& a) {
    // The flag and the queue entry change together, so an agent waits at most once and keeps its
    // turn when asked for again.
    if (a.sim_->queued) return;
    a.sim_->queued = true;
    pathQueue_.push_back(&a);
}

void NavMeshSystem::DropFromQueue(NavAgent& a) {
    if (!a.sim_->queued) return;
    std::erase(pathQueue_, &a);
    a.sim_->queued = false;
}

// True means that a path exists or is waiting to be searched; the search may still fail later. A
// target with no mesh near it returns false and leaves the earlier destination in place.
bool NavMeshSystem::RequestPath(NavAgent& a, Vec3 target) {
    nav::Core& c = *core_;
    if (!c.query) return false;
    AgentSim& s = *a.sim_;
    FollowObject(a);
    if (!s.placed && !Place(a, a.object().position())) return false;
    Vec3 onMesh;
    if (!c.Nearest(target, c.targetExtents, onMesh)) return false;
    const Vec3 moved = target - s.destination;
    const float shift = std::sqrt(glm::dot(moved, moved));
    if (s.path == PathState::Pending) {
        s.destination = target; // searched when its turn comes
        s.retries = 0;
        return true;
    }
    // Asking for the same target again is free, so game code may do so every frame.
    if (s.path == PathState::Valid && shift < 1e-3f) return true;
    // A target that moves a little (a chased unit) slides the path's end instead of a new search.
    if (s.path == PathState::Valid && !s.partial && shift < 1.0f &&
        s.corridor.moveTargetPosition(nav::F(onMesh), c.query, &c.filter) &&
        nav::Dist2D(nav::V(s.corridor.getTarget()), onMesh) < 0.05f) {
        // The shift is measured from the last accepted target, so a target moving 0.5 a frame can
        // be followed by sliding alone, while a jump of 1 or more starts a new search.
        s.destination = target;
        s.ncorners = s.corridor.findCorners(s.corners, s.cornerFlags, s.cornerPolys, nav::kMaxCorners,
                                            c.query, &c.filter);
        return true;
    }
    s.destination = target;
    s.retries = 0;
    s.path = PathState::Pending;
    // Requests can come before the queue is processed in a frame, so the budget is brought up to
    // date here too.
    RefreshBudget();
    // Searches at once only when nobody is waiting; otherwise a new request would overtake older
    // ones.
    if (pathQueue_.empty() && pathBudget_ > 0) {
        --pathBudget_;
        return SearchPath(a);
    }
    Enqueue(a);
    return true;
}

bool NavMeshSystem::SearchPath(NavAgent& a) {
    nav::Core& c = *core_;
    AgentSim& s = *a.sim_;
    // Cleared first, so that every early return leaves the agent without a path.
    s.path = PathState::None;
    s.ncorners = 0;
    Vec3 end;
    const dtPolyRef endRef = c.Nearest(s.destination, c.targetExtents, end);
    const dtPolyRef startRef = s.corridor.getFirstPoly();
    if (!endRef || !startRef || !c.mesh->isValidPolyRef(startRef)) return false;
    int n = 0;
    const dtStatus st = c.query->findPath(startRef, endRef, nav::F(s.pos), nav::F(end), &c.filter,
                                          c.path.data(), &n, nav::kMaxPathPolys);
    if (dtStatusFailed(st) || n == 0) return false;
    const dtPolyRef last = c.path[size_t(n - 1)];
    // Truncated means that the search ran out of room or nodes, so going on from the path's end
    // may get further. Partial also covers targets that cannot be reached at all.
    s.truncated = dtStatusDetail(st, DT_BUFFER_TOO_SMALL) || dtStatusDetail(st, DT_OUT_OF_NODES);
    s.partial = last != endRef || s.truncated;
    // The corridor's target has to lie on its last polygon, so an unreached end is moved to the
    // nearest point there.
    if (last != endRef) c.query->closestPointOnPoly(last, nav::F(end), nav::F(end), nullptr);
    s.corridor.setCorridor(nav::F(end), c.path.data(), n);
    s.path = PathState::Valid;
    s.ncorners =
        s.corridor.findCorners(s.corners, s.cornerFlags, s.cornerPolys, nav::kMaxCorners, c.query, &c.filter);
    return true;
}

void NavMeshSystem::RefreshBudget() {
    const int64_t frame = world().time().frameCount;
    // The first caller in a new frame refills the budget, and direct requests and the queue then
    // draw on the same count.
    if (frame == budgetFrame_) return;
    budgetFrame_ = frame;
    pathBudget_ = kPathSearchesPerFrame;
}

void NavMeshSystem::ProcessPathQueue() {
    RefreshBudget();
    size_t done = 0;
    // Failed searches cost budget too. With 3 left and 5 agents waiting, the first 3 are searched
    // and the other 2 move to the front for the next frame.
    while (done < pathQueue_.size() && pathBudget_ > 0) {
        NavAgent& a = *pathQueue_[done++];
        a.sim_->queued = false;
        --pathBudget_;
        SearchPath(a);
    }
    pathQueue_.erase(pathQueue_.begin(), pathQueue_.begin() + std::ptrdiff_t(done));
}

void NavMeshSystem::AfterMeshChange() {
    nav::Core& c = *core_;
    // Rebuilt tiles come back with new polygon ids: whatever referred to them is stale.
    for (NavAgent* a : agents_) {
        AgentSim& s = *a->sim_;
        if (!s.placed) continue;
        // The corridor starts at this polygon, so without it the agent must be placed again; Place
        // also queues a new search if it had a path.
        if (!c.mesh->isValidPolyRef(s.corridor.getFirstPoly())) {
            if (!Place(*a, s.pos)) {
                s.placed = false;
                s.path = PathState::None;
            }
            continue;
        }
        if (s.path == PathState::Valid) {
            // A way that was shut may be open now, so paths that fell short are searched again.
            bool stale = s.partial && !s.truncated;
            // Truncated paths are not searched again for falling short, as StepAgents continues
            // them from their end. Any path is stale once one of its polygons is gone.
            const dtPolyRef* path = s.corridor.getPath();
            for (int i = 0; i < s.corridor.getPathCount() && !stale; ++i)
                stale = !c.mesh->isValidPolyRef(path[i]);
            if (stale) {
                s.path = PathState::Pending;
                s.ncorners = 0;
                Enqueue(*a);
            }
        }
        if (!s.boundary.isValid(c.query, &c.filter)) s.boundary.reset();
    }
}

// Fills neis with the nearest ids, closest first. Ids from kObstacleIdBase up are obstacle
// circles, lower ones are indices into agents_.
void NavMeshSystem::FindNeighbours(int index, float range) {
    nav::Core& c = *core_;
    NavAgent& a = *agents_[size_t(index)];
    AgentSim& s = *a.sim_;
    s.nneis = 0;
    const Vec3& p = s.pos;
    float dist[nav::kMaxNeighbours];
    c.grid.Query(p.x - range, p.z - range, p.x + range, p.z + range, [&](const nav::CellGrid::Item& it) {
        const int id = it.id;
        if (id == index) return;
        float d;
        if (id >= nav::kObstacleIdBase) {
            // An obstacle's position is its base, so the two upright spans are compared end to
            // end. Distance is then taken to its rim, with 0 for an agent inside it.
            if (p.y + a.Height < it.pos.y || p.y > it.pos.y + it.height) return;
            d = std::max(0.0f, nav::Dist2D(p, it.pos) - it.radius);
        } else {
            // Two agents of height 2 ignore each other from a height difference of 2 upward, as on
            // separate floors.
            if (std::abs(p.y - it.pos.y) >= (a.Height + it.height) * 0.5f) return;
            d = nav::Dist2D(p, it.pos);
        }
        if (d > range) return;
        for (int j = 0; j < s.nneis; ++j)
            if (s.neis[j] == id) return; // met in another cell
        // Keep the nearest few, sorted.
        int at = s.nneis;
        while (at > 0 && dist[at - 1] > d) --at;
        if (at >= nav::kMaxNeighbours) return;
        // Later entries shift by one: 2 put into 1, 3, 4 gives 1, 2, 3, 4. In a full list the
        // farthest falls off, and it cannot return from another cell because those kept are no
        // farther away.
        const int last = std::min(s.nneis, nav::kMaxNeighbours - 1);
        for (int j = last; j > at; --j) {
            s.neis[j] = s.neis[j - 1];
            dist[j] = dist[j - 1];
        }
        s.neis[at] = id;
        dist[at] = d;
        s.nneis = std::min(s.nneis + 1, nav::kMaxNeighbours);
    });
}

// Positions and actual velocities stay fixed through sensing and steering, so every agent reacts
// to the same moment; they change only from the fourth step on.
void NavMeshSystem::StepAgents(float dt) {
    nav::Core& c = *core_;
    dtNavMeshQuery* q = c.query;
    const dtQueryFilter* f = &c.filter;

    // 1. Agents brought near the mesh, and objects moved from outside.
    for (NavAgent* a : agents_) {
        if (!a->sim_->placed)
            Place(*a, a->object().position());
        else
            FollowObject(*a);
    }
    ProcessPathQueue();

    // 2. Who is near whom: agents and the obstacles that are not carving.
    const int count = std::min(int(agents_.size()), nav::kObstacleIdBase);
    c.grid.Begin(kGridCell);
    for (int i = 0; i < count; ++i) {
        const NavAgent& a = *agents_[size_t(i)];
        const Vec3& p = a.sim_->pos;
        // An agent without avoidance is left out of the grid, so others neither dodge it nor are
        // pushed off it.
        if (a.sim_->placed && a.Avoidance != NavAvoidance::None) c.grid.Add({i, p, a.Radius, a.Height});
    }
    for (size_t k = 0; k < c.circles.size(); ++k) {
        const nav::AvoidCircle& o = c.circles[k];
        c.grid.Add({nav::kObstacleIdBase + int(k), o.pos, o.radius, o.top - o.pos.y});
    }
    c.grid.Build();

    // 3. Sense, steer toward the next corner, pick a velocity that dodges the neighbours.
    const int64_t frame = world().time().frameCount;
    for (int i = 0; i < count; ++i) {
        NavAgent& a = *agents_[size_t(i)];
        AgentSim& s = *a.sim_;
        // Cleared before any early exit below, so an agent with nothing to follow wants zero
        // velocity and is braked in step 4.
        s.dvel = s.nvel = Vec3{0};
        if (!s.placed) continue;
        const float range = std::max(a.Radius * 6, 1.0f);
        // Done even without a path, because the separation step uses these neighbours for idle
        // agents as well.
        if (a.Avoidance != NavAvoidance::None)
            FindNeighbours(i, range);
        else
            s.nneis = 0;
        if (s.path != PathState::Valid) continue;

        // String-pulling runs along the whole corridor when the way ahead is straight, so the
        // corners are refreshed every few frames, and whenever the next one is close.
        const bool refresh = (frame + i) % kCornersEvery == 0 || s.ncorners == 0 ||
                             nav::Dist2D(s.pos, nav::V(s.corners)) < std::max(2 * a.Radius, a.Speed * dt * 8);
        // Adding the index spreads the work over frames. With radius 0.5, speed 3.5 and 60 steps a
        // second, the near case begins 1 unit from the next corner.
        if (refresh)
            s.ncorners =
                s.corridor.findCorners(s.corners, s.cornerFlags, s.cornerPolys, nav::kMaxCorners, q, f);
        // Every eighth frame is also a fourth one, so the regular refresh always covers this
        // check. The shortened corridor shows in the corners at the next refresh.
        if (refresh && s.ncorners > 1 && (frame + i) % kShortcutEvery == 0) {
            // A shortcut to the corner after next, when it is in plain sight. Every few frames is
            // enough: the corners move slowly, and the ray is the dearest step here.
            s.corridor.optimizePathVisibility(&s.corners[3], a.Radius * 30, q, f);
        }
        bool endInView = false;
        const float remaining = CornerDistance(s, endInView);
        const float stopAt = std::max(a.StoppingDistance, kArriveDistance);
        if (s.ncorners == 0 || (endInView && remaining <= stopAt)) {
            // Being still far from the requested point tells a path that ended early from an
            // arrival. The retry count starts over with a new request, so one request is continued
            // at most 16 times.
            const bool short_ = nav::Dist2D(s.pos, s.destination) > stopAt + 0.1f;
            if (s.truncated && short_ && s.retries < kMaxRetries) {
                // The search gave up early on a long way: go on from here.
                ++s.retries;
                s.path = PathState::Pending;
                Enqueue(a);
            } else {
                // Arrival drops the path, so hasPath turns false. Without AutoBraking the velocity
                // remains and fades at the agent's acceleration.
                s.path = PathState::None;
                if (a.AutoBraking) s.vel = Vec3{0}; // braked to this point: no creeping on
            }
            s.ncorners = 0;
            continue;
        }
        if (s.stopped || a.Speed <= 0) continue;

        Vec3 dir = nav::V(s.corners) - s.pos;
        dir.y = 0;
        if (s.ncorners > 1) {
            // Turn early toward the corner after next, as Detour's crowd steering does.
            Vec3 dir1 = nav::V(&s.corners[3]) - s.pos;
            dir1.y = 0;
            const float len0 = Len2D(dir), len1 = Len2D(dir1);
            if (len1 > 0.001f) dir1 *= 1.0f / len1;
            // With the next corner at (4, 0) and the one after at (4, 3) from the agent, half of 4
            // is taken off along (0.8, 0.6), giving (2.4, -1.2). Corners in one line leave the
            // heading unchanged.
            const Vec3 smooth = dir - dir1 * (len0 * 0.5f);
            if (Len2D(smooth) > 1e-4f) dir = smooth;
        }
        const float dl = Len2D(dir);
        if (dl < 1e-6f) continue;
        dir *= 1.0f / dl;
        float speed = a.Speed;
        if (endInView) {
            // The stopping distance is taken off first, so braking ends there and not at the
            // destination. With acceleration 8 and 1 unit left, the speed is limited to the square
            // root of 16, which is 4.
            const float left = std::max(0.0f, remaining - a.StoppingDistance);
            if (a.AutoBraking && a.Acceleration > 0)
                speed = std::min(speed, std::sqrt(2 * a.Acceleration * left));
            speed = std::min(speed, left / dt); // never past the stopping point in one frame
        }
        // nvel starts as the wished velocity, so agents that skip avoidance below simply follow
        // it.
        s.dvel = s.nvel = dir * speed;

        if (a.Avoidance == NavAvoidance::None) continue;
        // Walls are gathered within the range and again only after moving a quarter of it: 0.75
        // units for a radius of 0.5.
        if (Len2D(s.pos - nav::V(s.boundary.getCenter())) > range * 0.25f)
            s.boundary.update(s.corridor.getFirstPoly(), nav::F(s.pos), range, q, f);
        if (s.nneis == 0 && s.boundary.getSegmentCount() == 0) continue;
        c.avoid->reset();
        for (int k = 0; k < s.nneis; ++k) {
            const int id = s.neis[k];
            if (id >= nav::kObstacleIdBase) {
                const nav::AvoidCircle& o = c.circles[size_t(id - nav::kObstacleIdBase)];
                const Vec3 at{o.pos.x, s.pos.y, o.pos.z}, zero{0};
                c.avoid->addCircle(nav::F(at), o.radius, nav::F(zero), nav::F(zero));
            } else {
                const NavAgent& b = *agents_[size_t(id)];
                // Depending on index order, the neighbour's desired velocity is this frame's or
                // still the last one's.
                c.avoid->addCircle(nav::F(b.sim_->pos), b.Radius, nav::F(b.sim_->vel), nav::F(b.sim_->dvel));
            }
        }
        for (int k = 0; k < s.boundary.getSegmentCount(); ++k) {
            const float* seg = s.boundary.getSegment(k);
            if (dtTriArea2D(nav::F(s.pos), seg, seg + 3) < 0.0f) continue; // faces away
            c.avoid->addSegment(seg, seg + 3);
        }
        c.avoid->sampleVelocityAdaptive(nav::F(s.pos), a.Radius, a.Speed, nav::F(s.vel), nav::F(s.dvel),
                                        nav::F(s.nvel), &c.avoidParams[int(a.Avoidance) - 1]);
    }

    // 4. Accelerate toward the chosen velocity and move.
    for (int i = 0; i < count; ++i) {
        NavAgent& a = *agents_[size_t(i)];
        AgentSim& s = *a.sim_;
        if (!s.placed) continue;
        if (s.stopped) {
            s.vel = Vec3{0};
            continue;
        }
        Vec3 dv = s.nvel - s.vel;
        // Limits the change per frame: acceleration 8 and dt 0.02 allow 0.16, so reaching 3.5 from
        // rest takes 22 frames. With zero acceleration the velocity stays as it is.
        const float ds = glm::length(dv), maxDelta = std::max(a.Acceleration, 0.0f) * dt;
        if (ds > maxDelta) dv *= maxDelta / ds;
        s.vel += dv;
        // Speeds up to 0.0001 are set to zero, so a braked agent comes to a true rest.
        if (glm::dot(s.vel, s.vel) > 1e-8f)
            s.pos += s.vel * dt;
        else
            s.vel = Vec3{0};
    }

    // 5. Push overlapping agents apart (and out of uncarved obstacles).
    for (int iter = 0; iter < kCollisionIterations; ++iter) {
        // Pushes are worked out for all agents before any is applied, so no agent sees a neighbour
        // already moved in the same round.
        for (int i = 0; i < count; ++i) {
            NavAgent& a = *agents_[size_t(i)];
            AgentSim& s = *a.sim_;
            // Cleared before the skip, since the loop below adds it to every agent.
            s.disp = Vec3{0};
            if (!s.placed || a.Avoidance == NavAvoidance::None) continue;
            float w = 0;
            for (int k = 0; k < s.nneis; ++k) {
                const int id = s.neis[k];
                Vec3 other;
                float rr, share;
                if (id >= nav::kObstacleIdBase) {
                    const nav::AvoidCircle& o = c.circles[size_t(id - nav::kObstacleIdBase)];
                    other = o.pos;
                    rr = a.Radius + o.radius;
                    share = 1.0f; // the obstacle does not give way
                } else {
                    const NavAgent& b = *agents_[size_t(id)];
                    other = b.sim_->pos;
                    rr = a.Radius + b.Radius;
                    share = 0.5f;
                }
                Vec3 diff = s.pos - other;
                diff.y = 0;
                const float d2 = glm::dot(diff, diff);
                if (d2 > rr * rr) continue;
                const float dist = std::sqrt(d2);
                float pen;
                if (dist < 1e-4f) {
                    // Exactly on top of each other: part sideways, each its own way.
                    diff = i < id ? Vec3{-s.dvel.z, 0, s.dvel.x} : Vec3{s.dvel.z, 0, -s.dvel.x};
                    // Agents that do not want to move have no sideways direction, so the lower
                    // index goes toward -x and the higher toward +x.
                    if (glm::dot(diff, diff) < 1e-8f) diff = Vec3{i < id ? -1.0f : 1.0f, 0, 0};
                    pen = 0.01f;
                } else {
                    // Dividing by the distance makes diff a unit direction. Two agents of radius
                    // 0.5 at 0.8 apart overlap by 0.2, and each moves 0.2 * 0.5 * 0.7 = 0.07,
                    // leaving 0.94; the later rounds close most of the rest.
                    pen = (1.0f / dist) * (rr - dist) * share * 0.7f;
                }
                s.disp += diff * pen;
                w += 1;
            }
            // The pushes are averaged, so a crowded agent is not thrown far by many neighbours at
            // once.
            if (w > 1e-4f) s.disp *= 1.0f / w;
        }
        for (int i = 0; i < count; ++i) agents_[size_t(i)]->sim_->pos += agents_[size_t(i)]->sim_->disp;
    }

    // 6. Keep to the mesh surface and move the objects.
    for (int i = 0; i < count; ++i) {
        NavAgent& a = *agents_[size_t(i)];
        AgentSim& s = *a.sim_;
        if (!s.placed) continue;
        // Steps 4 and 5 move positions without regard to mesh edges. The corridor brings them back
        // onto the surface and follows along, so its first polygon stays the one under the agent.
        s.corridor.movePosition(nav::F(s.pos), q, f);
        s.pos = nav::V(s.corridor.getPos());
        WriteBack(a, dt);
    }
}

void NavMeshSystem::WriteBack(NavAgent& a, float dt) {
    AgentSim& s = *a.sim_;
    SceneObject& o = a.object();
    // With updatePosition off the agent still moves on the mesh while the object stays, and
    // nextPosition tells game code where it is.
    if (a.updatePosition && s.pos != s.lastWritten) {
        o.SetPosition(s.pos);
        s.lastWritten = o.position();
    }
    if (a.updateRotation && a.AngularSpeed > 0) {
        Vec3 d = s.vel;
        d.y = 0;
        // Below a speed of 0.01 the heading is too unsteady to follow, so the object keeps facing
        // as it did.
        if (glm::dot(d, d) > 1e-4f) {
            const Quat want = math::LookRotation(d);
            const Quat now = o.rotation();
            if (math::QuatAngle(now, want) > 1e-3f)
                o.SetRotation(math::RotateTowards(now, want, a.AngularSpeed * dt));
        }
    }
}

} // namespace strat

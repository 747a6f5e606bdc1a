/*
 * Flies a bought plane as a state machine on two fields: tmr tells outbound (0 or more) from
 * homebound or idle (below 0), and stg tells route-following from free flight. Activate resets
 * both, reads the route and swaps the parked object for the flying one; after that OnTick does the
 * moving. On the way out _pid counts up through the route, on the way home it counts down, and
 * once it drops below 0 Park swaps the objects back.
 */
#include "game/units/Strat_Plane.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/level/MovePath.h"
#include "game/level/Strat_LevelManager.h"
#include "game/player/Strat_Player.h"

#include <algorithm>
#include <cmath>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_Plane)

namespace {

Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

float FlatLength(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

} // namespace

void Strat_Plane::Reflect(Reflector& r) {
    r("LandingPath", LandingPath)("IdleObject", IdleObject)("ActiveObject", ActiveObject)("MPth", MPth);
    r("FlyHeight", FlyHeight)("h", h)("LinearSpeed", LinearSpeed)("AngularSpeed", AngularSpeed);
    r("CircleRadius", CircleRadius)("Length", Length)("tmr", tmr)("stg", stg)("_pid", _pid);
    r("FOVOnActivation", FOVOnActivation);
}

void Strat_Plane::CheckContent(std::vector<FieldFault>& faults) const {
    if (!LandingPath) faults.push_back({"LandingPath", "a plane takes off and lands along its route"});
    if (!IdleObject) faults.push_back({"IdleObject", "a plane needs its parked look"});
    if (!ActiveObject) faults.push_back({"ActiveObject", "a plane needs the object that flies"});
}

void Strat_Plane::OnStart() {
    // Idle until bought: a flying plane shown at start would land along a route it never read.
    tmr = -1;
    Park();
}

void Strat_Plane::Park() {
    if (SceneObject* a = ActiveObject.get()) a->SetActive(false);
    if (SceneObject* i = IdleObject.get()) i->SetActive(true);
}

// The flying object's own switch is the state, so this stays true after tmr has run out, until
// Park.
bool Strat_Plane::flying() const {
    const SceneObject* a = ActiveObject.get();
    return a && a->activeSelf();
}

void Strat_Plane::Activate() {
    const MovePath* route = LandingPath.get();
    SceneObject* plane = ActiveObject.get();
    if (!route || !plane) return;
    // OnTick reads only MPth, so a changed route takes effect at the next activation.
    MPth = route->GetPath();
    if (MPth.empty()) return;
    tmr = Length;
    if (SceneObject* i = IdleObject.get()) i->SetActive(false);
    plane->SetActive(true);
    // Every flight starts on the ground, also one bought again while the last is in the air.
    h = 0;
    plane->SetPosition(MPth[0]);
    stg = 0;
    _pid = 0;
    if (Strat_LevelManager* m = Strat_LevelManager::Instance(world())) m->KickFOV(FOVOnActivation);
}

void Strat_Plane::Face(SceneObject& plane, Vec3 p) const {
    const Vec3 d = Flat(p - plane.position());
    if (glm::dot(d, d) > 1e-10f) plane.SetRotation(math::LookRotation(d, {0, 1, 0}));
}

void Strat_Plane::FlyTo(SceneObject& plane, Vec3 p, float dt) const {
    // The step is spent in 3D before y is replaced, so a point at another height slows the plane
    // over the ground: 3 units away flat and 4 below, a step of 1 covers 0.6 flat.
    Vec3 at = math::MoveTowards(plane.position(), p, LinearSpeed * dt);
    at.y = h;
    plane.SetPosition(at);
}

bool Strat_Plane::Within(const SceneObject& plane, Vec3 p) {
    // Flat, because the plane's y follows h and not the heights of the points.
    return FlatLength(p - plane.position()) <= kReachRadius;
}

void Strat_Plane::OnTick() {
    const float dt = world().time().deltaTime;
    SceneObject* plane = ActiveObject.get();
    const int last = int(MPth.size()) - 1;
    if (tmr >= 0) {
        tmr -= dt;
        if (!plane || last < 0) return;
        if (stg == 0) {
            const Vec3 p = MPth[size_t(std::min(_pid, last))];
            Face(*plane, p);
            h = math::MoveTowards(h, FlyHeight, kClimbRate * dt);
            if (Within(*plane, p)) {
                // With three points last is 2: _pid runs 0, 1, 2, and the increment to 3 starts
                // the circling.
                if (++_pid > last) stg = 1;
            } else {
                FlyTo(*plane, p, dt);
            }
        } else {
            h = FlyHeight;
            Vec3 d(0);
            float dist = 0;
            if (const Strat_Player* player = Strat_Player::Instance(world())) {
                const Vec3 to = Flat(player->object().position() - plane->position());
                dist = FlatLength(to);
                if (dist >= 0.00001f) d = to / dist;
            }
            // Inside the circle: fly across the line to the character, which keeps it on the left.
            const Vec3 steer = dist > CircleRadius ? d : Vec3(d.z, 0, -d.x);
            // steer is zero without a character, or right above it; the plane then keeps its
            // heading and flies straight on.
            if (glm::dot(steer, steer) > 0)
                plane->SetRotation(math::RotateTowards(
                    plane->rotation(), math::LookRotation(steer, {0, 1, 0}), AngularSpeed * dt));
            // It moves along its nose, not along steer, so a change of course is an arc: at 8
            // units/s and 180 degrees/s the tightest has a radius of about 2.5 units.
            const Vec3 fwd = Flat(plane->forward());
            const float len = FlatLength(fwd);
            Vec3 at = plane->position() + (len > 1e-6f ? fwd / len : Vec3(0)) * (LinearSpeed * dt);
            at.y = h;
            plane->SetPosition(at);
        }
        return;
    }
    if (Strat_LevelManager* m = Strat_LevelManager::Instance(world())) m->ResetFOV();
    if (!plane || !plane->activeSelf()) return;
    if (last < 0) {
        Park();
        return;
    }
    // Time ran out while circling: the route's end comes first, with h unchanged, as only the
    // steps below lower it. If time ran out on the way out, stg is still 0 and the plane turns
    // back from the point _pid names.
    if (stg == 1) {
        const Vec3 p = MPth[size_t(last)];
        if (Within(*plane, p)) {
            stg = 0;
            _pid = last;
            return;
        }
        Face(*plane, p);
        FlyTo(*plane, p, dt);
        return;
    }
    h = math::MoveTowards(h, 0, kClimbRate * dt);
    _pid = std::clamp(_pid, 0, last);
    const Vec3 p = MPth[size_t(_pid)];
    if (Within(*plane, p)) {
        if (--_pid < 0) Park();
        return;
    }
    Face(*plane, p);
    FlyTo(*plane, p, dt);
}

} // namespace strat

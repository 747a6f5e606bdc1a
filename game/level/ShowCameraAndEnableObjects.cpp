#include "game/level/ShowCameraAndEnableObjects.h"

#include "engine/render/CameraRig.h"
#include "game/level/Region.h"
#include "game/player/Strat_Player.h"

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(ShowCameraAndEnableObjects)

namespace {
constexpr float kFlySpeed = 0.7f; // fraction of the distance per second
// A move by a fraction of the distance alone slows down without ever arriving; this constant part
// closes the gap.
constexpr float kFlyExtra = 3;    // units per second on top, so the approach ends
constexpr float kFocusDistance = 1.5f;

void ActivateAll(const std::vector<Ref<SceneObject>>& list) {
    for (const Ref<SceneObject>& o : list)
        if (SceneObject* obj = o.get()) obj->SetActive(true);
}
} // namespace

void ShowCameraAndEnableObjects::Reflect(Reflector& r) {
    r("LookTarget", LookTarget)("ViewCamera", ViewCamera)("CamTarget", CamTarget);
    r("EnableAtFocus", EnableAtFocus)("EnableAfterCam", EnableAfterCam)("MyRegion", MyRegion);
}

void ShowCameraAndEnableObjects::CheckContent(std::vector<FieldFault>& faults) const {
    if (!LookTarget) faults.push_back({"LookTarget", "names no object to fly to"});
    if (!ViewCamera) faults.push_back({"ViewCamera", "names no CameraRig"});
    if (!CamTarget) faults.push_back({"CamTarget", "names no object for the camera to follow"});
}

// Leaves out untouched when it returns false, so callers must test the result before using it.
bool ShowCameraAndEnableObjects::PlayerPosition(Vec3& out) const {
    const Strat_Player* player = Strat_Player::Instance(world());
    if (!player) return false;
    out = player->object().position();
    return true;
}

void ShowCameraAndEnableObjects::Aim(SceneObject* target) {
    if (CameraRig* rig = ViewCamera.get()) {
        rig->Follow = target;
        rig->LookAt = target;
    }
}

void ShowCameraAndEnableObjects::OnStart() {
    state = 0;
    _tmr = 0;
    Vec3 at;
    if (SceneObject* cam = CamTarget.get(); cam && PlayerPosition(at)) cam->SetPosition(at);
    Aim(CamTarget.get());
}

void ShowCameraAndEnableObjects::StartMyRegion() {
    if (Region* region = MyRegion.get()) region->StartRegion();
}

void ShowCameraAndEnableObjects::OnTick() {
    const float dt = world().time().deltaTime;
    _tmr += dt;
    SceneObject* cam = CamTarget.get();
    // Clamped so that a very long frame lands on the goal instead of flying past it.
    const float step = std::clamp(dt * kFlySpeed, 0.0f, 1.0f);
    if (state == 0) {
        const SceneObject* look = LookTarget.get();
        if (!cam || !look) return; // nothing to fly: wait for the content fault to be fixed
        const Vec3 goal = look->position();
        Vec3 p = cam->position();
        p += (goal - p) * step;
        const Vec3 left = goal - p;
        const float d = glm::length(left);
        const float extra = kFlyExtra * dt;
        // At distance 10 with a frame of 0.1 s, the fraction leaves 9.3 and the extra 0.3 brings
        // it to 9.0. Snapping when d is within the extra step prevents overshoot and also a
        // division by zero at the goal.
        p = d <= extra ? goal : p + left / d * extra;
        cam->SetPosition(p);
        if (glm::length(goal - p) < kFocusDistance) {
            cam->SetPosition(goal);
            // The timer also ran during the flight; without the reset the hold could end at once.
            _tmr = 0;
            state = 1;
            ActivateAll(EnableAtFocus);
        }
    }
    if (state == 1 && _tmr >= 1) {
        _tmr = 0;
        state = 2;
    }
    if (state == 2) {
        Vec3 home;
        const bool hasPlayer = PlayerPosition(home);
        // The character's position is read on each tick, so the way back follows a moving
        // character. There is no constant part here: after one second the target is simply set
        // home.
        if (cam && hasPlayer) cam->SetPosition(cam->position() + (home - cam->position()) * step);
        if (_tmr >= 1) {
            if (cam && hasPlayer) cam->SetPosition(home);
            _tmr = 0;
            state = 3;
            const Strat_Player* player = Strat_Player::Instance(world());
            Aim(player ? &player->object() : nullptr);
            ActivateAll(EnableAfterCam);
            // Runs once, because state 3 matches none of the branches above.
            StartMyRegion();
        }
    }
}

} // namespace strat

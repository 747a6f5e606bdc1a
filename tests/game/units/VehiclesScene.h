#pragma once
// The VehiclesTest scene opened for a test: the character, the drivable vehicle, the airfield
// with its plane and pay zone, and the level HUD whose joystick and buttons the tests press.
// The targets are switched off unless a test wants them.
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/NavAgent.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/combat/Strat_HealthController.h"
#include "game/economy/Strat_PayZone.h"
#include "game/level/Strat_LevelManager.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_PickupButton.h"
#include "game/player/Strat_PickupUI.h"
#include "game/player/Strat_Player.h"
#include "game/units/Strat_Plane.h"
#include "game/units/Strat_PlaneBuy.h"
#include "game/units/Strat_PlayerVehicle.h"

#include <cmath>
#include <string>

namespace strat::test {

struct VehiclesScene {
    static constexpr float kDt = 1.0f / 60.0f;
    World& world;
    Strat_Player* player = nullptr;
    Strat_PlayerVehicle* car = nullptr;
    Strat_Pickable* carPick = nullptr;
    Strat_Plane* plane = nullptr;
    Strat_PlaneBuy* buy = nullptr;
    Strat_PayZone* zone = nullptr;
    Strat_LevelManager* manager = nullptr;

    explicit VehiclesScene(World& w) : world(w) {}

    bool Open(bool targets = false) {
        world.System<Screen>().SetSize(540, 960);
        if (!world.LoadSceneNow("VehiclesTest")) return false;
        player = Strat_Player::Instance(world);
        SceneObject* v = world.FindByPath("/Vehicle");
        car = v ? v->GetComponent<Strat_PlayerVehicle>() : nullptr;
        carPick = v ? v->GetComponent<Strat_Pickable>() : nullptr;
        SceneObject* field = world.FindByPath("/Airfield");
        plane = field ? field->GetComponent<Strat_Plane>() : nullptr;
        buy = field ? field->GetComponent<Strat_PlaneBuy>() : nullptr;
        SceneObject* z = world.FindByPath("/Airfield/PayZone");
        zone = z ? z->GetComponent<Strat_PayZone>() : nullptr;
        if (!targets) Targets(false);
        Frames(1);
        manager = Strat_LevelManager::Instance(world);
        return player && car && carPick && plane && buy && zone && manager;
    }
    void Targets(bool on) {
        for (SceneObject* d : world.FindByPath("/Targets")->children()) d->SetActive(on);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    void Seconds(float s) { Frames(int(std::lround(s / kDt))); }

    SceneObject* Hud(const std::string& path) const { return world.FindByPath("/LevelHUD/Hud/" + path); }
    bool Shown(const std::string& path) const {
        const SceneObject* o = Hud(path);
        return o && o->activeInTree();
    }
    static Vec2 Centre(const SceneObject& o) {
        Vec3 c[4];
        o.GetComponent<UiRect>()->GetWorldCorners(c);
        return Vec2((c[0] + c[2]) * 0.5f);
    }
    // A finger pressed and lifted on a HUD element, as a player taps it.
    bool Tap(const std::string& path) { return Tap(Hud(path)); }
    bool Tap(const SceneObject* o) {
        if (!o || !o->activeInTree()) return false;
        UiSystem& ui = world.System<UiSystem>();
        ui.InjectPointer(2, Centre(*o), true);
        Frames(1);
        ui.InjectPointer(2, Centre(*o), false);
        Frames(1);
        return true;
    }
    bool TapPickup() { return Tap("PickupPanel/PickupButton"); }
    bool TapPlace() { return Tap("PickupPanel/PlaceButton"); }

    // A finger on the joystick, pushed from its resting place by `push` (screen pixels; screen
    // up is world +Z and screen right world +X under the level camera) and held while `step`
    // returns true, at most maxSeconds; then lifted.
    template <class Step>
    void Joystick(Step step, float maxSeconds) {
        UiSystem& ui = world.System<UiSystem>();
        const Vec2 rest = Centre(*Hud("Joystick/Base"));
        ui.InjectPointer(1, rest, true);
        Frames(1);
        Vec2 at = rest;
        for (int f = 0; f < int(maxSeconds / kDt); ++f) {
            Vec2 push(0);
            if (!step(push)) break;
            at = rest + push;
            ui.InjectPointer(1, at, true);
            Frames(1);
        }
        ui.InjectPointer(1, at, false);
        Frames(2);
    }
    // Walks the character by the joystick to within `near` of the point.
    bool JoystickWalkTo(Vec3 target, float near, float maxSeconds = 8) {
        Joystick(
            [&](Vec2& push) {
                Vec3 d = target - player->object().position();
                d.y = 0;
                const float left = glm::length(d);
                if (left <= near) return false;
                push = Vec2(d.x, d.z) / left * std::min(120.0f, 40.0f + 60 * left);
                return true;
            },
            maxSeconds);
        Vec3 d = target - player->object().position();
        d.y = 0;
        return glm::length(d) <= near + 0.3f;
    }
    static void Kill(Strat_HealthController& hc) {
        Strat_DamageInstance hit;
        hit.Damage = 1e6f;
        hc.DealDamage(hit);
    }
};

} // namespace strat::test

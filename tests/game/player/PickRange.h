#pragma once
// The range scene set up for pick and place: the level manager's part of the HUD played by a
// stand-in (it binds the pick-up and place buttons and shows them as the level manager does), a
// vehicle stand-in to get into, and a turret that counts its settles. Include from one source
// per test binary (it registers the stand-ins).
#include "engine/core/ComponentType.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/nav/NavAgent.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "game/combat/Strat_HealthController.h"
#include "game/player/IPlayerVehicle.h"
#include "game/player/PickPlaceHud.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_PickupButton.h"
#include "game/player/Strat_PickupUI.h"
#include "game/player/Strat_Player.h"
#include "game/units/Strat_BaseTurret.h"

#include <cmath>

namespace strat::test {

// The buttons as the level manager runs them: pick-up shown exactly while there is a candidate
// on foot, place shown while the character holds a vehicle.
class PickHudStandIn : public Component {
public:
    Ref<UiButton> PickupButton, PlaceButton;
    void OnStart() override {
        World* w = &world();
        if (PickupButton) PickupButton->onClick.Add([w] { PickPlaceHud::Of(*w).PickupClick(); });
        if (PlaceButton) PlaceButton->onClick.Add([w] { PickPlaceHud::Of(*w).PlaceClick(); });
    }
    void OnTick() override {
        Strat_Player* player = Strat_Player::Instance(world());
        const bool driving = player && player->CurrentPicked;
        if (PickupButton)
            PickupButton->object().SetActive(!driving && PickPlaceHud::Of(world()).LastPickable());
        if (PlaceButton) PlaceButton->object().SetActive(driving);
    }
};

class VehicleStandIn : public Component, public IPlayerVehicle {
public:
    Ref<Strat_HealthController> Owner;
    int entered = 0, exited = 0;
    void PlayerEnter() override {
        ++entered;
        if (Strat_Player* p = Strat_Player::Instance(world())) p->HideVisual();
    }
    void PlayerExit() override {
        ++exited;
        if (Strat_Player* p = Strat_Player::Instance(world())) p->ShowVisual();
    }
    Strat_HealthController* VehicleHealth() const override { return Owner.get(); }
};

class SettleCounter : public Strat_BaseTurret {
public:
    int settles = 0;
    void Settle() override { ++settles; }
};

STRAT_REGISTER_COMPONENT(PickHudStandIn)
STRAT_REGISTER_COMPONENT(VehicleStandIn)
STRAT_REGISTER_COMPONENT(SettleCounter)

constexpr float kDt = 1.0f / 60.0f;

struct PickRange {
    World& world;
    Strat_Player* player = nullptr;
    Strat_PickupUI* panel = nullptr;
    PickHudStandIn* hud = nullptr;
    std::vector<Strat_Pickable*> soldiers; // the range's two, then any made with Soldier()

    explicit PickRange(World& w) : world(w) {}

    bool Open() {
        world.System<Screen>().SetSize(540, 960);
        if (!world.LoadSceneNow("CharacterRange")) return false;
        player = Strat_Player::Instance(world);
        panel = world.FindComponent<Strat_PickupUI>();
        for (SceneObject* d : world.FindByPath("/Targets")->children()) d->SetActive(false);
        for (SceneObject* s : world.FindByPath("/Carriable")->children())
            soldiers.push_back(s->GetComponent<Strat_Pickable>());
        hud = world.CreateObject("LevelManager")->AddComponent<PickHudStandIn>();
        hud->PickupButton = Button("/Hud/PickupPanel/PickupButton");
        hud->PlaceButton = Button("/Hud/PickupPanel/PlaceButton");
        Frames(1);
        return player && panel && soldiers.size() == 2;
    }
    UiButton* Button(const char* path) const {
        SceneObject* o = world.FindByPath(path);
        return o ? o->GetComponent<UiButton>() : nullptr;
    }
    // Another carriable soldier of the given kind, standing at `at`.
    Strat_Pickable* Soldier(Vec3 at, const char* kind = "soldier") {
        SceneObject* original = world.Template("PickableSoldier");
        Strat_Pickable* copy =
            world.Instantiate(*original, at, Quat(1, 0, 0, 0))->GetComponent<Strat_Pickable>();
        copy->pickableInfo.uniqNameID = kind;
        soldiers.push_back(copy);
        return copy;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    void Seconds(float s) { Frames(int(std::lround(s / kDt))); }
    // A finger pressed and lifted on the element, as a player taps it.
    void Tap(const SceneObject& o) {
        UiSystem& ui = world.System<UiSystem>();
        Vec2 at = Vec2(o.position());
        if (const UiRect* r = o.GetComponent<UiRect>()) {
            Vec3 c[4];
            r->GetWorldCorners(c);
            at = Vec2((c[0] + c[2]) * 0.5f);
        }
        ui.InjectPointer(2, at, true);
        Frames(1);
        ui.InjectPointer(2, at, false);
        Frames(1);
    }
    void TapPickup() { Tap(hud->PickupButton->object()); }
    void TapPlace() { Tap(hud->PlaceButton->object()); }
    // Walks the character by the device axes until it stands within `near` of the point.
    bool WalkTo(Vec3 target, float near = 0.3f, float maxSeconds = 6) {
        Input& in = world.input();
        for (int f = 0; f < int(maxSeconds / kDt); ++f) {
            Vec3 d = target - player->object().position();
            d.y = 0;
            if (glm::length(d) <= near) break;
            d = glm::normalize(d);
            in.SetDeviceAxis("Horizontal", d.x);
            in.SetDeviceAxis("Vertical", d.z);
            Frames(1);
        }
        in.SetDeviceAxis("Horizontal", 0);
        in.SetDeviceAxis("Vertical", 0);
        Frames(1);
        Vec3 d = target - player->object().position();
        d.y = 0;
        return glm::length(d) <= near + 0.2f;
    }
    // The same walk by a finger on the on-screen joystick: pressed at its resting place and
    // held pushed toward the point (screen right is world +X, screen up world +Z here).
    bool JoystickWalkTo(Vec3 target, float near = 0.3f, float maxSeconds = 6) {
        SceneObject* base = world.FindByPath("/Hud/Joystick/Base");
        if (!base) return false;
        UiSystem& ui = world.System<UiSystem>();
        const Vec2 rest = Vec2(base->position());
        ui.InjectPointer(1, rest, true);
        Frames(1);
        Vec2 at = rest;
        for (int f = 0; f < int(maxSeconds / kDt); ++f) {
            Vec3 d = target - player->object().position();
            d.y = 0;
            const float left = glm::length(d);
            if (left <= near) break;
            // Slower when close, so the last step does not overshoot.
            at = rest + Vec2(d.x, d.z) / left * std::min(120.0f, 40.0f + 60 * left);
            ui.InjectPointer(1, at, true);
            Frames(1);
        }
        ui.InjectPointer(1, at, false);
        Frames(2);
        Vec3 d = target - player->object().position();
        d.y = 0;
        return glm::length(d) <= near + 0.3f;
    }
    std::string CountText(const std::string& kind) const {
        Strat_PickupButton* b = panel->ButtonOf(kind);
        return b && b->countText ? b->countText->Text : "(no button)";
    }
};

} // namespace strat::test

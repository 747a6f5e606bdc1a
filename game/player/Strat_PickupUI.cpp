/*
 * Keeps the column of buttons in step with the player's carried counts and animates the icons
 * between world and panel. The counts belong to Strat_Player: AddItem and RemoveItem read them
 * afresh through CountOf, so the player has to change its count before it calls in here. A picked
 * unit reaches the column when its icon has landed, while a unit put down leaves it before its
 * icon flies. Both ways end in RefreshBG, which prunes and lays out the column.
 */
#include "game/player/Strat_PickupUI.h"

#include "engine/core/ComponentType.h"

#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiRect.h"
#include "game/player/PickPlaceHud.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_PickupButton.h"
#include "game/player/Strat_Player.h"

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_PickupUI)

void Strat_PickupUI::Reflect(Reflector& r) {
    r("imgsContainer", imgsContainer)("buttonsContainer", buttonsContainer)("buttonTemplate", buttonTemplate);
}

Strat_PickupButton* Strat_PickupUI::ButtonOf(const std::string& uniqNameID) const {
    for (const auto& [id, b] : buttons)
        if (id == uniqNameID) return b.get();
    return nullptr;
}

int Strat_PickupUI::CountOf(const std::string& uniqNameID) const {
    const Strat_Player* player = Strat_Player::Instance(world());
    return player ? player->CountOfPickable(uniqNameID) : 0;
}

Vec2 Strat_PickupUI::LayerPoint(Vec3 worldPoint) const {
    const UiRect* layer = imgsContainer.get();
    const Camera* cam = Camera::Main(world());
    // Without a layer or a camera, the icon starts or ends at the layer's lower left corner.
    if (!layer || !cam) return Vec2(0);
    const Vec3 s = cam->WorldToScreen(worldPoint);
    const Vec2 screen = world().System<Screen>().size();
    const Vec2 size = layer->size();
    // Pixels are scaled by the ratio of layer to screen: with a 1920x1080 screen and a 960x540
    // layer, pixel (480, 270) becomes (240, 135).
    return {s.x / screen.x * size.x, s.y / screen.y * size.y};
}

Strat_PickupButton* Strat_PickupUI::MakeCopy(const PickableInfo& info, float scale) {
    const Strat_PickupButton* original = buttonTemplate.get();
    UiRect* layer = imgsContainer.get();
    if (!original || !layer) return nullptr;
    Strat_PickupButton* copy = world().Instantiate(*original, Vec3(0), Quat(1, 0, 0, 0), &layer->object());
    if (!copy) return nullptr;
    copy->object().SetLocalScale(Vec3(scale));
    copy->SetItem(info);
    copy->disabled = true;
    // A copy flying over the joystick must not take the finger that steers.
    if (UiElement* face = copy->GetComponent<UiElement>()) face->RaycastTarget = false;
    if (UiRect* rect = copy->GetComponent<UiRect>()) {
        // Anchored at the lower left corner, the copy takes LayerPoint's results directly as its
        // anchored position.
        rect->AnchorMin = rect->AnchorMax = Vec2(0);
        rect->Apply();
    }
    return copy;
}

void Strat_PickupUI::initPickup(Strat_Pickable& obj) {
    const Vec2 at = LayerPoint(obj.object().position());
    Strat_PickupButton* copy = MakeCopy(obj.pickableInfo, 0);
    if (!copy) {
        AddItem(obj.pickableInfo); // no icon to fly: the panel still shows the count
        return;
    }
    if (UiRect* rect = copy->GetComponent<UiRect>()) rect->SetAnchoredPosition(at);
    StartRoutine(PlaceIconRoutine(copy, obj.pickableInfo));
}

// The info is held by value and the button by Ref, since the picked unit or the copy may be gone
// before the flight ends.
Routine Strat_PickupUI::PlaceIconRoutine(Ref<Strat_PickupButton> Btn, PickableInfo info) {
    ++flying_;
    float t = 0;
    bool grow = true;
    const Vec3 start = Btn ? Btn->object().position() : Vec3(0);
    while (Strat_PickupButton* b = Btn.get()) {
        const float dt = world().time().fixedDeltaTime;
        if (grow) {
            // Growing from 0 to 1 at 6 per second takes about a sixth of a second, the flight at 4
            // per second about a quarter.
            t = std::min(1.0f, t + 6 * dt);
            b->object().SetLocalScale(Vec3(t));
            if (t >= 1) {
                t = 0;
                grow = false;
            }
        }
        // A second test rather than an else, so the flight takes its first step in the same tick
        // in which growing ends.
        if (!grow) {
            // Looked up anew in each step, as the kind's button may appear, move or go during the
            // flight; until there is one, the icon heads for the container.
            const Strat_PickupButton* slot = ButtonOf(info.uniqNameID);
            const SceneObject* to =
                slot ? &slot->object() : (buttonsContainer ? &buttonsContainer->object() : nullptr);
            const Vec3 target = to ? to->position() : start;
            t = std::min(1.0f, t + 4 * dt);
            b->object().SetPosition(start + (target - start) * t);
            if (t >= 1) {
                world().Destroy(&b->object());
                break;
            }
        }
        co_await WaitPhysicsTick{};
    }
    // Also reached when the copy vanished in mid-flight, so the count still gets shown and flying_
    // stays balanced.
    --flying_;
    AddItem(info);
}

void Strat_PickupUI::InitRetrieve(const PickableInfo& info, Vec3 TargetPos) {
    const Vec2 target = LayerPoint(TargetPos);
    Strat_PickupButton* copy = MakeCopy(info, 1);
    if (!copy) {
        RemoveItem(info);
        return;
    }
    // The start is read before the routine runs, because its RemoveItem may drop this very button.
    const Strat_PickupButton* slot = ButtonOf(info.uniqNameID);
    // MakeCopy gives a copy only when imgsContainer is set, so it can be used here without a test.
    const SceneObject* from = slot ? &slot->object() : &imgsContainer->object();
    copy->object().SetPosition(from->position());
    if (UiRect* rect = copy->GetComponent<UiRect>()) rect->Apply(); // adopt the move as anchored position
    StartRoutine(RetrieveIconRoutine(copy, info, target));
}

Routine Strat_PickupUI::RetrieveIconRoutine(Ref<Strat_PickupButton> Btn, PickableInfo info, Vec2 target) {
    ++flying_;
    UiRect* rect = Btn ? Btn->GetComponent<UiRect>() : nullptr;
    const Vec2 start = rect ? rect->AnchoredPosition : Vec2(0);
    // The count falls as the icon sets off; start was taken above, so losing the button does not
    // disturb the flight.
    RemoveItem(info);
    float t = 0;
    bool flight = true;
    while (Strat_PickupButton* b = Btn.get()) {
        const float dt = world().time().fixedDeltaTime;
        if (flight) {
            t = std::min(1.0f, t + 4 * dt);
            if (UiRect* r = b->GetComponent<UiRect>()) r->SetAnchoredPosition(start + (target - start) * t);
            if (t >= 1) {
                t = 0;
                flight = false;
            }
        }
        // The icon shrinks on the spot where it arrived, beginning in the tick of its arrival.
        if (!flight) {
            t = std::min(1.0f, t + 6 * dt);
            b->object().SetLocalScale(Vec3(1 - t));
            if (t >= 1) {
                world().Destroy(&b->object());
                break;
            }
        }
        co_await WaitPhysicsTick{};
    }
    --flying_;
}

void Strat_PickupUI::AddItem(const PickableInfo& info) {
    const int count = CountOf(info.uniqNameID);
    Strat_PickupButton* button = ButtonOf(info.uniqNameID);
    // The kind may have been put down again before its icon landed: no button for none carried.
    if (count <= 0) {
        RemoveItem(info);
        return;
    }
    // Only the first unit of a kind makes a button; further ones just raise the number on it.
    if (!button && buttonTemplate && buttonsContainer) {
        button = world().Instantiate(*buttonTemplate, Vec3(0), Quat(1, 0, 0, 0), &buttonsContainer->object());
        if (button) {
            button->object().SetLocalScale(Vec3(1));
            button->SetItem(info);
            buttons.emplace_back(info.uniqNameID, button);
        }
    }
    if (button) button->SetCount(count);
    RefreshBG();
}

void Strat_PickupUI::DropButton(size_t i) {
    if (Strat_PickupButton* b = buttons[i].second.get()) world().Destroy(&b->object());
    buttons.erase(buttons.begin() + long(i));
}

void Strat_PickupUI::RemoveItem(const PickableInfo& info) {
    // While placing is disabled, the column keeps its buttons and numbers, even for a kind of
    // which none is left.
    if (PickPlaceHud::Of(world()).DisablePlacing()) return;
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].first != info.uniqNameID) continue;
        // The player has already taken the unit off its list, so this is the number still carried:
        // from two units, the button stays and shows 1.
        const int count = CountOf(info.uniqNameID);
        if (count <= 0 || !buttons[i].second)
            DropButton(i);
        else
            buttons[i].second->SetCount(count);
        break;
    }
    RefreshBG();
}

void Strat_PickupUI::RefreshBG() {
    // Buttons whose objects went away with something else leave no gap.
    for (size_t i = buttons.size(); i-- > 0;)
        if (!buttons[i].second) buttons.erase(buttons.begin() + long(i));
    const int n = int(buttons.size());
    UiRect* column = buttonsContainer.get();
    if (!column) return;
    // Each button brings its height and one spacing, so the column holds half a spacing at either
    // end: 3 buttons give 180 + 20 + 10 = 210.
    const float h = n == 0 ? 0 : n * kButtonHeight + (n * kSpacing - kSpacing) + kSpacing;
    column->SetSize({column->Size.x, h});
    // One below the other from the top, half the margin above the first.
    for (int i = 0; i < n; ++i) {
        // The pruning above has left only references that still resolve.
        UiRect* rect = buttons[size_t(i)].second->GetComponent<UiRect>();
        if (!rect) continue;
        rect->AnchorMin = rect->AnchorMax = Vec2(0.5f, 1);
        // The first three buttons come to -35, -105 and -175, each 70 below the one before.
        rect->SetAnchoredPosition(
            {0, -kSpacing / 2 - kButtonHeight / 2 - float(i) * (kButtonHeight + kSpacing)});
    }
}

} // namespace strat

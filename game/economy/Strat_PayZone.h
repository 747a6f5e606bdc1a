#pragma once
// A marked patch of ground with a price. A collector that stands in it holding enough items gives
// them up one per physics tick after an entry delay; each item flies into the zone, and the
// owner's filled action runs when the last item of the price is sent.
//
// Every item taken counts: one that lands adds to FilledIn, and one still in the air when the
// zone is switched off is counted at once (never past the price) and goes home, so coins that
// left the stack are never lost. Landed items go back to the pool that made them, or are
// destroyed when no pool did.
#include "engine/core/Component.h"
#include "game/economy/Strat_ResEnum.h"

#include <functional>
#include <vector>

namespace strat {

class UiImage;
class UiText;

class Strat_PayZone : public Component {
public:
    static constexpr float kFlySpeed = 10;         // units per second, paid items into the zone
    static constexpr float kArriveDistance = 0.1f; // units from the zone's position

    Strat_ResEnum ResType = Strat_ResEnum::gold;
    int Cost = 10;
    int FilledIn = 0;
    Ref<UiText> NeededText;
    std::function<void()> FilledAction; // set by the owner; empty: the zone takes nothing
    Ref<UiImage> FillImg;
    Ref<UiImage> FillDelayTimer;
    int Cache = 0;
    float first_delay = 0.7f;
    std::vector<Ref<SceneObject>> TempFlyCoin;

    void ResetDelayTimer();

    // Fill of the price, 0..1 (full for a price of 0 or less).
    float FillFraction() const;
    // How far the entry delay has run, 0..1 (run out for a delay of 0 or less).
    float DelayFraction() const;

    // An item that has done its job: back to the pool that made it, else destroyed.
    static void GiveBack(SceneObject& item);

    void Reflect(Reflector& r) override;
    void OnStart() override;
    void OnTick() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnDisabled() override;

private:
    float _cd = 0;
    bool triggered = false;
    int counter = 0;
    float delay_timer = 1.1f;
    int shownNeed_ = -1; // the number last written to NeededText
    bool shownNeedSet_ = false;
};

} // namespace strat

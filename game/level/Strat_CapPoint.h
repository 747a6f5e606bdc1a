#pragma once
// A capture zone whose progress only feeds the HUD's capture widget: units of the other side
// inside push it towards 1 (faster with more of them, up to a cap); once they are all gone it
// holds for 3 s, then decays.
//
// A unit counts while it is alive, active and its collider is on.
#include "engine/core/Component.h"
#include "game/level/ICaptureProgress.h"

#include <vector>

namespace strat {

class Strat_HealthController;

class Strat_CapPoint : public Component, public ICaptureProgress {
public:
    static constexpr float kHoldSeconds = 3;

    int MyTeam = 0;
    float CapSpeedPerUnit = 0.01f;
    float CapSpeedMax = 0.1f;
    float CapProggress = 0;
    float CapDegradation = 0.2f;
    float _degTmr = 0;

    float CaptureProgress() const override { return CapProggress; }
    int UnitsInside() const { return int(EnemiesInArea.size()); }

    void Reflect(Reflector& r) override;
    void OnTick() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnDisabled() override;

private:
    std::vector<Ref<Strat_HealthController>> EnemiesInArea;
};

} // namespace strat

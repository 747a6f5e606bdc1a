#pragma once
// Drops copies of templates around an actor when it dies: coins, scrap, pick-ups. Each group
// has its chance and a count range; copies land within DropRad on the ground plane, facing away
// from the actor.
//
// A template whose root takes part in pooling (a coin) comes from the Entities pool, so that
// whoever takes it away (a stack, a pay zone, a pick-up's credit) hands it back for the next
// drop; anything else is a plain copy that removes itself (a timed effect destroys it).
#include "engine/core/World.h"
#include "game/combat/Strat_DamageInstance.h"

#include <vector>

namespace strat {

class Strat_HealthController;

class Strat_DropOnDeath : public Component {
public:
    struct DropGroup {
        Ref<SceneObject> Template;
        Vec2 MinMaxCount{1, 1}; // a count drawn between them, rounded half to even
        float Chance = 1;       // 0..1; 1 always drops
        void Reflect(Reflector& r) { r("Template", Template)("MinMaxCount", MinMaxCount)("Chance", Chance); }
    };

    Ref<Strat_HealthController> MyChar;
    std::vector<DropGroup> Drops;
    float DropRad = 1;

    // Drops every group that passes its chance; called on the killing hit.
    void OnDeath(const Strat_DamageInstance& dinst);
    // Whether a group with this chance drops for a draw r from [0, 1]: below the chance, and
    // always for a chance of 1 (r may be exactly 1).
    static bool ChancePasses(float chance, float r) { return chance >= 1 || r < chance; }
    // A count drawn from [min, max], to the nearest whole number with halves to the even one.
    static int DrawCount(Vec2 minMax, float r01);

    void Reflect(Reflector& r) override { r("MyChar", MyChar)("Drops", Drops)("DropRad", DropRad); }
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;

private:
    void DropOne(const SceneObject& templ, const Vec3& at);
};

} // namespace strat

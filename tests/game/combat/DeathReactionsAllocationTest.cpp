// Units wearing the shipped health bar, damage smoke and dissolve allocate nothing in steady
// play once warmed up: bars slide, recolour, show and hide as hits and heals come in.
#include "engine/core/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"
#include "game/combat/Strat_EnableObjectsOnHealthDrop.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_MaterialDissolver.h"
#include "game/combat/strat_ui_healthbar.h"
#include "helpers/ShippedContent.h"
#include "shared/AllocCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strat {
namespace {

using HC = Strat_HealthController;

TEST(DeathReactionsAllocationTest, BarsSmokeAndDissolveOfHitAndHealedUnitsAllocateNothing) {
    World world{test::ShippedContent()};
    world.System<Screen>().SetSize(540, 960);
    SceneObject* barTemplate = world.Template("HealthBar");
    SceneObject* smokeTemplate = world.Template("DamageSmoke");
    ASSERT_TRUE(barTemplate && smokeTemplate);
    std::vector<HC*> units;
    std::vector<strat_ui_healthbar*> bars;
    for (int i = 0; i < 20; ++i) {
        SceneObject* o = world.CreateObject("Unit" + std::to_string(i));
        o->SetPosition({float(i % 5) * 3, 0, float(i / 5) * 3});
        HC* hc = o->AddComponent<HC>();
        auto* body = o->AddComponent<MeshRenderer>();
        body->SetFloat(Strat_MaterialDissolver::kProperty, 0);
        auto* dissolve = o->AddComponent<Strat_MaterialDissolver>();
        dissolve->Owner = hc;
        dissolve->mRenderer = body;
        SceneObject* smoke = world.Instantiate(*smokeTemplate, o);
        smoke->SetActive(false);
        auto* drop = o->AddComponent<Strat_EnableObjectsOnHealthDrop>();
        drop->HC = hc;
        drop->Objects = {smoke};
        drop->EnableEveryPercentMissing = 0.5f;
        SceneObject* bar = world.Instantiate(*barTemplate, o);
        bar->SetLocalPosition({0, 2.4f, 0});
        auto* b = bar->GetComponent<strat_ui_healthbar>();
        b->Owner = hc;
        units.push_back(hc);
        bars.push_back(b);
    }
    int frame = 0, shown = 0;
    auto step = [&] {
        ++frame;
        for (size_t i = 0; i < units.size(); ++i) {
            const int phase = (frame + int(i) * 7) % 240;
            // Four hits half a second apart, a full heal, then quiet: the bar hides at full.
            if (phase == 120) units[i]->DealHeal(1000);
            if (phase < 120 && phase % 30 == 10 && units[i]->CurrentHealth > 20) {
                Strat_DamageInstance d;
                d.Damage = 14; // below half by the fourth: the smoke comes on
                units[i]->DealDamage(d);
            }
        }
        world.Step(1.0f / 60);
        for (strat_ui_healthbar* b : bars) shown += b->BarPar->activeSelf();
    };
    for (int i = 0; i < 600; ++i) step();
    shown = 0;
    bench::AllocationScope scope;
    for (int i = 0; i < 600; ++i) step();
    const uint64_t allocations = scope.Count();
    EXPECT_GT(shown, 600 * 4);  // bars really were on screen
    EXPECT_LT(shown, 600 * 20); // and hidden at times
    for (HC* u : units)
        EXPECT_TRUE(u->object().GetComponent<Strat_EnableObjectsOnHealthDrop>()->Objects[0]->activeSelf());
    EXPECT_EQ(allocations, 0u) << double(allocations) / 600 << " allocations per frame";
}

} // namespace
} // namespace strat

#pragma once
// Pay zones in small code-built worlds: a zone (a trigger box around the collector, its target
// point `reach` metres off) with coins stacked on a collector standing in it, stepped at 0.02 s
// so that every frame is one physics tick. A game manager gives the world its pools.
#include "engine/core/ComponentType.h"
#include "engine/physics/Collider.h"
#include "game/core/PoolManager.h"
#include "game/economy/Strat_PayZone.h"
#include "game/meta/GameManager.h"

#include "helpers/EconomyScene.h"

#include <cmath>

namespace strat::test {

struct ZoneScene : EconomyScene {
    static constexpr float kTick = 0.02f;
    GameManager* gm = world.CreateObject("GameManager")->AddComponent<GameManager>();

    void Ticks(int n) {
        for (int i = 0; i < n; ++i) world.Step(kTick);
    }
    void TickSeconds(float s) { Ticks(int(std::lround(s / kTick))); }

    // A zone whose box (side `box`) is centred on `at`; coins fly to `at` + (0, 0, reach).
    Strat_PayZone* Zone(const Vec3& at, int cost, float reach = 0, float box = 4) {
        SceneObject* o = world.CreateObject("Zone");
        o->SetPosition(at + Vec3(0, 0, reach));
        auto* trigger = o->AddComponent<BoxCollider>();
        trigger->IsTrigger = true;
        trigger->Center = Vec3(0, 1, -reach);
        trigger->Size = Vec3(box, 2, box);
        auto* z = o->AddComponent<Strat_PayZone>();
        z->Cost = cost;
        return z;
    }

    // A coin template for pooled copies, and `n` of them straight on the stack.
    SceneObject* CoinTemplate() {
        SceneObject* t = world.CreateTemplate("PooledCoin");
        auto* trigger = t->AddComponent<SphereCollider>();
        trigger->IsTrigger = true;
        trigger->Radius = 0.5f;
        t->AddComponent<Strat_Res>()->height = 0.2f;
        return t;
    }
    void StackPooled(Strat_ResCollector& c, SceneObject& templ, int n) {
        for (int i = 0; i < n; ++i) {
            SceneObject* o = gm->PoolManager->Spawn(ToolBox::PoolType::Entities, &templ,
                                                    c.object().position() + Vec3(0, 0, 30), Quat(1, 0, 0, 0));
            c.InsertRes(o->GetComponent<Strat_Res>());
        }
    }
    int CoinsInWorld() {
        int n = 0;
        world.ForEachObject([&](SceneObject& o) {
            if (o.scene() != kTemplateScene && !o.destroyQueued() && o.GetComponent<Strat_Res>()) ++n;
        });
        return n;
    }
};

} // namespace strat::test

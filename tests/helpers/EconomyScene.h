#pragma once
// Small economy worlds built in code: collectors (a solid sphere with a stack base above it) and
// coins (a trigger sphere with Strat_Res), stepped by hand at 1/60 s.
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/combat/Strat_HealthController.h"
#include "game/economy/Strat_Res.h"
#include "game/economy/Strat_ResCollector.h"

#include <cmath>

namespace strat::test {

struct EconomyScene {
    static constexpr float kDt = 1.0f / 60;
    World world;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    void Seconds(float s) { Frames(int(std::lround(s / kDt))); }

    // A collector at `at`; with health it scatters its stack when it dies.
    Strat_ResCollector* Collector(const Vec3& at, bool withHealth = false, const char* name = "Collector") {
        SceneObject* o = world.CreateObject(name);
        o->SetPosition(at);
        o->AddComponent<SphereCollider>()->Radius = 0.4f;
        if (withHealth) o->AddComponent<Strat_HealthController>();
        SceneObject* base = world.CreateObject("Stack", o);
        base->SetLocalPosition({0, 1, -0.5f});
        auto* c = o->AddComponent<Strat_ResCollector>();
        c->ResourcesPar = base;
        return c;
    }

    // A coin (or other item) lying at `at`; `reach` is its trigger radius.
    Strat_Res* Coin(const Vec3& at, Strat_ResEnum type = Strat_ResEnum::gold, float height = 0.2f,
                    float reach = 0.5f) {
        SceneObject* o = world.CreateObject("Coin");
        o->SetPosition(at);
        auto* trigger = o->AddComponent<SphereCollider>();
        trigger->IsTrigger = true;
        trigger->Radius = reach;
        auto* r = o->AddComponent<Strat_Res>();
        r->height = height;
        r->ResType = type;
        return r;
    }

    // Puts `n` fresh items straight on a stack, bottom first.
    void Stack(Strat_ResCollector& c, int n, Strat_ResEnum type = Strat_ResEnum::gold, float height = 0.2f) {
        for (int i = 0; i < n; ++i) c.InsertRes(Coin(c.object().position() + Vec3(0, 0, 30), type, height));
    }

    static void Kill(Strat_ResCollector& c) {
        Strat_DamageInstance d;
        d.Damage = 1e6f;
        c.GetComponent<Strat_HealthController>()->DealDamage(d);
    }
};

} // namespace strat::test

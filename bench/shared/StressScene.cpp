/*
 * Fills a world with a repeatable two-team crowd for benchmarks. The builder names the layers and
 * sets the collision matrix, lays the ground, then gives each unit a StressMover, a body capsule
 * and a child trigger. From then on the physics tick drives the movers, which derive position from
 * an angle, so units stay on their circles. Randomness comes from one seeded generator, so the
 * order of draws is part of the result.
 */
#include "shared/StressScene.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace strat::bench {

void StressMover::OnPhysicsTick() {
    angle += angularSpeed * world().time().fixedDeltaTime;
    object().SetPosition({center.x + radius * std::cos(angle), height, center.z + radius * std::sin(angle)});
}

// Area grows with the count, so the side grows with its square root: 1000 units against 500 on 200
// m give about 283 m.
float SideAtDensity(int count, int baseCount, float baseSide) {
    return baseSide * std::sqrt(float(count) / float(baseCount));
}

StressScene BuildStressScene(World& world, const StressSceneOptions& o,
                             const std::function<void(SceneObject&, SceneObject&, int)>& decorate) {
    StressScene s;
    world.SetLayerName(s.teamLayer[0], "Team0");
    world.SetLayerName(s.teamLayer[1], "Team1");
    world.SetLayerName(s.sightLayer[0], "Sight0");
    world.SetLayerName(s.sightLayer[1], "Sight1");
    world.SetLayerName(s.groundLayer, "Ground");
    PhysicsWorld& physics = world.System<PhysicsWorld>();
    for (int team = 0; team < 2; ++team)
        for (int layer = 0; layer < 32; ++layer)
            physics.SetLayerCollision(s.sightLayer[team], layer, layer == s.teamLayer[1 - team]);

    const float half = o.side / 2;
    s.ground = world.CreateObject("Ground");
    s.ground->SetStatic(true);
    s.ground->SetLayer(s.groundLayer);
    // The box is 2 m thick and centred at y = -1, which puts its top face at y = 0.
    s.ground->SetPosition({0, -1, 0});
    s.ground->AddComponent<BoxCollider>()->Size = {o.side + 20, 2, o.side + 20};

    std::mt19937 rng(o.seed);
    std::uniform_real_distribution<float> unit(0, 1);
    auto range = [&](float a, float b) { return a + (b - a) * unit(rng); };
    s.units.reserve(size_t(o.count));
    s.sights.reserve(size_t(o.count));
    for (int i = 0; i < o.count; ++i) {
        const int team = i % 2;
        SceneObject* u = world.CreateObject("Unit" + std::to_string(i));
        u->SetLayer(s.teamLayer[team]);
        auto* mover = u->AddComponent<StressMover>();
        mover->radius = range(5, std::min(30.0f, half * 0.5f));
        // Keeps the whole circle on the field: with half = 100 and a radius of 30, centres stay
        // within 70 of the origin.
        const float lim = half - mover->radius;
        mover->center = {range(-lim, lim), 0, range(-lim, lim)};
        mover->angle = range(0, 2 * math::kPi);
        mover->angularSpeed = o.speed / mover->radius * (unit(rng) < 0.5f ? 1 : -1);
        // Same formula as OnPhysicsTick, so the first tick carries on from here without a jump.
        u->SetPosition({mover->center.x + mover->radius * std::cos(mover->angle), mover->height,
                        mover->center.z + mover->radius * std::sin(mover->angle)});
        auto* body = u->AddComponent<CapsuleCollider>();
        body->Radius = 0.4f;
        body->Height = 1.8f;

        SceneObject* sight = world.CreateObject("Sight", u);
        sight->SetLayer(s.sightLayer[team]);
        if (o.capsuleSight) {
            auto* c = sight->AddComponent<CapsuleCollider>();
            c->Radius = o.sightRadius;
            // The two round caps take 2 * radius of the height, leaving a straight part of 2 m.
            c->Height = 2 * o.sightRadius + 2;
            c->IsTrigger = true;
        } else {
            auto* c = sight->AddComponent<SphereCollider>();
            c->Radius = o.sightRadius;
            c->IsTrigger = true;
        }
        s.units.push_back(u);
        s.sights.push_back(sight);
        if (decorate) decorate(*u, *sight, team);
    }
    return s;
}

} // namespace strat::bench

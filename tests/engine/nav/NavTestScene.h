#pragma once
// Small navigation levels built in code: flat ground, walls, agents and obstacles.
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/nav/NavObstacle.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace strat::testing {

struct NavScene {
    World world;
    NavMeshSystem& nav = world.System<NavMeshSystem>();
    static constexpr float kDt = 1.0f / 60;

    // A square of walkable ground centred on the origin, its top at y.
    SceneObject* Ground(float size, float y = 0) {
        SceneObject* o = world.CreateObject("Ground");
        o->SetPosition({0, y, 0});
        auto* g = o->AddComponent<NavGeometry>();
        g->Shape = NavGeometryShape::Plane;
        g->Size = {size, 0, size};
        return o;
    }
    // A unit box scaled and turned by the transform, so that both reach the bake.
    SceneObject* Box(Vec3 centre, Vec3 scale, float yawDegrees = 0,
                     NavGeometryKind kind = NavGeometryKind::Blocking) {
        SceneObject* o = world.CreateObject("Box");
        o->SetPosition(centre);
        o->SetLocalScale(scale);
        o->SetRotation(math::Euler(0, yawDegrees, 0));
        o->AddComponent<NavGeometry>()->Kind = kind;
        return o;
    }
    NavAgent* Agent(Vec3 at, float speed = 3.5f, float acceleration = 8) {
        SceneObject* o = world.CreateObject("Agent");
        o->SetPosition(at);
        auto* a = o->AddComponent<NavAgent>();
        a->Speed = speed;
        a->Acceleration = acceleration;
        return a;
    }
    // Built inactive so its fields are set before it goes live.
    NavObstacle* Obstacle(Vec3 at, Vec3 size) {
        SceneObject* o = world.CreateObject("Obstacle");
        o->SetActive(false);
        o->SetPosition(at);
        auto* ob = o->AddComponent<NavObstacle>();
        ob->Size = size;
        return ob;
    }
    void Bake() {
        NavSettings s;
        ASSERT_TRUE(nav.Bake(s));
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(kDt);
    }
    // Steps until done() or the time runs out; returns the seconds stepped.
    float RunUntil(float maxSeconds, const std::function<bool()>& done,
                   const std::function<void()>& eachFrame = nullptr) {
        float t = 0;
        while (t < maxSeconds && !done()) {
            world.Step(kDt);
            t += kDt;
            if (eachFrame) eachFrame();
        }
        return t;
    }
};

inline float PathLength(const std::vector<Vec3>& corners) {
    float d = 0;
    for (size_t i = 1; i < corners.size(); ++i) d += glm::distance(corners[i - 1], corners[i]);
    return d;
}

} // namespace strat::testing

#pragma once
// The combat stress scene that benchmarks share: `count` combatants on a side x side field
// (centred on the origin), two teams. Each combatant is an object moved by code with a solid
// capsule (radius 0.4, 1.8 m tall, standing on y = 0) on its team's layer, walking a circle of
// 5 to 30 m radius at 4 m/s every physics tick, and a child "Sight" with a trigger sphere of
// radius 10 on its team's sight layer. The layer matrix lets a sight see only the other team's
// bodies, as a tuned game would set it up. A static ground box lies under the field.
#include "engine/core/World.h"

#include <functional>
#include <vector>

namespace strat::bench {

struct StressSceneOptions {
    int count = 1000;
    float side = 200;          // metres
    float sightRadius = 10;    // metres
    bool capsuleSight = false; // a capsule sight (radius as above, 2 m tall, upright) instead of a sphere
    uint32_t seed = 12345;
    float speed = 4; // metres per second along the circle
};

struct StressScene {
    std::vector<SceneObject*> units;  // index i is on team i % 2
    std::vector<SceneObject*> sights; // the child of units[i]
    SceneObject* ground = nullptr;
    int teamLayer[2] = {8, 9};
    int sightLayer[2] = {10, 11};
    int groundLayer = 12;
};

// Builds the scene into the world's active scene and sets its layer names and matrix.
// `decorate` (may be empty) is called for every combatant after its colliders are added.
StressScene
BuildStressScene(World& world, const StressSceneOptions& options,
                 const std::function<void(SceneObject& unit, SceneObject& sight, int team)>& decorate = {});

// The field side that keeps the density of `baseCount` combatants on `baseSide` metres.
float SideAtDensity(int count, int baseCount = 500, float baseSide = 200);

// Moves its object on a circle every physics tick.
class StressMover : public Component {
public:
    Vec3 center{0};
    float radius = 10;
    float angle = 0;
    float angularSpeed = 0.4f; // radians per second, signed
    float height = 0.9f;
    void OnPhysicsTick() override;
};

} // namespace strat::bench

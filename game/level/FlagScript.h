#pragma once
// The region's flag. Once the fight is won its volume is switched on and the player's units
// standing in it lower the enemy flag (as fast with one unit as with many); at the bottom the
// region is captured and the player's flag rises.
//
// A unit counts while it is alive, active and its collider is on: a unit picked up into the
// carried list stops lowering the flag even before the volume hears it leave.
#include "engine/core/Component.h"

#include <vector>

namespace strat {

class Region;
class RoadLine;
class Strat_HealthController;

class FlagScript : public Component {
public:
    Ref<SceneObject> EnemyFlag;
    Ref<SceneObject> PlayerFlag;
    Ref<SceneObject> UpPos;
    Ref<SceneObject> DownPos;
    float cap = 0; // 0 up to 1 down
    float CaptureSpeed = 1;
    bool Captured = false;
    std::vector<Ref<Strat_HealthController>> PlayerUnits;
    std::vector<Ref<SceneObject>> EnemyObjects;
    std::vector<Ref<SceneObject>> PlayerObjects;
    Ref<RoadLine> roadLine; // may be empty
    int nextRegionNum = 0;
    Ref<Region> MyRegion; // may be empty

    // Alive, active, enabled, with its main collider on: what a capture zone may count.
    static bool Present(const Strat_HealthController* hc);

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnTick() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnDisabled() override;

private:
    void Place(SceneObject* flag);
    void Capture();
};

} // namespace strat

#pragma once
// Something agents must walk around that can come and go at run time (a parked unit, a barrier).
// While live and carving, it cuts a hole into the navigation mesh (grown by the agent radius),
// so paths go around it; disabled or destroyed, the hole closes again. The mesh tiles are
// rebuilt in the navigation system's update, so a change shows in paths from the next update.
//
// A carving obstacle that moves lifts its hole (when CarveOnlyStationary) and carves again once
// it has stood still for half a second; otherwise it re-carves each time it has moved more than
// MoveThreshold. An obstacle that is not carving at the moment (Carve off, or moving) is still
// avoided by agents as a circle around its footprint, and pushes them out of it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>

namespace strat {

enum class NavObstacleShape { Box, Cylinder };
STRAT_ENUM_NAMES(NavObstacleShape, "Box", "Cylinder")

class NavMeshSystem;

class NavObstacle : public Component {
public:
    NavObstacleShape Shape = NavObstacleShape::Box;
    // Local units, scaled by the object's transform. Boxes turn with the object's yaw only.
    Vec3 Center{0, 0, 0};
    Vec3 Size{1, 1, 1};  // box
    float Radius = 0.5f; // cylinder
    float Height = 2;    // cylinder
    bool Carve = true;
    bool CarveOnlyStationary = true;
    float MoveThreshold = 0.1f; // world units

    // True while its hole is in the mesh (added and the touched tiles rebuilt).
    bool carving() const;

    void Reflect(Reflector& r) override {
        r("Shape", Shape)("Center", Center)("Size", Size)("Radius", Radius)("Height", Height);
        r("Carve", Carve)("CarveOnlyStationary", CarveOnlyStationary)("MoveThreshold", MoveThreshold);
    }
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class NavMeshSystem;
    NavMeshSystem* system_ = nullptr;
    int index_ = -1;         // in the system's live list
    uint32_t ref_ = 0;       // tile cache obstacle, 0 when not carved
    uint32_t meshEpoch_ = 0; // mesh the ref belongs to
    Vec3 lastPos_{0};
    float lastYaw_ = 0;
    Vec3 carvedPos_{0};
    float carvedYaw_ = 0;
    double movedAt_ = -1e9; // game time of the last motion seen
    bool rejected_ = false; // the tile cache is full: not retried until enabled again
};

} // namespace strat

#pragma once
// Marks level geometry for the navigation bake. Walkable pieces (a box or a plane) are ground:
// their faces that are flat enough (agentMaxSlope) become mesh. Blocking pieces keep their
// footprint and top off the mesh, with the agent radius kept clear around them; the ground under
// one stays walkable only when it is out of reach below it (more than agentClimb under its base
// and room to stand).
// The shape is read when the mesh is baked (scene load or NavMeshSystem::Bake); moving the object
// afterwards changes nothing until the next bake. Use NavObstacle for things that come and go.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace strat {

enum class NavGeometryKind { Walkable, Blocking };
STRAT_ENUM_NAMES(NavGeometryKind, "Walkable", "Blocking")
enum class NavGeometryShape { Box, Plane };
STRAT_ENUM_NAMES(NavGeometryShape, "Box", "Plane")

class NavGeometry : public Component {
public:
    NavGeometryKind Kind = NavGeometryKind::Walkable;
    NavGeometryShape Shape = NavGeometryShape::Box;
    // Local units, scaled, rotated and placed by the object's transform. A plane spans Size.x by
    // Size.z at the height of Center and faces the object's up; Size.y is unused for it.
    Vec3 Size{1, 1, 1};
    Vec3 Center{0, 0, 0};

    void Reflect(Reflector& r) override { r("Kind", Kind)("Shape", Shape)("Size", Size)("Center", Center); }
    // Makes sure the navigation system exists before the scene-loaded notification, which bakes.
    void OnEnabled() override;
};

} // namespace strat

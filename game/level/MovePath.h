#pragma once
// A walking route laid out in the level: an ordered list of point objects. Enemies, soldiers,
// planes and the moving base are handed a snapshot of the points' world positions; moving a point
// afterwards changes only the paths asked for later.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

namespace strat {

class MovePath : public Component {
public:
    std::vector<Ref<SceneObject>> Points; // in walking order; an entry may be empty (skipped)
    bool AutoFindPoints = false;          // editor convenience only
    bool DrawLines = true;                // editor convenience only

    // A new list of the points' world positions, in order; destroyed or empty entries are left out.
    std::vector<Vec3> GetPath() const;

    void Reflect(Reflector& r) override {
        r("Points", Points)("AutoFindPoints", AutoFindPoints)("DrawLines", DrawLines);
    }
};

} // namespace strat

/*
 * Reads the point objects' current positions into a list, which may be shorter than Points and is
 * empty when no usable point is left.
 */
#include "game/level/MovePath.h"

#include "engine/core/SceneObject.h"

namespace strat {

STRAT_REGISTER_COMPONENT(MovePath)

std::vector<Vec3> MovePath::GetPath() const {
    std::vector<Vec3> out;
    out.reserve(Points.size());
    for (const Ref<SceneObject>& p : Points)
        if (const SceneObject* o = p.get(); o && !o->destroyQueued()) out.push_back(o->position());
    return out;
}

} // namespace strat

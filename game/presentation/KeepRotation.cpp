#include "game/presentation/KeepRotation.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"

namespace strat {

STRAT_REGISTER_COMPONENT(KeepRotation)

void KeepRotation::OnLateTick() {
    const Quat q = math::Euler(Angles);
    // Unchanged, left alone: a write would mark the subtree's poses stale every frame.
    if (object().rotation() != q) object().SetRotation(q);
}

} // namespace strat

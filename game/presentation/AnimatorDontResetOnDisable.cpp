/*
 * Sets a keep-state flag once at start; an object that has no animator is left alone.
 */
#include "game/presentation/AnimatorDontResetOnDisable.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"

namespace strat {

STRAT_REGISTER_COMPONENT(AnimatorDontResetOnDisable)

void AnimatorDontResetOnDisable::OnStart() {
    if (Animator* a = GetComponent<Animator>()) a->SetKeepStateOnDisable(true);
}

} // namespace strat

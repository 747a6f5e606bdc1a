/*
 * Freezes time while the window is enabled and hands the level number to its animator.
 */
#include "game/level/Strat_FakeLevelUpWindow.h"

#include "engine/anim/Animator.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_FakeLevelUpWindow)

void Strat_FakeLevelUpWindow::Reflect(Reflector& r) { r("anim", anim)("numOfLevel", numOfLevel); }

void Strat_FakeLevelUpWindow::Open(int level) {
    // Stored before activation, because OnEnabled reads it for the animator.
    numOfLevel = level;
    object().SetActive(true);
}

void Strat_FakeLevelUpWindow::OnEnabled() {
    if (Animator* a = anim.get()) a->SetInteger("levelNum", numOfLevel);
    world().SetTimeScale(0);
}

void Strat_FakeLevelUpWindow::OnDisabled() { world().SetTimeScale(1); }

} // namespace strat

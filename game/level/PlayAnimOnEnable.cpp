/*
 * Reacts to being enabled with two independent effects: a missing animator does not silence the
 * sound, and an empty sound name does not stop the animation. Neither is undone on disabling.
 */
#include "game/level/PlayAnimOnEnable.h"

#include "engine/anim/Animator.h"
#include "game/core/SoundsManager.h"

namespace strat {

STRAT_REGISTER_COMPONENT(PlayAnimOnEnable)

void PlayAnimOnEnable::Reflect(Reflector& r) { r("Anmtr", Anmtr)("State", State)("soundName", soundName); }

void PlayAnimOnEnable::CheckContent(std::vector<FieldFault>& faults) const {
    if (!Anmtr) faults.push_back({"Anmtr", "names no Animator"});
}

void PlayAnimOnEnable::OnEnabled() {
    if (Animator* a = Anmtr.get()) a->CrossFade(State, 0.01f);
    if (!soundName.empty()) SoundsManager::CreateSoundOnPos(soundName, 1, true, object().position());
}

} // namespace strat

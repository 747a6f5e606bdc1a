#pragma once
// The HUD's experience widget: experience over what the level needs (or "max"), the progress
// bar and the level number, rewritten only when they change.
#include "engine/core/Component.h"

namespace strat {

class Strat_Player;
class UiImage;
class UiText;

class Strat_PlrCharAvatar : public Component {
public:
    Ref<UiText> xpValueText;    // required
    Ref<UiText> lvlText;        // required
    Ref<UiImage> xpValueSlider; // required; its fill shows progress to the next level
    int lastXPValue = -1;       // value last shown
    int lastLvlValue = -1;      // value last shown

    static Strat_Player* pl();

    void Reflect(Reflector& r) override;
    void OnTick() override;
};

} // namespace strat

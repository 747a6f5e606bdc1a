#pragma once
// The HUD's gold counter: the number of gold items in a collector's stack (the character's when
// none is set). The text is rewritten only when the number changes.
#include "engine/core/Component.h"

#include <functional>

namespace strat {

class Strat_ResCollector;
class UiText;

class Strat_ui_goldCounter : public Component {
public:
    Ref<UiText> GoldText;          // required: shows the count
    Ref<Strat_ResCollector> RC;    // may be empty: taken from the character
    Ref<SceneObject> CoinTemplate; // the coin DebugGiveGold makes

    // Whether the level's debug flag is set; the level manager installs it. Empty: not set.
    static std::function<bool()>& LevelDebug(World& world);

    // A HUD button: two new coins at the character's feet, only while the level's debug flag is set.
    void DebugGiveGold();

    void Reflect(Reflector& r) override;
    void OnTick() override;

private:
    int shown_ = -1; // the number last written
};

} // namespace strat

#include "game/player/Strat_PlrCharAvatar.h"

#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "game/meta/LevelingData.h"
#include "game/player/Strat_Player.h"

#include <fmt/format.h>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_PlrCharAvatar)

Strat_Player* Strat_PlrCharAvatar::pl() { return Strat_Player::Instance(); }

void Strat_PlrCharAvatar::Reflect(Reflector& r) {
    r("xpValueText", xpValueText)("lvlText", lvlText)("xpValueSlider", xpValueSlider);
}

void Strat_PlrCharAvatar::OnTick() {
    const LevelingData& rec = LevelingData::CurrentLevelingData(world());
    // A level passed with no experience left over leaves XP as it was while the need changed:
    // the experience text follows the level too.
    if (rec.XP != lastXPValue || rec.Level != lastLvlValue) {
        lastXPValue = rec.XP;
        const int need = rec.XPForCurrentLevel();
        if (UiText* t = xpValueText.get()) t->Text = need != 0 ? fmt::format("{0}/{1}", rec.XP, need) : "max";
        if (UiImage* bar = xpValueSlider.get()) bar->FillAmount = rec.CurrentXPPercent();
    }
    if (rec.Level != lastLvlValue) {
        lastLvlValue = rec.Level;
        if (UiText* t = lvlText.get()) t->Text = fmt::format("{}", rec.Level + 1);
    }
}

} // namespace strat

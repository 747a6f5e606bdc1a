/*
 * Shows a collector's gold count in a text and offers a debug action that creates two coins at the
 * player. OnTick takes the collector from the player while RC is empty, then polls its count.
 */
#include "game/economy/Strat_ui_goldCounter.h"

#include "engine/core/Action.h"
#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "engine/ui/UiText.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/economy/Strat_ResEnum.h"
#include "game/player/Strat_Player.h"

#include <string>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_ui_goldCounter)
STRAT_REGISTER_ACTION(Strat_ui_goldCounter, DebugGiveGold)

namespace {
struct GoldCounterState : WorldSystem {
    std::function<bool()> levelDebug;
};
} // namespace

std::function<bool()>& Strat_ui_goldCounter::LevelDebug(World& world) {
    // The reference lets a caller install the check for this world; DebugGiveGold does nothing
    // while it is unset or returns false.
    return world.System<GoldCounterState>().levelDebug;
}

void Strat_ui_goldCounter::Reflect(Reflector& r) {
    r("GoldText", GoldText)("RC", RC)("CoinTemplate", CoinTemplate);
}

void Strat_ui_goldCounter::OnTick() {
    Strat_ResCollector* rc = RC.get();
    if (!rc) {
        // Found this frame, shown from the next.
        if (Strat_Player* p = Strat_Player::Instance(world())) RC = p->GetComponent<Strat_ResCollector>();
        return;
    }
    const int n = rc->ResCount(Strat_ResEnum::gold);
    if (n == shown_) return;
    if (UiText* t = GoldText.get()) {
        t->SetText(std::to_string(n));
        // Remembered only after a write, so a count that found no text is tried again next tick.
        shown_ = n;
    }
}

void Strat_ui_goldCounter::DebugGiveGold() {
    auto& debug = LevelDebug(world());
    if (!debug || !debug()) return;
    const SceneObject* templ = CoinTemplate.get();
    Strat_Player* p = Strat_Player::Instance(world());
    if (!templ || !p) return;
    const Vec3 at = p->object().position();
    for (int i = 0; i < 2; ++i) world().Instantiate(*templ, at, Quat(1, 0, 0, 0));
}

} // namespace strat

#pragma once
// A bot that plays as a player would: it looks at the world, and acts only through the screen:
// a thumb on the joystick and taps on the buttons a player would tap (BotHands). It accepts the
// consent, goes on from the win screen, restarts from the fail screen, and in a level walks to
// what is worth walking to.
#include "app/BotHands.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

#include <string>
#include <vector>

namespace strat {
class Strat_Player;
class Strat_Res;
} // namespace strat

namespace strat::app {

class Autoplay {
public:
    // Called once per frame, after the world's step.
    void Frame(World& world);

private:
    // The screens a player taps through; true when a tap was made.
    bool TapScreens(World& world);
    // Placeholder levels end with their debug key.
    void DebugKey(World& world);
    // Where the character should walk now; false: stand.
    bool ChooseGoal(World& world, Strat_Player& player, Vec3& goal);

    BotHands hands_;
    double nextTap_ = 1.0;
    double nextThink_ = 0;
    bool hasGoal_ = false;
    Vec3 goal_{0};
    std::string scene_;
    double sceneSince_ = 0;
    // The debug key was pressed in scene_ on this frame; its result is reported once seen.
    int64_t winPressedFrame_ = -1;
    Key winKey_ = Key::N;
    bool winGaveUp_ = false;        // the key did nothing in this scene: not pressed again
    std::vector<Strat_Res*> items_; // scratch for the coin search
};

} // namespace strat::app

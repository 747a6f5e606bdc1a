#pragma once
// A bot that plays as a player would: it presses the buttons a player would press (found on
// screen and pressed with a synthetic pointer) and moves the joystick axes.
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace strat::app {

class Autoplay {
public:
    // Called once per frame, after the world's step.
    void Frame(World& world);

private:
    bool PressButtonCalling(World& world, std::string_view method);
    double nextAction_ = 1.0;
    std::string scene_;
    double sceneSince_ = 0;
    bool releasePending_ = false;
    // The debug key was pressed in scene_ on this frame; its result is reported once seen.
    int64_t winPressedFrame_ = -1;
    Key winKey_ = Key::N;
    bool winGaveUp_ = false; // the key did nothing in this scene: not pressed again
    Vec2 releaseAt_{0};
};

} // namespace strat::app

#pragma once
// What the bot touches the game with: one finger on the on-screen joystick and one for taps,
// both injected pointers, exactly as a player's thumbs would be. Nothing else reaches the game.
#include "engine/core/Math.h"
#include "engine/core/World.h"

#include <string>
#include <string_view>

namespace strat {
class UiButton;
class JoystickControllerv2;
} // namespace strat

namespace strat::app {

class BotHands {
public:
    // Pointer ids: the joystick thumb and the tapping finger.
    static constexpr int kThumb = 1;
    static constexpr int kFinger = 0;

    // Once per frame, before any other call: lifts a tap pressed on the previous frame.
    void BeginFrame(World& world);
    // Pushes the joystick so the character walks along the flat world direction `dir` (scaled
    // 0..1 for a slower walk). The push is worked out through the camera, as a player looking
    // at the screen would. False when no joystick is on screen.
    bool Walk(World& world, Vec3 dir, float strength = 1);
    // Lifts the thumb off the joystick.
    void Stop(World& world);
    // Taps a button at its centre (released on the next frame). False when the button is not
    // on screen or a tap is still down.
    bool Tap(World& world, UiButton& button);
    // Taps the first button on screen whose click calls "Type.Method"; the button tapped, or
    // null.
    UiButton* TapCalling(World& world, std::string_view method);
    bool thumbDown() const { return thumbDown_; }

    // The on-screen centre of a button, when it can be tapped.
    static bool Centre(UiButton& button, Vec2& centre);
    // The live joystick of the scene, if any.
    static JoystickControllerv2* Joystick(World& world);

private:
    bool thumbDown_ = false;
    bool tapDown_ = false;
    Vec2 tapAt_{0};
    Vec2 rest_{0};
    std::string scene_;
};

} // namespace strat::app

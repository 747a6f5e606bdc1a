#pragma once
// The desktop's pause menu: Escape freezes the game (time scale 0) and shows the menu, with
// resume, sound on/off (the saved record's SoundVol, which the sound manager plays at) and quit.
// The app makes one from the "PauseMenu" template and keeps it across scene loads, so every
// scene has it.
#include "engine/core/Event.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

#include <string>

namespace strat {

class UiText;

class PauseMenu : public Component {
public:
    Ref<SceneObject> Menu;  // shown while paused
    Ref<UiText> SoundLabel; // tells whether sound is on
    Key OpenKey = Key::Escape;

    static constexpr const char* kTemplate = "PauseMenu";
    static constexpr const char* kSoundOn = "Sound: on";
    static constexpr const char* kSoundOff = "Sound: off";

    void Reflect(Reflector& r) override;
    void OnStart() override;
    void OnTick() override;
    void OnDestroyed() override;

    void Open();
    void Resume();
    void ToggleSound();
    void Quit();
    bool isOpen() const { return open_; }

    // A copy of the template, kept across scene loads; null (with a warning) without one.
    static PauseMenu* Create(World& world);

private:
    void ApplySound();

    bool open_ = false;
    float timeScaleBefore_ = 1;
    Event<const std::string&>::Id sceneLoadedHandler_ = 0;
};

} // namespace strat

#pragma once
// The floor mark that starts a region: the character standing in its volume fills the mark
// (half a second at the default speed), then the listed objects switch and the region starts,
// unless a camera fly-over (Cutscene) starts it instead. Stepping out lets the fill run back.
//
// The character counts while it is active and its collider is on.
#include "engine/core/Component.h"

#include <vector>

namespace strat {

class Collider;
class Region;
class UiImage;

class PlayerTriggerStartWave : public Component {
public:
    Ref<UiImage> FillImg; // may be empty
    float fillSpeed = 2;  // per second
    float fill = 0;
    std::vector<Ref<SceneObject>> EnableObjects;
    std::vector<Ref<SceneObject>> DisableObjects;
    Ref<Region> MyRegion; // may be empty
    bool Cutscene = false;
    bool cap = false; // the character is inside

    void Reflect(Reflector& r) override;
    void OnTick() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnDisabled() override;

private:
    Ref<Collider> inside_; // the character's collider that entered
};

} // namespace strat

#pragma once
// A debugging aid of levels with the level manager's Debug set: key A puts one copy of the
// template where the template stands (once), and the bound button puts one at the character
// on every press.
#include "engine/core/World.h"

#include <vector>

namespace strat {

class SpawnOnKey : public Component {
public:
    Ref<SceneObject> SpawnTemplate;
    bool spawned = false;

    void ButtonSpawnClick();

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnTick() override;

private:
    bool DebugOn();
};

} // namespace strat

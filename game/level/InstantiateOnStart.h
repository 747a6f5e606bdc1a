#pragma once
// Puts one copy of a template from the Entities pool on the ground under this object, two ends
// of frame after start, when the level's other starts have run.
#include "engine/core/Routine.h"
#include "engine/core/World.h"

#include <vector>

namespace strat {

class InstantiateOnStart : public Component {
public:
    Ref<SceneObject> m_Template;

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;

private:
    Routine SpawnCor();
};

} // namespace strat

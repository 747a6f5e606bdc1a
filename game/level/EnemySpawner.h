#pragma once
// A spawn point of the waves: where enemies appear and the path they walk from there. May carry
// an off-screen marker on itself or a child, which the wave system shows while it runs.
#include "engine/core/World.h"

namespace strat {

class Animator;
class MovePath;

class EnemySpawner : public Component {
public:
    Ref<Animator> Anmtr; // may be empty
    Ref<SceneObject> SpawnPoint;
    Ref<strat::MovePath> MovePath;

    // Bindable: plays the spawner's "spawn" state.
    void SpawnAnim();

    void Reflect(Reflector& r) override;
};

} // namespace strat

#pragma once
// The pool keys. Each key has one pool of its own; the values are stored in content by name.
#include "engine/core/Reflect.h"

namespace strat::ToolBox {

enum class PoolType : int { Entities = 0, Fx = 1, Bullets = 2, Enemies = 3 };
STRAT_ENUM_NAMES(PoolType, "Entities", "Fx", "Bullets", "Enemies")

// Every key in ascending order (construction and the key-less Despawn walk them).
inline constexpr PoolType kAllPoolTypes[] = {PoolType::Entities, PoolType::Fx, PoolType::Bullets,
                                             PoolType::Enemies};

} // namespace strat::ToolBox

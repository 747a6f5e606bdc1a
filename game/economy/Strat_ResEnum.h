#pragma once
// The kinds of resource an item in a stack counts as. Stored in content by name.
#include "engine/core/Reflect.h"

#include <cstdint>

namespace strat {

enum class Strat_ResEnum : int32_t { gold = 0, xp = 1 };
STRAT_ENUM_NAMES(Strat_ResEnum, "gold", "xp")

} // namespace strat

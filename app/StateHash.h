#pragma once
// A fingerprint of a world's state at the end of a run: the frame count, the game clock, and
// every live object's name, active flag, pose and components' enabled flags, in the world's
// object order. Two runs of one build with the same seed and the same inputs print the same
// value; any divergence in what happened almost surely changes it.
#include <cstdint>

namespace strat {
class World;
}

namespace strat::app {

uint64_t StateHash(const World& world);

} // namespace strat::app

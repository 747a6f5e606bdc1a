#pragma once
// Turns the main camera into a top-down map of the level: orthographic, straight down with
// north (+Z) up, framing the walkable ground, with the HUD, the camera rigs and the fog put
// away. For the level maps in the docs (`--screenshot FILE --map`).
namespace strat {
class World;
}

namespace strat::app {

// False when the world has no camera to turn.
bool ShowMap(World& world);

} // namespace strat::app

#pragma once
#include "app/Options.h"

namespace strat::app {
// Runs the game (or the content check) with the given flags; returns the exit code.
int Run(const Options& opts);
} // namespace strat::app

// Test entry point: sets the SDL drivers that let GL and audio tests run without a display or a
// sound card, unless the caller chose others, and makes every world validate itself after each
// step, so every scene test also checks the world's bookkeeping. Sounds run on the silent clock
// (frame time), not on a device that plays in real time: a test on a loaded machine would see
// short clips end early. The device test turns it off for itself.
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("STRAT_AUDIO", "silent", 0);
    strat::World::SetStepCheck([](const strat::World& world, const std::vector<std::string>& faults) {
        std::string all;
        for (const std::string& f : faults) all += "\n  " + f;
        ADD_FAILURE() << "world invalid after frame " << world.time().frameCount << ":" << all;
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

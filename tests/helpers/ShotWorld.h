#pragma once
// Screenshot scenes for a look by eye: a hidden window's GL context, a world on the shipped
// content drawn into it, and <build>/screenshots for the pictures. Render test files only.
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace strat::test {

struct ShotWorld {
    Window window;
    std::unique_ptr<World> world;
    std::string error;

    // False, with `error`, when there is no GL context (the test skips).
    bool Open(const WindowOptions& base = {}) {
        WindowOptions options = base;
        options.hidden = true;
        if (!window.Open(options, &error)) return false;
        WorldConfig config;
        config.contentDir = STRAT_SOURCE_DIR "/content";
        world = std::make_unique<World>(config);
        if (!window.Attach(*world)) {
            error = "the window did not take the world";
            return false;
        }
        world->System<RenderSystem>().SetDrawEachFrame(false);
        return true;
    }

    // Draws the present frame into <build>/screenshots/<name>.
    ::testing::AssertionResult Save(const std::string& name) {
        const std::filesystem::path dir = std::filesystem::path(STRAT_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(dir);
        const auto file = dir / name;
        if (!world->System<RenderSystem>().SaveScreenshot(file, &error))
            return ::testing::AssertionFailure() << name << ": " << error;
        if (std::filesystem::file_size(file) <= 1000)
            return ::testing::AssertionFailure() << name << " is nearly empty";
        return ::testing::AssertionSuccess();
    }
};

} // namespace strat::test

// Opens `shot` or skips the test when the machine has no GL context.
#define STRAT_OPEN_SHOT_WORLD(shot, ...)                                                                     \
    if (!(shot).Open(__VA_ARGS__)) GTEST_SKIP() << "no GL context: " << (shot).error

#pragma once
// Per-scene CPU cost of the frame loop for --profile: the mean of every phase over the scene's
// frames, and the phases of its busiest frame (the most objects alive), printed when the scene
// is left and at the end of the run.
#include "engine/core/World.h"

#include <array>
#include <cstdint>
#include <string>

namespace strat::app {

class RunProfile {
public:
    // After each step.
    void Frame(const World& world);
    // Prints the scene being measured, if any, and starts over.
    void Flush();

private:
    std::string scene_;
    int64_t frames_ = 0;
    double gameSeconds_ = 0;
    std::array<double, int(Phase::Count)> sum_{};
    double sumFrame_ = 0;
    size_t busiestObjects_ = 0;
    int64_t busiestFrame_ = 0;
    std::array<double, int(Phase::Count)> busiest_{};
    double busiestFrameMs_ = 0;
};

} // namespace strat::app

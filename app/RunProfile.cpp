/*
 * Adds each stepped frame's cost to running sums for the active scene and logs them once that
 * scene changes. The caller must flush once more after the loop, since otherwise the last scene is
 * never printed.
 */
#include "app/RunProfile.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <fmt/format.h>

namespace strat::app {

namespace {

std::string Phases(const std::array<double, int(Phase::Count)>& ms, double scale) {
    std::string out;
    for (int p = 0; p < int(Phase::Count); ++p)
        out += fmt::format("{}{} {:.3f}", p ? ", " : "", PhaseName(Phase(p)), ms[size_t(p)] * scale);
    return out;
}

} // namespace

void RunProfile::Frame(const World& world) {
    if (world.activeSceneName() != scene_) {
        // On the very first frame no frames are counted yet, so this prints nothing. It also
        // clears every field, so the new name is stored after it.
        Flush();
        scene_ = world.activeSceneName();
    }
    const FrameProfile& p = world.profile();
    ++frames_;
    gameSeconds_ += world.time().deltaTime;
    for (size_t i = 0; i < sum_.size(); ++i) sum_[i] += p.lastMs[i];
    sumFrame_ += p.lastFrameMs;
    const size_t objects = world.objectsInPlay(); // active in the scene
    // With >=, a later frame wins a tie: counts of 10, 12, 12 report the third frame.
    if (objects >= busiestObjects_) {
        busiestObjects_ = objects;
        busiestFrame_ = world.time().frameCount;
        busiest_ = p.lastMs;
        busiestFrameMs_ = p.lastFrameMs;
    }
}

void RunProfile::Flush() {
    if (frames_ > 0) {
        log::Info("profile {}: {} frames, {:.1f} game s; mean frame {:.3f} ms ({}); busiest frame {} with {} "
                  "objects in play: {:.3f} ms ({})",
                  scene_, frames_, gameSeconds_, sumFrame_ / double(frames_),
                  Phases(sum_, 1.0 / double(frames_)), busiestFrame_, busiestObjects_, busiestFrameMs_,
                  Phases(busiest_, 1.0));
    }
    *this = RunProfile{};
}

} // namespace strat::app

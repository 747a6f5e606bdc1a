#pragma once
// Recording and replay of a run. A recording is a text file: the seed, the start scene and the
// screen size, then every input the world was handed (keys, device axes, pointers, pauses,
// screen sizes, and the frame time when it was not the fixed step), each with the number of the
// frame that consumed it, and the number of frames run. Replaying it on the same build hands
// the same inputs to the same frames, so the run ends in the same state.
//
//   strat-input 1
//   seed 1
//   scene Launch
//   screen 540 960
//   12 ptr 1 270 200.5 1
//   13 key N 1
//   40 axis Horizontal 1
//   41 pause 1
//   90 screen 600 800
//   91 dt 0.0171
//   end 3600
#include "engine/core/Math.h"
#include "engine/input/InputTap.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace strat {
class World;
}

namespace strat::app {

struct RecordedEvent {
    enum class Kind { Key, Axis, Pointer, Pause, Screen, Dt };
    int64_t frame = 0;
    Kind kind = Kind::Key;
    Key key = Key::None;
    std::string axis;
    int id = 0;
    Vec2 at{0};
    bool on = false; // key held, pointer down, paused
    int width = 0, height = 0;
    float value = 0; // axis value or frame time
};

class InputRecorder final : public InputTap {
public:
    // Opens the file and writes the header; false with `error` when it cannot be written.
    bool Open(const std::filesystem::path& file, uint64_t seed, const std::string& scene, int width,
              int height, std::string& error);
    ~InputRecorder() override;
    // The frame that will consume what is handed in now: the one after the frames completed.
    void SetFramesDone(int64_t done) { next_ = done + 1; }
    void OnScreen(int width, int height);
    void OnFrameTime(float dt);
    // Writes the frame count and closes the file; false when the file could not be written.
    bool Finish(int64_t frames, std::string& error);

    void OnKey(Key k, bool held) override;
    void OnDeviceAxis(std::string_view name, float value) override;
    void OnPointer(int id, Vec2 screenPosition, bool down) override;
    void OnPause(bool paused) override;

private:
    std::FILE* file_ = nullptr;
    int64_t next_ = 1;
    bool failed_ = false;
};

class InputReplay {
public:
    // Reads a recording; false with `error` naming the file and line of the first fault.
    bool Load(const std::filesystem::path& file, std::string& error);
    uint64_t seed() const { return seed_; }
    const std::string& scene() const { return scene_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int64_t frames() const { return frames_; }
    // The frame time of that frame: the recorded one, or the fixed step.
    float FrameTime(int64_t frame, float fixedStep) const;
    // Hands the world every input recorded for `frame` (its frame count while it runs), in
    // the recorded order. Called from the world's device pump, so inputs arrive in the input
    // phase as they did.
    void Apply(World& world, int64_t frame);

private:
    std::vector<RecordedEvent> events_; // in frame order
    size_t next_ = 0;
    uint64_t seed_ = 1;
    std::string scene_;
    int width_ = 540, height_ = 960;
    int64_t frames_ = 0;
};

} // namespace strat::app

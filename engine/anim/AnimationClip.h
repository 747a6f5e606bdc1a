#pragma once
// A clip: keyframed curves over a length of time, each curve driving one property of an object
// at a child path below the animator's object. File format in docs/content.md ("anim/").
#include "engine/core/Reflect.h"

#include <array>
#include <string>
#include <vector>

namespace strat {

// What a track drives. Rotation is keyed as Euler degrees and kept as a rotation (w, x, y, z):
// between two keys it turns the short way, so a spin needs a key at least every 180 degrees.
enum class AnimProperty { Position, Rotation, Scale, Active, MaterialFloat, Color, Fill };

enum class AnimInterpolation {
    Linear,
    Smooth, // eases out of and into each key: no overshoot past the keyed values
    Step,   // holds each key until the next (the active flag always steps)
};

// How many floats a property's values carry (4 for a rotation).
int AnimPropertyWidth(AnimProperty p);
const char* AnimPropertyName(AnimProperty p);

struct AnimKey {
    float time = 0;
    std::array<float, 4> value{};
};

struct AnimTrack {
    std::string path; // "" is the animator's own object
    AnimProperty property = AnimProperty::Position;
    std::string material; // the float's name, for MaterialFloat
    AnimInterpolation interpolation = AnimInterpolation::Linear;
    std::vector<AnimKey> keys; // sorted by time, at least one

    // Value at time t (seconds, clamped to the keys). No allocation.
    void Sample(float t, float* out) const;
};

struct AnimationClip {
    std::string name;
    std::string file;
    float length = 0; // seconds
    bool loop = false;
    std::vector<AnimTrack> tracks;

    // Parses a clip file's JSON. Faults are appended naming `file` and the field; false when
    // there were any.
    static bool Parse(const Json& in, std::string name, std::string file, AnimationClip& out,
                      std::vector<LoadError>& errors);
};

} // namespace strat

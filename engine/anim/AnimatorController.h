#pragma once
// A controller: named parameters, and layers of states (a clip, or a 1D blend of clips by a
// float parameter) joined by transitions that fire on parameter conditions and exit times.
// Shared, read-only, between every Animator that uses it. File format in docs/content.md.
#include "engine/anim/AnimationClip.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace strat {

enum class AnimParamType { Float, Int, Bool, Trigger };
const char* AnimParamTypeName(AnimParamType t);

struct AnimParameter {
    std::string name;
    AnimParamType type = AnimParamType::Float;
    float defaultValue = 0; // ints and bools (0/1) too
};

enum class AnimCondOp { True, False, Greater, Less, Equals, NotEqual };

struct AnimCondition {
    int parameter = -1;
    AnimCondOp op = AnimCondOp::True;
    float value = 0;
};

// One clip of a state, with the channel each of its tracks writes.
struct AnimMotion {
    std::shared_ptr<const AnimationClip> clip;
    float threshold = 0; // blend position along the state's blend parameter
    std::vector<uint16_t> channels;
};

struct AnimState {
    std::string name;
    std::vector<AnimMotion> motions; // one: a plain clip; more: sorted by threshold
    int blendParameter = -1;         // a float parameter when there are several motions
    float speed = 1;
    bool loop = false;            // the first clip's
    std::vector<int> transitions; // indices into the layer's transitions, in file order
};

struct AnimTransition {
    int from = -1; // -1: from any state
    int to = 0;
    std::vector<AnimCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;    // normalised time of the source state
    float duration = 0.1f; // seconds, or a fraction of the target state's length
    bool durationIsFraction = false;
    bool toSelf = false; // a from-any transition may restart the state it targets
};

struct AnimLayer {
    std::string name;
    float weight = 1; // the first layer is always at full weight
    int defaultState = 0;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    std::vector<int> anyTransitions; // checked before the current state's own
};

// A distinct animated property: what bindings resolve once per Animator.
struct AnimChannel {
    std::string path;
    AnimProperty property = AnimProperty::Position;
    std::string material;
    std::string firstClip; // for messages
};

struct AnimatorController {
    using ClipLookup =
        std::function<std::shared_ptr<const AnimationClip>(const std::string& name, std::vector<LoadError>&)>;

    std::string name;
    std::string file;
    std::vector<AnimParameter> parameters;
    std::vector<AnimLayer> layers;
    std::vector<AnimChannel> channels;

    int FindParameter(std::string_view n) const;
    int FindState(int layer, std::string_view n) const;
    // Seconds of one pass through the state at the given blend parameter value.
    float StateLength(const AnimState& s, float blendValue) const;

    // Parses a controller file's JSON; clips are found through `clips` by name. Faults are
    // appended naming `file` and the field; false when there were any.
    static bool Parse(const Json& in, std::string name, std::string file, const ClipLookup& clips,
                      AnimatorController& out, std::vector<LoadError>& errors);
};

} // namespace strat

#pragma once
// Plays an AnimatorController on its object: parameters set by gameplay, a current state per
// layer, cross-fades, and the pose written to the object's children, renderers and UI images.
// The AnimationSystem evaluates every live animator once a frame, after the frame ticks, so a
// parameter set in a tick shows in the same frame's pose; late ticks may still adjust the pose.
//
// Bindings (child paths, renderers, images) are resolved when the animator is first enabled,
// or on Rebind() after the hierarchy changed; evaluation does no lookups and no allocation.
// Names passed by code that the controller does not have log one warning per animator and
// name, and the call does nothing.
#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace strat {

class Renderer;
class UiImage;
class UiText;

// The controller's content name. Reading it in content checks the controller and that every
// child path its clips animate exists below the object.
struct AnimatorControllerName {
    std::string name;
};
template <>
struct FieldTraits<AnimatorControllerName> : NoRefs {
    static constexpr const char* kName = "animator controller";
    static void Read(ReadContext& c, const Json& in, AnimatorControllerName& v);
    static void Write(Json& out, const AnimatorControllerName& v);
};

class Animator final : public Component {
public:
    AnimatorControllerName Controller;
    bool KeepStateOnDisable = false; // keep states, times and parameters while disabled
    bool UnscaledTime = false;       // runs on real time (UI that animates while the game is paused)
    float Speed = 1;

    void Reflect(Reflector& r) override {
        r("Controller", Controller)("KeepStateOnDisable", KeepStateOnDisable)("UnscaledTime", UnscaledTime);
        r("Speed", Speed);
    }

    // Switches to a controller by content name, or to one built in code.
    void SetController(std::string_view name);
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return controller_.get(); }
    void SetKeepStateOnDisable(bool keep) { KeepStateOnDisable = keep; }

    // ---- parameters ----
    // Names are found by a short scan; ParameterId gives an index for per-frame callers.
    int ParameterId(std::string_view name) const;
    void SetFloat(std::string_view name, float v);
    void SetInteger(std::string_view name, int v);
    void SetBool(std::string_view name, bool v);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const; // a trigger reads true while it is set
    void SetFloat(int id, float v);
    float GetFloat(int id) const;
    bool HasParameter(std::string_view name) const { return ParameterId(name) >= 0; }

    // ---- states ----
    // Fades from what the layer shows now to `state` (restarted from its beginning) over
    // `seconds`; CrossFadeNormalized takes the duration as a fraction of the target state's
    // length. A fade started during another one fades from whichever of its two states
    // showed more.
    void CrossFade(std::string_view state, float seconds, int layer = 0);
    void CrossFadeNormalized(std::string_view state, float fraction, int layer = 0);
    // Switches at once, at a normalised time of the state.
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
    bool HasState(std::string_view state, int layer = 0) const;

    int layerCount() const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    // The state shown (the source while fading), its normalised time (1 is one pass; loops
    // count on), and the state being faded to ("" when none).
    std::string_view CurrentStateName(int layer = 0) const;
    float NormalizedTime(int layer = 0) const;
    bool IsInState(std::string_view state, int layer = 0) const { return CurrentStateName(layer) == state; }
    bool InTransition(int layer = 0) const;
    std::string_view NextStateName(int layer = 0) const;

    // (layer, state name) when a state becomes the one shown or faded to.
    Event<int, std::string_view> stateEntered;

    // Resolves child paths and components again (after children were added or renamed).
    void Rebind();
    // Advances by dt and writes the pose; the AnimationSystem calls it.
    void Evaluate(float dt);
    // The states and parameters as text, for the inspector.
    std::string Describe() const;

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class AnimationSystem;
    struct Value {
        float f[4];
    };
    struct Binding {
        AnimProperty property = AnimProperty::Position;
        Ref<SceneObject> object;
        Ref<Renderer> renderer;
        Ref<UiImage> image;
        Ref<UiText> text;
        int materialIndex = -1;
        bool bound = false;
        Value rest{}; // the value before animation: what unanimated weight falls back to
        Value out{};  // blended over the layers
        Value acc{};  // this layer's weighted sum
        float weight = 0;
        bool animated = false;    // some layer animates it this frame
        bool wasAnimated = false; // and last frame: written once more as it goes back to rest
    };
    struct LayerState {
        int state = 0;
        double time = 0; // normalised
        int next = -1;
        double nextTime = 0;
        float fade = 0;         // seconds into the fade
        float fadeDuration = 0; // seconds
        float weight = 1;
    };

    bool EnsureController() const;
    bool EnsureBound();
    int ParameterOrWarn(std::string_view name, const char* what) const;
    int StateOrWarn(std::string_view state, int layer) const;
    void Warn(const char* what, std::string_view name, int layer = -1) const;
    void ResetState();
    void StartFade(int layer, int state, float seconds);
    void EnterState(int layer, int state);
    bool ConditionsHold(const AnimTransition& t) const;
    void StepLayer(int layer, float dt);
    void AddState(int state, double time, float weight, const AnimLayer& l);
    void WritePose();
    float StateLength(const AnimState& s) const;

    mutable std::shared_ptr<const AnimatorController> controller_;
    mutable bool controllerTried_ = false;
    mutable std::vector<float> params_;
    mutable std::vector<LayerState> layers_;
    std::vector<Binding> bindings_;
    std::vector<uint8_t> firedTriggers_; // triggers to clear after this frame's transitions
    bool bound_ = false;
    int systemIndex_ = -1;
    struct Warned {
        const char* what;
        int layer;
        std::string name;
    };
    mutable std::vector<Warned> warned_;
};

} // namespace strat

/*
 * Turns a shared, read-only controller description into per-object playback: parameter values, one
 * state record per layer, and one binding per animated channel. The controller is looked up on
 * first need and its state filled with defaults, then channels are tied to objects and components
 * and their resting values recorded; evaluation does nothing until both are done. Each evaluation
 * first steps the layers and fires transitions, then clears used triggers, blends the sampled
 * clips over the resting values layer by layer, and finally writes the result out. Parameters,
 * layers and bindings are parallel to the controller's own lists, so an index into one is valid in
 * the other only while that controller stays in place.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

namespace strat {

STRAT_REGISTER_COMPONENT(Animator)

namespace {
// What a channel needs on its target object; null when it is there.
const char* MissingTarget(const SceneObject& o, AnimProperty p) {
    switch (p) {
    case AnimProperty::MaterialFloat:
        return o.GetComponent<Renderer>() ? nullptr : "has no renderer";
    case AnimProperty::Fill:
        return o.GetComponent<UiImage>() ? nullptr : "has no UI image";
    case AnimProperty::Color:
        return o.GetComponent<UiImage>() || o.GetComponent<UiText>() ? nullptr : "has no UI image or text";
    // Position, rotation, scale and active state live on the object itself, so no component is
    // needed.
    default:
        return nullptr;
    }
}

// An empty path means the animator's own object. The result is null when the path leads nowhere,
// and both callers report that as a missing target.
SceneObject* ChannelTarget(SceneObject& root, const AnimChannel& ch) {
    return ch.path.empty() ? &root : root.Find(ch.path);
}

std::string ChannelLabel(const AnimChannel& ch) {
    std::string s = std::string("clip \"") + ch.firstClip + "\" animates " + AnimPropertyName(ch.property);
    if (!ch.material.empty()) s += ":" + ch.material;
    s += " of \"" + (ch.path.empty() ? std::string(".") : ch.path) + "\"";
    return s;
}

// Rotation channels hold their four floats as w, x, y, z. FromQuat must keep the same order, since
// sampled, resting and blended values all pass through this pair.
Quat ToQuat(const float* f) { return Quat(f[0], f[1], f[2], f[3]); }
void FromQuat(const Quat& q, float* f) {
    f[0] = q.w;
    f[1] = q.x;
    f[2] = q.y;
    f[3] = q.z;
}
} // namespace

void FieldTraits<AnimatorControllerName>::Read(ReadContext& c, const Json& in, AnimatorControllerName& v) {
    // Null and an empty string both mean no controller and raise no error. Any other non-string
    // value is reported and leaves the field as it was.
    if (in.is_null()) {
        v.name.clear();
        return;
    }
    if (!in.is_string()) {
        c.Error("expected a controller name, got " + in.dump());
        return;
    }
    v.name = in.get<std::string>();
    if (v.name.empty() || !c.checks || !c.object) return;
    // Checked once the whole tree is built, so that child paths can be looked up.
    SceneObject* object = c.object;
    // The check runs after this call has returned, so the location and name are captured by value
    // rather than through the context or the field.
    const LoadError where = c.Where();
    const std::string name = v.name;
    c.checks->push_back([object, where, name](std::vector<LoadError>& errors) {
        std::vector<LoadError> found;
        auto ctrl = object->world().System<AnimationSystem>().Controller(name, found);
        // Errors met while loading the controller are passed on even when a controller comes back,
        // so a partly faulty one still gets reported.
        errors.insert(errors.end(), found.begin(), found.end());
        if (!ctrl) {
            LoadError e = where;
            e.message = "no usable animator controller \"" + name + "\"";
            errors.push_back(e);
            return;
        }
        // Goes on after a failure, so one load reports each channel that has no usable target
        // instead of just the first.
        for (const AnimChannel& ch : ctrl->channels) {
            const SceneObject* target = ChannelTarget(*object, ch);
            const char* missing = target ? MissingTarget(*target, ch.property) : "is not below the object";
            if (!missing) continue;
            LoadError e = where;
            e.message = ChannelLabel(ch) + ", which " + missing;
            errors.push_back(e);
        }
    });
}
void FieldTraits<AnimatorControllerName>::Write(Json& out, const AnimatorControllerName& v) { out = v.name; }

// ---------------------------------------------------------------- setup

void Animator::SetController(std::string_view name) {
    Controller.name = std::string(name);
    controller_.reset();
    // Without this, an earlier failed lookup would make EnsureController give up before trying the
    // new name.
    controllerTried_ = false;
    // Emptying the list, not just clearing bound_, makes the next bind count as a first one, so
    // resting values are read from the objects anew. The old ones belong to another controller's
    // channels.
    bindings_.clear();
    bound_ = false;
    // A disabled animator puts off the lookup and binding until it is enabled; a parameter or
    // state call may trigger the lookup earlier.
    if (activeAndEnabled()) EnsureBound();
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    Controller.name = controller ? controller->name : std::string();
    controller_ = std::move(controller);
    // The controller is given directly, so no lookup by name may follow. This also makes a null
    // argument stick as having no controller.
    controllerTried_ = true;
    // Cleared here because ResetState is skipped for a null controller, which would leave values
    // sized for the old one.
    params_.clear();
    layers_.clear();
    bindings_.clear();
    bound_ = false;
    if (controller_) ResetState();
    if (activeAndEnabled()) EnsureBound();
}

// Looks the controller up at most once per name and remembers failure. It is const because plain
// getters call it and may be the first to need the controller; the members it fills are mutable
// for that reason.
bool Animator::EnsureController() const {
    if (controller_) return true;
    if (controllerTried_) return false;
    // Set before the early returns, so an empty or unusable name costs one attempt and not one per
    // call.
    controllerTried_ = true;
    if (Controller.name.empty()) return false;
    controller_ = world().System<AnimationSystem>().Controller(Controller.name);
    if (!controller_) return false;
    // The cast is needed because ResetState also writes firedTriggers_, which is not mutable.
    const_cast<Animator*>(this)->ResetState();
    return true;
}

// Sizes the parameter, trigger and layer lists to the controller and puts them at their defaults,
// with time at zero and no fade. Bindings and the objects' pose are untouched, and stateEntered is
// not raised for the default states.
void Animator::ResetState() {
    if (!controller_) return;
    const AnimatorController& c = *controller_;
    params_.resize(c.parameters.size());
    for (size_t i = 0; i < params_.size(); ++i) params_[i] = c.parameters[i].defaultValue;
    firedTriggers_.assign(c.parameters.size(), 0);
    layers_.resize(c.layers.size());
    for (size_t i = 0; i < layers_.size(); ++i) {
        layers_[i] = LayerState{};
        layers_[i].state = c.layers[i].defaultState;
        layers_[i].weight = c.layers[i].weight;
    }
}

// Builds one binding per controller channel, in the same order, because clip tracks refer to
// channels by index. A channel without a usable target keeps its slot with bound false, so the
// others still play and the result is still true.
bool Animator::EnsureBound() {
    if (bound_) return true;
    if (!EnsureController()) return false;
    const AnimatorController& c = *controller_;
    const bool first = bindings_.empty();
    bindings_.resize(c.channels.size());
    for (size_t i = 0; i < c.channels.size(); ++i) {
        const AnimChannel& ch = c.channels[i];
        Binding& b = bindings_[i];
        // Saved before the slot is wiped, so that a rebind can put it back below.
        const Value oldRest = b.rest;
        b = Binding{};
        b.property = ch.property;
        SceneObject* target = ChannelTarget(object(), ch);
        const char* missing = target ? MissingTarget(*target, ch.property) : "is not below the object";
        if (missing) {
            log::Warning("{}: Animator \"{}\": {}, which {}", object().Path(), c.name, ChannelLabel(ch),
                         missing);
            continue;
        }
        b.object = target;
        b.bound = true;
        float* r = b.rest.f;
        switch (ch.property) {
        case AnimProperty::Position: {
            const Vec3 p = target->localPosition();
            r[0] = p.x, r[1] = p.y, r[2] = p.z;
            break;
        }
        case AnimProperty::Rotation:
            FromQuat(target->localRotation(), r);
            break;
        case AnimProperty::Scale: {
            const Vec3 s = target->localScale();
            r[0] = s.x, r[1] = s.y, r[2] = s.z;
            break;
        }
        case AnimProperty::Active:
            // Stored as 1 or 0 so that it blends like any other float; WritePose turns it back
            // into a flag with a threshold of 0.5.
            r[0] = target->activeSelf() ? 1.0f : 0.0f;
            break;
        case AnimProperty::MaterialFloat: {
            Renderer* rend = target->GetComponent<Renderer>();
            b.renderer = rend;
            r[0] = rend->material.GetFloat(ch.material, 0);
            rend->material.SetFloat(ch.material, r[0]); // listed now, so that the index holds
            auto& floats = rend->material.Floats;
            for (size_t k = 0; k < floats.size(); ++k)
                if (floats[k].Name == ch.material) b.materialIndex = int(k);
            break;
        }
        case AnimProperty::Color:
            // An image wins over a text when the object has both. Only one of the two references
            // is set, which tells WritePose where the colour goes.
            if (UiImage* img = target->GetComponent<UiImage>()) {
                b.image = img;
                r[0] = img->Color.r, r[1] = img->Color.g, r[2] = img->Color.b, r[3] = img->Color.a;
            } else if (UiText* txt = target->GetComponent<UiText>()) {
                b.text = txt;
                r[0] = txt->Color.r, r[1] = txt->Color.g, r[2] = txt->Color.b, r[3] = txt->Color.a;
            }
            break;
        case AnimProperty::Fill: {
            UiImage* img = target->GetComponent<UiImage>();
            b.image = img;
            r[0] = img->FillAmount;
            break;
        }
        }
        // A rebind keeps the pose the object had before it was first animated.
        if (!first) b.rest = oldRest;
    }
    bound_ = true;
    return true;
}

void Animator::Rebind() {
    // The bindings are kept, unlike in SetController: a non-empty list tells EnsureBound that this
    // is a rebind, so the current animated pose is not mistaken for the resting one.
    bound_ = false;
    EnsureBound();
}

void Animator::OnEnabled() {
    world().System<AnimationSystem>().Register(*this);
    // Does nothing when the bindings survive from an earlier enable, so switching an object off
    // and on repeats no lookups.
    EnsureBound();
}

void Animator::OnDisabled() {
    // Uses FindSystem with a null check because the system may not be there any more when the
    // animator is switched off.
    if (AnimationSystem* s = world().FindSystem<AnimationSystem>()) s->Unregister(*this);
    // Resets states and parameters only. The objects keep the last pose written until the animator
    // is evaluated again.
    if (!KeepStateOnDisable) ResetState();
}

void Animator::OnDestroyed() {
    if (AnimationSystem* s = world().FindSystem<AnimationSystem>()) s->Unregister(*this);
}

// ---------------------------------------------------------------- names

void Animator::Warn(const char* what, std::string_view name, int layer) const {
    // Checked without building a string: code may repeat a wrong name every frame.
    for (const Warned& w : warned_)
        if (w.layer == layer && w.name == name && std::strcmp(w.what, what) == 0) return;
    // The what pointer is stored without copying its text, so callers must pass string literals or
    // text that outlives the animator. The name is copied because it may be a temporary.
    warned_.push_back({what, layer, std::string(name)});
    const std::string ctrl = controller_ ? controller_->name : Controller.name;
    const std::string path = object().Path();
    // An empty name marks a bad layer index. For example, "no layer" with layer 3 reads "no layer
    // 3", while "controller, so no parameter" with "Run" reads: no controller, so no parameter
    // "Run".
    if (name.empty())
        log::Warning("{}: Animator \"{}\": {} {}", path, ctrl, what, layer);
    else if (layer < 0)
        log::Warning("{}: Animator \"{}\": no {} \"{}\"", path, ctrl, what, name);
    else
        log::Warning("{}: Animator \"{}\": no {} in layer {} named \"{}\"", path, ctrl, what, layer, name);
}

// Returns -1 without a warning, so it can be used to probe for a parameter. The id is an index
// into the current controller's parameters and must be fetched again after a controller change.
int Animator::ParameterId(std::string_view name) const {
    if (!EnsureController()) return -1;
    return controller_->FindParameter(name);
}

int Animator::ParameterOrWarn(std::string_view name, const char* what) const {
    if (!EnsureController()) {
        Warn("controller, so no parameter", name);
        return -1;
    }
    const int id = controller_->FindParameter(name);
    if (id < 0) Warn(what, name);
    return id;
}

int Animator::StateOrWarn(std::string_view state, int layer) const {
    if (!EnsureController()) {
        Warn("controller, so no state", state);
        return -1;
    }
    // The layer is checked before the state search, so callers may index the layer lists freely
    // once they get a result of zero or more.
    if (layer < 0 || size_t(layer) >= controller_->layers.size()) {
        Warn("no layer", "", layer);
        return -1;
    }
    const int s = controller_->FindState(layer, state);
    if (s < 0) Warn("state", state, layer);
    return s;
}

// ---------------------------------------------------------------- parameters

void Animator::SetFloat(std::string_view name, float v) { SetFloat(ParameterOrWarn(name, "parameter"), v); }
void Animator::SetFloat(int id, float v) {
    // Ids out of range are ignored, which lets the name overloads pass on the -1 of a failed
    // search after its warning.
    if (id >= 0 && size_t(id) < params_.size()) params_[size_t(id)] = v;
}
float Animator::GetFloat(int id) const {
    return id >= 0 && size_t(id) < params_.size() ? params_[size_t(id)] : 0.0f;
}
void Animator::SetInteger(std::string_view name, int v) {
    // All parameter types share one float array. Integers are exact up to 16777216 in size; larger
    // ones may be rounded.
    SetFloat(ParameterOrWarn(name, "parameter"), float(v));
}
void Animator::SetBool(std::string_view name, bool v) {
    SetFloat(ParameterOrWarn(name, "parameter"), v ? 1.0f : 0.0f);
}
// The trigger stays at 1 until a transition uses it, ResetTrigger clears it or the state is reset,
// so it can wait over several frames.
void Animator::SetTrigger(std::string_view name) { SetFloat(ParameterOrWarn(name, "parameter"), 1.0f); }
void Animator::ResetTrigger(std::string_view name) { SetFloat(ParameterOrWarn(name, "parameter"), 0.0f); }
float Animator::GetFloat(std::string_view name) const { return GetFloat(ParameterOrWarn(name, "parameter")); }
int Animator::GetInteger(std::string_view name) const {
    // Rounds to the nearest integer instead of cutting off, so a stored 2.6 reads as 3.
    return int(std::lround(GetFloat(ParameterOrWarn(name, "parameter"))));
}
bool Animator::GetBool(std::string_view name) const {
    return GetFloat(ParameterOrWarn(name, "parameter")) != 0;
}

// ---------------------------------------------------------------- states

float Animator::StateLength(const AnimState& s) const {
    // A state without a blend parameter has index -1 and passes 0. With one, the length follows
    // the parameter's present value and can change from frame to frame.
    const float blend = s.blendParameter >= 0 ? params_[size_t(s.blendParameter)] : 0.0f;
    return controller_->StateLength(s, blend);
}

void Animator::EnterState(int layer, int state) {
    // Skips the name lookup when nobody listens. StartFade and Play call this last, so a listener
    // that queries the layer sees the new state.
    if (!stateEntered.Empty())
        stateEntered.Invoke(layer, controller_->layers[size_t(layer)].states[size_t(state)].name);
}

// Shared by scripted fades and transitions; layer and state must already be valid indices.
void Animator::StartFade(int layer, int state, float seconds) {
    LayerState& L = layers_[size_t(layer)];
    if (L.next >= 0) {
        // Interrupting a fade: go on from whichever of its two states shows more.
        if (L.fade >= 0.5f * L.fadeDuration) {
            L.state = L.next;
            L.time = L.nextTime;
        }
        L.next = -1;
    }
    // Written as a negation so that NaN, like zero and negative durations, switches at once.
    if (!(seconds > 0)) {
        L.state = state;
        L.time = 0;
    } else {
        // The source keeps its own time beside the target's, so a state can fade into itself from
        // the start.
        L.next = state;
        L.nextTime = 0;
        L.fade = 0;
        L.fadeDuration = seconds;
    }
    EnterState(layer, state);
}

void Animator::CrossFade(std::string_view state, float seconds, int layer) {
    const int s = StateOrWarn(state, layer);
    if (s < 0) return;
    StartFade(layer, s, std::isfinite(seconds) ? seconds : 0.0f);
}

void Animator::CrossFadeNormalized(std::string_view state, float fraction, int layer) {
    const int s = StateOrWarn(state, layer);
    if (s < 0) return;
    // The length is taken once, at the current blend value. A fraction of 0.25 on a 2 second state
    // gives a 0.5 second fade, even if the parameter changes during it.
    const float len = StateLength(controller_->layers[size_t(layer)].states[size_t(s)]);
    const float seconds = fraction * len;
    StartFade(layer, s, std::isfinite(seconds) ? seconds : 0.0f);
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    const int s = StateOrWarn(state, layer);
    if (s < 0) return;
    LayerState& L = layers_[size_t(layer)];
    L.state = s;
    // Time is counted in passes, so 0.5 starts halfway through; a value that is not finite starts
    // at the beginning.
    L.time = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
    // Drops a running fade, leaving the requested state alone on the layer.
    L.next = -1;
    EnterState(layer, s);
}

bool Animator::HasState(std::string_view state, int layer) const {
    return EnsureController() && controller_->FindState(layer, state) >= 0;
}

int Animator::layerCount() const { return EnsureController() ? int(layers_.size()) : 0; }

float Animator::GetLayerWeight(int layer) const {
    if (!EnsureController() || layer < 0 || size_t(layer) >= layers_.size()) return 0;
    // The base layer has full weight whatever is stored for it, which matches how Evaluate blends
    // it.
    return layer == 0 ? 1.0f : layers_[size_t(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (!EnsureController() || layer < 0 || size_t(layer) >= layers_.size()) {
        Warn("no layer", "", layer);
        return;
    }
    // A weight that is not finite is ignored and the old one kept; others are limited to 0 to 1.
    if (std::isfinite(weight)) layers_[size_t(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

std::string_view Animator::CurrentStateName(int layer) const {
    if (!EnsureController() || layer < 0 || size_t(layer) >= layers_.size()) return {};
    // The view points into the controller's own text, so it must not be kept beyond a controller
    // change.
    return controller_->layers[size_t(layer)].states[size_t(layers_[size_t(layer)].state)].name;
}

float Animator::NormalizedTime(int layer) const {
    if (!EnsureController() || layer < 0 || size_t(layer) >= layers_.size()) return 0;
    return float(layers_[size_t(layer)].time);
}

bool Animator::InTransition(int layer) const {
    return EnsureController() && layer >= 0 && size_t(layer) < layers_.size() &&
           layers_[size_t(layer)].next >= 0;
}

std::string_view Animator::NextStateName(int layer) const {
    if (!InTransition(layer)) return {};
    return controller_->layers[size_t(layer)].states[size_t(layers_[size_t(layer)].next)].name;
}

// ---------------------------------------------------------------- evaluation

bool Animator::ConditionsHold(const AnimTransition& t) const {
    // The conditions must all hold, so a transition without any passes at once and depends on its
    // exit time alone.
    for (const AnimCondition& c : t.conditions) {
        const float p = params_[size_t(c.parameter)];
        bool ok = false;
        switch (c.op) {
        case AnimCondOp::True:
            ok = p != 0;
            break;
        case AnimCondOp::False:
            ok = p == 0;
            break;
        case AnimCondOp::Greater:
            ok = p > c.value;
            break;
        case AnimCondOp::Less:
            ok = p < c.value;
            break;
        case AnimCondOp::Equals:
            // Both sides are rounded because integers are held as floats: 2.4 equals 2 here, while
            // Greater and Less compare the raw values.
            ok = std::lround(p) == std::lround(c.value);
            break;
        case AnimCondOp::NotEqual:
            ok = std::lround(p) != std::lround(c.value);
            break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::StepLayer(int li, float dt) {
    const AnimLayer& l = controller_->layers[size_t(li)];
    LayerState& L = layers_[size_t(li)];
    auto advance = [&](int s, double& t) {
        const AnimState& st = l.states[size_t(s)];
        const double len = StateLength(st);
        if (len > 0)
            t += double(dt) * double(st.speed) / len;
        else if (dt > 0)
            t = std::max(t, 1.0); // a state with no length is done after its first frame
    };
    // Must be read before the time advances; the looping exit test below needs both ends of this
    // frame's step.
    const double prev = L.time;
    advance(L.state, L.time);
    if (L.next >= 0) {
        advance(L.next, L.nextTime);
        L.fade += dt;
        if (L.fade >= L.fadeDuration) {
            L.state = L.next;
            L.time = L.nextTime;
            L.next = -1;
        }
        // This also holds for the frame in which the fade ends, so the new state's transitions are
        // first tested on the next evaluation.
        return; // a fade in progress is not interrupted by transitions
    }
    const AnimState& cur = l.states[size_t(L.state)];
    auto exitReached = [&](const AnimTransition& t) {
        if (!t.hasExitTime) return true;
        // States that do not loop, and exit times of one pass or more, use a plain threshold: once
        // reached, it stays reached until the state is left.
        if (!cur.loop || t.exitTime >= 1) return L.time >= t.exitTime;
        // Looping: each pass crosses the exit time once.
        return L.time >= t.exitTime && std::floor(L.time - t.exitTime) > std::floor(prev - t.exitTime);
    };
    auto tryFire = [&](int ti) {
        const AnimTransition& t = l.transitions[size_t(ti)];
        // A transition from any state would otherwise restart its own target on each frame while
        // its conditions hold.
        if (t.from < 0 && !t.toSelf && t.to == L.state) return false;
        if (!exitReached(t) || !ConditionsHold(t)) return false;
        // Triggers are only marked here. Clearing them now would hide them from layers stepped
        // later in the same frame.
        for (const AnimCondition& c : t.conditions)
            if (controller_->parameters[size_t(c.parameter)].type == AnimParamType::Trigger)
                firedTriggers_[size_t(c.parameter)] = 1;
        float seconds = t.duration;
        if (t.durationIsFraction) seconds *= StateLength(l.states[size_t(t.to)]);
        StartFade(li, t.to, seconds);
        return true;
    };
    // Transitions from any state come before the state's own, and the first that fires ends the
    // search, so list order is priority.
    for (int ti : l.anyTransitions)
        if (tryFire(ti)) return;
    for (int ti : cur.transitions)
        if (tryFire(ti)) return;
}

// Adds one state's sampled channels, scaled by weight, to the current layer's sums. The acc and
// weight of each binding must have been cleared for this layer beforehand.
void Animator::AddState(int state, double time, float weight, const AnimLayer& l) {
    const AnimState& s = l.states[size_t(state)];
    if (s.motions.empty() || weight <= 0) return;
    auto addMotion = [&](const AnimMotion& m, float w) {
        if (w <= 0) return;
        const AnimationClip& clip = *m.clip;
        // Looping clips keep the fraction, so 2.25 passes samples at 0.25; others hold their last
        // frame. The fraction is then scaled by each clip's own length, which keeps blended clips
        // of different lengths in step.
        double u = clip.loop ? time - std::floor(time) : std::clamp(time, 0.0, 1.0);
        const float t = float(u) * clip.length;
        for (size_t i = 0; i < clip.tracks.size(); ++i) {
            Binding& b = bindings_[m.channels[i]];
            if (!b.bound) continue;
            float v[4] = {0, 0, 0, 0};
            clip.tracks[i].Sample(t, v);
            if (b.property == AnimProperty::Rotation) {
                Quat q = ToQuat(v);
                // A quaternion and its negative are the same rotation but would cancel out when
                // summed. The sign is matched to what this layer has gathered so far, or to the
                // layers below for the first sample.
                const Quat ref = b.weight > 0 ? ToQuat(b.acc.f) : ToQuat(b.out.f);
                if (glm::dot(q, ref) < 0) q = -q; // blend along the short way
                FromQuat(q, v);
                for (int k = 0; k < 4; ++k) b.acc.f[k] += v[k] * w;
            } else {
                for (int k = 0; k < 4; ++k) b.acc.f[k] += v[k] * w;
            }
            // Counts only the channels a clip really animates, so during a fade a channel may end
            // with less than full weight.
            b.weight += w;
        }
    };
    // A lone motion needs no blending, and this return keeps the blend index below from being used
    // for states that have no parameter.
    if (s.motions.size() == 1) {
        addMotion(s.motions[0], weight);
        return;
    }
    const float x = params_[size_t(s.blendParameter)];
    const auto& m = s.motions;
    // Outside the threshold range the nearest end motion plays alone. The search relies on the
    // motions being sorted by rising threshold.
    if (x <= m.front().threshold) return addMotion(m.front(), weight);
    if (x >= m.back().threshold) return addMotion(m.back(), weight);
    for (size_t i = 1; i < m.size(); ++i)
        if (x <= m[i].threshold) {
            // With thresholds 0, 2 and 6 and a value of 3, u is 0.25, so the second motion gets
            // 0.75 of the weight and the third 0.25. The earlier tests ensure x is above the lower
            // threshold, so the divisor is positive.
            const float u = (x - m[i - 1].threshold) / (m[i].threshold - m[i - 1].threshold);
            addMotion(m[i - 1], weight * (1 - u));
            addMotion(m[i], weight * u);
            return;
        }
}

void Animator::Evaluate(float dt) {
    if (!bound_ || !controller_) return;
    dt *= Speed;
    // Negative or non-finite steps count as zero: time stands still but the pose is still blended
    // and written.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    for (size_t li = 0; li < layers_.size(); ++li) StepLayer(int(li), dt);
    // Every layer saw this frame's triggers; those that fired a transition are used up.
    for (size_t i = 0; i < firedTriggers_.size(); ++i)
        if (firedTriggers_[i]) {
            firedTriggers_[i] = 0;
            params_[i] = 0;
        }

    for (Binding& b : bindings_) {
        // Starting from the resting value each frame keeps blends from piling up on the previous
        // frame's result.
        b.out = b.rest;
        b.animated = false;
    }
    for (size_t li = 0; li < layers_.size(); ++li) {
        const AnimLayer& l = controller_->layers[li];
        const LayerState& L = layers_[li];
        for (Binding& b : bindings_) {
            b.acc = Value{};
            b.weight = 0;
        }
        if (L.next >= 0) {
            // The share of the incoming state grows linearly from 0 to 1, and the outgoing state
            // gets the rest.
            const float f = L.fadeDuration > 0 ? std::clamp(L.fade / L.fadeDuration, 0.0f, 1.0f) : 1.0f;
            AddState(L.state, L.time, 1 - f, l);
            AddState(L.next, L.nextTime, f, l);
        } else {
            AddState(L.state, L.time, 1, l);
        }
        // Later layers override earlier ones by their weight; what a layer's states leave
        // unanimated shows the layers below.
        const float layerWeight = li == 0 ? 1.0f : L.weight;
        for (Binding& b : bindings_) {
            if (b.weight <= 0) continue;
            // If just an incoming state at 0.4 animates a channel on a layer of weight 0.5, t is
            // 0.2. The sum is divided by its weight below, so a value of 20 over 10 gives 12, not
            // a diluted target.
            const float t = layerWeight * std::min(b.weight, 1.0f);
            if (t <= 0) continue;
            b.animated = true;
            if (b.property == AnimProperty::Rotation) {
                // Normalised blend, as within the layer: weights, not turn rates, matter here.
                const Quat below = ToQuat(b.out.f);
                // Normalising takes the place of the division by weight used for plain values,
                // since scaling does not change the direction of the sum.
                Quat q = glm::normalize(ToQuat(b.acc.f));
                if (glm::dot(q, below) < 0) q = -q;
                FromQuat(glm::normalize(below + (q - below) * t), b.out.f);
            } else {
                for (int k = 0; k < 4; ++k) b.out.f[k] += (b.acc.f[k] / b.weight - b.out.f[k]) * t;
            }
        }
    }
    WritePose();
}

// Copies the blended values to the objects. Bindings must still match the controller's channels
// index by index, because the material name is read from there.
void Animator::WritePose() {
    for (size_t i = 0; i < bindings_.size(); ++i) {
        Binding& b = bindings_[i];
        if (!b.bound) continue;
        // What no state animates is left to code, once it is back at its resting value.
        const bool write = b.animated || b.wasAnimated;
        // Updated before the early exit, so a channel that stops being animated gets exactly one
        // more write, which carries its resting value.
        b.wasAnimated = b.animated;
        if (!write) continue;
        // The reference yields null once the object is gone, and the channel is then skipped.
        SceneObject* o = b.object.get();
        if (!o) continue;
        const float* f = b.out.f;
        switch (b.property) {
        case AnimProperty::Position:
            // The transform setters are called only on a real change, so a still pose causes no
            // needless updates.
            if (o->localPosition() != Vec3(f[0], f[1], f[2])) o->SetLocalPosition(Vec3(f[0], f[1], f[2]));
            break;
        case AnimProperty::Rotation:
            if (o->localRotation() != ToQuat(f)) o->SetLocalRotation(ToQuat(f));
            break;
        case AnimProperty::Scale:
            if (o->localScale() != Vec3(f[0], f[1], f[2])) o->SetLocalScale(Vec3(f[0], f[1], f[2]));
            break;
        case AnimProperty::Active:
            o->SetActive(f[0] > 0.5f);
            break;
        case AnimProperty::MaterialFloat:
            if (Renderer* r = b.renderer.get()) {
                auto& floats = r->material.Floats;
                const std::string& name = controller_->channels[i].material;
                // A swapped material may list its floats differently.
                if (b.materialIndex < 0 || size_t(b.materialIndex) >= floats.size() ||
                    floats[size_t(b.materialIndex)].Name != name) {
                    // Stores the float by name, then finds its index again so that later frames
                    // can write directly. The floats reference is to the material's own list, so
                    // it shows an entry added here.
                    r->material.SetFloat(name, f[0]);
                    for (size_t k = 0; k < floats.size(); ++k)
                        if (floats[k].Name == name) b.materialIndex = int(k);
                }
                floats[size_t(b.materialIndex)].Value = f[0];
            }
            break;
        case AnimProperty::Color:
            if (UiImage* img = b.image.get())
                img->Color = Color{f[0], f[1], f[2], f[3]};
            else if (UiText* txt = b.text.get())
                txt->Color = Color{f[0], f[1], f[2], f[3]};
            break;
        case AnimProperty::Fill:
            if (UiImage* img = b.image.get()) img->FillAmount = f[0];
            break;
        }
    }
}

// ---------------------------------------------------------------- inspector

std::string Animator::Describe() const {
    if (!EnsureController()) return "no controller";
    const AnimatorController& c = *controller_;
    std::string s = "controller " + c.name + "\n";
    for (size_t li = 0; li < layers_.size(); ++li) {
        const LayerState& L = layers_[li];
        const auto& states = c.layers[li].states;
        // Shows the base layer at full weight, as it is blended. The time counts passes, so 2.50
        // in a looping state means halfway through the third.
        s += fmt::format("layer {} ({:.2f}): {} {:.2f}", c.layers[li].name, li == 0 ? 1.0f : L.weight,
                         states[size_t(L.state)].name, L.time);
        // The percentage is the incoming state's share: 0.1 seconds into a 0.4 second fade shows
        // 25%.
        if (L.next >= 0)
            s += fmt::format(" -> {} ({:.0f}%)", states[size_t(L.next)].name,
                             L.fadeDuration > 0 ? 100.0 * L.fade / L.fadeDuration : 100.0);
        s += "\n";
    }
    for (size_t i = 0; i < c.parameters.size(); ++i) {
        const AnimParameter& p = c.parameters[i];
        const float v = params_[i];
        if (p.type == AnimParamType::Float)
            s += fmt::format("{} = {:.3f}\n", p.name, v);
        else if (p.type == AnimParamType::Int)
            s += fmt::format("{} = {}\n", p.name, std::lround(v));
        else
            s += fmt::format("{} = {}\n", p.name, v != 0 ? "true" : "false");
    }
    return s;
}

} // namespace strat

/*
 * Turns a controller's JSON into an AnimatorController and answers name and length queries on the
 * result. Parse reads the parameters before the layers, because blends and conditions store a
 * parameter's index, not its name. Inside a layer the states come before the default state and the
 * transitions, which point at states by index in the same way. Faults are gathered through one
 * shared ReadContext whose field path follows the reader down, and reading goes on past a bad
 * field where it can, so one pass can report several. Tracks that animate the same property share
 * one entry in a controller-wide channel list.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace strat {

namespace {
// Indexed by AnimParamType in both directions: ParseParamType casts a position to the enum,
// AnimParamTypeName goes back. The order here must therefore match the enum's.
constexpr const char* kParamTypeNames[] = {"float", "int", "bool", "trigger"};

// Only the exact spelling matches, so "Float" is refused. On failure `t` is left as it was, which
// keeps a faulty parameter at its default type.
bool ParseParamType(const Json& j, AnimParamType& t) {
    if (!j.is_string()) return false;
    const std::string s = j.get<std::string>();
    for (size_t i = 0; i < std::size(kParamTypeNames); ++i)
        if (s == kParamTypeNames[i]) {
            t = AnimParamType(i);
            return true;
        }
    return false;
}

// Reports every key of `in` not in `known`.
void UnknownKeys(ReadContext& c, const Json& in, std::initializer_list<const char*> known) {
    for (auto it = in.begin(); it != in.end(); ++it) {
        bool ok = false;
        for (const char* k : known) ok |= it.key() == k;
        if (!ok) {
            // Pushed just for the message, so that the error points at the stray field and not at
            // its parent.
            c.PushField(it.key());
            c.Error("unknown field");
            c.PopField();
        }
    }
}

// Returns true only for a key that is present and valid, and writes `v` only then, so the caller's
// default survives otherwise. A missing key is not an error. For example, a "duration" of -1
// against a minimum of 0 is reported and the transition keeps its 0.1.
bool ReadNumber(ReadContext& c, const Json& in, const char* key, float& v, float min) {
    if (!in.contains(key)) return false;
    c.PushField(key);
    const Json& j = in[key];
    // The is_number test has to come first, since get<double> throws on a string or an object.
    bool ok = j.is_number() && std::isfinite(j.get<double>()) && j.get<double>() >= min;
    if (ok)
        v = j.get<float>();
    else
        c.Error("expected a number of at least " + std::to_string(min).substr(0, 3) + ", got " + j.dump());
    c.PopField();
    return ok;
}

// The readers for everything below "layers". Names are looked up in `out` while it is being
// filled, so each reader relies on what was stored before it ran. It holds references only and
// must not outlive the Parse call that makes it. A reader pops every field or index it pushes, or
// later errors would carry a wrong path.
struct Parser {
    ReadContext& c;
    AnimatorController& out;
    const AnimatorController::ClipLookup& clips;

    // Finds or adds the channel for a track's path, property and material. The list spans all
    // layers, so a "walk" and a "run" clip that both move the same property get the same index.
    // Indices are stored in motions, so entries must not be reordered or removed.
    uint16_t Channel(const AnimTrack& t, const AnimationClip& clip) {
        for (size_t i = 0; i < out.channels.size(); ++i) {
            const AnimChannel& ch = out.channels[i];
            if (ch.path == t.path && ch.property == t.property && ch.material == t.material)
                return uint16_t(i);
        }
        out.channels.push_back({t.path, t.property, t.material, clip.name});
        return uint16_t(out.channels.size() - 1);
    }

    // Fills `m` from a clip name and returns false, with the fault reported, when there is no clip
    // to use. Callers drop the motion then, which is why a motion stored in a state has a clip.
    bool Motion(const Json& name, AnimMotion& m) {
        if (!name.is_string()) {
            c.Error("expected a clip name, got " + name.dump());
            return false;
        }
        std::vector<LoadError> clipErrors;
        m.clip = clips ? clips(name.get<std::string>(), clipErrors) : nullptr;
        if (!m.clip) {
            c.Error("no usable clip named " + name.dump());
            // The lookup's own errors follow the general one, so the reader sees which state asked
            // for the clip and then what was wrong with it.
            c.errors->insert(c.errors->end(), clipErrors.begin(), clipErrors.end());
            return false;
        }
        // One entry per track in track order, so channels[i] belongs to tracks[i].
        for (const AnimTrack& t : m.clip->tracks) m.channels.push_back(Channel(t, *m.clip));
        return true;
    }

    // A state comes in two forms: a single "clip", or "blend" with a list of "clips". When both
    // are given the plain clip is used and the mix is reported. A state with neither is accepted
    // and has no motions, which StateLength treats as length 0.
    void State(const std::string& stateName, const Json& in, AnimState& s) {
        s.name = stateName;
        if (!in.is_object()) {
            c.Error("a state must be an object (\"clip\", or \"blend\" and \"clips\")");
            return;
        }
        UnknownKeys(c, in, {"clip", "blend", "clips", "speed"});
        ReadNumber(c, in, "speed", s.speed, 0);
        if (in.contains("clip")) {
            c.PushField("clip");
            AnimMotion m;
            if (Motion(in["clip"], m)) s.motions.push_back(std::move(m));
            c.PopField();
            if (in.contains("clips") || in.contains("blend"))
                c.Error("a state has a \"clip\" or a blend, not both");
        } else if (in.contains("clips") || in.contains("blend")) {
            c.PushField("blend");
            const Json* b = in.contains("blend") ? &in["blend"] : nullptr;
            if (!b || !b->is_string()) {
                c.Error("expected the name of a float parameter");
            } else {
                // The index is checked before it is used to read the type, as -1 stands for an
                // unknown name.
                s.blendParameter = out.FindParameter(b->get<std::string>());
                if (s.blendParameter < 0)
                    c.Error("unknown parameter " + b->dump());
                else if (out.parameters[size_t(s.blendParameter)].type != AnimParamType::Float)
                    c.Error("a blend needs a float parameter, " + b->dump() + " is not one");
            }
            c.PopField();
            c.PushField("clips");
            const Json* list = in.contains("clips") ? &in["clips"] : nullptr;
            if (!list || !list->is_array() || list->empty()) {
                c.Error("expected a list of { \"clip\": name, \"at\": value }");
            } else {
                for (size_t i = 0; i < list->size(); ++i) {
                    const Json& e = (*list)[i];
                    c.PushIndex(i);
                    AnimMotion m;
                    if (!e.is_object() || !e.contains("clip") || !e.contains("at")) {
                        c.Error("expected { \"clip\": name, \"at\": value }");
                    } else {
                        UnknownKeys(c, e, {"clip", "at"});
                        c.PushField("clip");
                        const bool ok = Motion(e["clip"], m);
                        c.PopField();
                        ReadNumber(c, e, "at", m.threshold, -1e30f);
                        // Positions must strictly increase because StateLength divides by the gap
                        // between neighbours: 0, 1, 1 would make the last gap zero. The comparison
                        // is with the last motion kept, so an entry whose clip failed to load does
                        // not count.
                        if (!s.motions.empty() && m.threshold <= s.motions.back().threshold) {
                            c.PushField("at");
                            c.Error("blend positions must increase");
                            c.PopField();
                        }
                        if (ok) s.motions.push_back(std::move(m));
                    }
                    c.PopField();
                }
            }
            c.PopField();
        }
        // The first motion decides looping for the whole state, even when a blend mixes looping
        // and one-shot clips.
        if (!s.motions.empty()) s.loop = s.motions.front().clip->loop;
    }

    // Resolves the parameter first, because its type decides which comparisons are legal and
    // whether a "value" is needed.
    void Condition(const Json& in, AnimCondition& cond) {
        if (!in.is_object() || !in.contains("parameter") || !in["parameter"].is_string()) {
            c.Error("expected { \"parameter\": name, \"is\": ..., \"value\": ... }");
            return;
        }
        UnknownKeys(c, in, {"parameter", "is", "value"});
        c.PushField("parameter");
        cond.parameter = out.FindParameter(in["parameter"].get<std::string>());
        if (cond.parameter < 0) c.Error("unknown parameter " + in["parameter"].dump());
        c.PopField();
        // Without a parameter there is no type to check the rest against.
        if (cond.parameter < 0) return;
        const AnimParamType type = out.parameters[size_t(cond.parameter)].type;
        // Leaving out "is" means "true", the short form for bools and triggers. A float or int
        // still needs a comparison and is reported by the type check below.
        const std::string is =
            in.contains("is") && in["is"].is_string() ? in["is"].get<std::string>() : "true";
        c.PushField("is");
        if (is == "true")
            cond.op = AnimCondOp::True;
        else if (is == "false")
            cond.op = AnimCondOp::False;
        else if (is == ">")
            cond.op = AnimCondOp::Greater;
        else if (is == "<")
            cond.op = AnimCondOp::Less;
        else if (is == "==")
            cond.op = AnimCondOp::Equals;
        else if (is == "!=")
            cond.op = AnimCondOp::NotEqual;
        else
            c.Error("expected true, false, >, <, == or !=, got \"" + is + "\"");
        const bool boolean = cond.op == AnimCondOp::True || cond.op == AnimCondOp::False;
        const bool numeric = type == AnimParamType::Float || type == AnimParamType::Int;
        if (type == AnimParamType::Trigger && cond.op != AnimCondOp::True)
            c.Error("a trigger condition is only \"true\"");
        else if (boolean == numeric)
            c.Error(std::string("does not suit a ") + AnimParamTypeName(type) + " parameter");
        else if ((cond.op == AnimCondOp::Equals || cond.op == AnimCondOp::NotEqual) &&
                 type == AnimParamType::Float)
            c.Error("a float is compared with > or <");
        c.PopField();
        // Only numeric comparisons use a "value", so a bool or trigger condition is complete
        // without one.
        if (numeric) {
            if (!in.contains("value")) {
                c.PushField("value");
                c.Error("missing");
                c.PopField();
            } else {
                ReadNumber(c, in, "value", cond.value, -1e30f);
            }
        }
    }

    // Returns a state index, -1 for "*" where `allowAny` permits it, or -2 after reporting a
    // fault. The layer's states must already be stored, since the name is looked up in `out`.
    int StateRef(const Json& in, const char* key, int layer, bool allowAny) {
        c.PushField(key);
        int s = -2;
        if (!in.contains(key) || !in[key].is_string()) {
            c.Error("expected a state name");
        } else {
            const std::string n = in[key].get<std::string>();
            if (allowAny && n == "*")
                s = -1;
            else if ((s = out.FindState(layer, n)) < 0) {
                c.Error("unknown state \"" + n + "\"");
                // FindState gives -1 for an unknown name, which here would read as "any state", so
                // it is changed to -2.
                s = -2;
            }
        }
        c.PopField();
        return s;
    }

    // Fills `t` but does not add it to the layer; Layer checks `from` and `to` and decides that.
    void Transition(const Json& in, int layer, AnimTransition& t) {
        if (!in.is_object()) {
            c.Error("a transition must be an object with \"from\" and \"to\"");
            return;
        }
        UnknownKeys(c, in, {"from", "to", "conditions", "exitTime", "duration", "fraction", "toSelf"});
        t.from = StateRef(in, "from", layer, true);
        t.to = StateRef(in, "to", layer, false);
        // A valid "exitTime" also switches the exit time on. Without one, the transition depends
        // on its conditions alone.
        t.hasExitTime = ReadNumber(c, in, "exitTime", t.exitTime, 0);
        ReadNumber(c, in, "duration", t.duration, 0);
        // Both keys write the same member, and the flag tells how to read it: 0.25 as a "duration"
        // is a quarter of a second, as a "fraction" a quarter of the target state's length.
        if (ReadNumber(c, in, "fraction", t.duration, 0)) {
            t.durationIsFraction = true;
            if (in.contains("duration"))
                c.Error("a transition has a \"duration\" or a \"fraction\", not both");
        }
        if (in.contains("toSelf")) {
            c.PushField("toSelf");
            if (in["toSelf"].is_boolean())
                t.toSelf = in["toSelf"].get<bool>();
            else
                c.Error("expected true or false");
            c.PopField();
        }
        if (in.contains("conditions")) {
            c.PushField("conditions");
            const Json& list = in["conditions"];
            if (!list.is_array()) c.Error("expected a list of conditions");
            if (list.is_array())
                for (size_t i = 0; i < list.size(); ++i) {
                    c.PushIndex(i);
                    AnimCondition cond;
                    Condition(list[i], cond);
                    // Added even when it was faulty, so that one bad condition does not also raise
                    // the "needs conditions" error below.
                    t.conditions.push_back(cond);
                    c.PopField();
                }
            c.PopField();
        }
        if (t.conditions.empty() && !t.hasExitTime) c.Error("a transition needs conditions or an exit time");
    }

    // `l` is already the element of out.layers at `index`, so states stored here can be found by
    // StateRef at once. The states must be complete before the default and the transitions are
    // read.
    void Layer(const Json& in, int index, AnimLayer& l) {
        if (!in.is_object()) {
            c.Error("a layer must be an object with \"states\"");
            return;
        }
        UnknownKeys(c, in, {"name", "weight", "default", "states", "transitions"});
        l.name = in.contains("name") && in["name"].is_string() ? in["name"].get<std::string>()
                                                               : "Layer " + std::to_string(index);
        if (in.contains("weight")) {
            c.PushField("weight");
            if (!in["weight"].is_number() || in["weight"].get<double>() < 0 || in["weight"].get<double>() > 1)
                c.Error("expected a weight from 0 to 1");
            else
                l.weight = in["weight"].get<float>();
            c.PopField();
        }
        // The base layer ignores its "weight", though the value has still been checked above.
        if (index == 0) l.weight = 1;
        c.PushField("states");
        if (!in.contains("states") || !in["states"].is_object() || in["states"].empty()) {
            c.Error("expected an object of states by name");
        } else {
            for (auto it = in["states"].begin(); it != in["states"].end(); ++it) {
                c.PushField(it.key());
                AnimState s;
                State(it.key(), *it, s);
                l.states.push_back(std::move(s));
                c.PopField();
            }
        }
        c.PopField();
        // Gives a layer without states a placeholder, so that defaultState 0 is a valid index.
        if (l.states.empty()) l.states.push_back(AnimState{"Empty", {}, -1, 1, false, {}});
        if (in.contains("default")) {
            const int d = StateRef(in, "default", index, false);
            // A name that cannot be resolved comes back as -2 and falls back to the first state.
            l.defaultState = std::max(d, 0);
        }
        if (in.contains("transitions")) {
            c.PushField("transitions");
            const Json& list = in["transitions"];
            if (!list.is_array()) c.Error("expected a list of transitions");
            if (list.is_array())
                for (size_t i = 0; i < list.size(); ++i) {
                    c.PushIndex(i);
                    AnimTransition t;
                    Transition(list[i], index, t);
                    // Keeps only transitions whose ends both resolved; -1 is allowed for `from` as
                    // it means any state.
                    if (t.from >= -1 && t.to >= 0) {
                        // Indices count the transitions kept, not the entries in the file. If the
                        // second of three is dropped, the third gets index 1.
                        const int ti = int(l.transitions.size());
                        l.transitions.push_back(std::move(t));
                        const AnimTransition& added = l.transitions.back();
                        if (added.from < 0)
                            l.anyTransitions.push_back(ti);
                        else
                            l.states[size_t(added.from)].transitions.push_back(ti);
                    }
                    c.PopField();
                }
            c.PopField();
        }
    }
};
} // namespace

const char* AnimParamTypeName(AnimParamType t) { return kParamTypeNames[int(t)]; }

int AnimatorController::FindParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return int(i);
    return -1;
}

// Gives -1 for an unknown name and also for a layer out of range, so callers need not check the
// layer first.
int AnimatorController::FindState(int layer, std::string_view n) const {
    if (layer < 0 || size_t(layer) >= layers.size()) return -1;
    const auto& states = layers[size_t(layer)].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return int(i);
    return -1;
}

// Outside the thresholds the nearest end clip's length is used; between them the two neighbours
// are interpolated. With lengths 1.0 and 0.5 at positions 0 and 2, a blend value of 1 gives u =
// 0.5 and a length of 0.75 seconds.
float AnimatorController::StateLength(const AnimState& s, float blendValue) const {
    if (s.motions.empty()) return 0;
    if (s.motions.size() == 1) return s.motions[0].clip->length;
    // Lengths blend like the clips do, so that the clips stay in step.
    const auto& m = s.motions;
    if (blendValue <= m.front().threshold) return m.front().clip->length;
    if (blendValue >= m.back().threshold) return m.back().clip->length;
    for (size_t i = 1; i < m.size(); ++i)
        if (blendValue <= m[i].threshold) {
            const float u = (blendValue - m[i - 1].threshold) / (m[i].threshold - m[i - 1].threshold);
            return m[i - 1].clip->length + (m[i].clip->length - m[i - 1].clip->length) * u;
        }
    // With rising thresholds only a NaN blend value gets here, as it fails every comparison above.
    return m.back().clip->length;
}

bool AnimatorController::Parse(const Json& in, std::string controllerName, std::string fileName,
                               const ClipLookup& clips, AnimatorController& out,
                               std::vector<LoadError>& errors) {
    // The caller's list may already hold errors from elsewhere, so success is judged by whether it
    // grew.
    const size_t before = errors.size();
    // Clears what an earlier parse left, so `out` can be reused.
    out = AnimatorController{};
    out.name = std::move(controllerName);
    out.file = std::move(fileName);
    ReadContext c;
    c.errors = &errors;
    c.file = out.file;
    if (!in.is_object()) {
        c.Error("a controller file must be a JSON object with \"layers\"");
        return false;
    }
    UnknownKeys(c, in, {"parameters", "layers"});
    if (in.contains("parameters")) {
        c.PushField("parameters");
        if (!in["parameters"].is_object()) c.Error("expected an object of parameters by name");
        if (in["parameters"].is_object())
            for (auto it = in["parameters"].begin(); it != in["parameters"].end(); ++it) {
                c.PushField(it.key());
                AnimParameter p;
                p.name = it.key();
                // "float", or { "type": "float", "default": 0.5 }
                const Json* type = it->is_object() && it->contains("type") ? &(*it)["type"] : &*it;
                // For an object without "type", `type` points at the object itself, which is not a
                // string and is reported here.
                if (!ParseParamType(*type, p.type)) {
                    c.Error("expected float, int, bool or trigger, got " + type->dump());
                } else if (it->is_object()) {
                    UnknownKeys(c, *it, {"type", "default"});
                    if (it->contains("default")) {
                        c.PushField("default");
                        const Json& d = (*it)["default"];
                        // The default must match the declared type: 1.5 is refused for an int, and
                        // 1 is refused for a bool. A trigger takes no default, so one given for it
                        // ends in the error branch.
                        if (p.type == AnimParamType::Bool && d.is_boolean())
                            p.defaultValue = d.get<bool>() ? 1.0f : 0.0f;
                        else if (p.type == AnimParamType::Float && d.is_number())
                            p.defaultValue = d.get<float>();
                        else if (p.type == AnimParamType::Int && d.is_number_integer())
                            p.defaultValue = float(d.get<int>());
                        else
                            c.Error(std::string("not a ") + AnimParamTypeName(p.type) +
                                    " value: " + d.dump());
                        c.PopField();
                    }
                }
                // A parameter with a fault is stored too, so that blends and conditions naming it
                // do not add "unknown parameter" errors of their own.
                out.parameters.push_back(std::move(p));
                c.PopField();
            }
        c.PopField();
    }
    Parser parser{c, out, clips};
    c.PushField("layers");
    if (!in.contains("layers") || !in["layers"].is_array() || in["layers"].empty()) {
        c.Error("expected a list of at least one layer");
    } else {
        for (size_t i = 0; i < in["layers"].size(); ++i) {
            c.PushIndex(i);
            // Listed before it is read: transitions look its states up by name.
            out.layers.emplace_back();
            parser.Layer(in["layers"][i], int(i), out.layers.back());
            c.PopField();
        }
    }
    c.PopField();
    // Whatever the input's layers, a controller that gets this far has at least one layer with one
    // state.
    if (out.layers.empty())
        out.layers.push_back(AnimLayer{"Base", 1, 0, {AnimState{"Empty", {}, -1, 1, false, {}}}, {}, {}});
    // Motions store channel indices as uint16_t, which ends at 65535; the limit keeps an accepted
    // controller below that.
    if (out.channels.size() > 60000) c.Error("too many animated properties");
    return errors.size() == before;
}

} // namespace strat

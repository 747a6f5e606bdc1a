/*
 * Turns a clip's JSON into tracks of timed keys and reads values back from them at a given time.
 * Parsing carries on past most faults so that one run reports many of them, and it fails if it
 * added any. It also prepares the keys for sampling: times must increase, and rotations are
 * converted from Euler degrees to quaternions with matching signs. Sampling relies on both and
 * does no checks of its own, so a clip that failed to parse must not be sampled.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace strat {

namespace {
// Indexed by the value of AnimProperty, in both directions: the order here must match the enum,
// and a new property needs its name at the same position.
constexpr const char* kPropertyNames[] = {"position", "rotation", "scale", "active",
                                          "material", "color",    "fill"};

// "material:_DissolveAmount" names the float after the colon.
bool ParseProperty(const std::string& s, AnimProperty& p, std::string& material) {
    // With no colon, find gives npos and head is the whole string, which the size comparisons
    // below use to tell "fill" from "fill:x".
    const std::string head = s.substr(0, s.find(':'));
    for (size_t i = 0; i < std::size(kPropertyNames); ++i)
        if (head == kPropertyNames[i]) {
            p = AnimProperty(i);
            if (p == AnimProperty::MaterialFloat) {
                // Both "material" and "material:" are refused, since neither names a float.
                if (head.size() == s.size() || head.size() + 1 == s.size()) return false;
                material = s.substr(head.size() + 1);
            } else if (head.size() != s.size()) {
                return false;
            }
            return true;
        }
    return false;
}

// On a fault the error is recorded and v keeps what it had. The caller passes a zeroed key, so
// parsing can go on with zeros.
void ReadValue(ReadContext& c, const Json& in, AnimProperty p, std::array<float, 4>& v) {
    switch (p) {
    case AnimProperty::Position:
    case AnimProperty::Scale:
    // A rotation is still three Euler angles at this point; Parse turns it into a quaternion once
    // the numbers are known to have been read.
    case AnimProperty::Rotation: {
        if (!in.is_array() || in.size() != 3) {
            c.Error("expected [x, y, z], got " + in.dump());
            return;
        }
        Vec3 x(0);
        FieldTraits<Vec3>::Read(c, in, x);
        v = {x.x, x.y, x.z, 0};
        return;
    }
    case AnimProperty::Active:
        if (!in.is_boolean()) {
            c.Error("expected true or false, got " + in.dump());
            return;
        }
        v[0] = in.get<bool>() ? 1.0f : 0.0f;
        return;
    case AnimProperty::Color: {
        Color col;
        FieldTraits<Color>::Read(c, in, col);
        v = {col.r, col.g, col.b, col.a};
        return;
    }
    case AnimProperty::MaterialFloat:
    case AnimProperty::Fill:
        if (!in.is_number()) {
            c.Error("expected a number, got " + in.dump());
            return;
        }
        v[0] = in.get<float>();
        return;
    }
}
} // namespace

// Also the number of floats that Sample writes, so its output buffer needs room for up to 4.
int AnimPropertyWidth(AnimProperty p) {
    switch (p) {
    case AnimProperty::Position:
    case AnimProperty::Scale:
        return 3;
    case AnimProperty::Color:
    case AnimProperty::Rotation:
        return 4;
    default:
        return 1;
    }
}

const char* AnimPropertyName(AnimProperty p) { return kPropertyNames[int(p)]; }

// Needs at least one key, as front() on an empty list is undefined. Parse leaves a track without
// keys only when it has also reported a fault.
void AnimTrack::Sample(float t, float* out) const {
    const int w = AnimPropertyWidth(property);
    if (keys.size() == 1 || t <= keys.front().time) {
        std::copy_n(keys.front().value.data(), w, out);
        return;
    }
    if (t >= keys.back().time) {
        std::copy_n(keys.back().value.data(), w, out);
        return;
    }
    // First key after t; keys are sorted, so the segment is [hi - 1, hi].
    const auto hi =
        std::upper_bound(keys.begin(), keys.end(), t, [](float x, const AnimKey& k) { return x < k.time; });
    // The two early returns leave t strictly between the first and last key times, so hi has a key
    // before it and is not end(). Times strictly increase, so the division below is never by zero.
    const AnimKey& b = *hi;
    const AnimKey& a = *(hi - 1);
    // With keys at 1 s and 3 s, t = 1.5 gives u = 0.25; Smooth then bends that to 0.0625 * 2.5 =
    // 0.156, while Step drops it to 0 and so returns the earlier key.
    float u = (t - a.time) / (b.time - a.time);
    if (interpolation == AnimInterpolation::Step || property == AnimProperty::Active)
        u = 0;
    else if (interpolation == AnimInterpolation::Smooth)
        u = u * u * (3 - 2 * u);
    // Quaternions can't go through the plain per-component blend at the end, because the result
    // would lose its unit length.
    if (property == AnimProperty::Rotation) {
        const Quat qa(a.value[0], a.value[1], a.value[2], a.value[3]);
        const Quat qb(b.value[0], b.value[1], b.value[2], b.value[3]);
        // Keys up to 120 degrees apart take the cheap normalised blend (within a few degrees of
        // an even turn); farther ones the exact one.
        const Quat q = glm::dot(qa, qb) > 0.5f ? glm::normalize(qa + (qb - qa) * u) : math::Slerp(qa, qb, u);
        out[0] = q.w, out[1] = q.x, out[2] = q.y, out[3] = q.z;
        return;
    }
    for (int i = 0; i < w; ++i) out[i] = a.value[size_t(i)] + (b.value[size_t(i)] - a.value[size_t(i)]) * u;
}

// Only errors added by this call count towards the result, so the list may already hold faults
// from other files. On failure, out may be partly filled.
bool AnimationClip::Parse(const Json& in, std::string name, std::string file, AnimationClip& out,
                          std::vector<LoadError>& errors) {
    const size_t before = errors.size();
    ReadContext c;
    c.errors = &errors;
    // Must copy before file is moved into the clip below, or errors would carry a moved-from name.
    c.file = file;
    out = AnimationClip{};
    out.name = std::move(name);
    out.file = std::move(file);
    if (!in.is_object()) {
        c.Error("a clip file must be a JSON object with \"tracks\"");
        return false;
    }
    bool hasLength = false;
    for (auto it = in.begin(); it != in.end(); ++it) {
        const std::string& key = it.key();
        // Each push needs its pop on every path through the loop body, or later errors would name
        // the wrong field.
        c.PushField(key);
        if (key == "length") {
            if (!it->is_number() || it->get<double>() < 0)
                c.Error("expected a length of 0 seconds or more, got " + it->dump());
            else {
                out.length = it->get<float>();
                hasLength = true;
            }
        } else if (key == "loop") {
            if (!it->is_boolean())
                c.Error("expected true or false");
            else
                out.loop = it->get<bool>();
        } else if (key != "tracks") {
            c.Error("unknown field");
        }
        c.PopField();
    }
    // Without a track list there is nothing more to check, so this fault ends the parse at once.
    if (!in.contains("tracks") || !in["tracks"].is_array()) {
        c.PushField("tracks");
        c.Error("expected a list of tracks");
        c.PopField();
        return false;
    }
    float lastKey = 0;
    const Json& tracks = in["tracks"];
    for (size_t ti = 0; ti < tracks.size(); ++ti) {
        const Json& tj = tracks[ti];
        c.PushField("tracks");
        c.PushIndex(ti);
        AnimTrack tr;
        // Cleared only by faults that make the keys unreadable: a track that is no object, or a
        // bad or missing property. A wrong path or interpolation is reported, yet the keys are
        // still checked.
        bool ok = tj.is_object();
        if (!ok) c.Error("a track must be an object with \"property\" and \"keys\"");
        if (ok)
            for (auto it = tj.begin(); it != tj.end(); ++it) {
                const std::string& key = it.key();
                c.PushField(key);
                if (key == "path") {
                    if (it->is_string())
                        tr.path = it->get<std::string>();
                    else
                        c.Error("expected a child path string");
                } else if (key == "property") {
                    if (!it->is_string() ||
                        !ParseProperty(it->get<std::string>(), tr.property, tr.material)) {
                        c.Error(
                            "expected position, rotation, scale, active, color, fill or material:NAME, got " +
                            it->dump());
                        ok = false;
                    }
                } else if (key == "interpolation") {
                    const std::string s = it->is_string() ? it->get<std::string>() : "";
                    if (s == "linear")
                        tr.interpolation = AnimInterpolation::Linear;
                    else if (s == "smooth")
                        tr.interpolation = AnimInterpolation::Smooth;
                    else if (s == "step")
                        tr.interpolation = AnimInterpolation::Step;
                    else
                        c.Error("expected linear, smooth or step, got " + it->dump());
                } else if (key != "keys") {
                    c.Error("unknown field");
                }
                c.PopField();
            }
        if (ok && !tj.contains("property")) {
            c.PushField("property");
            c.Error("missing");
            c.PopField();
            ok = false;
        }
        // Keys wait until the other fields are done, because how a value is read depends on the
        // property, and the object may list "keys" first.
        if (ok) {
            c.PushField("keys");
            const Json* keys = tj.contains("keys") ? &tj["keys"] : nullptr;
            if (!keys || !keys->is_array() || keys->empty()) {
                c.Error("expected a list of at least one [time, value] key");
            } else {
                for (size_t ki = 0; ki < keys->size(); ++ki) {
                    const Json& kj = (*keys)[ki];
                    c.PushIndex(ki);
                    AnimKey k;
                    if (!kj.is_array() || kj.size() != 2 || !kj[0].is_number()) {
                        c.Error("expected [time, value], got " + kj.dump());
                    } else {
                        k.time = kj[0].get<float>();
                        // Equal times are refused as well as falling ones, since Sample divides by
                        // the gap between neighbouring keys. A faulty key is still appended, and
                        // the next one is compared with it.
                        if (k.time < 0)
                            c.Error("a key's time must not be negative");
                        else if (!tr.keys.empty() && k.time <= tr.keys.back().time)
                            c.Error("key times must increase");
                        ReadValue(c, kj[1], tr.property, k.value);
                        // Checked after the conversion to float, as a JSON number such as 1e300
                        // fits a double but not a float, and before the angles go into the
                        // quaternion maths.
                        if (!std::all_of(k.value.begin(), k.value.end(),
                                         [](float x) { return std::isfinite(x); }) ||
                            !std::isfinite(k.time))
                            c.Error("values must be finite numbers");
                        if (tr.property == AnimProperty::Rotation) {
                            // Kept as a rotation, on the same side as the previous key: the
                            // turn between two keys goes the short way.
                            Quat q = math::Euler(Vec3(k.value[0], k.value[1], k.value[2]));
                            // q and -q are the same rotation, but blending towards the far one
                            // goes the long way round. Keys at 0 and 270 degrees about one axis
                            // thus become a turn of 90 degrees the other way.
                            if (!tr.keys.empty()) {
                                const auto& p = tr.keys.back().value;
                                if (glm::dot(q, Quat(p[0], p[1], p[2], p[3])) < 0) q = -q;
                            }
                            // Stored w first, the order in which Sample rebuilds the quaternion.
                            k.value = {q.w, q.x, q.y, q.z};
                        }
                        tr.keys.push_back(k);
                    }
                    c.PopField();
                }
            }
            c.PopField();
        }
        if (!tr.keys.empty()) lastKey = std::max(lastKey, tr.keys.back().time);
        out.tracks.push_back(std::move(tr));
        c.PopField();
        c.PopField();
    }
    // Without a given length the clip ends at its latest key: tracks ending at 0.5 s and 2 s give
    // 2 s. A given length is kept even if it is shorter than that, or 0.
    if (!hasLength) out.length = lastKey;
    return errors.size() == before;
}

} // namespace strat

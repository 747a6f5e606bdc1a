#include "engine/core/Reflect.h"

#include "engine/core/Palette.h"

#include "engine/core/SceneObject.h"

#include <fmt/format.h>

#include <algorithm>

namespace strat {

bool JsonDepthWithin(std::string_view text, size_t maxDepth) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            if (ch == '\\')
                ++i; // the escaped character cannot end the string
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > maxDepth) return false;
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

bool ParseJson(std::string_view text, Json& out, std::string& error, size_t maxDepth) {
    if (!JsonDepthWithin(text, maxDepth)) {
        error = fmt::format("nested deeper than {} levels", maxDepth);
        return false;
    }
    try {
        out = Json::parse(text);
    } catch (const Json::exception& e) {
        // Parse errors, and numbers beyond double range ("number overflow").
        error = e.what();
        return false;
    }
    return true;
}

std::string DescribeJson(const Json& v) {
    switch (v.type()) {
    case Json::value_t::array:
        return fmt::format("a list of {} value{}", v.size(), v.size() == 1 ? "" : "s");
    case Json::value_t::object:
        return fmt::format("an object of {} member{}", v.size(), v.size() == 1 ? "" : "s");
    case Json::value_t::string: {
        std::string s = Json(v).dump(-1, ' ', false, Json::error_handler_t::replace);
        if (s.size() > 48) s = s.substr(0, 44) + "...\"";
        return "the string " + s;
    }
    case Json::value_t::null:
        return "null";
    default:
        return v.dump();
    }
}

bool ReadContext::OutOfRange(const Json& in, double lo, double hi, const std::string& clamped) {
    std::string message = fmt::format("{} is out of range ({} to {})", in.dump(), lo, hi);
    if (clampOutOfRange) message += "; clamped to " + clamped;
    Error(std::move(message));
    return clampOutOfRange;
}

std::string LoadError::Format() const {
    std::string s = file.empty() ? std::string("<memory>") : file;
    if (!objectPath.empty()) s += ": " + objectPath;
    if (!component.empty() || !field.empty()) {
        s += ": ";
        s += component;
        if (!field.empty()) s += (component.empty() ? "" : ".") + field;
    }
    s += ": " + message;
    return s;
}

void ReadContext::Error(std::string message) {
    if (!errors) return;
    LoadError e = Where();
    e.message = std::move(message);
    errors->push_back(std::move(e));
}

LoadError ReadContext::Where() const {
    LoadError e;
    e.file = file;
    e.objectPath = objectPath;
    e.component = component;
    for (const std::string& f : fieldPath_) {
        if (!e.field.empty() && f.front() != '[') e.field += '.';
        e.field += f;
    }
    return e;
}

void ReadContext::PushField(std::string_view name) { fieldPath_.emplace_back(name); }
void ReadContext::PushIndex(size_t index) { fieldPath_.push_back("[" + std::to_string(index) + "]"); }
void ReadContext::PopField() {
    if (!fieldPath_.empty()) fieldPath_.pop_back();
}

void ReadContext::ReadFields(const Json& in, const std::function<void(Reflector&)>& reflect) {
    struct Reader : Reflector {
        ReadContext* c;
        const Json* in;
        std::vector<std::string> seen;
        void Field(const char* name, void* ptr, const FieldOps& ops) override {
            Read(name, ptr, ops, nullptr);
        }
        void LimitedField(const char* name, void* ptr, const FieldOps& ops,
                          const FieldLimits& limits) override {
            Read(name, ptr, ops, &limits);
        }
        void Read(const char* name, void* ptr, const FieldOps& ops, const FieldLimits* limits) {
            auto it = in->find(name);
            if (it == in->end()) return;
            seen.emplace_back(name);
            c->PushField(name);
            const FieldLimits* outer = c->limits;
            c->limits = limits;
            ops.read(*c, *it, ptr);
            c->limits = outer;
            c->PopField();
        }
    } r;
    r.c = this;
    r.in = &in;
    reflect(r);
    for (auto it = in.begin(); it != in.end(); ++it)
        if (std::find(r.seen.begin(), r.seen.end(), it.key()) == r.seen.end()) {
            PushField(it.key());
            Error("unknown field");
            PopField();
        }
}

void WriteFields(Json& out, const std::function<void(Reflector&)>& reflect) {
    struct Writer : Reflector {
        Json* out;
        void Field(const char* name, void* ptr, const FieldOps& ops) override {
            ops.write((*out)[name], ptr);
        }
    } w;
    out = Json::object();
    w.out = &out;
    reflect(w);
}

void VisitFieldRefs(RefVisitor& v, const std::function<void(Reflector&)>& reflect) {
    struct Walker : Reflector {
        RefVisitor* v;
        void Field(const char*, void* ptr, const FieldOps& ops) override {
            if (ops.visitRefs) ops.visitRefs(*v, ptr);
        }
    } w;
    w.v = &v;
    reflect(w);
}

std::string ObjectPathOf(const Object* o) {
    if (!o) return {};
    if (auto* so = dynamic_cast<const SceneObject*>(o)) return so->Path();
    if (auto* c = dynamic_cast<const Component*>(o)) return c->object().Path() + ":" + c->typeName();
    return {};
}

namespace {
bool ReadFloats(ReadContext& c, const Json& in, float* out, size_t minN, size_t maxN, const char* what) {
    if (!in.is_array() || in.size() < minN || in.size() > maxN) {
        c.Error(std::string("expected ") + what + ", got " + DescribeJson(in));
        return false;
    }
    for (size_t i = 0; i < in.size(); ++i) {
        if (!in[i].is_number()) {
            c.Error(std::string("expected ") + what + ", got " + DescribeJson(in[i]) + " at [" +
                    std::to_string(i) + "]");
            return false;
        }
    }
    // Each component on its own, so a fault names it and a clamp keeps the others.
    bool ok = true;
    for (size_t i = 0; i < in.size(); ++i) {
        c.PushIndex(i);
        const size_t before = c.errors ? c.errors->size() : 0;
        FieldTraits<float>::Read(c, in[i], out[i]);
        if (!c.clampOutOfRange && c.errors && c.errors->size() > before) ok = false;
        c.PopField();
    }
    return ok;
}
} // namespace

void FieldTraits<bool>::Read(ReadContext& c, const Json& in, bool& v) {
    if (in.is_boolean())
        v = in.get<bool>();
    else
        c.Error("expected true or false, got " + DescribeJson(in));
}
void FieldTraits<std::string>::Read(ReadContext& c, const Json& in, std::string& v) {
    if (in.is_string())
        v = in.get<std::string>();
    else
        c.Error("expected a string, got " + DescribeJson(in));
}
void FieldTraits<Vec2>::Read(ReadContext& c, const Json& in, Vec2& v) {
    float f[2] = {v.x, v.y};
    if (ReadFloats(c, in, f, 2, 2, "[x, y]")) v = Vec2(f[0], f[1]);
}
void FieldTraits<Vec3>::Read(ReadContext& c, const Json& in, Vec3& v) {
    if (in.is_number()) { // a single number means the same value on every axis
        float f = v.x;
        const size_t before = c.errors ? c.errors->size() : 0;
        FieldTraits<float>::Read(c, in, f);
        if (c.clampOutOfRange || !c.errors || c.errors->size() == before) v = Vec3(f);
        return;
    }
    float f[3] = {v.x, v.y, v.z};
    if (ReadFloats(c, in, f, 3, 3, "[x, y, z]")) v = Vec3(f[0], f[1], f[2]);
}
void FieldTraits<Vec4>::Read(ReadContext& c, const Json& in, Vec4& v) {
    float f[4] = {v.x, v.y, v.z, v.w};
    if (ReadFloats(c, in, f, 4, 4, "[x, y, z, w]")) v = Vec4(f[0], f[1], f[2], f[3]);
}
void FieldTraits<Quat>::Read(ReadContext& c, const Json& in, Quat& v) {
    float f[3] = {0, 0, 0};
    if (ReadFloats(c, in, f, 3, 3, "Euler angles [x, y, z] in degrees"))
        v = math::Euler(Vec3(f[0], f[1], f[2]));
}
void FieldTraits<Quat>::Write(Json& out, const Quat& v) {
    const Vec3 e = math::ToEuler(v);
    out = Json::array({FiniteForJson(e.x), FiniteForJson(e.y), FiniteForJson(e.z)});
}
void FieldTraits<Color>::Read(ReadContext& c, const Json& in, Color& v) {
    if (in.is_string()) {
        const std::string s = in.get<std::string>();
        bool ok = false;
        Color col = Color::FromHex(s, &ok);
        if (!ok && !s.empty() && s[0] != '#' && c.palette)
            if (const Color* named = c.palette->Find(s)) col = *named, ok = true;
        if (ok)
            v = col;
        else if (!s.empty() && s[0] != '#')
            c.Error("no palette colour named " + in.dump());
        else
            c.Error("expected a colour \"#rrggbb\", \"#rrggbbaa\" or a palette name, got " +
                    DescribeJson(in));
        return;
    }
    float f[4] = {1, 1, 1, 1};
    if (ReadFloats(c, in, f, 3, 4, "a colour \"#rrggbb\" or [r, g, b, a]")) v = Color{f[0], f[1], f[2], f[3]};
}
void FieldTraits<Color>::Write(Json& out, const Color& v) {
    out = Json::array({FiniteForJson(v.r), FiniteForJson(v.g), FiniteForJson(v.b), FiniteForJson(v.a)});
}

} // namespace strat

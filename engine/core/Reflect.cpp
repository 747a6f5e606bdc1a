/*
 * Turns JSON into typed C++ fields and back, driven by the field list a record or component hands
 * to a Reflector. Text is scanned for depth, parsed and passed to ReadFields, which looks up the
 * listed names and calls the FieldTraits reader of each field's type; nested records and lists
 * come back through the same path. The readers share one ReadContext, which holds the path of the
 * value being read, the current field's limits and the clamping switch. A value of the wrong kind
 * is reported through Error and leaves its target as it was. Writing and reference visiting run
 * the same field lists with other Reflectors.
 */
#include "engine/core/Reflect.h"

#include "engine/core/Palette.h"

#include "engine/core/SceneObject.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace strat {

// Counts open brackets outside strings: {"a":[1]} reaches depth 2, so it passes with maxDepth 2
// and fails with 1. Brackets inside a string are text and do not count.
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
            // Stops at the first bracket that goes too deep, so the rest of the text is not
            // scanned.
            if (++depth > maxDepth) return false;
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            // The depth > 0 test above keeps a stray closing bracket from wrapping the unsigned
            // counter; the parser reports the bad syntax later.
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
        // The assignment happens only after a successful parse, so `out` keeps its old value when
        // parse throws.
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
        // Dumping adds quotes and escapes, and the replace handler substitutes invalid UTF-8, on
        // which the default handler would throw while a fault is being described.
        std::string s = Json(v).dump(-1, ' ', false, Json::error_handler_t::replace);
        // The limit counts the quotes and escapes too: 44 bytes kept plus the 4 of the ending make
        // 48 again.
        if (s.size() > 48) s = s.substr(0, 44) + "...\"";
        return "the string " + s;
    }
    case Json::value_t::null:
        return "null";
    default:
        return v.dump();
    }
}

// Reports the fault in both modes and only tells the caller what to do next: true means store the
// edge value, false means leave the field alone. `clamped` is just the text for the message;
// nothing is stored here.
bool ReadContext::OutOfRange(const Json& in, double lo, double hi, const std::string& clamped) {
    std::string message = fmt::format("{} is out of range ({} to {})", in.dump(), lo, hi);
    if (clampOutOfRange) message += "; clamped to " + clamped;
    Error(std::move(message));
    return clampOutOfRange;
}

// Joins the known parts with colons, for example "a.json: /Root/Child: Mover.speed: expected a
// number, got null". Empty parts are left out together with their separators, and the component
// and field are joined by a dot only when both are present.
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

// The location is taken at the moment of the call, so a fault must be reported while its field is
// still pushed. With no error list the fault is dropped.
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
    // Names are joined with dots and indexes are attached directly: "path", "[2]", "x" gives
    // "path[2].x".
    for (const std::string& f : fieldPath_) {
        if (!e.field.empty() && f.front() != '[') e.field += '.';
        e.field += f;
    }
    return e;
}

void ReadContext::PushField(std::string_view name) { fieldPath_.emplace_back(name); }
void ReadContext::PushIndex(size_t index) { fieldPath_.push_back("[" + std::to_string(index) + "]"); }
// Must balance each PushField or PushIndex, otherwise later faults carry a wrong path. Popping an
// empty path does nothing.
void ReadContext::PopField() {
    if (!fieldPath_.empty()) fieldPath_.pop_back();
}

// Works in two passes: `reflect` names the fields the record has and each is read if present, then
// the JSON members are checked for names that no field asked for. `in` must be an object, since
// key() throws on iterators of other kinds; ReadRecord checks this first.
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
            // A missing member is no fault: the field keeps its current value, which is how
            // defaults survive.
            if (it == in->end()) return;
            seen.emplace_back(name);
            c->PushField(name);
            const FieldLimits* outer = c->limits;
            // Replaced even when this field has no limits (null), so the fields of a nested record
            // do not inherit those of the enclosing field. List elements and vector components do
            // see them, because they are read without passing through here.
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
            // operator[] adds the member on first use, and ordered_json keeps insertion order, so
            // the output follows the order of the Reflect function. Limited fields arrive here
            // too, through the default LimitedField.
            ops.write((*out)[name], ptr);
        }
    } w;
    // Set before any field is written, so a record without fields becomes {} and not null, which
    // ReadRecord would refuse.
    out = Json::object();
    w.out = &out;
    reflect(w);
}

void VisitFieldRefs(RefVisitor& v, const std::function<void(Reflector&)>& reflect) {
    struct Walker : Reflector {
        RefVisitor* v;
        void Field(const char*, void* ptr, const FieldOps& ops) override {
            // Null marks a type without references. Records and lists that can hold some supply a
            // function that walks their own contents, so nested references are reached as well.
            if (ops.visitRefs) ops.visitRefs(*v, ptr);
        }
    } w;
    w.v = &v;
    reflect(w);
}

std::string ObjectPathOf(const Object* o) {
    if (!o) return {};
    if (auto* so = dynamic_cast<const SceneObject*>(o)) return so->Path();
    // A component is named by its object's path plus its type, as in "/Root/Child:Mover". Objects
    // that are neither kind yield an empty path.
    if (auto* c = dynamic_cast<const Component*>(o)) return c->object().Path() + ":" + c->typeName();
    return {};
}

namespace {
// Reads minN to maxN numbers into `out`, which the caller fills beforehand with the values to keep
// for components that are missing or refused. True means the caller may store the result. A wrong
// length or a non-number fails before anything is written.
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
        // The float reader returns nothing, so a grown error list is the sign of a fault. When
        // clamping, the component already holds a usable edge value and the vector is still
        // accepted; otherwise one bad component rejects the whole vector.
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
        // Same rule as in ReadFloats: a reported number is spread over the axes only when it was
        // clamped.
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
        // The palette is asked only after FromHex has refused the text, and not for text starting
        // with '#', so a mistyped hex colour gets the format message below instead of a
        // missing-name one.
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
    // Starts at 1 so that [r, g, b] without a fourth value gives alpha 1.
    float f[4] = {1, 1, 1, 1};
    if (ReadFloats(c, in, f, 3, 4, "a colour \"#rrggbb\" or [r, g, b, a]")) v = Color{f[0], f[1], f[2], f[3]};
}
// Writes the four numbers, so a colour read from a palette name is saved as its value and no
// longer follows the palette.
void FieldTraits<Color>::Write(Json& out, const Color& v) {
    out = Json::array({FiniteForJson(v.r), FiniteForJson(v.g), FiniteForJson(v.b), FiniteForJson(v.a)});
}

void FieldTraits<bool>::Write(Json& out, const bool& v) { out = v; }
void FieldTraits<std::string>::Write(Json& out, const std::string& v) { out = v; }
void FieldTraits<Vec2>::Write(Json& out, const Vec2& v) {
    out = Json::array({FiniteForJson(v.x), FiniteForJson(v.y)});
}
void FieldTraits<Vec3>::Write(Json& out, const Vec3& v) {
    out = Json::array({FiniteForJson(v.x), FiniteForJson(v.y), FiniteForJson(v.z)});
}
void FieldTraits<Vec4>::Write(Json& out, const Vec4& v) {
    out = Json::array({FiniteForJson(v.x), FiniteForJson(v.y), FiniteForJson(v.z), FiniteForJson(v.w)});
}

template <class T>
void FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>::Read(ReadContext& c,
                                                                                               const Json& in,
                                                                                               T& v) {
    if (!in.is_number()) {
        c.Error("expected an integer, got " + DescribeJson(in));
        return;
    }
    // Compared in 128 bits, so every JSON integer and the type's bounds are exact.
    using Wide = __int128;
    constexpr double kFar = 1e30; // beyond every 64-bit bound, inside 128 bits
    Wide lo = std::numeric_limits<T>::lowest(), hi = std::numeric_limits<T>::max();
    if (c.limits) {
        // Fractional limits are rounded inwards: 0.5 to 3.7 admits 1 to 3. Clamping to kFar first
        // keeps an infinite limit convertible to an integer.
        lo = std::max(lo, Wide(std::clamp(std::ceil(c.limits->lo), -kFar, kFar)));
        hi = std::min(hi, Wide(std::clamp(std::floor(c.limits->hi), -kFar, kFar)));
    }
    Wide x;
    // Tested first because is_number_integer is also true for unsigned values, and reading one
    // above the int64_t maximum as signed would change it.
    if (in.is_number_unsigned()) {
        x = Wide(in.get<uint64_t>());
    } else if (in.is_number_integer()) {
        x = Wide(in.get<int64_t>());
    } else {
        const double d = in.get<double>();
        // A whole number written as a decimal is accepted: 3.0 reads as 3, while 3.5 is a fault.
        if (d != std::trunc(d)) {
            c.Error("expected an integer, got " + DescribeJson(in));
            return;
        }
        x = Wide(std::clamp(d, -kFar, kFar));
    }
    if (x < lo || x > hi) {
        // For an unsigned char without limits, 300 gives the edge 255 and -5 gives 0; it is stored
        // only when the context clamps.
        const T edge = static_cast<T>(x < lo ? lo : hi);
        if (c.OutOfRange(in, double(lo), double(hi), std::to_string(edge))) v = edge;
        return;
    }
    v = static_cast<T>(x);
}
template <class T>
void FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>::Write(Json& out,
                                                                                                const T& v) {
    out = v;
}
template <class T>
void FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>>::Read(ReadContext& c, const Json& in,
                                                                         T& v) {
    if (!in.is_number()) {
        c.Error("expected a number, got " + DescribeJson(in));
        return;
    }
    double lo = -double(std::numeric_limits<T>::max()), hi = double(std::numeric_limits<T>::max());
    if (c.limits) {
        lo = std::max(lo, c.limits->lo);
        hi = std::min(hi, c.limits->hi);
    }
    const double d = in.get<double>();
    // Compared as double, before narrowing: 1e39 is a valid double but beyond a float, so it is
    // reported here instead of overflowing in the cast.
    if (d < lo || d > hi) {
        const double edge = d < lo ? lo : hi;
        // The edge is converted to T before it is printed, so the message shows the value that is
        // actually stored.
        if (c.OutOfRange(in, lo, hi, Json(static_cast<T>(edge)).dump())) v = static_cast<T>(edge);
        return;
    }
    v = static_cast<T>(d);
}
template <class T>
void FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>>::Write(Json& out, const T& v) {
    out = FiniteForJson(v);
}

// Every standard integer and floating point type, so any of them can be a field.
template struct FieldTraits<char>;
// The definitions above are visible only in this source, so a type missing from this list, such as
// wchar_t, would compile as a field elsewhere but fail to link.
template struct FieldTraits<signed char>;
template struct FieldTraits<unsigned char>;
template struct FieldTraits<short>;
template struct FieldTraits<unsigned short>;
template struct FieldTraits<int>;
template struct FieldTraits<unsigned>;
template struct FieldTraits<long>;
template struct FieldTraits<unsigned long>;
template struct FieldTraits<long long>;
template struct FieldTraits<unsigned long long>;
template struct FieldTraits<float>;
template struct FieldTraits<double>;
template struct FieldTraits<long double>;

// A name is translated to its position in `names`, so a named enum must number its values 0, 1,
// 2... in the same order as its names.
bool ReadEnumValue(ReadContext& c, const Json& in, std::span<const char* const> names, int64_t lo,
                   uint64_t hi, uint64_t& out) {
    if (in.is_number_integer()) {
        // Named enums take the index of a name; others any value of their underlying type.
        const bool named = !names.empty();
        // Signed and unsigned values are checked apart, with std::cmp_less for mixed signs, so
        // that -1 is not taken for a huge index. With three names, 0 to 2 fit, while 3 and -1 are
        // refused.
        const bool fits =
            in.is_number_unsigned()
                ? (named ? in.get<uint64_t>() < names.size() : in.get<uint64_t>() <= hi)
                : (named ? in.get<int64_t>() >= 0 && std::cmp_less(in.get<int64_t>(), names.size())
                         : in.get<int64_t>() >= lo && std::cmp_less_equal(in.get<int64_t>(), hi));
        if (!fits) {
            c.Error(named ? "no value " + in.dump() + " (expected a name or 0.." +
                                std::to_string(names.size() - 1) + ")"
                          : "no value " + in.dump());
            return false;
        }
        // A negative value is stored as its two's complement bits; the caller's cast to the
        // underlying type brings it back, so -1 stays -1.
        out = in.is_number_unsigned() ? in.get<uint64_t>() : uint64_t(in.get<int64_t>());
        return true;
    }
    if (in.is_string()) {
        const std::string s = in.get<std::string>();
        for (size_t i = 0; i < names.size(); ++i)
            if (s == names[i]) {
                out = i;
                return true;
            }
        c.Error("unknown value \"" + (s.size() > 40 ? s.substr(0, 40) + "..." : s) + "\"");
        return false;
    }
    // Decimals end up here too, even whole ones: 1.0 is not an integer to the JSON type.
    c.Error("expected an enum name or number, got " + DescribeJson(in));
    return false;
}
void WriteEnumValue(Json& out, std::span<const char* const> names, long long value) {
    // A negative value becomes a huge index, fails the size test and is written as a number, as is
    // any value without a name.
    const auto i = static_cast<size_t>(value);
    if (i < names.size())
        out = names[i];
    else
        out = value;
}

bool ReadRefPath(ReadContext& c, const Json& in, std::string& path) {
    // Null becomes the empty path, which the Ref reader turns into a null reference, so what
    // WriteRefPath writes for a null object reads back the same.
    if (in.is_null()) {
        path.clear();
        return true;
    }
    if (!in.is_string()) {
        c.Error("expected a reference path, got " + DescribeJson(in));
        return false;
    }
    path = in.get<std::string>();
    return true;
}
void WriteRefPath(Json& out, const Object* o) { out = o ? Json(ObjectPathOf(o)) : Json(nullptr); }

void ReadList(ReadContext& c, const Json& in, void* list, void (*resize)(void* list, size_t n),
              void (*readAt)(ReadContext& c, const Json& e, void* list, size_t i)) {
    if (!in.is_array()) {
        c.Error("expected a list, got " + DescribeJson(in));
        return;
    }
    // The list gets its full length before the first element is read, because reference fields
    // record the addresses of elements for later resolving. A faulty element keeps its place with
    // its default value, so indexes still match the JSON.
    resize(list, in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        c.PushIndex(i);
        readAt(c, in[i], list, i);
        c.PopField();
    }
}
void WriteList(Json& out, const void* list, size_t n, void (*writeAt)(Json& e, const void* list, size_t i)) {
    // Makes an empty list come out as [], since ReadList refuses null.
    out = Json::array();
    for (size_t i = 0; i < n; ++i) {
        Json j;
        writeAt(j, list, i);
        out.push_back(std::move(j));
    }
}

void ReadRecord(ReadContext& c, const Json& in, const std::function<void(Reflector&)>& reflect) {
    if (!in.is_object()) {
        c.Error("expected an object, got " + DescribeJson(in));
        return;
    }
    c.ReadFields(in, reflect);
}

// False means that nothing was read: the text did not parse or is not an object. Once `read` has
// run the result is true even if members were at fault, so callers must look at `faults` as well,
// to which entries are appended.
bool RecordFromJsonText(std::string_view text, const std::function<void(ReadContext&, const Json&)>& read,
                        std::vector<LoadError>& faults, std::string file) {
    Json j;
    LoadError e;
    e.file = file;
    if (!ParseJson(text, j, e.message, kSaveJsonDepth)) {
        e.message = "not valid JSON: " + e.message;
        faults.push_back(std::move(e));
        return false;
    }
    if (!j.is_object()) {
        e.message = "expected an object, got " + DescribeJson(j);
        faults.push_back(std::move(e));
        return false;
    }
    std::vector<LoadError> errors;
    // No reference list or palette is set here, so a reference field given a non-empty path stays
    // as it is without a report, and a palette colour name is reported as unknown.
    ReadContext c;
    c.errors = &errors;
    c.file = std::move(file);
    c.clampOutOfRange = true;
    read(c, j);
    for (LoadError& f : errors) faults.push_back(std::move(f));
    return true;
}

} // namespace strat

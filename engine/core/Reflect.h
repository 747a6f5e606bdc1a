#pragma once
// One field list per component and plain record, written once in a `Reflect(Reflector&)`
// function, serves scene loading, template copying with reference remapping, saving and the
// inspector. A field's behaviour comes from FieldTraits<T>; specialise it for new field types.
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <nlohmann/json_fwd.hpp>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace strat {

using Json = nlohmann::ordered_json;
class SceneObject;
class Reflector;

// One fault in a content file: where it is and what is wrong.
struct LoadError {
    std::string file;
    std::string objectPath;
    std::string component;
    std::string field;
    std::string message;
    std::string Format() const;
};

// Visits every reference a field holds (template copies remap them).
class RefVisitor {
public:
    virtual ~RefVisitor() = default;
    virtual void Visit(RefBase& ref) = 0;
};

class ReadContext;

// How deep a JSON text may nest. Saved records are flat; content trees nest two levels per
// child object. Deeper input is refused before it is parsed, so nothing downstream recurses
// into it.
constexpr size_t kSaveJsonDepth = 64;
constexpr size_t kContentJsonDepth = 256;

// True when no array or object in `text` nests deeper than `maxDepth`. A linear scan that
// understands strings; it does not validate the rest.
bool JsonDepthWithin(std::string_view text, size_t maxDepth);
// Parses `text` refusing nesting beyond `maxDepth`. Never throws: on failure `error` says why
// (bad syntax, a number beyond double range, too deep).
bool ParseJson(std::string_view text, Json& out, std::string& error, size_t maxDepth);
// A short description of a value for fault texts ("the string \"abc\"", "a list of 3 values"),
// never the whole of a large or deep value.
std::string DescribeJson(const Json& v);

// Limits a reflected number field accepts beyond its type's own range.
struct FieldLimits {
    double lo;
    double hi;
};

// What the reflection machinery can do with one field type.
struct FieldOps {
    const char* typeName;
    void (*copy)(void* dst, const void* src);
    void (*read)(ReadContext& ctx, const Json& in, void* dst);
    void (*write)(Json& out, const void* src);
    void (*visitRefs)(RefVisitor& v, void* p); // null when the type holds no references
};

class Reflector {
public:
    virtual ~Reflector() = default;
    virtual void Field(const char* name, void* ptr, const FieldOps& ops) = 0;
    // A number field with limits; only the reader uses them, so the default ignores them.
    virtual void LimitedField(const char* name, void* ptr, const FieldOps& ops, const FieldLimits&) {
        Field(name, ptr, ops);
    }
    template <class T>
    Reflector& operator()(const char* name, T& value);
    template <class T>
    Reflector& operator()(const char* name, T& value, FieldLimits limits);
};

template <class T>
concept Reflectable = requires(T& t, Reflector& r) {
    t.Reflect(r);
};

// Reads content values into fields, collecting errors and references to resolve later.
class ReadContext {
public:
    struct PendingRef {
        RefBase* dst;
        std::string path;
        Object* (*pick)(SceneObject&); // picks the referenced type on the target object
        const char* typeName;
        LoadError where;
        SceneObject* from; // object the path is relative to
    };
    std::vector<LoadError>* errors = nullptr;
    std::vector<PendingRef>* refs = nullptr;
    // Checks that need resolved references; run after them, each adding its own faults.
    std::vector<std::function<void(std::vector<LoadError>&)>>* checks = nullptr;
    std::string file;
    std::string objectPath;
    std::string component;
    SceneObject* object = nullptr;
    const class Palette* palette = nullptr; // names colour fields may use
    // Saved records: a number beyond its field's range is clamped into it (and reported) so the
    // rest of the record survives. Content leaves the field alone: the fault refuses the file.
    bool clampOutOfRange = false;
    // Limits of the field being read, if it declares any.
    const FieldLimits* limits = nullptr;

    void Error(std::string message);
    // Reports a number outside [lo, hi]; returns true when the caller should store `clamped`.
    bool OutOfRange(const Json& in, double lo, double hi, const std::string& clamped);
    LoadError Where() const;
    void PushField(std::string_view name);
    void PushIndex(size_t index);
    void PopField();
    // Reads the members of a JSON object into a reflected record or component; unknown
    // members are errors.
    void ReadFields(const Json& in, const std::function<void(Reflector&)>& reflect);

private:
    std::vector<std::string> fieldPath_;
};

template <class T, class Enable = void>
struct FieldTraits; // no traits: the type cannot be a reflected field

template <class T>
constexpr auto VisitRefsOf() -> void (*)(RefVisitor&, void*) {
    if constexpr (FieldTraits<T>::kHasRefs)
        return [](RefVisitor& v, void* p) { FieldTraits<T>::VisitRefs(v, *static_cast<T*>(p)); };
    else
        return nullptr;
}

template <class T>
const FieldOps& OpsOf() {
    using Tr = FieldTraits<T>;
    static const FieldOps ops{
        Tr::kName,
        [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); },
        [](ReadContext& c, const Json& in, void* d) { Tr::Read(c, in, *static_cast<T*>(d)); },
        [](Json& out, const void* s) { Tr::Write(out, *static_cast<const T*>(s)); },
        VisitRefsOf<T>(),
    };
    return ops;
}

template <class T>
Reflector& Reflector::operator()(const char* name, T& value) {
    Field(name, &value, OpsOf<T>());
    return *this;
}
template <class T>
Reflector& Reflector::operator()(const char* name, T& value, FieldLimits limits) {
    LimitedField(name, &value, OpsOf<T>(), limits);
    return *this;
}

// ---- traits for the common field types ----

// JSON has no infinity or NaN (they would be written as null and refused on reading): the
// nearest finite value is written instead.
template <class T>
T FiniteForJson(T v) {
    if (std::isnan(v)) return T(0);
    if (std::isinf(v)) return v > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::lowest();
    return v;
}

struct NoRefs {
    static constexpr bool kHasRefs = false;
    template <class T>
    static void VisitRefs(RefVisitor&, T&) {}
};

template <>
struct FieldTraits<bool> : NoRefs {
    static constexpr const char* kName = "bool";
    static void Read(ReadContext& c, const Json& in, bool& v);
    static void Write(Json& out, const bool& v);
};
// Integer and floating point reads are defined in Reflect.cpp for the standard types.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> : NoRefs {
    static constexpr const char* kName = "integer";
    static void Read(ReadContext& c, const Json& in, T& v);
    static void Write(Json& out, const T& v);
};
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> : NoRefs {
    static constexpr const char* kName = "number";
    static void Read(ReadContext& c, const Json& in, T& v);
    static void Write(Json& out, const T& v);
};
template <>
struct FieldTraits<std::string> : NoRefs {
    static constexpr const char* kName = "string";
    static void Read(ReadContext& c, const Json& in, std::string& v);
    static void Write(Json& out, const std::string& v);
};
template <>
struct FieldTraits<Vec2> : NoRefs {
    static constexpr const char* kName = "vector2";
    static void Read(ReadContext& c, const Json& in, Vec2& v);
    static void Write(Json& out, const Vec2& v);
};
template <>
struct FieldTraits<Vec3> : NoRefs {
    static constexpr const char* kName = "vector3";
    static void Read(ReadContext& c, const Json& in, Vec3& v);
    static void Write(Json& out, const Vec3& v);
};
template <>
struct FieldTraits<Vec4> : NoRefs {
    static constexpr const char* kName = "vector4";
    static void Read(ReadContext& c, const Json& in, Vec4& v);
    static void Write(Json& out, const Vec4& v);
};
// Rotations are written as Euler angles in degrees.
template <>
struct FieldTraits<Quat> : NoRefs {
    static constexpr const char* kName = "rotation";
    static void Read(ReadContext& c, const Json& in, Quat& v);
    static void Write(Json& out, const Quat& v);
};
// Colours: "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1.
template <>
struct FieldTraits<Color> : NoRefs {
    static constexpr const char* kName = "colour";
    static void Read(ReadContext& c, const Json& in, Color& v);
    static void Write(Json& out, const Color& v);
};

// Enums read from their number, or from a name when the enum declares its names with
// STRAT_ENUM_NAMES(Type, "a", "b", ...) next to its definition.
template <class E>
std::span<const char* const> EnumNames(E) {
    return {};
}
#define STRAT_ENUM_NAMES(E, ...)                                                                             \
    inline std::span<const char* const> EnumNames(E) {                                                       \
        static const char* const names[] = {__VA_ARGS__};                                                    \
        return names;                                                                                        \
    }

// Reads an enum value given its names (empty when unnamed) and its underlying type's range.
// False on a fault; otherwise `out` holds the value's bits, to be converted to the underlying type.
bool ReadEnumValue(ReadContext& c, const Json& in, std::span<const char* const> names, int64_t lo,
                   uint64_t hi, uint64_t& out);
void WriteEnumValue(Json& out, std::span<const char* const> names, long long value);

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> : NoRefs {
    static constexpr const char* kName = "enum";
    static void Read(ReadContext& c, const Json& in, E& v) {
        using U = std::underlying_type_t<E>;
        uint64_t bits = 0;
        if (ReadEnumValue(c, in, EnumNames(E{}), int64_t(std::numeric_limits<U>::lowest()),
                          uint64_t(std::numeric_limits<U>::max()), bits))
            v = static_cast<E>(static_cast<U>(bits));
    }
    static void Write(Json& out, const E& v) {
        WriteEnumValue(out, EnumNames(E{}), static_cast<long long>(v));
    }
};

// Path of an object for messages and written references ("/Root/Child"); "" for null.
std::string ObjectPathOf(const Object* o);

template <class T>
Object* PickOnObject(SceneObject& so);

// The path a reference field names: false on a fault, "" for null.
bool ReadRefPath(ReadContext& c, const Json& in, std::string& path);
void WriteRefPath(Json& out, const Object* o);

template <class T>
struct FieldTraits<Ref<T>> {
    static constexpr const char* kName = "reference";
    static constexpr bool kHasRefs = true;
    static void Read(ReadContext& c, const Json& in, Ref<T>& v) {
        std::string path;
        if (!ReadRefPath(c, in, path)) return;
        if (path.empty()) {
            v = nullptr;
            return;
        }
        if (c.refs) c.refs->push_back({&v, path, &PickOnObject<T>, typeid(T).name(), c.Where(), c.object});
    }
    static void Write(Json& out, const Ref<T>& v) { WriteRefPath(out, v.object()); }
    static void VisitRefs(RefVisitor& vis, Ref<T>& v) { vis.Visit(v); }
};

// List reading and writing without the JSON type: the list is reached through the callbacks.
void ReadList(ReadContext& c, const Json& in, void* list, void (*resize)(void* list, size_t n),
              void (*readAt)(ReadContext& c, const Json& e, void* list, size_t i));
void WriteList(Json& out, const void* list, size_t n, void (*writeAt)(Json& e, const void* list, size_t i));

template <class T>
struct FieldTraits<std::vector<T>> {
    static constexpr const char* kName = "list";
    static constexpr bool kHasRefs = FieldTraits<T>::kHasRefs;
    static void Read(ReadContext& c, const Json& in, std::vector<T>& v) {
        ReadList(
            c, in, &v,
            [](void* list, size_t n) {
                auto& l = *static_cast<std::vector<T>*>(list);
                l.clear();
                l.resize(n); // sized once: pending references point into the elements
            },
            [](ReadContext& ctx, const Json& e, void* list, size_t i) {
                FieldTraits<T>::Read(ctx, e, (*static_cast<std::vector<T>*>(list))[i]);
            });
    }
    static void Write(Json& out, const std::vector<T>& v) {
        WriteList(out, &v, v.size(), [](Json& e, const void* list, size_t i) {
            FieldTraits<T>::Write(e, (*static_cast<const std::vector<T>*>(list))[i]);
        });
    }
    static void VisitRefs(RefVisitor& vis, std::vector<T>& v) {
        for (T& e : v) FieldTraits<T>::VisitRefs(vis, e);
    }
};

// Writes a reflected record or component as a JSON object, members in field order.
void WriteFields(Json& out, const std::function<void(Reflector&)>& reflect);
// Reads a JSON object into a reflected record; anything else is a fault.
void ReadRecord(ReadContext& c, const Json& in, const std::function<void(Reflector&)>& reflect);
// Visits the references of every field that holds any.
void VisitFieldRefs(RefVisitor& v, const std::function<void(Reflector&)>& reflect);

template <Reflectable T>
struct FieldTraits<T> {
    static constexpr const char* kName = "record";
    static constexpr bool kHasRefs = true; // records are walked; cheap when they hold none
    static void Read(ReadContext& c, const Json& in, T& v) {
        ReadRecord(c, in, [&](Reflector& r) { v.Reflect(r); });
    }
    static void Write(Json& out, const T& v) {
        WriteFields(out, [&](Reflector& r) { const_cast<T&>(v).Reflect(r); });
    }
    static void VisitRefs(RefVisitor& vis, T& v) {
        VisitFieldRefs(vis, [&](Reflector& r) { v.Reflect(r); });
    }
};

// Record helpers for the JSON serializer of plain records (saves).
// J defers the need for the complete JSON type to the callers, which include it.
template <Reflectable T, class J = Json>
J ToJson(const T& v) {
    J j;
    FieldTraits<T>::Write(j, v);
    return j;
}

// Fills v from j and returns the faults, one per member that was not taken as it stood. Reading
// never stops at a fault: members missing from j, of the wrong kind or naming no value keep
// their current values; numbers beyond a member's range are clamped into it. Unknown members
// are reported as "unknown field".
template <Reflectable T>
std::vector<LoadError> FromJson(const Json& j, T& v, std::string file = {}) {
    std::vector<LoadError> errors;
    ReadContext c;
    c.errors = &errors;
    c.file = std::move(file);
    c.clampOutOfRange = true;
    FieldTraits<T>::Read(c, j, v);
    return errors;
}

// Parses a saved record's text, nesting bounded by kSaveJsonDepth, and reads it like FromJson
// above. False, with the record untouched and the reason in `faults`, when the text is not a
// JSON object.
bool RecordFromJsonText(std::string_view text, const std::function<void(ReadContext&, const Json&)>& read,
                        std::vector<LoadError>& faults, std::string file);
template <Reflectable T>
bool FromJsonText(std::string_view text, T& v, std::vector<LoadError>& faults, std::string file = {}) {
    return RecordFromJsonText(
        text, [&](ReadContext& c, const Json& j) { FieldTraits<T>::Read(c, j, v); }, faults, std::move(file));
}

} // namespace strat

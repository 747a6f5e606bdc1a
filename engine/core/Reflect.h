#pragma once
// One field list per component and plain record, written once in a `Reflect(Reflector&)`
// function, serves scene loading, template copying with reference remapping, saving and the
// inspector. A field's behaviour comes from FieldTraits<T>; specialise it for new field types.
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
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
    template <class T>
    Reflector& operator()(const char* name, T& value);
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

    void Error(std::string message);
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

// ---- traits for the common field types ----

struct NoRefs {
    static constexpr bool kHasRefs = false;
    template <class T>
    static void VisitRefs(RefVisitor&, T&) {}
};

template <>
struct FieldTraits<bool> : NoRefs {
    static constexpr const char* kName = "bool";
    static void Read(ReadContext& c, const Json& in, bool& v);
    static void Write(Json& out, const bool& v) { out = v; }
};
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> : NoRefs {
    static constexpr const char* kName = "integer";
    static void Read(ReadContext& c, const Json& in, T& v) {
        if (in.is_number_integer() || in.is_number_unsigned())
            v = in.get<T>();
        else if (in.is_number_float() &&
                 in.get<double>() == static_cast<double>(static_cast<long long>(in.get<double>())))
            v = static_cast<T>(in.get<double>());
        else
            c.Error("expected an integer, got " + in.dump());
    }
    static void Write(Json& out, const T& v) { out = v; }
};
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> : NoRefs {
    static constexpr const char* kName = "number";
    static void Read(ReadContext& c, const Json& in, T& v) {
        if (in.is_number())
            v = in.get<T>();
        else
            c.Error("expected a number, got " + in.dump());
    }
    static void Write(Json& out, const T& v) { out = v; }
};
template <>
struct FieldTraits<std::string> : NoRefs {
    static constexpr const char* kName = "string";
    static void Read(ReadContext& c, const Json& in, std::string& v);
    static void Write(Json& out, const std::string& v) { out = v; }
};
template <>
struct FieldTraits<Vec2> : NoRefs {
    static constexpr const char* kName = "vector2";
    static void Read(ReadContext& c, const Json& in, Vec2& v);
    static void Write(Json& out, const Vec2& v) { out = Json::array({v.x, v.y}); }
};
template <>
struct FieldTraits<Vec3> : NoRefs {
    static constexpr const char* kName = "vector3";
    static void Read(ReadContext& c, const Json& in, Vec3& v);
    static void Write(Json& out, const Vec3& v) { out = Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldTraits<Vec4> : NoRefs {
    static constexpr const char* kName = "vector4";
    static void Read(ReadContext& c, const Json& in, Vec4& v);
    static void Write(Json& out, const Vec4& v) { out = Json::array({v.x, v.y, v.z, v.w}); }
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

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> : NoRefs {
    static constexpr const char* kName = "enum";
    static void Read(ReadContext& c, const Json& in, E& v) {
        if (in.is_number_integer()) {
            v = static_cast<E>(in.get<long long>());
            return;
        }
        if (in.is_string()) {
            auto names = EnumNames(E{});
            const std::string s = in.get<std::string>();
            for (size_t i = 0; i < names.size(); ++i)
                if (s == names[i]) {
                    v = static_cast<E>(i);
                    return;
                }
            c.Error("unknown value \"" + s + "\"");
            return;
        }
        c.Error("expected an enum name or number, got " + in.dump());
    }
    static void Write(Json& out, const E& v) {
        auto names = EnumNames(E{});
        const auto i = static_cast<size_t>(v);
        if (i < names.size())
            out = names[i];
        else
            out = static_cast<long long>(v);
    }
};

// Path of an object for messages and written references ("/Root/Child"); "" for null.
std::string ObjectPathOf(const Object* o);

template <class T>
Object* PickOnObject(SceneObject& so);

template <class T>
struct FieldTraits<Ref<T>> {
    static constexpr const char* kName = "reference";
    static constexpr bool kHasRefs = true;
    static void Read(ReadContext& c, const Json& in, Ref<T>& v) {
        if (in.is_null()) {
            v = nullptr;
            return;
        }
        if (!in.is_string()) {
            c.Error("expected a reference path, got " + in.dump());
            return;
        }
        const std::string path = in.get<std::string>();
        if (path.empty()) {
            v = nullptr;
            return;
        }
        if (c.refs) c.refs->push_back({&v, path, &PickOnObject<T>, typeid(T).name(), c.Where(), c.object});
    }
    static void Write(Json& out, const Ref<T>& v) {
        Object* o = v.object();
        out = o ? Json(ObjectPathOf(o)) : Json(nullptr);
    }
    static void VisitRefs(RefVisitor& vis, Ref<T>& v) { vis.Visit(v); }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static constexpr const char* kName = "list";
    static constexpr bool kHasRefs = FieldTraits<T>::kHasRefs;
    static void Read(ReadContext& c, const Json& in, std::vector<T>& v) {
        if (!in.is_array()) {
            c.Error("expected a list, got " + in.dump().substr(0, 60));
            return;
        }
        v.clear();
        v.resize(in.size()); // sized once: pending references point into the elements
        for (size_t i = 0; i < in.size(); ++i) {
            c.PushIndex(i);
            FieldTraits<T>::Read(c, in[i], v[i]);
            c.PopField();
        }
    }
    static void Write(Json& out, const std::vector<T>& v) {
        out = Json::array();
        for (const T& e : v) {
            Json j;
            FieldTraits<T>::Write(j, e);
            out.push_back(std::move(j));
        }
    }
    static void VisitRefs(RefVisitor& vis, std::vector<T>& v) {
        for (T& e : v) FieldTraits<T>::VisitRefs(vis, e);
    }
};

// Writes a reflected record or component as a JSON object, members in field order.
void WriteFields(Json& out, const std::function<void(Reflector&)>& reflect);
// Visits the references of every field that holds any.
void VisitFieldRefs(RefVisitor& v, const std::function<void(Reflector&)>& reflect);

template <Reflectable T>
struct FieldTraits<T> {
    static constexpr const char* kName = "record";
    static constexpr bool kHasRefs = true; // records are walked; cheap when they hold none
    static void Read(ReadContext& c, const Json& in, T& v) {
        if (!in.is_object()) {
            c.Error("expected an object, got " + in.dump().substr(0, 60));
            return;
        }
        c.ReadFields(in, [&](Reflector& r) { v.Reflect(r); });
    }
    static void Write(Json& out, const T& v) {
        WriteFields(out, [&](Reflector& r) { const_cast<T&>(v).Reflect(r); });
    }
    static void VisitRefs(RefVisitor& vis, T& v) {
        VisitFieldRefs(vis, [&](Reflector& r) { v.Reflect(r); });
    }
};

// Record helpers for the JSON serializer of plain records (saves).
template <Reflectable T>
Json ToJson(const T& v) {
    Json j;
    FieldTraits<T>::Write(j, v);
    return j;
}
// Fills v from j; members missing from j keep their current values. Returns the faults.
template <Reflectable T>
std::vector<LoadError> FromJson(const Json& j, T& v, std::string file = {}) {
    std::vector<LoadError> errors;
    ReadContext c;
    c.errors = &errors;
    c.file = std::move(file);
    FieldTraits<T>::Read(c, j, v);
    return errors;
}

} // namespace strat

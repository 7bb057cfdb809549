#pragma once
// How scene-file values become field values. Included by registry.h.

#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/kept_buffers.h"
#include "engine/core/math.h"

namespace eng {

std::string json_type_name(const Json& j);
std::string demangled_name(const std::type_info& type);
// Resolves a reference path in ctx, or explains why not.
std::string resolve_object(const std::string& path, LoadContext& ctx, GameObject*& out);
const Template* find_template(const std::string& name, LoadContext& ctx, std::string& error);

template <>
struct FieldCodec<bool> {
    static std::string read(const Json& j, bool& out, LoadContext&) {
        if (!j.is_boolean())
            return "expected true or false, found " + json_type_name(j);
        out = j.get<bool>();
        return {};
    }
};

// A whole number within [min, max], checked as written (before any narrowing); an error text,
// empty on success.
std::string read_whole_number(const Json& j, long long min, long long max, long long& out);
// A finite number that fits a 32-bit float, checked as written; an error text, empty on success.
std::string read_float(const Json& j, float& out);

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static_assert(sizeof(T) < sizeof(long long) || std::is_signed_v<T>,
                  "whole numbers are read through long long");
    static std::string read(const Json& j, T& out, LoadContext&) {
        long long v = 0;
        std::string error =
            read_whole_number(j, std::numeric_limits<T>::min(),
                              static_cast<long long>(std::numeric_limits<T>::max()), v);
        if (error.empty())
            out = static_cast<T>(v);
        return error;
    }
};

template <>
struct FieldCodec<float> {
    static std::string read(const Json& j, float& out, LoadContext&) { return read_float(j, out); }
};

template <>
struct FieldCodec<std::string> {
    static std::string read(const Json& j, std::string& out, LoadContext& ctx) {
        if (!j.is_string())
            return "expected a string, found " + json_type_name(j);
        // A long text takes the room a freed component's text left (see FieldRoomKeeper).
        const std::string& text = j.get_ref<const std::string&>();
        if (ctx.world)
            ctx.world->kept_buffers<std::string>().make_room(out, text.size());
        out.assign(text);
        return {};
    }
};

// Vectors are arrays of numbers: [x, y], [x, y, z], [r, g, b, a].
std::string read_floats(const Json& j, float* out, int count);

template <>
struct FieldCodec<Vec2> {
    static std::string read(const Json& j, Vec2& out, LoadContext&) {
        return read_floats(j, &out.x, 2);
    }
};
template <>
struct FieldCodec<Vec3> {
    static std::string read(const Json& j, Vec3& out, LoadContext&) {
        return read_floats(j, &out.x, 3);
    }
};
template <>
struct FieldCodec<Vec4> {
    static std::string read(const Json& j, Vec4& out, LoadContext&) {
        return read_floats(j, &out.x, 4);
    }
};

// Curves: {"keys": [{"time": t, "value": v, "in": slope, "out": slope}, ...]}.
template <>
struct FieldCodec<Curve> {
    static std::string read(const Json& j, Curve& out, LoadContext& ctx);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string read(const Json& j, std::vector<T>& out, LoadContext& ctx) {
        if (!j.is_array())
            return "expected an array, found " + json_type_name(j);
        // The list takes the room a freed component's list left (see FieldRoomKeeper).
        if (ctx.world)
            ctx.world->kept_buffers<std::vector<T>>().make_room(out, j.size());
        out.assign(j.size(), T{});
        for (size_t i = 0; i < j.size(); ++i) {
            std::string error = FieldCodec<T>::read(j[i], out[i], ctx);
            if (!error.empty())
                return "element " + std::to_string(i) + ": " + error;
        }
        return {};
    }
};

// A reference by object path; null or "" is none. Resolved once the whole file is built,
// so the field must stay where it is until then (fields of components do), and so must `j`
// (it is part of the description being built). `bind(out, object, path)` gets the object the
// path leads to (none for a null path) and returns an error text, empty on success.
using ReferenceBind = std::string (*)(void* out, GameObject* object, const std::string& path);
std::string read_reference(const Json& j, LoadContext& ctx, ReferenceBind bind, void* out);

template <>
struct FieldCodec<Ref<GameObject>> {
    static std::string bind(void* out, GameObject* o, const std::string&) {
        static_cast<Ref<GameObject>*>(out)->reset(o);
        return {};
    }
    static std::string read(const Json& j, Ref<GameObject>& out, LoadContext& ctx) {
        return read_reference(j, ctx, &bind, &out);
    }
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string bind(void* out, GameObject* o, const std::string& path) {
        T* component = o ? o->get_component<T>() : nullptr;
        static_cast<Ref<T>*>(out)->reset(component);
        if (o && !component)
            return "object '" + path + "' has no " + demangled_name(typeid(T));
        return {};
    }
    static std::string read(const Json& j, Ref<T>& out, LoadContext& ctx) {
        return read_reference(j, ctx, &bind, &out);
    }
};

// A template by name ("Sat_A" is content/templates/Sat_A.json); null or "" is none.
template <>
struct FieldCodec<const Template*> {
    static std::string read(const Json& j, const Template*& out, LoadContext& ctx);
};

struct EventBinding;
// Event bindings: [{"target": "path", "component": "Type", "op": "Name", "arg": value}] or
// with "widget": true to pass the widget that fired the event.
template <>
struct FieldCodec<std::vector<EventBinding>> {
    static std::string read(const Json& j, std::vector<EventBinding>& out, LoadContext& ctx);
};

}  // namespace eng

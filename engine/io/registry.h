#pragma once
// The component registry: every component type a scene file may name, with its scene
// fields and its bindable operations, each listed once in the type's `describe`:
//
//   template <class D> static void describe(D& d) {
//       d.field("Rotation_Speed", &Planet_Rotation_CS::Rotation_Speed);
//       d.op("Switch_Light", &Light_Control_CS::Switch_Light);
//   }
//
// Field types are read from JSON by FieldCodec<T>; a module adds a specialisation for a
// type of its own (a clip, a font). References (Ref<T>, Template) resolve in a second pass,
// after every object of the file exists.

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/curve.h"
#include "engine/core/game_object.h"
#include "engine/core/kept_buffers.h"
#include "engine/core/world.h"

namespace eng {

using Json = nlohmann::json;
class ContentLibrary;
class Template;

// Where a value being read sits, for error messages, and what it may refer to.
struct LoadContext {
    std::string file;        // content file being read
    std::string objectPath;  // object being built
    std::string field;       // "Component.field"
    World* world = nullptr;
    GameObject* root = nullptr;  // paths resolve from here (nullptr: from the scene root)
    ContentLibrary* content = nullptr;
    // Reference resolutions run after the whole tree is built; each returns an error text,
    // empty on success.
    struct Deferred {
        // A reference field: the object the path leads to is handed to `bind(out, object,
        // path)`. `path` points into the description being built, which outlives this. Kept
        // as plain pointers so that reading a reference allocates nothing.
        const Json* path = nullptr;
        std::string (*bind)(void* out, GameObject* object, const std::string& path) = nullptr;
        void* out = nullptr;
        LoadContext* context = nullptr;
        // Anything else (event bindings) runs this instead.
        std::function<std::string()> run;

        std::string operator()() const;
    };
    std::vector<Deferred> deferred;

    std::string where() const;  // "file: object 'path', field 'Component.field'"
    GameObject* resolve_path(const std::string& path) const;
};

// The argument a bound operation is called with.
using OpArg = std::variant<std::monostate, bool, int, float, std::string, Component*>;

struct FieldInfo {
    std::string name;
    // Reads the value into the component; returns an error text, empty on success.
    std::function<std::string(Component&, const Json&, LoadContext&)> read;
};

struct OpInfo {
    std::string name;
    enum class Arg { None, Bool, Int, Float, String, Widget } arg = Arg::None;
    std::function<void(Component&, const OpArg&)> invoke;
};

struct ComponentType {
    std::string name;
    std::function<Component*(GameObject&)> create;
    std::function<Component*(GameObject&)> find;  // the first component of this type on the object
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;
};

// Value codecs. Specialise for new field types.
template <class T, class Enable = void>
struct FieldCodec;

// Reads a field of type T; returns an error text, empty on success.
template <class T>
std::string read_field(const Json& j, T& out, LoadContext& ctx) {
    return FieldCodec<T>::read(j, out, ctx);
}

class ComponentRegistry {
public:
    template <class T>
    void add(const std::string& name);

    const ComponentType* find(std::string_view name) const;
    // The registered type of a live component (by its dynamic type), or none.
    const ComponentType* type_of(const Component& component) const;

    static ComponentRegistry& global();

    // Members a module adds to every state dump (the game its "paused" flag), as functions of
    // the world. An engine takes them from the registry it is made with; a later member of the
    // same key replaces the earlier one.
    using DumpMember = std::function<Json(World&)>;
    void add_dump_member(const std::string& key, DumpMember member) {
        dumpMembers_[key] = std::move(member);
    }
    const std::map<std::string, DumpMember>& dump_members() const { return dumpMembers_; }

private:
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> types_;
    std::map<std::string, DumpMember> dumpMembers_;
    std::vector<std::pair<const std::type_info*, const ComponentType*>> byTypeInfo_;
};

// Walks a component's fields as its `describe` lists them and hands the room of its lists,
// texts and curves back to its world's keepers, which their codecs take room from (see
// FieldCodec), just before it is freed: the next component read from a file takes it instead
// of the heap.
template <class V>
constexpr bool kept_field = std::is_same_v<V, std::string>;
template <class E>
constexpr bool kept_field<std::vector<E>> = true;

template <class T>
class FieldRoomKeeper {
public:
    static void give_back(Component& c) {
        if (!c.attached())
            return;
        FieldRoomKeeper keeper{static_cast<T&>(c), c.world()};
        T::describe(keeper);
    }

    template <class V>
    FieldRoomKeeper& field(const char*, V T::*member) {
        if constexpr (std::is_same_v<V, Curve>)
            (component_.*member).give_back_keys(world_.kept_buffers<std::vector<Keyframe>>());
        else if constexpr (kept_field<V>)
            world_.kept_buffers<V>().give_back(component_.*member);
        return *this;
    }
    template <class V>
    FieldRoomKeeper& field(const char* name, V T::*member, std::string (*)(const V&)) {
        return field(name, member);
    }
    template <class F>
    FieldRoomKeeper& op(const char*, F) {
        return *this;
    }

    T& component_;
    World& world_;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& type) : type_(type) {}

    template <class V>
    TypeBuilder& field(const char* name, V T::*member) {
        type_.fields.push_back({name, [member](Component& c, const Json& j, LoadContext& ctx) {
                                    return read_field(j, static_cast<T&>(c).*member, ctx);
                                }});
        return *this;
    }
    // A field whose value is also checked once read: `check` gives the reason a value is
    // refused, empty for one that is taken.
    template <class V>
    TypeBuilder& field(const char* name, V T::*member, std::string (*check)(const V&)) {
        type_.fields.push_back(
            {name, [member, check](Component& c, const Json& j, LoadContext& ctx) {
                 V& value = static_cast<T&>(c).*member;
                 std::string why = read_field(j, value, ctx);
                 return why.empty() ? check(value) : why;
             }});
        return *this;
    }

    TypeBuilder& op(const char* name, void (T::*fn)()) {
        type_.ops.push_back({name, OpInfo::Arg::None,
                             [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    TypeBuilder& op(const char* name, void (T::*fn)(bool)) {
        return add_op(name, OpInfo::Arg::Bool, fn);
    }
    TypeBuilder& op(const char* name, void (T::*fn)(int)) {
        return add_op(name, OpInfo::Arg::Int, fn);
    }
    TypeBuilder& op(const char* name, void (T::*fn)(float)) {
        return add_op(name, OpInfo::Arg::Float, fn);
    }
    TypeBuilder& op(const char* name, void (T::*fn)(std::string)) {
        return add_op(name, OpInfo::Arg::String, fn);
    }
    // An operation that takes the widget that fired the event (a slider, a toggle).
    template <class W>
    TypeBuilder& op(const char* name, void (T::*fn)(W*)) {
        type_.ops.push_back({name, OpInfo::Arg::Widget, [fn](Component& c, const OpArg& a) {
                                 Component* const* w = std::get_if<Component*>(&a);
                                 W* widget = w ? dynamic_cast<W*>(*w) : nullptr;
                                 if (widget)
                                     (static_cast<T&>(c).*fn)(widget);
                             }});
        return *this;
    }

private:
    template <class A>
    TypeBuilder& add_op(const char* name, OpInfo::Arg kind, void (T::*fn)(A)) {
        type_.ops.push_back({name, kind, [fn](Component& c, const OpArg& a) {
                                 if (const A* v = std::get_if<A>(&a))
                                     (static_cast<T&>(c).*fn)(*v);
                             }});
        return *this;
    }
    ComponentType& type_;
};

template <class T>
void ComponentRegistry::add(const std::string& name) {
    auto type = std::make_unique<ComponentType>();
    type->name = name;
    type->create = [](GameObject& o) -> Component* {
        Component* c = o.add_component<T>();
        if constexpr (requires(FieldRoomKeeper<T> & keeper) { T::describe(keeper); })
            c->set_give_back_fields(&FieldRoomKeeper<T>::give_back);
        return c;
    };
    type->find = [](GameObject& o) -> Component* { return o.get_component<T>(); };
    TypeBuilder<T> builder(*type);
    if constexpr (requires { T::describe(builder); })
        T::describe(builder);
    byTypeInfo_.push_back({&typeid(T), type.get()});
    types_[name] = std::move(type);
}

// A bound event: an operation of a component, called with a constant or with the widget.
struct EventBinding {
    Ref<Component> target;
    const OpInfo* op = nullptr;
    OpArg arg;
    bool passWidget = false;
    void invoke(Component* widget) const;
};
using EventBindings = std::vector<EventBinding>;
void invoke_all(const EventBindings& bindings, Component* widget);

}  // namespace eng

#include "engine/io/codecs.h"

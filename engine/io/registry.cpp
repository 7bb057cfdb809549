/*
 * Turns JSON values of content files into engine values, and names into component types,
 * operations, templates and objects. The read functions return an empty string on success and
 * otherwise the reason, which callers prefix with their own place. Object paths are not looked up
 * while reading: each becomes an entry in ctx.deferred, and running that entry finds the object
 * and fills the output. Entries hold plain pointers to the output and the context, so both must
 * stay where they are until the queue has run. Bindings filled this way are later fired by
 * invoke_all().
 */
#include "engine/io/registry.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/io/content.h"

namespace eng {

std::string LoadContext::where() const {
    std::string s = file + ": object '" + objectPath + "'";
    // With file a.json, path Ship/Gun and field speed this gives: a.json: object 'Ship/Gun', field
    // 'speed'.
    if (!field.empty())
        s += ", field '" + field + "'";
    return s;
}

GameObject* LoadContext::resolve_path(const std::string& path) const {
    // A set root is the only place searched: a path it does not hold gives null, with no second
    // try in the world.
    if (root)
        return root->find(path);
    return world ? world->find(path) : nullptr;
}

// Searches in order, so the first of two equal names wins. The result points into the type's own
// list and is valid only while that list is unchanged.
const FieldInfo* ComponentType::field(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n)
            return &f;
    return nullptr;
}

const OpInfo* ComponentType::op(std::string_view n) const {
    for (const OpInfo& o : ops)
        if (o.name == n)
            return &o;
    return nullptr;
}

// The registry keeps ownership of the type; an unknown name gives null.
const ComponentType* ComponentRegistry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::type_of(const Component& component) const {
    // Matches the exact class only: a component whose class merely derives from a registered one
    // is not found here.
    for (const auto& [info, type] : byTypeInfo_)
        if (*info == typeid(component))
            return type;
    return nullptr;
}

// Built on the first call, so code that runs during static initialisation can use it whatever the
// order of the source files.
ComponentRegistry& ComponentRegistry::global() {
    static ComponentRegistry registry;
    return registry;
}

void EventBinding::invoke(Component* widget) const {
    // A binding without a live target or an operation does nothing. With passWidget the firing
    // widget takes the place of the stored argument.
    Component* c = target.get();
    if (!c || !op)
        return;
    op->invoke(*c, passWidget ? OpArg(widget) : arg);
}

void invoke_all(const EventBindings& bindings, Component* widget) {
    // Copy first: an operation may replace the scene and with it the widget's bindings.
    const EventBindings copy = bindings;
    for (const EventBinding& b : copy)
        b.invoke(widget);
}

// The names carry their article so that they fit straight after "found " in a message. The parsed
// type decides: 2 is a whole number, 2.0 a number.
std::string json_type_name(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "a whole number";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "something else";
    }
}

std::string demangled_name(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // If demangling fails, the raw name from type_info is used.
    std::string result = status == 0 && name ? name : type.name();
    // __cxa_demangle allocates with malloc, so the caller frees; null on failure is fine for
    // free().
    std::free(name);
    // Drops only a leading namespace: eng::Door becomes Door, while an eng:: inside template
    // arguments stays.
    if (result.rfind("eng::", 0) == 0)
        result.erase(0, 5);
    return result;
}

// Leaves `out` null when it returns a reason.
std::string resolve_object(const std::string& path, LoadContext& ctx, GameObject*& out) {
    out = ctx.resolve_path(path);
    if (!out)
        return "path '" + path + "' leads to no object";
    return {};
}

const Template* find_template(const std::string& name, LoadContext& ctx, std::string& error) {
    if (!ctx.content) {
        error = "templates cannot be referenced here";
        return nullptr;
    }
    return ctx.content->get_template(name, error);
}

std::string read_whole_number(const Json& j, long long min, long long max, long long& out) {
    // Spelled out only on failure: reading a value makes no strings.
    const auto range = [&] { return fmt::format("a whole number from {} to {}", min, max); };
    // The JSON type counts, not the value: 3.0 is stored as a float and refused, though it is
    // whole.
    if (!j.is_number_integer())
        return "expected " + range() + ", found " + json_type_name(j);
    // Above the signed range nlohmann keeps the number unsigned: compare it as such.
    const bool inRange =
        j.is_number_unsigned()
            ? max >= 0 && j.get<unsigned long long>() <= static_cast<unsigned long long>(max)
            : j.get<long long>() >= min && j.get<long long>() <= max;
    if (!inRange)
        return "expected " + range() + ", found " + j.dump();
    // An unsigned value is known to be at most max here, so the conversion to a signed number
    // cannot overflow.
    out = j.get<long long>();
    return {};
}

std::string read_float(const Json& j, float& out) {
    if (!j.is_number())
        return "expected a number, found " + json_type_name(j);
    const double v = j.get<double>();
    if (!std::isfinite(v))
        return "expected a finite number";
    // Compared as a double before narrowing: 1e39 is finite as a double but beyond the float limit
    // of about 3.4e38. On each failure `out` keeps its old value.
    if (std::fabs(v) > std::numeric_limits<float>::max())
        return "expected a number within 32-bit float range, found " + j.dump();
    out = static_cast<float>(v);
    return {};
}

// `out` must have room for `count` floats.
std::string read_floats(const Json& j, float* out, int count) {
    const auto expected = [count] {
        return "expected an array of " + std::to_string(count) + " numbers";
    };
    if (!j.is_array() || static_cast<int>(j.size()) != count)
        return expected() + ", found " + json_type_name(j);
    // Elements are stored as they are read, so a failure leaves the earlier ones written: [1, 2,
    // "x"] with count 3 has set out[0] and out[1].
    for (int i = 0; i < count; ++i) {
        if (!j[i].is_number())
            return expected() + ", element " + std::to_string(i) + " is " + json_type_name(j[i]);
        if (std::string why = read_float(j[i], out[i]); !why.empty())
            return "element " + std::to_string(i) + ": " + why;
    }
    return {};
}

std::string FieldCodec<Curve>::read(const Json& j, Curve& out, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("keys") || !j["keys"].is_array())
        return "expected {\"keys\": [...]}, found " + json_type_name(j);
    std::vector<Keyframe> keys;
    // With a world the key list comes from its kept buffers, requested by the number of keys;
    // without one it starts as a plain empty vector.
    if (ctx.world)
        keys = ctx.world->kept_buffers<std::vector<Keyframe>>().take(j["keys"].size());
    for (const Json& k : j["keys"]) {
        if (!k.is_object())
            return "a key must be an object";
        Keyframe key;
        const std::pair<const char*, float*> parts[] = {{"time", &key.time},
                                                        {"value", &key.value},
                                                        {"in", &key.inTangent},
                                                        {"out", &key.outTangent}};
        for (const auto& [name, target] : parts) {
            if (!k.contains(name)) {
                // The first letter tells the required members, time and value, from the optional
                // in and out, which keep the Keyframe's defaults when left out. Another part
                // starting with t or v would become required too.
                if (name[0] == 't' || name[0] == 'v')
                    return std::string("a key needs \"") + name + "\"";
                continue;
            }
            if (std::string why = read_float(k[name], *target); !why.empty())
                return std::string("key member \"") + name + "\": " + why;
        }
        // A misspelt tangent name is reported here; otherwise it would pass as a missing optional
        // member and the default would be used unnoticed.
        for (const auto& [member, value] : k.items()) {
            if (member != "time" && member != "value" && member != "in" && member != "out")
                return "unknown key member \"" + member + "\"";
        }
        keys.push_back(key);
    }
    // Reached only when every key was good, so a failed read leaves the old curve in place.
    out = Curve(std::move(keys));
    return {};
}

std::string read_reference(const Json& j, LoadContext& ctx, ReferenceBind bind, void* out) {
    // No reference needs no lookup, so null and "" are bound at once.
    if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty()))
        return bind(out, nullptr, {});
    if (!j.is_string())
        return "expected an object path, found " + json_type_name(j);
    // Keeps the address of the JSON value, not a copy of the path: the document must also outlive
    // the queue.
    ctx.deferred.push_back({&j, bind, out, &ctx, {}});
    return {};
}

std::string LoadContext::Deferred::operator()() const {
    // Two kinds of entry: event bindings supply a function in `run`, plain references leave it
    // empty and use the pointers.
    if (run)
        return run();
    // get_ref throws on another JSON type; read_reference() queues strings only.
    const std::string& p = path->get_ref<const std::string&>();
    GameObject* o = nullptr;
    std::string error = resolve_object(p, *context, o);
    // An object that was found can still be refused by bind, whose reason is passed on.
    return error.empty() ? bind(out, o, p) : error;
}

std::string FieldCodec<const Template*>::read(const Json& j, const Template*& out,
                                              LoadContext& ctx) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
        out = nullptr;
        return {};
    }
    if (!j.is_string())
        return "expected a template name, found " + json_type_name(j);
    std::string error;
    // Looked up at once, not deferred like an object path; a failed lookup leaves `out` null.
    out = find_template(j.get<std::string>(), ctx, error);
    return out ? std::string{} : error;
}

std::string FieldCodec<std::vector<EventBinding>>::read(const Json& j,
                                                        std::vector<EventBinding>& out,
                                                        LoadContext& ctx) {
    if (!j.is_array())
        return "expected an array of bindings, found " + json_type_name(j);
    // Sized once before the loop, because the deferred entries point at its elements: growing the
    // vector afterwards would leave them dangling.
    out.assign(j.size(), EventBinding{});
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& b = j[i];
        const std::string at = "binding " + std::to_string(i) + ": ";
        if (!b.is_object() || !b.contains("target") || !b["target"].is_string() ||
            !b.contains("component") || !b["component"].is_string() || !b.contains("op") ||
            !b["op"].is_string())
            return at + "expected {\"target\": path, \"component\": type, \"op\": name}";
        for (const auto& [member, value] : b.items()) {
            if (member != "target" && member != "component" && member != "op" && member != "arg" &&
                member != "widget")
                return at + "unknown member \"" + member + "\"";
        }
        const std::string typeName = b["component"].get<std::string>();
        // The content's own registry is preferred; the global one serves only when the context has
        // no content.
        const ComponentType* type = ctx.content ? ctx.content->registry().find(typeName)
                                                : ComponentRegistry::global().find(typeName);
        if (!type)
            return at + "unknown component type '" + typeName + "'";
        const OpInfo* op = type->op(b["op"].get<std::string>());
        if (!op)
            return at + typeName + " has no operation '" + b["op"].get<std::string>() + "'";
        EventBinding& binding = out[i];
        binding.op = op;
        if (b.contains("widget") && !b["widget"].is_boolean())
            return at + "\"widget\" must be true or false";
        binding.passWidget = b.value("widget", false);
        // A missing "arg" becomes null, so it is treated just like an explicit null.
        const Json arg = b.value("arg", Json());
        using A = OpInfo::Arg;
        // The flag must agree with the operation both ways: a widget operation without "widget":
        // true is refused, and so is the flag on any other operation.
        if (binding.passWidget != (op->arg == A::Widget))
            return at + "'" + op->name +
                   (binding.passWidget ? "' does not take a widget" : "' needs \"widget\": true");
        switch (op->arg) {
            case A::None:
            case A::Widget:
                if (!arg.is_null())
                    return at + "'" + op->name + "' takes no argument";
                break;
            case A::Bool:
                if (!arg.is_boolean())
                    return at + "'" + op->name + "' needs a true/false \"arg\"";
                binding.arg = arg.get<bool>();
                break;
            case A::Int: {
                long long v = 0;
                if (std::string why = read_whole_number(arg, std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max(), v);
                    !why.empty())
                    return at + "'" + op->name + "' needs a whole-number \"arg\": " + why;
                // The limits passed above are those of int, so the cast loses nothing.
                binding.arg = static_cast<int>(v);
                break;
            }
            case A::Float: {
                float v = 0.0f;
                if (std::string why = read_float(arg, v); !why.empty())
                    return at + "'" + op->name + "' needs a number \"arg\": " + why;
                binding.arg = v;
                break;
            }
            case A::String:
                if (!arg.is_string())
                    return at + "'" + op->name + "' needs a string \"arg\"";
                binding.arg = arg.get<std::string>();
                break;
        }
        const std::string path = b["target"].get<std::string>();
        EventBinding* target = &binding;
        LoadContext* c = &ctx;
        LoadContext::Deferred resolve;
        // The path and message prefix are captured by value, as both are locals of this loop pass;
        // the binding, context and type are captured as pointers.
        resolve.run = [path, target, c, type, at]() -> std::string {
            GameObject* o = nullptr;
            std::string error = resolve_object(path, *c, o);
            if (!error.empty())
                return at + error;
            // Whether the object has the component can be told only now, once the path has led to
            // one.
            Component* component = type->find(*o);
            if (!component)
                return at + "object '" + path + "' has no " + type->name;
            target->target.reset(component);
            return {};
        };
        ctx.deferred.push_back(std::move(resolve));
    }
    return {};
}

}  // namespace eng

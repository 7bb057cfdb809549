/*
 * Reads JSON content files into descriptions and builds game objects from them. read_file fetches
 * the text, parse_json makes a document of it, and DescParser checks its shape and fills
 * ObjectDesc trees. build_tree creates the objects and reads their component fields, setting
 * references aside for resolve_all, which runs once the objects exist. get_template tries each new
 * template in a scratch world and keeps its description; instantiate and load_scene build in the
 * real world and call finish_construction only after the references are bound. The references set
 * aside point into the descriptions, which must therefore outlive them.
 */
#include "engine/io/content.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/stage_memory.h"
#include "engine/core/world.h"
#include "engine/io/files.h"

namespace eng {

bool read_text_file(const std::string& path, std::string& out, std::string& error,
                    size_t maxBytes) {
    return read_regular_file(path, maxBytes, out, error);
}

namespace {

// The DOM builder of nlohmann, keeping where and why the text goes wrong instead of throwing:
// a syntax error and a number beyond double range both come here with their byte offset.
class JsonReader : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    // The second argument turns the base class's exceptions off, so errors arrive through
    // parse_error and the result of sax_parse.
    explicit JsonReader(Json& root) : json_sax_dom_parser(root, false) {}

    // Hides the base class's function instead of overriding a virtual one. sax_parse is a template
    // on the reader's type, so it finds this version only when handed a JsonReader. Returning
    // false ends the parse.
    template <class Exception>
    bool parse_error(size_t position, const std::string& token, const Exception& ex) {
        failed = true;
        where = position;
        lastToken = token;
        what = ex.what();
        return false;
    }

    bool failed = false;
    size_t where = 0;
    std::string lastToken;
    std::string what;
};

// The byte offset where brackets first nest deeper than `limit`, or npos. Values are copied
// and compared recursively, so nesting is bounded before anything is built.
size_t too_deep_at(const std::string& text, int limit) {
    // With a limit of 2, the text "[[[" gives 2, the offset of the third bracket.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash hides the character after it, so an escaped quote does not end the
            // string and brackets behind it are still not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return i;
        } else if (c == ']' || c == '}') {
            // Stray closing brackets can take the depth below zero. The parser stops at the first
            // such bracket, so nothing after it gets built.
            --depth;
        }
    }
    return std::string::npos;
}

}  // namespace

bool parse_json(const std::string& text, const std::string& file, Json& out, std::string& error) {
    // Emptied here and again when parsing fails, so a caller is not left with half a document.
    out = Json();
    // The JSON reader takes a NUL byte for the end of the text and would drop what follows
    // unread; JSON has no place for one, so the text is refused instead.
    if (const size_t at = text.find('\0'); at != std::string::npos) {
        error = file + ": not valid JSON (a NUL byte at byte " + std::to_string(at) + ")";
        return false;
    }
    if (const size_t at = too_deep_at(text, kMaxJsonNesting); at != std::string::npos) {
        error = file + ": not valid JSON (nested deeper than " + std::to_string(kMaxJsonNesting) +
                " levels at byte " + std::to_string(at) + ")";
        return false;
    }
    JsonReader reader(out);
    const bool ok = Json::sax_parse(text, &reader);
    if (!ok || reader.failed) {
        out = Json();
        // nlohmann's messages start with their own id ("[json.exception.parse_error.101] ").
        std::string why = reader.what;
        if (why.rfind("[json.exception.", 0) == 0 && why.find("] ") != std::string::npos)
            why.erase(0, why.find("] ") + 2);
        error = file + ": not valid JSON (" + why + ")";
        // A syntax error's message already gives line and column. The one for a number out of
        // range, such as 1e999, does not, so the byte offset is added.
        if (reader.what.find("at line") == std::string::npos)
            error += " at byte " + std::to_string(reader.where);
        return false;
    }
    return true;
}

void ContentLibrary::add_file(const std::string& relative, std::string text) {
    stage_memory::Outside outside;  // the library outlives every stage
    // A second text under the same name replaces the first, but a template already kept in
    // templates_ is not read again because of it.
    memoryFiles_[relative] = std::move(text);
}

bool ContentLibrary::read_file(const std::string& relative, std::string& out,
                               std::string& error) const {
    // Text added in memory is found before a file of the same name on disk. Its size is checked
    // here because it does not pass through read_text_file.
    if (auto it = memoryFiles_.find(relative); it != memoryFiles_.end()) {
        if (it->second.size() > kMaxContentFileBytes) {
            error =
                path(relative) + ": larger than " + std::to_string(kMaxContentFileBytes) + " bytes";
            return false;
        }
        out = it->second;
        return true;
    }
    return read_text_file(path(relative), out, error);
}

namespace {

// Reads and parses a content file; the error names the file and, for bad text, the byte.
bool read_json_file(const ContentLibrary& content, const std::string& relative, Json& out,
                    std::string& error) {
    std::string text;
    if (!content.read_file(relative, text, error))
        return false;
    return parse_json(text, content.path(relative), out, error);
}

std::string check_format(const Json& doc, const std::string& file) {
    if (!doc.is_object())
        return file + ": expected a JSON object at the top";
    // nlohmann holds a number written with a decimal point as a float, so 1.0 does not pass as an
    // integer format.
    if (!doc.contains("format") || !doc["format"].is_number_integer())
        return file + ": missing \"format\" (this build reads format " +
               std::to_string(kContentFormat) + ")";
    const long long format = doc["format"].get<long long>();
    // Compared for equality: files of a lower and of a higher format are refused alike. build.json
    // is not put through this check.
    if (format != kContentFormat)
        return file + ": format " + std::to_string(format) +
               " is not readable by this build (it reads " + std::to_string(kContentFormat) + ")";
    return {};
}

// Turns parsed JSON into ObjectDesc trees without creating anything in a world. One parser serves
// one file: objects_ goes on counting from call to call, which is how read_scene holds all top
// objects of a scene to one common limit. File name and registry are kept by reference and must
// outlive the parser.
class DescParser {
public:
    DescParser(const std::string& file, const ComponentRegistry& registry)
        : file_(file), registry_(registry) {}

    // Parses an object and its children; `parentPath` is for messages, `depth` is 1 for an
    // object at the top of the file. Depth and count are checked before anything below.
    bool parse(const Json& j, const std::string& parentPath, ObjectDesc& out, std::string& error,
               int depth = 1) {
        if (depth > kMaxHierarchyDepth) {
            error = file_ + ": object under '" + parentPath + "' is deeper than " +
                    std::to_string(kMaxHierarchyDepth) + " levels";
            return false;
        }
        if (++objects_ > kMaxObjectsPerFile) {
            error = file_ + ": object under '" + parentPath + "' is one more than the " +
                    std::to_string(kMaxObjectsPerFile) + " objects a file may hold";
            return false;
        }
        if (!j.is_object()) {
            error = file_ + ": object under '" + parentPath + "' is not a JSON object";
            return false;
        }
        // Paths in references and messages are made of names, so an object with a missing or empty
        // one is refused.
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
            error = file_ + ": object under '" + parentPath + "' needs a \"name\"";
            return false;
        }
        out.name = j["name"].get<std::string>();
        // An object "Wing" below "Ship" becomes "Ship/Wing"; a top object's path is just its name.
        const std::string path = parentPath.empty() ? out.name : parentPath + "/" + out.name;
        // Only the place is filled in, for messages. References are not read at this stage, so no
        // world or content is given.
        LoadContext ctx;
        ctx.file = file_;
        ctx.objectPath = path;
        auto fail = [&](const std::string& field, const std::string& why) {
            ctx.field = field;
            error = ctx.where() + ": " + why;
            return false;
        };
        for (const auto& [key, value] : j.items()) {
            std::string why;
            if (key == "name")
                continue;
            if (key == "active")
                why = read_field(value, out.active, ctx);
            else if (key == "layer") {
                long long layer = 0;
                // Read as a long long and checked against 0 to 31 before narrowing, so 4294967296
                // is refused and not wrapped round to 0.
                why = read_whole_number(value, 0, 31, layer);
                out.layer = static_cast<int>(layer);
            } else if (key == "position")
                why = read_field(value, out.position, ctx);
            else if (key == "euler")
                why = read_field(value, out.euler, ctx);
            else if (key == "scale")
                why = read_field(value, out.scale, ctx);
            else if (key == "components" || key == "children") {
                // Only the shape is checked in this loop. The contents follow after it, so an
                // unknown field of this object is reported before errors inside its components or
                // children.
                if (!value.is_array())
                    why = "expected an array";
            } else
                why = "unknown field";
            if (!why.empty())
                return fail(key, why);
        }
        if (j.contains("components")) {
            for (const Json& c : j["components"]) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    return fail("components", "each component needs a \"type\"");
                const std::string typeName = c["type"].get<std::string>();
                // The type is looked up during parsing, so an unknown one fails before build_tree
                // has created anything.
                const ComponentType* type = registry_.find(typeName);
                if (!type)
                    return fail(typeName, "unknown component type '" + typeName + "'");
                ObjectDesc::ComponentDesc desc;
                desc.type = type;
                for (const auto& [key, value] : c.items()) {
                    if (key == "type")
                        continue;
                    if (key == "enabled") {
                        if (!value.is_boolean())
                            return fail(typeName + ".enabled", "expected true or false");
                        desc.enabled = value.get<bool>();
                        continue;
                    }
                    if (!type->field(key))
                        return fail(typeName + "." + key, "unknown field");
                    // Kept as a copy of the JSON, so the description can outlive the document. So
                    // far only the field's name is known to be right; its value is checked when
                    // build_tree reads it into a component.
                    desc.fields[key] = value;
                }
                out.components.push_back(std::move(desc));
            }
        }
        if (j.contains("children")) {
            for (const Json& child : j["children"]) {
                // The child is filled in place. The nested call adds only to the child's own list,
                // so the reference from back() stays valid throughout.
                out.children.emplace_back();
                if (!parse(child, path, out.children.back(), error, depth + 1))
                    return false;
            }
        }
        return true;
    }

private:
    const std::string& file_;
    const ComponentRegistry& registry_;
    int objects_ = 0;
};

}  // namespace

// Deferred references keep the object and field they were read for, so that a path to
// nothing is reported where it was written.
namespace {
// A reference resolution waiting for the whole tree, with what it needs to say where it was
// written should it fail: the place is spelled out only then, so building a tree makes no
// strings for its fields.
struct PlacedDeferred {
    // These pointers lead into the LoadContext, the component type and the ObjectDesc (the field
    // name is a key of its JSON), so all of them must stay unchanged until resolve_all is done.
    const std::string* file = nullptr;
    const GameObject* object = nullptr;
    const GameObject* top = nullptr;  // the tree's first object: paths start there
    const std::string* component = nullptr;
    const std::string* field = nullptr;
    LoadContext::Deferred resolve;
};

// Names from the tree's first object down to `o`, joined by '/'.
std::string tree_path(const GameObject* o, const GameObject* top) {
    std::string path = o->name();
    // Stops at the tree's first object. For a template hung below an existing object the path thus
    // reads "Ship/Wing" as in its own file, without the names above "Ship".
    for (const GameObject* up = o; up != top && up->parent(); up = up->parent())
        path = up->parent()->name() + "/" + path;
    return path;
}

std::string where(const std::string& file, const GameObject* o, const GameObject* top,
                  const std::string& component, const std::string& field) {
    LoadContext at;
    at.file = file;
    at.objectPath = tree_path(o, top);
    at.field = component + "." + field;
    return at.where();
}

bool build_tree(const ObjectDesc& desc, World& world, GameObject* parent, LoadContext& ctx,
                std::vector<PlacedDeferred>& placed, GameObject* top, std::string& error);

// Creates one object, then its components, then its children, so a parent exists before anything
// below it. top is null in the outermost call and from then on is the tree's first object, handed
// down for error paths.
bool build_tree(const ObjectDesc& desc, World& world, GameObject* parent, LoadContext& ctx,
                std::vector<PlacedDeferred>& placed, GameObject* top, std::string& error) {
    GameObject* o = world.create_object(desc.name, parent, true);
    // The description gives both counts, so the lists need not grow step by step.
    o->reserve_components(desc.components.size());
    o->reserve_children(desc.children.size());
    if (!top)
        top = o;
    o->set_active(desc.active);
    o->set_layer(desc.layer);
    o->set_local_position(desc.position);
    o->set_local_euler_angles(desc.euler);
    o->set_local_scale(desc.scale);
    for (const ObjectDesc::ComponentDesc& c : desc.components) {
        Component* component = c.type->create(*o);
        component->set_enabled(c.enabled);
        for (const auto& [key, value] : c.fields.items()) {
            // Marks where this field's references begin in ctx.deferred. Whatever the read adds
            // past the mark is moved to placed together with its place, and the resize below
            // returns the list to the mark for the next field. One field can add several entries,
            // as a list of references does.
            const size_t before = ctx.deferred.size();
            // field(key) is used without a null check because DescParser lets only the type's
            // known fields into the description.
            std::string why = c.type->field(key)->read(*component, value, ctx);
            if (!why.empty()) {
                error = where(ctx.file, o, top, c.type->name, key) + ": " + why;
                return false;
            }
            for (size_t i = before; i < ctx.deferred.size(); ++i)
                placed.push_back(
                    {&ctx.file, o, top, &c.type->name, &key, std::move(ctx.deferred[i])});
            ctx.deferred.resize(before);
        }
    }
    for (const ObjectDesc& child : desc.children)
        if (!build_tree(child, world, o, ctx, placed, top, error))
            return false;
    return true;
}

// Must wait until the objects exist, since a path may lead to one described later than the object
// that names it. It stops at the first failure, when earlier references are already bound, so the
// callers then throw the built objects away.
bool resolve_all(std::vector<PlacedDeferred>& placed, std::string& error) {
    for (PlacedDeferred& p : placed) {
        std::string why = p.resolve();
        if (!why.empty()) {
            error = where(*p.file, p.object, p.top, *p.component, *p.field) + ": " + why;
            return false;
        }
    }
    return true;
}
}  // namespace

ContentLibrary::ContentLibrary(std::string root, ComponentRegistry& registry)
    : root_(std::move(root)), registry_(registry) {}

const Template* ContentLibrary::get_template(const std::string& name, std::string& error) {
    stage_memory::Outside outside;  // the library outlives every stage
    // Kept templates are answered first, as their names passed the checks below when they were
    // read. The map holds them by unique_ptr, so a returned address stays the same while the map
    // grows.
    if (auto it = templates_.find(name); it != templates_.end())
        return it->second.get();
    // The name becomes part of a file path further down, so it is checked before anything is read.
    if (!is_contained_path(name)) {
        error = "template name '" + name + "' is not a plain name below templates/";
        return nullptr;
    }
    // A name stays in this list during its scratch build. If "Ship" names "Gun" and "Gun" names
    // "Ship", the second request for "Ship" ends here and does not recurse without end.
    if (std::find(inProgress_.begin(), inProgress_.end(), name) != inProgress_.end()) {
        error = "template '" + name + "' refers to itself";
        return nullptr;
    }
    // Each template being compiled waits on the ones it names: bound that chain like a tree.
    if (inProgress_.size() >= static_cast<size_t>(kMaxTemplateNesting)) {
        error = "template '" + name + "' is named through more than " +
                std::to_string(kMaxTemplateNesting) + " templates in a row";
        return nullptr;
    }
    const std::string relative = "templates/" + name + ".json";
    const std::string file = path(relative);
    Json doc;
    if (!read_json_file(*this, relative, doc, error))
        return nullptr;
    if (std::string why = check_format(doc, file); !why.empty()) {
        error = why;
        return nullptr;
    }
    // Unknown members are errors, so a misspelt key is reported and does not pass unnoticed.
    for (const auto& [key, value] : doc.items()) {
        if (key != "format" && key != "root") {
            error = file + ": unknown top-level member \"" + key + "\"";
            return nullptr;
        }
    }
    if (!doc.contains("root")) {
        error = file + ": missing \"root\" object";
        return nullptr;
    }
    auto tmpl = std::make_unique<Template>();
    tmpl->name = name;
    tmpl->file = file;
    // instantiate takes its content from this pointer to look up further templates, so the library
    // must still exist whenever the template is used.
    tmpl->library = this;
    DescParser parser(file, registry_);
    if (!parser.parse(doc["root"], "", tmpl->root, error))
        return nullptr;

    // Build it once in a scratch world without running any component, so that every value
    // and reference is checked now rather than when the game first spawns it.
    inProgress_.push_back(name);
    {
        // The trial objects live only inside this block. What is kept is the description, whose
        // component values stay JSON and are read again on each instantiate.
        World scratch;
        LoadContext ctx;
        ctx.file = file;
        ctx.world = &scratch;
        ctx.content = this;
        std::vector<PlacedDeferred> placed;
        GameObject* root = nullptr;
        bool ok = build_tree(tmpl->root, scratch, nullptr, ctx, placed, nullptr, error);
        if (ok) {
            // The tree was built without a parent in an empty world, so its first object is the
            // first root.
            root = scratch.roots().front();
            ctx.root = root;
            ok = resolve_all(placed, error);
        }
        // Taken off on success and on failure alike. A name left behind would make the next
        // request for it look like a template that refers to itself.
        inProgress_.pop_back();
        if (!ok)
            return nullptr;
    }
    const Template* result = tmpl.get();
    // Stored only after the trial build has passed. A failed template is not remembered, so a
    // later request reads its file again.
    templates_[name] = std::move(tmpl);
    return result;
}

// Unlike templates, scenes are read afresh on each call and get no trial build: their component
// values are first checked when load_scene builds them.
std::optional<SceneDesc> ContentLibrary::read_scene(const std::string& name, std::string& error) {
    if (!is_contained_path(name)) {
        error = "scene name '" + name + "' is not a plain name below scenes/";
        return std::nullopt;
    }
    const std::string relative = "scenes/" + name + ".json";
    const std::string file = path(relative);
    Json doc;
    if (!read_json_file(*this, relative, doc, error))
        return std::nullopt;
    if (std::string why = check_format(doc, file); !why.empty()) {
        error = why;
        return std::nullopt;
    }
    SceneDesc scene;
    scene.name = name;
    scene.file = file;
    for (const auto& [key, value] : doc.items()) {
        if (key == "format")
            continue;
        if (key == "settings") {
            if (!value.is_object()) {
                error = file + ": \"settings\" must be an object";
                return std::nullopt;
            }
            // Kept as plain JSON; load_scene picks out the settings it uses and checks them there.
            scene.settings = value;
        } else if (key == "objects") {
            if (!value.is_array()) {
                error = file + ": \"objects\" must be an array";
                return std::nullopt;
            }
        } else {
            error = file + ": unknown top-level member \"" + key + "\"";
            return std::nullopt;
        }
    }
    // One parser for all top objects, so that its count covers the whole scene.
    DescParser parser(file, registry_);
    if (doc.contains("objects")) {
        for (const Json& o : doc["objects"]) {
            scene.objects.emplace_back();
            if (!parser.parse(o, "", scene.objects.back(), error))
                return std::nullopt;
        }
    }
    return scene;
}

bool ContentLibrary::load_build_list(std::string& error) {
    stage_memory::Outside outside;  // the library outlives every stage
    const std::string file = path("build.json");
    Json doc;
    if (!read_json_file(*this, "build.json", doc, error))
        return false;
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        error = file + ": expected {\"scenes\": [names...]}";
        return false;
    }
    buildList_.clear();
    for (const Json& s : doc["scenes"]) {
        if (!s.is_string()) {
            error = file + ": scene names must be strings";
            return false;
        }
        buildList_.push_back(s.get<std::string>());
    }
    // Stays 0 when the file does not name a size.
    stageMemoryBytes_ = 0;
    if (doc.contains("stage_memory_mb")) {
        const Json& mb = doc["stage_memory_mb"];
        // nlohmann does not hold negative or fractional numbers as unsigned, so the first test
        // refuses them before get is reached. The last bound keeps the shift below within size_t:
        // where that has 32 bits, 4095 MiB is the most.
        if (!mb.is_number_unsigned() || mb.get<uint64_t>() == 0 ||
            mb.get<uint64_t>() > (uint64_t{1} << 20) || mb.get<uint64_t>() > (SIZE_MAX >> 20)) {
            error = file + ": \"stage_memory_mb\" must be a whole number of MiB, 1 to 1048576";
            return false;
        }
        // A shift by 20 turns MiB into bytes: 64 becomes 67108864.
        stageMemoryBytes_ = static_cast<size_t>(mb.get<uint64_t>()) << 20;
    }
    return true;
}

// Text made only of digits is an index into the build list, counted from 0, so "2" means the third
// scene and a scene named with digits alone cannot be asked for by name. An empty result means
// there is no such index; empty input also comes back empty.
std::string ContentLibrary::scene_name(const std::string& nameOrIndex) const {
    if (!nameOrIndex.empty() && std::all_of(nameOrIndex.begin(), nameOrIndex.end(),
                                            [](char c) { return c >= '0' && c <= '9'; })) {
        // A run of digits too long for an index is no index of the list either.
        size_t index = 0;
        const char* end = nameOrIndex.data() + nameOrIndex.size();
        const auto [stop, ec] = std::from_chars(nameOrIndex.data(), end, index);
        // from_chars reports a number too large for size_t through ec, and the digits then count
        // as an index outside the list.
        if (ec != std::errc{} || stop != end)
            return {};
        return index < buildList_.size() ? buildList_[index] : std::string{};
    }
    return nameOrIndex;
}

std::string ContentLibrary::find_file(const std::string& relative) const {
    std::error_code ec;
    // The content root is searched before the generated one, so a file present in both comes from
    // the first. Texts added with add_file are not looked at.
    for (const std::string* dir : {&root_, &generatedRoot_}) {
        if (dir->empty())
            continue;
        std::string candidate = *dir + "/" + relative;
        // The overload taking an error code returns false on trouble where the other would throw,
        // and the search goes on with the next directory.
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    return {};
}

namespace {
// What an instantiation builds with, kept by the world for its next one (a part of the world:
// the lists grow while it builds, and a snapshot holds them) so that making a template again
// takes nothing from the heap for it. An instantiation started while one is
// building (a template first read while another is built) gets a scratch of its own.
struct BuildScratch {
    LoadContext ctx;
    std::vector<PlacedDeferred> placed;
    bool inUse = false;
};

// Holds a scratch for the length of one build and gives it back in the destructor, whichever way
// the build ends. When the world's scratch is already taken, s_ refers to own_, so a nested build
// cannot clear lists the outer one is still filling.
class ScratchLease {
public:
    explicit ScratchLease(BuildScratch& kept) : s_(kept.inUse ? own_ : kept) {
        s_.inUse = true;
        // A root left over from the build before could point to an object destroyed since, so it
        // is reset. The lists are cleared but keep their room, which is what saves the
        // allocations.
        s_.ctx.root = nullptr;
        s_.ctx.objectPath.clear();
        s_.ctx.field.clear();
        s_.ctx.deferred.clear();
        s_.placed.clear();
    }
    ~ScratchLease() {
        s_.placed.clear();  // nothing of this build is held past it
        s_.ctx.deferred.clear();
        s_.inUse = false;
    }
    // A copy could refer to the same scratch, and the first of the two destructors would empty it
    // while the other still builds.
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    BuildScratch* operator->() { return &s_; }

private:
    BuildScratch own_;
    BuildScratch& s_;
};
}  // namespace

// Builds the tree, binds its references, places it and then finishes its construction, in that
// order. A null result means the template could not be built; the reason is logged, so callers
// need only check the pointer.
GameObject* instantiate(const Template& tmpl, World& world, const Vec3& position,
                        const Quat& rotation, GameObject* parent) {
    BuildScratch& kept = world.part<BuildScratch>();
    GameObject* root = nullptr;
    {
        // Given back before the new objects' created calls, which may instantiate again.
        ScratchLease scratch(kept);
        LoadContext& ctx = scratch->ctx;
        ctx.file = tmpl.file;
        ctx.world = &world;
        ctx.content = tmpl.library;
        std::string error;
        if (!build_tree(tmpl.root, world, parent, ctx, scratch->placed, nullptr, error)) {
            log("{}", error);
            return nullptr;
        }
        // The new tree was added last, so its first object stands at the end of the parent's
        // children or of the world's roots.
        root = parent ? parent->children().back() : world.roots().back();
        ctx.root = root;
        if (!resolve_all(scratch->placed, error)) {
            log("{}", error);
            // The whole tree stands at this point but no created call has run yet, so it can be
            // taken out again as one piece.
            world.destroy(root);
            return nullptr;
        }
    }
    // Replaces the position and rotation build_tree took from the template; the scale is not
    // touched here. It comes before finish_construction so that created calls already find the
    // object in its place.
    root->set_position(position);
    root->set_rotation(rotation);
    world.finish_construction(*root);
    return root;
}

// Places the tree where the template's own root says, with its euler angles turned into the
// rotation the other overload expects.
GameObject* instantiate(const Template& tmpl, World& world) {
    return instantiate(tmpl, world, tmpl.root.position, euler_to_rotation(tmpl.root.euler));
}

bool load_scene(World& world, ContentLibrary& content, const std::string& nameOrIndex,
                std::string& error) {
    const std::string name = content.scene_name(nameOrIndex);
    if (name.empty()) {
        error = "no scene at build index " + nameOrIndex;
        return false;
    }
    std::optional<SceneDesc> scene = content.read_scene(name, error);
    if (!scene)
        return false;
    // The running scene is given up only after the new one has been read and parsed; a failure
    // before this point leaves the world as it was.
    world.clear();
    world.set_scene_name(name);

    if (scene->settings.contains("fixed_step")) {
        // Checked as written, before it is narrowed: the step bounds the physics steps a
        // frame may take.
        const Json& s = scene->settings["fixed_step"];
        const double step = s.is_number() ? s.get<double>() : 0.0;
        // The first test makes the 0.0 put in for a non-number harmless. The range test is written
        // as a negation, so a NaN would fail it as well.
        if (!s.is_number() || !(step >= Time::kMinFixedStep && step <= Time::kMaxFixedStep)) {
            error = fmt::format("{}: settings.fixed_step must be a number of seconds from {} to {}",
                                scene->file, Time::kMinFixedStep, Time::kMaxFixedStep);
            return false;
        }
        world.time().set_fixed_step(static_cast<float>(step));
    }

    LoadContext ctx;
    ctx.file = scene->file;
    ctx.world = &world;
    ctx.content = &content;
    // One list for the whole scene: no path is followed before all top objects and their children
    // exist, so the order of objects in the file does not matter to references.
    std::vector<PlacedDeferred> placed;
    for (const ObjectDesc& o : scene->objects) {
        if (!build_tree(o, world, nullptr, ctx, placed, nullptr, error)) {
            world.clear();
            return false;
        }
    }
    if (!resolve_all(placed, error)) {
        world.clear();
        return false;
    }
    // Created calls of the whole scene, in hierarchy order, before any first frame.
    const std::vector<GameObject*> roots = world.roots();
    for (GameObject* root : roots)
        world.finish_construction(*root);
    return true;
}

}  // namespace eng

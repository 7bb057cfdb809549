#pragma once
// Content files: scenes, templates and the build list, read from the content folder.
//
// Scene file:    {"format": 1, "settings": {...}, "objects": [object, ...]}
// Template file: {"format": 1, "root": object}
// Object:        {"name": "Earth", "active": true, "layer": 15, "position": [x, y, z],
//                 "euler": [x, y, z], "scale": [x, y, z],
//                 "components": [{"type": "Planet_Gravity_CS", "enabled": true, "Name": ...}],
//                 "children": [object, ...]}
// Reference paths in a scene run from the scene root ("Planets/Earth"); in a template from
// the template's root object ("" or "." is the root itself, "Body/Mesh" below it).
//
// A file that cannot be used fails as a whole, with a message naming the file, the object
// and the field.
//
// Limits, so that no file can take the machine: a content file is at most 16 MiB and nests
// JSON at most 256 levels deep; an object tree is at most 64 levels deep (the shipped trees
// have at most 4: the loader and the builders recurse once a level, and 64 keeps that far
// from any stack, sanitizers included); a scene or template file holds at most 10,000 objects;
// a template may name templates that name templates, at most 16 in a row.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/registry.h"

namespace eng {

constexpr int kContentFormat = 1;
constexpr size_t kMaxContentFileBytes = 16u << 20;
constexpr int kMaxJsonNesting = 256;
constexpr int kMaxHierarchyDepth = 64;
constexpr int kMaxObjectsPerFile = 10000;
constexpr int kMaxTemplateNesting = 16;

struct ObjectDesc {
    std::string name;
    bool active = true;
    int layer = 0;
    Vec3 position{0.0f};
    Vec3 euler{0.0f};
    Vec3 scale{1.0f};
    struct ComponentDesc {
        const ComponentType* type = nullptr;
        bool enabled = true;
        Json fields = Json::object();
    };
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;
};

// A compiled template: checked once when loaded, then built as often as asked.
class Template {
public:
    std::string name;
    std::string file;
    ContentLibrary* library = nullptr;
    ObjectDesc root;
};

struct SceneDesc {
    std::string name;
    std::string file;
    Json settings = Json::object();
    std::vector<ObjectDesc> objects;
};

class ContentLibrary {
public:
    explicit ContentLibrary(std::string root,
                            ComponentRegistry& registry = ComponentRegistry::global());

    const std::string& root() const { return root_; }
    ComponentRegistry& registry() const { return registry_; }

    // A template by name, compiled and checked on first use, then kept for the process.
    const Template* get_template(const std::string& name, std::string& error);
    // A scene file, parsed and checked (not built).
    std::optional<SceneDesc> read_scene(const std::string& name, std::string& error);

    // The build list: scene names in build order (0 the loader, 1 the menu, then the stages).
    const std::vector<std::string>& build_list() const { return buildList_; }
    bool load_build_list(std::string& error);
    // The stage's memory the game's largest stage needs, in bytes (build.json's
    // "stage_memory_mb"; 0 when it does not say).
    size_t stage_memory_bytes() const { return stageMemoryBytes_; }
    // A scene name, or a build index written in decimal, to a scene name; "" if unknown.
    std::string scene_name(const std::string& nameOrIndex) const;

    // A path below the content root.
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    // Generated content (the sounds synthesised at build time) lives in a second folder, so
    // a read-only source tree still builds; empty for none.
    void set_generated_root(std::string dir) { generatedRoot_ = std::move(dir); }
    const std::string& generated_root() const { return generatedRoot_; }
    // The file a relative path names: below the content root if it is there, else below the
    // generated folder; empty if neither holds it.
    std::string find_file(const std::string& relative) const;
    // Content held in memory under a path below the root ("scenes/s.json"): it stands in for
    // the folder's file of that name, so content can be read without touching the disk.
    void add_file(const std::string& relative, std::string text);
    // A file below the root, from memory first, then from the folder; false with an error
    // naming path(relative) if it cannot be read or is larger than kMaxContentFileBytes.
    bool read_file(const std::string& relative, std::string& out, std::string& error) const;

    // What modules make from this library's files (sprites, clips, decks): one cache of each
    // type per library, made on first use and freed with the library (before its templates),
    // so no asset outlives the files it came from or is shared between two engines.
    template <class Cache>
    Cache& assets() {
        const void* key = &cache_key<Cache>;
        for (auto& [k, cache] : assets_)
            if (k == key)
                return *static_cast<Cache*>(cache.get());
        auto cache = std::make_shared<Cache>();
        Cache& ref = *cache;
        assets_.emplace_back(key, std::move(cache));
        return ref;
    }

private:
    template <class Cache>
    static constexpr char cache_key = 0;

    std::string root_;
    std::string generatedRoot_;
    ComponentRegistry& registry_;
    std::map<std::string, std::unique_ptr<Template>, std::less<>> templates_;
    std::vector<std::string> inProgress_;
    std::vector<std::string> buildList_;
    size_t stageMemoryBytes_ = 0;
    std::map<std::string, std::string, std::less<>> memoryFiles_;
    // Declared after the templates: caches may point into them and go first.
    std::vector<std::pair<const void*, std::shared_ptr<void>>> assets_;
};

// Reads a whole content file of at most maxBytes as read_regular_file does (files.h): never
// blocking, regular files only; false with an error text naming the path.
bool read_text_file(const std::string& path, std::string& out, std::string& error,
                    size_t maxBytes = kMaxContentFileBytes);

// Parses content text as JSON; false with an error naming `file` and the byte where the text
// goes wrong (syntax, a number beyond double range, nesting deeper than kMaxJsonNesting).
bool parse_json(const std::string& text, const std::string& file, Json& out, std::string& error);

// Builds a template's tree in the world at a position and rotation (under `parent` if given).
// Created calls run at once; before-first-frame calls come later, after the caller has set
// fields. Returns none if a reference in it could not be resolved (logged).
GameObject* instantiate(const Template& tmpl, World& world, const Vec3& position,
                        const Quat& rotation, GameObject* parent = nullptr);
GameObject* instantiate(const Template& tmpl, World& world);  // at the template's own pose

// Replaces the world's scene with a scene file's objects. On failure the world is left empty
// and `error` says what is wrong where.
bool load_scene(World& world, ContentLibrary& content, const std::string& name, std::string& error);

}  // namespace eng

#include "engine/runtime/dump.h"

#include <fstream>
#include <map>

#include "engine/physics/physics.h"

namespace eng {

namespace {
std::map<std::string, DumpSection>& sections() {
    static std::map<std::string, DumpSection> map;
    return map;
}

Json vec_json(const Vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

void dump_object(const GameObject& o, const std::string& parentPath, Json& out) {
    if (!o.alive())
        return;
    const std::string path = parentPath.empty() ? o.name() : parentPath + "/" + o.name();
    Json j = Json::object();
    j["path"] = path;
    j["active"] = o.active_in_hierarchy();
    j["layer"] = o.layer();
    j["position"] = vec_json(o.position());
    j["euler"] = vec_json(o.euler_angles());
    if (const RigidBody* body = o.get_component<RigidBody>())
        j["velocity"] = vec_json(body->velocity());
    out.push_back(std::move(j));
    for (const GameObject* child : o.children())
        dump_object(*child, path, out);
}
}  // namespace

void set_dump_section(const std::string& key, DumpSection section) {
    sections()[key] = std::move(section);
}

Json make_dump(World& world) {
    Json dump = Json::object();
    dump["frame"] = world.time().frame_count();
    dump["time"] = world.time().time();
    dump["scene"] = world.scene_name();
    Json objects = Json::array();
    for (const GameObject* root : world.roots())
        dump_object(*root, "", objects);
    dump["objects"] = std::move(objects);
    dump["texts"] = Json::object();
    dump["time_scale"] = world.time().time_scale();
    for (const auto& [key, section] : sections())
        dump[key] = section(world);
    return dump;
}

bool write_dump(World& world, const std::string& path, std::string& error) {
    Json dump = make_dump(world);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = path + ": cannot be written";
        return false;
    }
    out << dump.dump(1) << '\n';
    out.close();
    if (!out) {
        error = path + ": writing failed";
        return false;
    }
    return true;
}

}  // namespace eng

/*
 * Builds the JSON picture of a world and writes it to disk. make_dump walks the object tree from
 * its roots into one flat list, then lets the sections add or replace members; write_dump turns
 * the result into text and puts it in place through a temporary file.
 */
#include "engine/runtime/dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/io/files.h"
#include "engine/physics/physics.h"

namespace eng {

namespace {

Json vec_json(const Vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

// Adds the object, then its children depth first, so a parent precedes its descendants. A dead
// object is skipped with all below it, while an inactive one is listed. A child "Gun" of root
// "Ship" gets the path "Ship/Gun".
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

Json make_dump(World& world, const DumpSections& sections) {
    Json dump = Json::object();
    dump["frame"] = world.time().frame_count();
    dump["time"] = world.time().time();
    dump["scene"] = world.scene_name();
    Json objects = Json::array();
    for (const GameObject* root : world.roots())
        dump_object(*root, "", objects);
    dump["objects"] = std::move(objects);
    // Present even when no section supplies texts; a section with this key replaces the empty
    // object below.
    dump["texts"] = Json::object();
    dump["time_scale"] = world.time().time_scale();
    // A member with nothing to say (null) is left out, so a dump holds only what is there.
    for (const auto& [key, section] : sections)
        if (Json value = section(world); !value.is_null())
            dump[key] = std::move(value);
    return dump;
}

bool write_dump(const Json& dump, const std::string& path, std::string& error) {
    const std::string text = dump.dump(1) + "\n";
    // mkstemp fills in the X's in place, so temp then holds the real name. Being in the same
    // folder as path keeps the rename within one file system.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    bool ok = true;
    // One write may take only part of the text: if 4096 of 10000 bytes go out, the next starts at
    // 4096. An interrupted call is repeated, and a result of 0 counts as failure, which ends the
    // loop.
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    // mkstemp makes the file readable by its owner only; a dump is an ordinary file.
    ok = ok && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    // Close stands first so that the descriptor is released even after an earlier failure.
    ok = (::close(fd) == 0) && ok;
    // Only a regular file is replaced: whatever else took the path meanwhile is left alone.
    std::string notHere;
    if (ok && !check_output_file(path, "", notHere)) {
        error = notHere;
        std::remove(temp.c_str());
        return false;
    }
    // The rename runs only if all before it succeeded; otherwise the temporary file is removed and
    // path keeps its old content.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": writing failed (" + std::strerror(errno) + ")";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace eng

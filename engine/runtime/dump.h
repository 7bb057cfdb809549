#pragma once
// The state dump written at the end of a run: one JSON object with the frame, the clocks, the
// scene, every object (path, active, layer, position, euler and, for rigid bodies, velocity)
// and the members the engine's modules add (the UI its "texts": path -> string; the game its
// "paused" flag).

#include <functional>
#include <map>
#include <string>

#include "engine/core/world.h"
#include "engine/io/registry.h"

namespace eng {

// Members added to a dump beside the engine core's, by key; one whose function returns null
// is left out of that dump.
using DumpSections = std::map<std::string, std::function<Json(World&)>>;

Json make_dump(World& world, const DumpSections& sections = {});

// Writes the dump atomically: into a temporary file beside `path`, flushed to the disk, then
// renamed over it, so a reader finds the old file or the whole new one, never a part. Only a
// regular file is replaced (check_output_file of files.h, which a caller asks before the run
// too, so a bad path costs no play).
bool write_dump(const Json& dump, const std::string& path, std::string& error);

}  // namespace eng

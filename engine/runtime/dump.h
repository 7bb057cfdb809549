#pragma once
// The state dump written at the end of a headless run: one JSON object with the frame, the
// clocks, the scene, every object (path, active, layer, position, euler and, for rigid
// bodies, velocity) and every UI text (path -> string).

#include <functional>
#include <string>

#include "engine/core/world.h"
#include "engine/io/registry.h"

namespace eng {

Json make_dump(World& world);
// Writes the dump; false with an error text if the file cannot be written.
bool write_dump(World& world, const std::string& path, std::string& error);

// Members that modules above the engine core add: the UI its "texts" (path -> string), the
// game its "paused" flag. A later call for the same key replaces the earlier one.
using DumpSection = std::function<Json(World&)>;
void set_dump_section(const std::string& key, DumpSection section);

}  // namespace eng

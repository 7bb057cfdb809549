#pragma once
// The game's side of the engine: its component types for scene files, and a reset of the
// process-wide statics for tests that need a fresh start.

namespace eng {
class ComponentRegistry;
}

void register_game_components(eng::ComponentRegistry& registry);
void reset_game_statics();

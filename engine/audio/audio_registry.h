#pragma once
// Registration of the sound component types with the scene-file registry.

#include "engine/io/registry.h"

namespace eng {

// AudioSource.
void register_audio_components(ComponentRegistry& registry);

}  // namespace eng

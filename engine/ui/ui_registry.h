#pragma once
// Registration of the UI component types with the scene-file registry.

#include "engine/io/registry.h"

namespace eng {

// Canvas, RectTransform, Image, Text, Button, Toggle, ToggleGroup, Slider, PointerEvents.
void register_ui_components(ComponentRegistry& registry);

}  // namespace eng

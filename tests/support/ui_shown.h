#pragma once
// The children of a UI object that are on screen now, with their boxes: active, laid out, and
// not a hidden graphic (the craft marker without a craft in view). For layout tests that check
// what overlaps what at a window size.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/widgets.h"

namespace test {

struct ShownElement {
    std::string name;
    eng::UiRect rect;
};
std::vector<ShownElement> shown_children(const eng::GameObject& parent);

}  // namespace test

/*
 * Walks only a parent's direct children, in their order, and collects name and screen box for
 * those that pass.
 */
#include "tests/support/ui_shown.h"

namespace test {

std::vector<ShownElement> shown_children(const eng::GameObject& parent) {
    std::vector<ShownElement> shown;
    for (eng::GameObject* child : parent.children()) {
        const auto* rt = child->get_component<eng::RectTransform>();
        eng::UiRect r;
        if (!child->active_self() || !rt || !rt->screen_rect(r))
            continue;
        // A child with no Graphic is kept; only a disabled one drops it.
        if (const auto* g = child->get_component<eng::Graphic>(); g && !g->enabled())
            continue;
        shown.push_back({child->name(), r});
    }
    return shown;
}

}  // namespace test

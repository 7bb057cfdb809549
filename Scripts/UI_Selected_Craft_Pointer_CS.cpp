/*
 * Marks the selected craft in planet view: its name beside it while it is on the screen, otherwise
 * an arrow near the screen's edge pointing its way. late_update projects the craft to screen
 * pixels, and Edge_Point decides between the two and places the arrow. Clear_Of then moves the
 * arrow off the controls, whose list start gathers and whose rects are measured again in each
 * frame that needs them. Without a selected body or a camera, or in another view, both graphics
 * are hidden.
 */
#include "Scripts/UI_Selected_Craft_Pointer_CS.h"

#include <algorithm>
#include <cmath>

#include "Scripts/Camera_Scripts/Camera_Pivot_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "engine/core/world.h"

// Returns false, leaving both outputs untouched, when the point is on the screen. On 1920 x 1080
// with margin 40, a point at (2960, 540) in front of the camera gives direction (1, 0) and the
// place (1880, 540).
bool UI_Selected_Craft_Pointer_CS::Edge_Point(eng::Vec3 p, eng::Vec2 size, float margin,
                                              eng::Vec2& at, eng::Vec2& direction) {
    const eng::Vec2 centre = size * 0.5f;
    // At least one pixel each way, so a margin wider than half the screen cannot turn the box
    // inside out.
    const eng::Vec2 half = glm::max(centre - eng::Vec2(margin), eng::Vec2(1.0f));
    eng::Vec2 d = eng::Vec2(p.x, p.y) - centre;
    if (p.z < 0.0f)
        d = -d;  // behind the camera the projection is mirrored
    if (p.z > 0.0f && std::abs(d.x) <= centre.x && std::abs(d.y) <= centre.y)
        return false;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Straight behind (or a point that is no number): the arrow points down, at the planet.
    direction = std::isfinite(length) && length > 1e-4f ? d / length : eng::Vec2(0.0f, -1.0f);
    // How far along the direction the side borders and the top or bottom border lie. The nearer
    // one is where the arrow leaves the box; a direction parallel to a border never meets it,
    // hence infinity.
    const float tx = direction.x != 0.0f ? half.x / std::abs(direction.x) : INFINITY;
    const float ty = direction.y != 0.0f ? half.y / std::abs(direction.y) : INFINITY;
    at = centre + direction * std::min(tx, ty);
    return true;
}

// Steps from the edge back toward the centre until a box of the given half size overlaps no
// control; boxes that only touch do not overlap. Half sizes of 16 and 24 give steps of 8 pixels.
eng::Vec2 UI_Selected_Craft_Pointer_CS::Clear_Of(eng::Vec2 at, eng::Vec2 direction, eng::Vec2 half,
                                                 const std::vector<eng::UiRect>& controls) {
    const float step = std::max(2.0f, std::min(half.x, half.y) * 0.5f);
    // The limit ends the search where controls cover the whole way; the last point reached is then
    // used.
    for (int i = 0; i < 400; ++i) {
        bool covers = false;
        for (const eng::UiRect& r : controls)
            covers = covers || (at.x + half.x > r.min.x && at.x - half.x < r.max.x &&
                                at.y + half.y > r.min.y && at.y - half.y < r.max.y);
        if (!covers)
            break;
        at -= direction * step;
    }
    return at;
}

void UI_Selected_Craft_Pointer_CS::start() {
    // Gathered once; late_update checks which of them still exist, are enabled and are visible.
    for (eng::Selectable* s : world().find_components<eng::Selectable>(true))
        controls.push_back(s);
}

// Turns canvas units into pixels: at a scale of 1.5, a margin of 40 units becomes 60 pixels.
// Without a usable parent placement, one unit counts as one pixel.
float UI_Selected_Craft_Pointer_CS::pixels_per_unit() const {
    eng::UiPlacement p;
    const eng::GameObject* parent = game_object().parent();
    if (parent && eng::ui_placement(*parent, p) && p.scale.x > 0.0f)
        return p.scale.x;
    return 1.0f;
}

void UI_Selected_Craft_Pointer_CS::hide() {
    if (eng::Text* text = nameText.get())
        text->set_enabled(false);
    if (eng::Image* arrow = arrowImage.get())
        arrow->set_enabled(false);
}

void UI_Selected_Craft_Pointer_CS::late_update() {
    const Camera_Pivot_CS* pivot = Camera_Pivot_CS::Instance.get();
    // A scene without a camera pivot counts as planet view.
    const bool planetView = !pivot || pivot->Current_Type == 1;
    const Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    const Debris_ID_CS* selected = registry ? registry->Selected_Debris_ID_Script.get() : nullptr;
    const eng::GameObject* body = selected ? selected->Body_Transform.get() : nullptr;
    // A camera set on the component goes before the world's main one.
    const eng::Camera* camera = mainCamera.get() ? mainCamera.get() : eng::Camera::main(world());
    if (!planetView || !body || !camera) {
        hide();
        return;
    }
    const eng::InputState& in = world().input();
    const eng::Vec2 screen(static_cast<float>(in.screen_width),
                           static_cast<float>(in.screen_height));
    const eng::Vec3 p = camera->world_to_screen_point(body->position());
    const float unit = pixels_per_unit();
    eng::Vec2 at, direction;
    const bool offScreen = Edge_Point(p, screen, edgeMargin * unit, at, direction);

    if (eng::Image* arrow = arrowImage.get()) {
        arrow->set_enabled(offScreen);
        if (offScreen) {
            // Radians to degrees: a direction to the right gives 0, straight up 90, straight down
            // -90.
            arrow->angle = std::atan2(direction.y, direction.x) * 57.29578f;
            if (eng::RectTransform* rect = arrowTransform.get()) {
                controlRects.clear();
                for (const eng::Ref<eng::Selectable>& ref : controls) {
                    eng::UiPlacement placement;
                    const eng::Selectable* s = ref.get();
                    if (s && s->is_active_and_enabled() &&
                        eng::ui_placement(s->game_object(), placement) && placement.visible)
                        controlRects.push_back(placement.screen());
                }
                eng::UiRect own;
                // If the arrow's rect cannot be measured, it is treated as a point.
                const eng::Vec2 half = rect->screen_rect(own) ? own.size() * 0.5f : eng::Vec2(0);
                rect->set_screen_position(Clear_Of(at, direction, half, controlRects));
            }
        }
    }
    // The arrow was switched off or on above, so hiding the name here keeps the two from showing
    // together.
    if (offScreen) {
        if (eng::Text* text = nameText.get())
            text->set_enabled(false);
        return;
    }
    // Beside the marker on the side toward the screen's centre, so it stays on the screen.
    const bool leftOfCraft = p.x > screen.x * 0.5f;
    const eng::TextAnchor alignment =
        leftOfCraft ? eng::TextAnchor::MiddleRight : eng::TextAnchor::MiddleLeft;
    // For a craft at x = 1500 on a 1920 wide screen, an offset of 20 at scale 1 puts the point at
    // 1480, and the name ends there.
    const eng::Vec2 namePoint(p.x + (leftOfCraft ? -nameOffset : nameOffset) * unit, p.y);
    if (eng::Text* text = nameText.get()) {
        text->set_enabled(true);
        text->text = selected->Name;
        text->alignment = alignment;
        if (eng::RectTransform* rect = nameTransform.get()) {
            // The name's rect hangs off the point on the side it reads from.
            rect->pivot = eng::Vec2(alignment == eng::TextAnchor::MiddleRight ? 1.0f : 0.0f, 0.5f);
            rect->set_screen_position(namePoint);
        }
    }
}

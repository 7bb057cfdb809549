/*
 * On a matching device the scale is replaced outright, while the lift is added to the anchored
 * height already set.
 */
#include "Scripts/UI_Adjuster_CS.h"

#include "engine/core/world.h"
#include "engine/ui/widgets.h"

void UI_Adjuster_CS::start() {
    if (world().input().device_model.find("iPad") != std::string::npos) {
        game_object().set_local_scale(eng::Vec3(adjustScale));
        if (auto* rect = game_object().get_component<eng::RectTransform>())
            rect->anchoredPosition.y += adjustHeight;
    }
    world().destroy(this);
}

/*
 * Every getter and setter obtains the settings through settings_in_use() and reaches its field by
 * a member pointer. Without settings, a getter reads the same member of a freshly built
 * RenderSettings, so no default is repeated here. The distance and sample count setters check or
 * round their argument before the lookup.
 */
#include "Scripts/Render_Pipeline_Control_CS.h"

#include <cmath>

#include "engine/core/log.h"

eng::RenderSettings* Render_Pipeline_Control_CS::settings_in_use() {
    eng::RenderSettings* settings = eng::current_render_settings();
    // One flag serves all three settings, for reads and writes alike, so repeated access without
    // settings does not flood the log.
    if (!settings && !missingReported) {
        missingReported = true;
        eng::log(
            "Render_Pipeline_Control_CS: no render pipeline settings in use; "
            "shadow and anti-aliasing settings are left alone");
    }
    return settings;
}

float Render_Pipeline_Control_CS::ShadowDistance() {
    const eng::RenderSettings* s = settings_in_use();
    return s ? s->*ShadowDistance_FieldInfo : eng::RenderSettings{}.*ShadowDistance_FieldInfo;
}

void Render_Pipeline_Control_CS::ShadowDistance(float distance) {
    // NaN and infinities are turned away before the lookup, leaving the stored distance as it was.
    if (!std::isfinite(distance)) {
        eng::log("Render_Pipeline_Control_CS: shadow distance {} refused", distance);
        return;
    }
    if (eng::RenderSettings* s = settings_in_use())
        s->*ShadowDistance_FieldInfo = distance;
}

bool Render_Pipeline_Control_CS::Shadow() {
    const eng::RenderSettings* s = settings_in_use();
    return s ? s->*Shadow_FieldInfo : eng::RenderSettings{}.*Shadow_FieldInfo;
}

void Render_Pipeline_Control_CS::Shadow(bool castShadows) {
    if (eng::RenderSettings* s = settings_in_use())
        s->*Shadow_FieldInfo = castShadows;
}

Render_Pipeline_Control_CS::MsaaQuality Render_Pipeline_Control_CS::MSAA() {
    const eng::RenderSettings* s = settings_in_use();
    const int samples = s ? s->*MSAA_FieldInfo : eng::RenderSettings{}.*MSAA_FieldInfo;
    return static_cast<MsaaQuality>(samples);
}

void Render_Pipeline_Control_CS::MSAA(MsaaQuality quality) {
    const int n = static_cast<int>(quality);
    // Tested from the highest level down, so 6 becomes 4, 3 becomes 2, and 0 or a negative count
    // becomes 1.
    const int samples = n >= 8 ? 8 : n >= 4 ? 4 : n >= 2 ? 2 : 1;
    if (eng::RenderSettings* s = settings_in_use())
        s->*MSAA_FieldInfo = samples;
}

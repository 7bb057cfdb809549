#pragma once
// Read and write access to three settings of the render pipeline in use that the options
// panel does not offer: the shadow distance, whether the main light casts shadows, and the
// multisample anti-aliasing level. Each access looks up the settings in use anew; with none in
// use (no engine yet) a read gives the setting's default and a write does nothing, and the
// first such access says so once on the log.

#include <cstdint>

#include "engine/render/render_settings.h"

class Render_Pipeline_Control_CS {
public:
    Render_Pipeline_Control_CS() = delete;

    // Multisample anti-aliasing quality: its value is the sample count.
    enum class MsaaQuality : int32_t { Disabled = 1, _2x = 2, _4x = 4, _8x = 8 };

    // Handles to the three settings, one per named member of the pipeline settings.
    static inline float eng::RenderSettings::*const ShadowDistance_FieldInfo =
        &eng::RenderSettings::shadowDistance;
    static inline bool eng::RenderSettings::*const Shadow_FieldInfo =
        &eng::RenderSettings::mainLightShadows;
    static inline int eng::RenderSettings::*const MSAA_FieldInfo =
        &eng::RenderSettings::antiAliasing;

    // Scene units.
    static float ShadowDistance();
    static void ShadowDistance(float distance);
    static bool Shadow();
    static void Shadow(bool castShadows);
    static MsaaQuality MSAA();
    // Any other count is stored as the next lower of 1, 2, 4 and 8 (below 1: off).
    static void MSAA(MsaaQuality quality);

    // Whether the missing settings were reported (tests start over with false).
    static inline bool missingReported = false;

private:
    static eng::RenderSettings* settings_in_use();
};

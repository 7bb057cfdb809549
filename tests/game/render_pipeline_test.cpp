// The static access to the shadow and anti-aliasing settings of the render pipeline in use.

#include <gtest/gtest.h>

#include <memory>

#include "Scripts/Render_Pipeline_Control_CS.h"
#include "tests/support/headless_engine.h"

namespace {

using Control = Render_Pipeline_Control_CS;
using Msaa = Render_Pipeline_Control_CS::MsaaQuality;

TEST(RenderPipelineControl, ReadsAndWritesTheSettingsInUse) {
    test::HeadlessEngine headless;
    eng::RenderSettings& settings = headless.engine().render_settings();

    // The setting is checked from both sides: written through the static access and read in the
    // engine, then changed in the engine and read back.
    Control::ShadowDistance(120.0f);
    EXPECT_EQ(settings.shadowDistance, 120.0f);
    settings.shadowDistance = 35.0f;
    EXPECT_EQ(Control::ShadowDistance(), 35.0f) << "looked up anew, not cached";
    Control::ShadowDistance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(settings.shadowDistance, 35.0f) << "a NaN is refused";

    Control::Shadow(false);
    EXPECT_FALSE(settings.mainLightShadows);
    EXPECT_FALSE(Control::Shadow());
    Control::Shadow(true);
    EXPECT_TRUE(settings.mainLightShadows);

    struct Case {
        int written;
        int stored;
    };
    // Counts other than 1, 2, 4 and 8 go down to the nearest of these: 3 is stored as 2, 6 as 4
    // and 16 as 8, while 0 and -4 come up to 1.
    const Case cases[] = {{1, 1}, {2, 2}, {4, 4}, {8, 8}, {3, 2}, {6, 4}, {16, 8}, {0, 1}, {-4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        Control::MSAA(static_cast<Msaa>(c.written));
        EXPECT_EQ(settings.antiAliasing, c.stored);
        EXPECT_EQ(Control::MSAA(), static_cast<Msaa>(c.stored));
    }
}

TEST(RenderPipelineControl, FollowsTheEngineInUseAndSaysOnceWhenThereIsNone) {
    // The flag is static and outlives a test, so a report made earlier in the same process would
    // suppress the one expected below.
    Control::missingReported = false;
    // Held by pointer so that it can be destroyed midway, leaving no engine alive.
    auto first = std::make_unique<test::HeadlessEngine>();
    {
        test::HeadlessEngine second;
        Control::MSAA(Msaa::_4x);
        EXPECT_EQ(second.engine().render_settings().antiAliasing, 4) << "the newest engine's";
        EXPECT_EQ(first->engine().render_settings().antiAliasing, 1);
    }
    first.reset();

    // Capturing starts once both engines are gone, so the single line counted comes from the six
    // calls below.
    test::LogCapture log;
    EXPECT_EQ(Control::ShadowDistance(), eng::RenderSettings{}.shadowDistance) << "the default";
    Control::ShadowDistance(5.0f);
    // With no settings to write to, the false is dropped and the read after it still gives true.
    Control::Shadow(false);
    EXPECT_TRUE(Control::Shadow());
    Control::MSAA(Msaa::_8x);
    EXPECT_EQ(Control::MSAA(), Msaa::Disabled);
    ASSERT_EQ(log.lines().size(), 1u) << "reported once";
    EXPECT_TRUE(log.contains("no render pipeline settings in use"));

    test::HeadlessEngine again;
    Control::ShadowDistance(5.0f);
    EXPECT_EQ(again.engine().render_settings().shadowDistance, 5.0f) << "works again";
}

}  // namespace

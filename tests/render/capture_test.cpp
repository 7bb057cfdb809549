// Screen capture: the PNG is written when the frame ends, into folders made as needed, the
// right way up, and failures are reported without a crash.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <fstream>

#include "tests/render/offscreen.h"
#include "tests/support/headless_engine.h"

namespace {

namespace fs = std::filesystem;

TEST(Capture, WritesTheFinishedFrameTheRightWayUp) {
    const fs::path dir = fs::temp_directory_path() / "orbit_capture_test";
    fs::remove_all(dir);
    const fs::path file = dir / "Shots" / "deeper" / "frame.png";
    test::Offscreen view(200, 100);
    ASSERT_TRUE(view.ready());
    view.camera({0, 0, -10});
    // A red body in the top half of the screen, a blue one at the bottom.
    view.body(eng::MeshShape::Box, {0, 2.5f, 0}, 2.0f, {0, 0, 0, 1})->emission = {1, 0, 0, 1};
    view.body(eng::MeshShape::Box, {0, -2.5f, 0}, 2.0f, {0, 0, 0, 1})->emission = {0, 0, 1, 1};
    view.renderer().request_capture(file.string());
    view.world().frame(1.0f / 60.0f);
    EXPECT_FALSE(fs::exists(file)) << "written when the frame is presented, not before";
    std::vector<unsigned char> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(view.renderer().read_pixels(shown, w, h));
    view.renderer().present();
    ASSERT_TRUE(fs::exists(file));

    int pw = 0, ph = 0, n = 0;
    unsigned char* png = stbi_load(file.string().c_str(), &pw, &ph, &n, 4);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(pw, 200);
    EXPECT_EQ(ph, 100);
    // PNG rows run from the top: the red body is near row 25, the blue one near row 75.
    auto at = [&](int x, int row) { return png + (row * pw + x) * 4; };
    EXPECT_GT(at(100, 25)[0], 200);
    EXPECT_LT(at(100, 25)[2], 30);
    EXPECT_GT(at(100, 75)[2], 200);
    EXPECT_EQ(at(0, 0)[3], 255) << "opaque";
    // Every pixel is the one that was on screen.
    int differing = 0;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            for (int c = 0; c < 3; ++c)
                if (at(x, ph - 1 - y)[c] != shown[static_cast<size_t>((y * w + x) * 4 + c)])
                    ++differing;
    EXPECT_EQ(differing, 0);
    stbi_image_free(png);

    // Only the frame it was asked for.
    fs::remove(file);
    view.frame();
    EXPECT_FALSE(fs::exists(file));
    fs::remove_all(dir);
}

TEST(Capture, AnUnwritablePathIsReportedAndTheGameGoesOn) {
    test::LogCapture captured;
    test::Offscreen view(64, 64);
    ASSERT_TRUE(view.ready());
    view.camera({0, 0, -10});
    const fs::path blocker = fs::temp_directory_path() / "orbit_capture_blocker";
    fs::remove_all(blocker);
    { std::ofstream(blocker) << "a file, not a folder"; }
    view.renderer().request_capture((blocker / "shot.png").string());
    view.frame();
    view.frame();
    EXPECT_TRUE(captured.contains("screenshot")) << "the failure is logged";
    fs::remove(blocker);
}

TEST(Capture, WithoutARendererTheShotIsSkippedAndSaidSo) {
    test::LogCapture captured;
    eng::World world;
    eng::request_screen_capture(world, "/tmp/never.png");
    EXPECT_TRUE(captured.contains("no renderer"));
}

}  // namespace

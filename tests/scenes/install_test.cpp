// The game installed with cmake --install into a fresh prefix runs from any folder, finding its
// content beside its executable.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(Install, TheInstalledGameRunsFromAnotherFolder) {
    const fs::path prefix = fs::temp_directory_path() / "prefix";
    const std::string install = std::string(ORBIT_CMAKE) + " --install " + ORBIT_BUILD_DIR +
                                " --prefix " + prefix.string() + " >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    for (const char* file : {"bin/orbit_sandbox", "share/orbit-sandbox/content/build.json",
                             "share/orbit-sandbox/content/scenes/blue_marble.json",
                             "share/orbit-sandbox/content/sounds/launch.wav",
                             "share/applications/orbit-sandbox.desktop",
                             "share/icons/hicolor/scalable/apps/orbit-sandbox.svg"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;

    // From the root folder, with no hint where the content is: only the install layout tells.
    // The installed build list is turned round, so the first scene shows which list was read.
    std::ofstream(prefix / "share/orbit-sandbox/content/build.json", std::ios::trunc)
        << R"({"scenes": ["sandbox", "blue_marble"]})";
    const fs::path dump = fs::temp_directory_path() / "installed.json";
    const std::string run = "cd / && env -u ORBIT_CONTENT_DIR " +
                            (prefix / "bin" / "orbit_sandbox").string() +
                            " --headless --frames 60 --dump " + dump.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << run;
    std::ifstream in(dump);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\"scene\": \"sandbox\""), std::string::npos);
    EXPECT_NE(text.find("\"frame\": 60"), std::string::npos);
}

}  // namespace

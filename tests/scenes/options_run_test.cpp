// The player's options across runs of the game itself, sharing one configuration folder: the
// first start, a run that quits, and one killed after going to the background.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/io/preferences.h"
#include "tests/support/headless_engine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

eng::Json read_json(const fs::path& path) {
    std::ifstream in(path);
    return eng::Json::parse(in, nullptr, false);
}

// Each test has a configuration folder of its own, which the game it starts inherits.
class OptionsRun : public ::testing::Test {
protected:
    void SetUp() override {
        work = fs::temp_directory_path() /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(work);
        fs::create_directories(work / "config");
        ASSERT_EQ(setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1), 0);
        file = work / "config" / "orbit-sandbox" / eng::Preferences::kFileName;
        const eng::Json build = read_json(test::content_root() + "/build.json");
        ASSERT_TRUE(build["scenes"].is_array() && build["scenes"].size() > 1);
        sceneAfterLoader = build["scenes"][1].get<std::string>();
    }
    // Runs the game to its end, with the environment changed by `env` options; its exit code.
    int run(const std::string& env, const std::string& args) {
        const std::string command = "env " + env + " " + ORBIT_SANDBOX_EXE + " " + args + " >" +
                                    (work / "log.txt").string() + " 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Starts the game in the background; its process id, or -1.
    static pid_t start(std::vector<std::string> args) {
        args.insert(args.begin(), ORBIT_SANDBOX_EXE);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    eng::Json stored_options() const {
        const std::string text =
            eng::Preferences(file.parent_path().string()).get_string("save_data");
        const eng::Json record = eng::Json::parse(text, nullptr, false);
        return record.is_object() ? record.value("Saved_Option_Data", eng::Json()) : eng::Json();
    }
    ino_t inode() const {
        struct stat info = {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    fs::path work, file;
    std::string sceneAfterLoader;
};

TEST_F(OptionsRun, AFirstStartHasTheDefaultsAndItsQuitStoresThem) {
    const fs::path dump = work / "first.json";
    ASSERT_EQ(run("", "--headless --frames 5 --dump " + dump.string()), 0);
    const eng::Json d = read_json(dump);
    ASSERT_FALSE(d.is_discarded());
    EXPECT_EQ(d["scene"], sceneAfterLoader) << "the loader opened build index 1";
    const eng::Json defaults = {{"Rendering_Index", 0}, {"Target_FPS_Index", 0},
                                {"Enable_Bloom", true}, {"Draw_Trail", true},
                                {"Planet_Shade", true}, {"Enable_BGM", true},
                                {"Enable_Sound", true}, {"Spawn_Debris", true},
                                {"Show_Log", false},    {"Debris_Limit_Index", 0}};
    EXPECT_EQ(d["options"], defaults);
    EXPECT_EQ(stored_options(), defaults) << "the end of a --frames run is a quit, which saves";

    // A second run that changes nothing leaves the file as it was.
    const ino_t first = inode();
    ASSERT_EQ(run("", "--headless --frames 5"), 0);
    EXPECT_EQ(inode(), first);
}

TEST_F(OptionsRun, AnOptionChangedBeforeTheBackgroundSurvivesAKill) {
    const fs::path script = work / "limit.txt";
    std::ofstream(script) << "10 tap Limit_Button   # 200 -> 400\n30 pause\n";
    // Ten hours of game: only the kill ends it.
    const pid_t pid = start({"--headless", "--scene", "blue_marble", "--frames", "2160000",
                             "--input", script.string()});
    ASSERT_GT(pid, 0);

    // The save on the way to the background is the only thing that writes the file.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it was still running";
    ASSERT_TRUE(fs::exists(file)) << "nothing saved on the way to the background";
    EXPECT_EQ(stored_options().value("Debris_Limit_Index", -1), 1);

    const fs::path dump = work / "restarted.json";
    ASSERT_EQ(run("", "--headless --frames 3 --dump " + dump.string()), 0);
    const eng::Json d = read_json(dump);
    ASSERT_FALSE(d.is_discarded());
    EXPECT_EQ(d["scene"], sceneAfterLoader);
    EXPECT_EQ(d["options"]["Debris_Limit_Index"], 1) << "the option is back";
    EXPECT_EQ(d["options"]["Enable_Bloom"], true);
}

// However a run ends, the game is told it quits, and saves: the end of its frames, headless or
// drawn offscreen, Escape, and a stop signal.
TEST_F(OptionsRun, EveryWayARunEndsSavesAsAQuit) {
    const std::string tap = (work / "tap.txt").string();
    std::ofstream(tap) << "10 tap Limit_Button\n";
    const std::string escape = (work / "escape.txt").string();
    std::ofstream(escape) << "10 tap Limit_Button\n15 key escape\n";
    // The signalled run shows it got going by saving on the way to the background; what it
    // saves when it stops comes after a second step of the limit.
    const std::string twice = (work / "twice.txt").string();
    std::ofstream(twice) << "10 tap Limit_Button\n12 pause\n13 resume\n20 tap Limit_Button\n";
    const std::string shot = (work / "shot.png").string();
    const struct Case {
        const char* name;
        std::vector<std::string> args;
        bool signalled;  // stopped by SIGTERM instead of ending by itself
        int stored;      // the limit index stored at the end
    } cases[] = {
        {"frames, headless", {"--headless", "--frames", "20", "--input", tap}, false, 1},
        {"frames, offscreen",
         {"--frames", "20", "--size", "640x360", "--screenshot", shot, "--input", tap},
         false,
         1},
        {"escape", {"--headless", "--frames", "2160000", "--input", escape}, false, 1},
        {"SIGTERM", {"--headless", "--frames", "2160000", "--input", twice}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file.parent_path());
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--scene", "blue_marble"});
        if (!c.signalled) {
            std::string line;
            for (const std::string& a : args)
                line += " " + a;
            // No window system: the drawn run goes offscreen. Mesa's llvmpipe keeps a few
            // bytes per GL context that it never frees, so leak checks are off for it.
            EXPECT_EQ(run("-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                          "ASAN_OPTIONS=detect_leaks=0",
                          line),
                      0);
        } else {
            const pid_t pid = start(args);
            ASSERT_GT(pid, 0);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!fs::exists(file) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::this_thread::sleep_for(std::chrono::seconds(1));
            ASSERT_EQ(kill(pid, SIGTERM), 0);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM);
        }
        EXPECT_EQ(stored_options().value("Debris_Limit_Index", -1), c.stored);
    }
}

TEST_F(OptionsRun, AStoredFileThatIsNotJsonIsKeptAsideAndTheGameStarts) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "{\"save_data\": \"{\\\"Saved_Opt";  // cut off mid-save by an editor
    const fs::path dump = work / "after.json";
    ASSERT_EQ(run("", "--headless --frames 3 --dump " + dump.string()), 0);
    EXPECT_EQ(read_json(dump)["options"]["Debris_Limit_Index"], 0);
    std::ifstream log(work / "log.txt");
    const std::string said{std::istreambuf_iterator<char>(log), {}};
    EXPECT_NE(said.find(file.string() + " is not valid JSON"), std::string::npos) << said;
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        aside += entry.path().filename().string().rfind("preferences.json.corrupt-", 0) == 0;
    EXPECT_EQ(aside, 1);
}

}  // namespace

namespace {

// Whether the dump shows the object at `path` active.
bool active_in(const eng::Json& dump, const std::string& path) {
    for (const eng::Json& object : dump["objects"])
        if (object["path"] == path)
            return object["active"].get<bool>();
    ADD_FAILURE() << path << " is not in the dump";
    return false;
}

}  // namespace

// The whole way a player takes: the loader opens the menu, `>` picks the second stage and the
// launch opens it behind a fade, the event log is switched on in the options panel, the game
// quits. The next start, with the same configuration folder, has the log on in the stage it
// opens.
TEST_F(OptionsRun, AnOptionChosenOnThePanelIsThereAfterARestart) {
    const fs::path script = work / "first.txt", dump = work / "first.json";
    std::ofstream(script) << "70 tap Stage_Next_Button\n"
                             "80 tap Stage_Launch_Button\n"
                             "250 tap Options_Button\n"
                             "260 tap Log_Toggle\n"
                             "270 tap Options_Close_Button\n";
    ASSERT_EQ(
        run("", "--headless --frames 400 --input " + script.string() + " --dump " + dump.string()),
        0);
    const eng::Json first = read_json(dump);
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first["scene"], "twin_worlds");
    EXPECT_EQ(first["options"]["Show_Log"], true);
    EXPECT_TRUE(active_in(first, "HUD/Log_Panel"));
    EXPECT_FALSE(first["paused"].get<bool>()) << "the closed panel resumed the game";
    EXPECT_EQ(stored_options().value("Show_Log", false), true);

    // The stage chosen in the menu is not kept: the restart shows the first stage again.
    const fs::path again = work / "again.txt", second = work / "second.json";
    std::ofstream(again) << "70 tap Stage_Launch_Button\n";
    ASSERT_EQ(
        run("", "--headless --frames 250 --input " + again.string() + " --dump " + second.string()),
        0);
    const eng::Json restarted = read_json(second);
    ASSERT_TRUE(restarted.is_object());
    EXPECT_EQ(restarted["scene"], "blue_marble");
    EXPECT_EQ(restarted["options"]["Show_Log"], true);
    EXPECT_TRUE(active_in(restarted, "HUD/Log_Panel")) << "the stored option is applied";
}

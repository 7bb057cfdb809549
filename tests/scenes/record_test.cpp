// --record: a game played headless (by a script, with its own frame times or fixed ones, with
// rewinds in it) is written as an input script that plays it again: the replay's dump equals
// the recorded run's. The record is on disk while the run goes, and finished by a stop signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/input/recorder.h"
#include "engine/input/script.h"
#include "engine/runtime/dump.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

// POSIX leaves this declaration to the program. It hands the test's own environment to the games
// started with execve and posix_spawn.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Also used on a record that another process is still writing, where it returns what has reached
// the file so far. A missing file reads as empty.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// With exceptions turned off, a missing or broken file gives a discarded value, which callers can
// test for, instead of a throw.
eng::Json read_json(const fs::path& path) {
    std::ifstream in(path);
    return eng::Json::parse(in, nullptr, false);
}

// Runs the game with `args`; its exit code (what it printed goes to `log`).
int run(const std::string& args, const fs::path& log) {
    // The shell splits this line, so blanks separate the arguments. Output is redirected before
    // errors are joined to it, which puts both in the log.
    const std::string command =
        std::string(ORBIT_SANDBOX_EXE) + " " + args + " >" + log.string() + " 2>&1";
    const int status = std::system(command.c_str());
    // An end by signal becomes 128 plus its number, as shells report it, so it can't be mistaken
    // for exit code 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A failed ASSERT leaves only this function; the calling test goes on with its next statement.
void expect_same_dump(const eng::Json& recorded, const eng::Json& replayed) {
    ASSERT_FALSE(recorded.is_discarded());
    ASSERT_FALSE(replayed.is_discarded());
    for (const char* key : {"scene", "frame", "time", "time_scale", "paused", "texts"})
        EXPECT_EQ(recorded[key], replayed[key]) << key;
    // The size check keeps the loop's index inside both lists, and the loop stops at the first
    // differing object instead of printing two whole worlds.
    ASSERT_EQ(recorded["objects"].size(), replayed["objects"].size());
    for (size_t i = 0; i < recorded["objects"].size(); ++i)
        ASSERT_EQ(recorded["objects"][i], replayed["objects"][i]) << "object " << i;
}

TEST(Record, AScriptedGameReplaysFromItsRecordToTheSameDump) {
    const fs::path dir = fs::temp_directory_path();
    // More lines are appended straight to this text, so the script file has to end with a line
    // break or its last line would merge with "100 down".
    const std::string launches = read_text(test::content_root() + "/scripts/launch_twenty.txt");
    // Drags on free screen turn the camera, the wheel-pinch fingers zoom, keys switch planets
    // and launch, the game goes to the background and back, and it rewinds once.
    const std::string play = launches +
                             "100 down 3 300 300\n101 move 3 320.25 301.5\n102 move 3 340.125 "
                             "310\n103 up 3\n"
                             "150 down 501 500 360\n150 down 502 700 360\n151 move 502 760 360\n"
                             "152 up 501\n152 up 502\n"
                             "200 key e\n260 key mouse1\n330 pause\n340 resume\n"
                             "900 tap Rewind_Button\n";
    struct Case {
        std::string name;
        std::string script;  // the recorded run's input
        std::string flags;   // of the recorded run
    };
    // The second case sets its frame time by a flag that the replay isn't given, so the record
    // itself has to carry it. In the third, the dt lines stand before lines of earlier frames, so
    // the script isn't in frame order.
    const Case cases[] = {
        {"frames of 1/60 s", play, ""},
        {"frames of 1/45 s", play, "--frame-time 0.0222222"},
        // Uneven frames as a window has them: the script's own frame times.
        {"uneven frames",
         "0 dt 0.016\n90 dt 0.031\n95 dt 0.0069444\n300 dt 0.05\n301 dt 0.012\n"
         "700 dt 0.3333\n702 dt 0.017\n" +
             play,
         ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbered file names keep one case from reading the files of the case before.
        const std::string id = std::to_string(++n);
        const fs::path script = dir / ("played" + id + ".txt");
        const fs::path record = dir / ("record" + id + ".txt");
        const fs::path recorded = dir / ("recorded" + id + ".json");
        const fs::path replayed = dir / ("replayed" + id + ".json");
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the game starts.
        std::ofstream(script) << c.script;
        ASSERT_EQ(
            run("--headless --scene blue_marble --seed 7 --frames 1300 --input " + script.string() +
                    " --record " + record.string() + " --dump " + recorded.string() + " " + c.flags,
                dir / "record.log"),
            0)
            << read_text(dir / "record.log");
        const std::string text = read_text(record);
        // The end line must say 1300, the frames asked for, although the rewind at 900 takes the
        // game back on the way.
        for (const char* line :
             {"# scene blue_marble\n", "# seed 7\n", "\n0 dt ", "\n0 screen ",
              " tap Rewind_Button\n", "\n330 pause\n", "# end after 1300 frames"})
            EXPECT_NE(text.find(line), std::string::npos) << "no '" << line << "' in the record";
        // Neither scene nor seed nor frames nor frame time on the command line: the record
        // says them.
        ASSERT_EQ(run("--headless --input " + record.string() + " --dump " + replayed.string(),
                      dir / "replay.log"),
                  0)
            << read_text(dir / "replay.log");
        expect_same_dump(read_json(recorded), read_json(replayed));
    }
}

// Runs the game with `args` where no file may grow past `maxBytes` (as on a full disk: a
// write past it fails); its exit code, and what it printed in `output`.
int run_with_file_limit(std::vector<std::string> args, rlim_t maxBytes, std::string& output) {
    // The arguments are taken by value, so the program's path can be put in front as argv[0]
    // without changing the caller's list.
    args.insert(args.begin(), ORBIT_SANDBOX_EXE);
    // These pointers lead into the strings of args, which must not change again before execve; the
    // null added below ends the list.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return -1;
    // Forked by hand because the limit must be set between fork and exec: it then binds the game
    // alone and not the test process.
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{maxBytes, maxBytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        // An ignored signal stays ignored across execve, so the game inherits this and sees a
        // failed write.
        signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        // Both outputs go into the pipe, which the file size limit doesn't cover, so the error
        // message gets through whole.
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        execve(argv[0], argv.data(), environ);
        // Reached only if execve fails. _exit leaves without running the exit handlers copied from
        // the test process.
        _exit(127);
    }
    // The parent has to drop its write end, or the read loop would wait forever for an end of
    // file.
    close(out[1]);
    char buffer[4096];
    output.clear();
    // The pipe is emptied before waitpid: a game blocked on a full pipe would not end, and the
    // wait would not return.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Record, ARecordOrDumpThatCannotBeWrittenFailsTheRunAndKeepsWholeLines) {
    const fs::path dir = fs::temp_directory_path() / "full_disk";
    // Clears what an earlier run left behind, since an old dump would fail the check that none
    // exists.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "keys.txt";
    {
        std::ofstream out(script);
        // One key at each odd frame from 1 to 399, 200 in all, keeps the record growing until it
        // passes the limit.
        for (int frame = 1; frame < 400; frame += 2)
            out << frame << " key a\n";
    }
    const fs::path record = dir / "r.txt";
    const fs::path dump = dir / "d.json";
    constexpr rlim_t kRoom = 2000;  // the record's first lines fit, its game does not
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // The path the game's error output must name.
        fs::path file;
    };
    const Case cases[] = {
        {"record",
         {"--headless", "--scene", "sandbox", "--frames", "400", "--input", script.string(),
          "--record", record.string()},
         record},
        {"dump",
         {"--headless", "--scene", "sandbox", "--frames", "3", "--dump", dump.string()},
         dump},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        // Both failures share exit code 3, so the path in the output is what tells which file
        // could not be written.
        EXPECT_EQ(run_with_file_limit(c.args, kRoom, output), 3) << output;
        EXPECT_NE(output.find(c.file.string()), std::string::npos) << output;
    }
    // What the record holds is whole lines, a record cut short that plays to its last frame.
    const std::string text = read_text(record);
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.size(), kRoom);
    EXPECT_EQ(text.back(), '\n') << text.substr(text.size() > 80 ? text.size() - 80 : 0);
    eng::InputScript replay;
    std::string error;
    ASSERT_TRUE(replay.load(record.string(), error)) << error;
    EXPECT_TRUE(replay.cut_short());
    ASSERT_FALSE(replay.events().empty());
    // Without an end line the length comes from the last event: frames count from 0, so a last
    // event in frame 150 means 151 frames.
    EXPECT_EQ(replay.frames(), replay.events().back().frame + 1);
    EXPECT_FALSE(fs::exists(dump)) << "no part of a dump is left";
    fs::remove_all(dir);
}

TEST(Record, AKilledRunLeavesARecordThatReplaysToItsLastFrame) {
    const fs::path dir = fs::temp_directory_path() / "killed";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "keys.txt";
    {
        std::ofstream out(script);
        // A key every 60 frames, at 1, 61, 121 and so on, spreads input over the run, so the
        // record has events wherever the kill falls.
        for (int frame = 1; frame < 2000000; frame += 60)
            out << frame << " key a\n";
    }
    const fs::path record = dir / "r.txt";
    std::vector<std::string> args = {
        ORBIT_SANDBOX_EXE, "--headless", "--scene", "sandbox",       "--frames", "2160000",
        "--frame-time",    "0.01",       "--input", script.string(), "--record", record.string()};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so 0 is the success value.
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    // SIGKILL can't be caught, so the game gets no chance to finish the record; the file holds
    // just what was written before.
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    // Reaps the process, which also makes sure it has stopped writing before the record is read.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    const std::string text = read_text(record);
    ASSERT_FALSE(text.empty());
    // This shows that the kill came in mid-run: a record of a finished run has that line.
    EXPECT_EQ(text.find("# end after"), std::string::npos);
    EXPECT_EQ(text.back(), '\n') << "the record ends at a line end";
    eng::InputScript replay;
    std::string error;
    ASSERT_TRUE(replay.load(record.string(), error)) << error;
    ASSERT_TRUE(replay.cut_short());
    ASSERT_FALSE(replay.events().empty());
    const fs::path replayed = dir / "replayed.json";
    // No frame count is given, so the replay has to work out from the record where to stop.
    ASSERT_EQ(run("--headless --input " + record.string() + " --dump " + replayed.string(),
                  dir / "replay.log"),
              0)
        << read_text(dir / "replay.log");
    // The value is dereferenced here, after the checks above that the record loaded, was cut short
    // and holds events.
    EXPECT_EQ(read_json(replayed)["frame"], *replay.frames());
    EXPECT_NE(read_text(dir / "replay.log").find("has no end line"), std::string::npos);
    fs::remove_all(dir);
}

TEST(Record, TheRecordIsOnDiskDuringTheRunAndCompleteAfterAStopSignal) {
    const fs::path dir = fs::temp_directory_path();
    const fs::path record = dir / "stopped.txt";
    const fs::path dump = dir / "stopped.json";
    const fs::path script = dir / "stopped_input.txt";
    std::ofstream(script) << "0 dt 0.02\n30 tap Launch_Button\n200 key mouse1\n";
    std::vector<std::string> args = {ORBIT_SANDBOX_EXE, "--headless",    "--scene", "blue_marble",
                                     "--frames",        "2160000",       "--input", script.string(),
                                     "--record",        record.string(), "--dump",  dump.string()};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    // Read while the game is still running, so the line must already have been flushed to the
    // file.
    const std::string during = read_text(record);
    EXPECT_NE(during.find("\n0 dt 0.02\n"), std::string::npos)
        << "a second into the run its frames are on disk:\n"
        << during.substr(0, 400);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A normal exit is required: the game has to handle SIGTERM, finish its files and leave by
    // itself with 128 + 15 = 143, rather than be ended by the signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);

    const eng::Json stopped = read_json(dump);
    ASSERT_FALSE(stopped.is_discarded());
    // Where the signal lands varies, so the frame count is taken from the dump. The script has no
    // rewind, so this number is also the count of frames played, which the record's end line must
    // match.
    const long frames = stopped["frame"].get<long>();
    const std::string text = read_text(record);
    EXPECT_NE(text.find("# end after " + std::to_string(frames) + " frames\n"), std::string::npos)
        << text.substr(text.size() > 200 ? text.size() - 200 : 0);
    const fs::path replayed = dir / "stopped_replay.json";
    ASSERT_EQ(run("--headless --frames " + std::to_string(frames) + " --input " + record.string() +
                      " --dump " + replayed.string(),
                  dir / "replay.log"),
              0)
        << read_text(dir / "replay.log");
    expect_same_dump(stopped, read_json(replayed));
}

}  // namespace

namespace {

// While a record is written, the HUD shows its small "REC" mark; without one it shows none.
TEST(Record, TheHudShowsARecordingMarkWhileARecordIsWritten) {
    for (bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "not recording");
        test::HeadlessEngine headless;
        eng::InputRecorder recorder;
        if (recording) {
            std::string error;
            ASSERT_TRUE(recorder.open((fs::temp_directory_path() / "mark_record.txt").string(),
                                      "blue_marble", 0, 1280, 720, error))
                << error;
            // Attached before the stage is loaded, so the recorder is in place from its first
            // frame.
            headless.runner().set_recorder(&recorder);
        }
        headless.load("blue_marble");
        headless.frames(2);
        eng::World& world = headless.world();
        const auto* dot = world.find("HUD/Record_Mark/Dot")->get_component<eng::Image>();
        const auto* label = world.find("HUD/Record_Mark/Label")->get_component<eng::Text>();
        EXPECT_EQ(dot->enabled(), recording);
        EXPECT_EQ(label->enabled(), recording);
        EXPECT_EQ(label->text, "REC") << "the same text either way: a replay dumps the same";
        // The recorder is declared after the engine and so destroyed before it; detaching it
        // leaves the runner no pointer to a dead object.
        headless.runner().set_recorder(nullptr);
    }
}

}  // namespace

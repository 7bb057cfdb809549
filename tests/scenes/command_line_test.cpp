// The executable as a player or a script meets it: flags it refuses, what --help and
// --version say, stopping on a signal with the dump written, and the dump itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

// Runs the built game as a child process and judges it by its exit code, the text it prints and
// the files it leaves. Most tests go through run(), which blocks until the game ends; the
// stop-signal test uses start() instead, because it needs the process id while the game still
// plays. The codes expected are 2 for a refused command line, 1 for content that fails to load and
// 128 plus the signal number for a stop. Logs, scripts and outputs have fixed names in the
// temporary folder, so the tests must run one after another. The last test starts no process and
// asks an engine inside the test for its dump.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the game with `args` (split on spaces) in `folder`, for at most a minute; its exit
// code, and what it printed.
int run(const std::string& args, std::string* output = nullptr, const fs::path& folder = ".") {
    const fs::path log = fs::temp_directory_path() / "command_line_test.log";
    // The cd comes first so that relative file names in `args` are resolved in `folder`. If the
    // minute runs out, timeout itself exits with 124, so a hang shows up as a wrong exit code
    // instead of stopping the tests. Standard error is joined to standard output after the
    // redirection, so both end up in the log.
    const std::string command = "cd " + folder.string() + " && timeout 60 " +
                                std::string(ORBIT_SANDBOX_EXE) + " " + args + " >" + log.string() +
                                " 2>&1";
    const int status = std::system(command.c_str());
    if (output) {
        // Read only after the shell has returned, so the log is complete. assign replaces what the
        // string held, which lets a caller reuse one string for several runs.
        std::ifstream in(log);
        output->assign(std::istreambuf_iterator<char>(in), {});
    }
    // std::system gives a wait status, not an exit code, so it has to be unpacked. An end by
    // signal is mapped the way shells do it: signal 9 becomes 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

eng::Json read_json(const fs::path& path) {
    std::ifstream in(path);
    // The false turns exceptions off: a missing or malformed file gives a discarded value, which
    // callers must check with is_discarded() before reading fields.
    return eng::Json::parse(in, nullptr, false);
}

TEST(CommandLine, RefusedFlagsSayWhyAndExitTwo) {
    const fs::path folder = fs::temp_directory_path();
    struct Case {
        std::string args;
        std::vector<std::string> said;
    };
    // Every text in a case must appear in the output. The thirty-digit scene is larger than a
    // 64-bit integer can hold (about 1.8e19 at most), so it checks that such a number is still
    // answered with the list of scenes.
    const Case cases[] = {
        {"--headless --screenshot x.png", {"--headless draws nothing"}},
        {"--headless --scene nosuch --frames 1",
         {"no scene 'nosuch'", "0  ", "blue_marble", "sandbox"}},
        {"--headless --scene 99 --frames 1", {"no scene '99'", "sandbox"}},
        {"--headless --scene 123456789012345678901234567890 --frames 1", {"no scene", "sandbox"}},
        {"--headless --frames many", {"--frames", "--help"}},
        {"--headless --size 10x10", {"--size"}},
        {"--headless --bogus", {"unknown option '--bogus'"}},
        {"--headless --frames 1 --dump /nonexistent/folder/d.json", {"does not exist"}},
        {"--headless --frames 1 --dump " + folder.string(), {"is a folder"}},
        {"--headless --frames 1 --input /nonexistent/script.txt", {"script.txt"}},
        {"--headless --frames 1 --record /nonexistent/folder/r.txt",
         {"--record /nonexistent/folder/r.txt", "does not exist"}},
        {"--headless --frames 1 --record " + folder.string(), {"--record", "is a folder"}},
        {"--headless --frames 1 --record /dev/full", {"--record /dev/full", "a device"}},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(run(c.args, &out), 2) << c.args << "\n" << out;
        for (const std::string& text : c.said)
            EXPECT_NE(out.find(text), std::string::npos) << c.args << ": no '" << text << "' in\n"
                                                         << out;
    }
}

// What lies at a path: its type, and for a regular file its bytes.
std::string what_is_at(const fs::path& path) {
    // symlink_status does not follow links, so a link is reported as a link and not as its target.
    // Anything but a regular file is described by type alone and never opened, since opening a
    // FIFO for reading would wait for a writer.
    const fs::file_status status = fs::symlink_status(path);
    if (!fs::is_regular_file(status))
        return "type " + std::to_string(static_cast<int>(status.type()));
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Something that is no regular file at `path`: a FIFO, a socket, a folder or a device node
// (a node of its own where the machine allows one, else a link to /dev/null).
void make_node(const fs::path& path, const std::string& kind) {
    // Any kind other than the three named falls through to the device branch, so a misspelt kind
    // makes a device.
    if (kind == "FIFO") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "folder") {
        fs::create_directories(path);
    } else if (kind == "socket") {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // bind creates the node under this name, so the whole path has to fit in sun_path, which
        // is a short fixed array. Closing the descriptor afterwards leaves the node in the folder.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    } else if (mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
        // Reached when mknod is refused, as it usually is without root rights. The game then meets
        // a link that leads to a device.
        fs::create_symlink("/dev/null", path);
    }
}

TEST(CommandLine, TheDumpAndTheRecordGoOnlyOverARegularFileOrNothing) {
    const fs::path dir = fs::temp_directory_path() / "nodes";
    for (const char* flag : {"--dump", "--record"}) {
        for (const char* kind : {"FIFO", "socket", "folder", "device"}) {
            SCOPED_TRACE(std::string(flag) + " onto a " + kind);
            // Emptied for each of the eight combinations, because mkfifo, mknod and bind fail when
            // the name already exists.
            fs::remove_all(dir);
            fs::create_directories(dir);
            const fs::path node = dir / "out";
            make_node(node, kind);
            const std::string before = what_is_at(node);
            std::string out;
            // A bounded wait: writing into a FIFO with no reader would block for good.
            EXPECT_EQ(run("--headless --scene sandbox --frames 3 " + std::string(flag) + " " +
                              node.string(),
                          &out),
                      2)
                << out;
            EXPECT_NE(out.find(std::string(flag) + " " + node.string() + ": is"), std::string::npos)
                << out;
            // Had the node been replaced by a regular file, what_is_at would give that file's
            // bytes instead of "type N", so a refusal that came too late is caught too.
            EXPECT_EQ(what_is_at(node), before) << "left as it was";
        }
    }
    fs::remove_all(dir);
}

TEST(CommandLine, NoFileOfTheRunIsWrittenOverUnderAnotherName) {
    const fs::path dir = fs::temp_directory_path() / "same_files";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string script = "5 key a\n";
    std::ofstream(dir / "s.txt") << script;
    // A hard link has its own path but is the same file, so comparing path names could not reveal
    // the clash. The target of the soft link below is relative and is resolved from the link's own
    // folder.
    fs::create_hard_link(dir / "s.txt", dir / "hard.txt");
    fs::create_symlink("s.txt", dir / "soft.txt");
    // old.txt exists beforehand and new.txt does not, so the clash between --record and --dump is
    // tried both with a file already there and with nothing there yet.
    std::ofstream(dir / "old.txt") << "an old record";
    const struct Case {
        std::string files;
        std::string said;
    } cases[] = {
        {"--input s.txt --record s.txt", "--record would write over the --input script"},
        {"--input s.txt --record ./s.txt", "--record would write over the --input script"},
        {"--input s.txt --record hard.txt", "--record would write over the --input script"},
        {"--input s.txt --record soft.txt", "--record would write over the --input script"},
        {"--input s.txt --dump s.txt", "--dump would write over the --input script"},
        {"--input ./s.txt --dump " + (dir / "soft.txt").string(),
         "--dump would write over the --input script"},
        {"--record new.txt --dump ./new.txt", "--dump would write over the --record file"},
        {"--record old.txt --dump old.txt", "--dump would write over the --record file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        std::string out;
        EXPECT_EQ(run("--headless --scene sandbox --frames 3 " + c.files, &out, dir), 2) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        // Checked after each case: the refusal has to come before any output is opened for
        // writing, or the script or the old record would be emptied, or new.txt created.
        EXPECT_EQ(what_is_at(dir / "s.txt"), script);
        EXPECT_EQ(what_is_at(dir / "old.txt"), "an old record");
        EXPECT_FALSE(fs::exists(dir / "new.txt"));
    }
    fs::remove_all(dir);
}

TEST(CommandLine, HelpNamesEveryFlagAndVersionSaysWhichGame) {
    std::string out;
    ASSERT_EQ(run("--help", &out), 0);
    // The pattern wants the flag at the start of a line, indented by two spaces and followed by a
    // space, so a mention inside another flag's description does not count.
    for (const char* flag :
         {"--scene", "--headless", "--frames", "--frame-time", "--screenshot", "--input", "--dump",
          "--record", "--seed", "--size", "--fullscreen", "--content", "--version", "--help"})
        EXPECT_NE(out.find(std::string("\n  ") + flag + " "), std::string::npos) << flag << "\n"
                                                                                 << out;
    ASSERT_EQ(run("--version", &out), 0);
    // With a start position of 0, rfind can match only at the very beginning, so this demands that
    // the output starts with the name.
    EXPECT_EQ(out.rfind("orbit_sandbox ", 0), 0u) << out;
}

TEST(CommandLine, AnEndlessLayerMatrixStopsTheRunWithExitOne) {
    const fs::path content = fs::temp_directory_path() / "fifo_layers";
    fs::remove_all(content);
    fs::copy(test::content_root(), content, fs::copy_options::recursive);
    const fs::path layers = content / "physics_layers.json";
    // The FIFO takes the place of the file in a copy of the content, and mkfifo needs the name to
    // be free. Nobody writes to it, so a plain open for reading would hang until timeout ended the
    // run with 124 instead of 1.
    fs::remove(layers);
    ASSERT_EQ(mkfifo(layers.c_str(), 0600), 0);
    std::string out;
    EXPECT_EQ(run("--headless --frames 5 --content " + content.string(), &out), 1);
    EXPECT_NE(out.find("physics_layers.json: not a regular file (a FIFO)"), std::string::npos)
        << out;
    fs::remove_all(content);
}

// Content that fails to load ends the run with exit code 1 and a message naming the file,
// whether it fails at the start or a scene fails later, from the menu or after the loader.
TEST(CommandLine, ContentThatFailsToLoadEndsTheRunWithExitOne) {
    struct Case {
        const char* name;
        const char* file;  // replaced in a copy of the content
        const char* text;
        const char* args;  // "--input" takes a script that presses the menu's launch
        const char* says;
    };
    // The menu case lists only the loader, which has build index 0, so the step to index 1 finds
    // nothing.
    const Case cases[] = {
        {"layers", "physics_layers.json", R"({"ignore": [[0, 40]]})", "--frames 5",
         "physics_layers.json"},
        // The menu's launch opens the first stage, which is broken: the menu comes back.
        {"stage", "scenes/blue_marble.json", R"({"format": 1, "objects": [{"name": 3}]})",
         "--scene loader --frames 200 --input", "blue_marble.json"},
        {"menu", "build.json", R"({"scenes": ["loader"]})", "--frames 30",
         "no scene at build index 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path content = fs::temp_directory_path() / (std::string("broken_") + c.name);
        fs::remove_all(content);
        // A fresh copy for each case, so that exactly one file is broken at a time.
        fs::copy(test::content_root(), content, fs::copy_options::recursive);
        std::ofstream(content / c.file, std::ios::trunc) << c.text;
        const fs::path launch = fs::temp_directory_path() / "launch.txt";
        std::ofstream(launch) << "30 tap Stage_Launch_Button\n";
        std::string args = std::string("--headless --content ") + content.string() + " " + c.args;
        // Only the stage case ends this way; the path of the launch script completes its last
        // option.
        if (args.ends_with("--input"))
            args += " " + launch.string();
        std::string out;
        EXPECT_EQ(run(args, &out), 1);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

// Starts the game in the background; its process id.
pid_t start(const std::vector<std::string>& args) {
    // posix_spawn takes writable char pointers ended by a null. They point into `exe` and `copy`,
    // which must stay alive and unresized until the call has been made.
    std::vector<char*> argv;
    std::string exe = ORBIT_SANDBOX_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 is the child's standard error, which is dropped; its standard output stays that
    // of the test.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    EXPECT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST(CommandLine, AStopSignalEndsTheRunAtAFrameEndWithItsDump) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const fs::path dump = fs::temp_directory_path() / "stopped.json";
        const fs::path record = fs::temp_directory_path() / "stopped-record.txt";
        // Both files must go before the start: a record left by the previous signal's run would
        // make playing() true before this game has begun.
        fs::remove(dump);
        fs::remove(record);
        // Ten hours of game: only the signal ends it.
        const pid_t pid = start({"--headless", "--scene", "blue_marble", "--frames", "2160000",
                                 "--dump", dump.string(), "--record", record.string()});
        // Sent once the stage plays: its first frame's length reaches the record within a second.
        // (A signal while the stage is still being read ends the reading and the run, with no stage
        // to dump; on a loaded machine half a second was sometimes not enough to read it.)
        const auto began = std::chrono::steady_clock::now();
        // Reads the whole record anew at each call. While the file does not exist yet the text is
        // empty, which counts as not playing.
        auto playing = [&] {
            std::ifstream in(record);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            return text.find("\n0 dt ") != std::string::npos;
        };
        while (!playing() && std::chrono::steady_clock::now() - began < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The loop also ends when its 60 seconds are up, so the condition is asked once more to
        // tell the two endings apart.
        ASSERT_TRUE(playing()) << "the stage never started";
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(pid, signal), 0);
        int status = 0;
        // Waits without a limit and collects the child, so the five-second bound below is judged
        // only once the game has ended.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        EXPECT_LT(took, 5.0) << "a frame takes milliseconds; the generous bound is for sanitizers";
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of stopping";
        // SIGTERM is 15 and gives 143, SIGINT is 2 and gives 130. A normal exit is required first,
        // because the game must catch the signal and choose this code itself.
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        const eng::Json d = read_json(dump);
        ASSERT_FALSE(d.is_discarded()) << "the dump is written before the game stops";
        EXPECT_GE(d["frame"].get<long>(), 1);
        EXPECT_EQ(d["scene"], "blue_marble");
    }
}

TEST(Dump, ReplacesTheOldFileWholeAndLeavesNothingBeside) {
    const fs::path folder = fs::temp_directory_path() / "dumps";
    fs::create_directories(folder);
    const fs::path dump = folder / "d.json";
    // If the new dump were written over the start of this file without cutting it, the leftover
    // x's would make the JSON invalid and the parse below would fail.
    std::ofstream(dump) << std::string(100000, 'x');  // an old, longer file
    ASSERT_EQ(run("--headless --scene sandbox --frames 3 --dump " + dump.string()), 0);
    const eng::Json d = read_json(dump);
    ASSERT_FALSE(d.is_discarded());
    EXPECT_EQ(d["frame"], 3);
    // Counts the entries of the folder: d.json alone makes 1.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
    // The dump must be readable by other users, which a file created with private mode 0600 would
    // not be.
    EXPECT_EQ(fs::status(dump).permissions() & fs::perms::others_read, fs::perms::others_read);
}

TEST(Dump, TextsOfObjectsWithOnePathAllAppear) {
    test::HeadlessEngine headless;
    eng::World& world = headless.world();
    eng::GameObject* hud = world.create_object("HUD");
    for (const char* text : {"first", "second", "third"})
        world.create_object("Label", hud)->add_component<eng::Text>()->text = text;
    const eng::Json texts = headless.engine().dump()["texts"];
    // The whole object is compared, so an extra or missing text fails as well. The first label
    // keeps the plain path, and later ones get #2 and #3 in the order they were created.
    EXPECT_EQ(
        texts,
        (eng::Json{{"HUD/Label", "first"}, {"HUD/Label#2", "second"}, {"HUD/Label#3", "third"}}));
}

}  // namespace

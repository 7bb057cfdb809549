// Every content file is opened the one way that cannot hang or read without end: a FIFO or a
// device in the place of any of them is refused at once, naming the file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/io/content.h"
#include "engine/io/files.h"
#include "engine/runtime/layers.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

namespace {

namespace fs = std::filesystem;

// Lets go of a reader blocked on a FIFO after a few seconds, by opening its other end, so a
// reader that blocks fails the test instead of hanging it.
class FifoRescue {
public:
    explicit FifoRescue(fs::path fifo) : fifo_(std::move(fifo)) {
        thread_ = std::thread([this] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!done_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Opening for writing succeeds only while a reader waits: then it was stuck.
            while (!done_) {
                const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    rescued_ = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FifoRescue() { finish(); }
    // Whether a reader had to be let go.
    bool finish() {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        return rescued_;
    }

private:
    fs::path fifo_;
    std::atomic<bool> done_{false};
    std::atomic<bool> rescued_{false};
    std::thread thread_;
};

struct ContentFiles : ::testing::Test {
    fs::path root = fs::temp_directory_path() / "orbit_content_files";
    void SetUp() override {
        test::prepare_registry();
        fs::remove_all(root);
        for (const char* dir : {"scenes", "templates", "sprites", "sounds", "licenses"})
            fs::create_directories(root / dir);
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_F(ContentFiles, AFifoOrADeviceInThePlaceOfAnyContentFileIsRefusedAtOnce) {
    // Each reader of a content file, and the file it reads.
    struct Reader {
        const char* kind;
        const char* relative;
        std::function<bool(eng::ContentLibrary&, std::string&)> read;
    };
    const Reader readers[] = {
        {"scene", "scenes/s.json",
         [](eng::ContentLibrary& c, std::string& e) { return c.read_scene("s", e).has_value(); }},
        {"template", "templates/t.json",
         [](eng::ContentLibrary& c, std::string& e) { return c.get_template("t", e) != nullptr; }},
        {"build list", "build.json",
         [](eng::ContentLibrary& c, std::string& e) { return c.load_build_list(e); }},
        {"licence", "licenses/x.txt",
         [](eng::ContentLibrary& c, std::string& e) {
             std::string text;
             return c.read_file("licenses/x.txt", text, e);
         }},
        {"layers", "physics_layers.json",
         [](eng::ContentLibrary& c, std::string& e) {
             std::array<uint32_t, 32> matrix;
             return eng::load_layer_matrix(c.path("physics_layers.json"), matrix, e);
         }},
        {"sprite", "sprites/button.png",
         [](eng::ContentLibrary& c, std::string& e) {
             return eng::load_sprite(c, "button", e) != nullptr;
         }},
        {"sound", "sounds/click.wav",
         [](eng::ContentLibrary& c, std::string& e) {
             return eng::load_audio_clip(c, "sounds/click.wav", e) != nullptr;
         }},
    };
    for (const char* node : {"FIFO", "device"}) {
        for (const Reader& reader : readers) {
            SCOPED_TRACE(std::string(reader.kind) + " as a " + node);
            const fs::path file = root / reader.relative;
            fs::remove(file);
            if (node == std::string("FIFO"))
                ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
            else
                fs::create_symlink("/dev/zero", file);
            eng::ContentLibrary content(root.string());
            std::string error;
            FifoRescue rescue(file);
            EXPECT_FALSE(reader.read(content, error));
            EXPECT_FALSE(rescue.finish()) << "the read blocked on the FIFO";
            // A sound is looked for among regular files only, so none is found.
            if (reader.kind != std::string("sound")) {
                EXPECT_NE(error.find(file.string() + ": not a regular file"), std::string::npos)
                    << error;
            }
            fs::remove(file);
        }
    }
}

TEST_F(ContentFiles, AReadGivesUpWhenTheRunIsStopping) {
    const fs::path file = root / "scenes" / "s.json";
    std::ofstream(file) << R"({"format": 1, "objects": []})";
    static std::atomic<bool> stopping{false};
    eng::set_read_stop([] { return stopping.load(); });
    std::string text, error;
    eng::ReadFailure failure = eng::ReadFailure::None;
    EXPECT_TRUE(eng::read_regular_file(file.string(), 1 << 20, text, error, &failure));
    stopping = true;
    EXPECT_FALSE(eng::read_regular_file(file.string(), 1 << 20, text, error, &failure));
    EXPECT_EQ(failure, eng::ReadFailure::Stopped);
    EXPECT_TRUE(text.empty());
    eng::set_read_stop(nullptr);
}

}  // namespace

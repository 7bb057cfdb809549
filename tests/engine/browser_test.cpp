// Link buttons: only http and https addresses reach the desktop's opener, as one argument,
// never through a shell; everything else is refused with one log line.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "Scripts/Open_URL_CS.h"
#include "engine/io/browser.h"
#include "tests/support/headless_engine.h"

namespace {

// Records what would be started instead of starting it.
struct Launches {
    std::vector<std::vector<std::string>> seen;
    eng::BrowserLauncher previous;
    // Setting a launcher hands back the one it replaces, kept here for the destructor. The new one
    // holds a pointer to this object, so the object must stay where it is while installed; it
    // returns true to look like a successful start.
    Launches() {
        previous = eng::set_browser_launcher([this](const std::vector<std::string>& argv) {
            seen.push_back(argv);
            return true;
        });
    }
    // Puts the earlier launcher back even when an ASSERT leaves the test early, so no later call
    // reaches a destroyed recorder.
    ~Launches() { eng::set_browser_launcher(std::move(previous)); }
};

TEST(Browser, OpensOnlyWebAddresses) {
    struct Case {
        const char* name;
        std::string url;
        bool opened;
    };
    const Case cases[] = {
        {"https", "https://example.org/credits", true},
        {"http", "http://example.org", true},
        {"scheme in capitals", "HTTPS://EXAMPLE.ORG/", true},
        {"shell characters stay text", "https://example.org/?q=$(id)&x=`id`;y|z", true},
        {"a file", "file:///etc/passwd", false},
        {"script", "javascript:alert(1)", false},
        {"no scheme", "example.org", false},
        {"an option for the opener", "--help", false},
        {"leading dash before a scheme", "-https://example.org", false},
        {"blank inside", "https://example.org/a b", false},
        {"new line inside", "https://example.org/\nrm -rf ~", false},
        {"tab", "https://example.org/\t", false},
        {"delete character", std::string("https://example.org/\x7f"), false},
        {"NUL inside", std::string("https://example.org/\0x", 21), false},
        {"no host", "https://", false},
        {"no host, a path", "https:///etc", false},
        {"empty", "", false},
        {"too long", "https://example.org/" + std::string(9000, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the counts below belong to this address alone.
        Launches launches;
        test::LogCapture log;
        EXPECT_EQ(eng::open_in_browser(c.url), c.opened);
        if (c.opened) {
            ASSERT_EQ(launches.seen.size(), 1u);
            // Comparing the whole list proves that there is no extra argument and that the address
            // is passed on unchanged, capitals and shell characters included.
            EXPECT_EQ(launches.seen[0], (std::vector<std::string>{"xdg-open", c.url}))
                << "the opener with the address as its one argument";
            EXPECT_TRUE(log.lines().empty());
        } else {
            EXPECT_TRUE(launches.seen.empty()) << "nothing is started";
            ASSERT_EQ(log.lines().size(), 1u) << "one diagnostic line";
            EXPECT_TRUE(log.contains("browser: refused"));
            // The address with a new line in it must not be able to split the log line or forge a
            // second one.
            EXPECT_EQ(log.lines()[0].find('\n'), std::string::npos) << "control characters hidden";
        }
    }
}

// The real opener is started without a shell: a stand-in xdg-open on PATH writes down the
// arguments it got, and a command hidden in the address is never run.
TEST(Browser, StartsTheOpenerWithOneArgumentAndNoShell) {
    // The process id keeps runs side by side out of each other's folder.
    const std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                            "/browser_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string record = dir + "/args.txt";
    const std::string marker = dir + "/ran";
    {
        // The inner block closes the script before it is started: its text is then flushed, and
        // Linux refuses to execute a file still open for writing.
        std::ofstream opener(dir + "/xdg-open");
        // Writes the argument count, then each argument on its own line. Moving the finished file
        // into place means the polling loop below never reads half a record.
        opener << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record << ".tmp'\nmv '" << record
               << ".tmp' '" << record << "'\n";
    }
    ASSERT_EQ(chmod((dir + "/xdg-open").c_str(), 0700), 0);
    const char* oldPath = std::getenv("PATH");
    // Copied, because the pointer from getenv may no longer hold the old value once setenv has
    // changed PATH.
    const std::string savedPath = oldPath ? oldPath : "";
    // Put in front, the folder wins over an installed xdg-open; the rest of PATH stays so that the
    // script still finds mv.
    setenv("PATH", (dir + ":" + savedPath).c_str(), 1);

    // A shell would expand ${IFS} to blanks and run touch, by the substitution or after the
    // semicolon. Real blanks would get the address refused before anything started.
    const std::string url =
        "https://example.org/?a=$(touch${IFS}" + marker + ")&b=;touch${IFS}" + marker;
    auto* link = test::HeadlessEngine().world().create_object("Link")->add_component<Open_URL_CS>();
    (void)link;
    EXPECT_TRUE(eng::open_in_browser(url)) << "does not wait for the opener";
    setenv("PATH", savedPath.c_str(), 1);

    std::string got;
    // The opener runs on its own, so its record is polled for, up to 500 times 10 ms, about five
    // seconds. While the file does not exist, the text stays empty.
    for (int i = 0; i < 500 && got.empty(); ++i) {
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        got = text.str();
        if (got.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(got, "1\n" + url + "\n") << "one argument, the address exactly";
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "nothing in the address ran";
}

TEST(Browser, ALinkButtonOpensItsAddress) {
    test::HeadlessEngine headless;
    // Declared after the engine, so the earlier launcher is back before the engine is torn down.
    Launches launches;
    auto* link = headless.world().create_object("Link")->add_component<Open_URL_CS>();
    link->url = "https://example.org/game";
    link->urlForIOS = "https://apps.example.org/game";
    link->Open_URL();
    ASSERT_EQ(launches.seen.size(), 1u);
    // Element 0 is the opener, element 1 the address; the iOS address is set too, to show that it
    // is not the one chosen.
    EXPECT_EQ(launches.seen[0][1], "https://example.org/game") << "this build opens url";
}

}  // namespace

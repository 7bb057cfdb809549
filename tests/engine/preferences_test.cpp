// The preferences store on disk: what it reads, what it puts aside, and that a save replaces the
// file whole or not at all.

#include "engine/io/preferences.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <filesystem>
#include <fstream>

#include "tests/support/headless_engine.h"

namespace {

namespace fs = std::filesystem;

// Binary mode and a plain byte range keep the content exact, NUL bytes and line ends included. A
// file that can't be opened gives an empty string, not an error.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh folder for each test, and what lies in it.
class PreferencesFolder : public ::testing::Test {
protected:
    // The folder carries the running test's name, so tests don't share files. It is cleared here
    // and not after the test: what a run leaves stays on disk until the same test starts again.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        // This is just the path; no file exists until a test calls write() or a store saves.
        file = folder / eng::Preferences::kFileName;
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
    // store can open the file. Earlier content is truncated.
    void write(const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    // Names of the files in the folder other than preferences.json, sorted.
    std::vector<std::string> others() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path() != file)
                names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so tests that compare with a fixed list or
        // use an index depend on this sort.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Tells a replaced file from an untouched one, which equal bytes can't do. 0 means that stat
    // failed, so a test has to rule it out before it compares two results.
    ino_t inode() const {
        struct stat info = {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    fs::path folder;
    fs::path file;
};

TEST_F(PreferencesFolder, StringsSurviveASaveAndANewStore) {
    {
        // The first store lives in its own block, so it is gone before the second opens and what
        // the second finds must come from the disk.
        eng::Preferences prefs(folder.string());
        EXPECT_FALSE(prefs.has_key("a")) << "a missing file is an empty store";
        EXPECT_EQ(prefs.get_string("a", "none"), "none");
        prefs.set_string("a", "1");
        // Quotes, a newline and a tab need escaping in JSON, so this value fails to come back if
        // either direction mishandles them.
        prefs.set_string("quoted", "{\"x\": [1, 2]}\n\ttab");
        prefs.set_string("gone", "soon");
        prefs.delete_key("gone");
        std::string error;
        ASSERT_TRUE(prefs.save(error)) << error;
        // Three sets and a delete cost one write, since values reach the disk at save().
        EXPECT_EQ(prefs.writes(), 1);
    }
    eng::Preferences again(folder.string());
    EXPECT_EQ(again.get_string("a"), "1");
    EXPECT_EQ(again.get_string("quoted"), "{\"x\": [1, 2]}\n\ttab");
    EXPECT_FALSE(again.has_key("gone"));
    EXPECT_TRUE(others().empty()) << "no temporary file is left behind";
    // With false as its last argument, parse returns a discarded value for bad JSON and doesn't
    // throw, so a broken file shows up as a failed comparison. Comparing the whole object also
    // catches a key that should not be there.
    const eng::Json stored = eng::Json::parse(read_all(file), nullptr, false);
    EXPECT_EQ(stored, (eng::Json{{"a", "1"}, {"quoted", "{\"x\": [1, 2]}\n\ttab"}}));
}

// save() returns true when it has nothing to do as well, so the write count and the inode are what
// tell a skipped save from a real one.
TEST_F(PreferencesFolder, ASaveWritesOnlyWhatChanged) {
    eng::Preferences prefs(folder.string());
    std::string error;
    ASSERT_TRUE(prefs.save(error)) << error;
    EXPECT_FALSE(fs::exists(file)) << "an empty store with no file has nothing to write";
    prefs.set_string("k", "v");
    ASSERT_TRUE(prefs.save(error)) << error;
    const ino_t first = inode();
    ASSERT_NE(first, 0u);
    prefs.set_string("k", "v");  // the same bytes again
    ASSERT_TRUE(prefs.save(error));
    // No save comes between these two calls, so "w" stays in memory. At the next save the value
    // equals what the file holds, and a mere "something was set" flag would raise the count to 2.
    prefs.set_string("k", "w");
    prefs.set_string("k", "v");  // and back
    ASSERT_TRUE(prefs.save(error));
    EXPECT_EQ(prefs.writes(), 1);
    EXPECT_EQ(inode(), first) << "the file was not replaced";

    // This store has its own count, starting at 0. It must take what it read as already saved, or
    // its first save would rewrite an identical file.
    eng::Preferences reread(folder.string());
    ASSERT_TRUE(reread.save(error));
    EXPECT_EQ(reread.writes(), 0) << "what was read is what is there";
    reread.set_string("k", "w");
    ASSERT_TRUE(reread.save(error));
    EXPECT_EQ(reread.writes(), 1);
    // A replacement is a new file that takes over the name, so the number changes; writing into
    // the old file in place would keep it.
    EXPECT_NE(inode(), first);
}

// Files that are no object of strings: the store starts empty, the file is moved aside whole
// and one log line names both paths.
TEST_F(PreferencesFolder, AnUnusableFileIsMovedAsideAndTheStoreStartsEmpty) {
    // A valid file made by the store's own writer; its first half is the truncated case.
    const std::string written = eng::Preferences::serialise({{"save_data", "{\"a\":1}"}});
    const std::string big(eng::Preferences::kMaxFileBytes + 1, ' ');
    const struct Case {
        const char* name;
        // A std::string and not a const char*, because some cases hold NUL bytes. The last one
        // gives its length, 19: the 18 characters of the object and the NUL after it.
        std::string bytes;
    } cases[] = {
        {"truncated", written.substr(0, written.size() / 2)},
        {"empty", ""},
        {"NUL-filled", std::string(64, '\0')},
        {"not JSON", "save_data = yes\n"},
        {"an array", "[\"save_data\"]"},
        {"a number value", "{\"save_data\": 3}"},
        {"an object value", "{\"save_data\": {\"Saved_Option_Data\": {}}}"},
        {"a bare string", "\"save_data\""},
        {"text not UTF-8", "{\"save_data\": \"\xff\xfe\"}"},
        {"over the size limit", big},
        {"a NUL byte after the object", std::string("{\"save_data\": \"a\"}\0{}", 19)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file put aside by the case before has to go, or others() would return two names and
        // the count below would fail.
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove(entry.path());
        write(c.bytes);
        // Capture starts before the store is built, because the constructor is what reads the
        // file, moves it and logs.
        test::LogCapture log;
        eng::Preferences prefs(folder.string());
        EXPECT_FALSE(prefs.has_key("save_data"));
        EXPECT_FALSE(fs::exists(file));
        const std::vector<std::string> aside = others();
        ASSERT_EQ(aside.size(), 1u);
        // rfind with position 0 matches at the start alone, so this is a prefix test. What follows
        // the prefix is left open.
        EXPECT_EQ(aside[0].rfind("preferences.json.corrupt-", 0), 0u) << aside[0];
        EXPECT_EQ(read_all(folder / aside[0]), c.bytes) << "kept byte for byte";
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(file.string()), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[0].find((folder / aside[0]).string()), std::string::npos)
            << log.lines()[0];
    }
}

// Opening a FIFO for reading normally waits for a writer, so the store has to learn what kind of
// entry it has before it reads, or this test would hang. The folder has something inside to show
// that it is moved with its content.
TEST_F(PreferencesFolder, AFolderOrAFifoInThePlaceOfTheFileIsMovedAsideToo) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (fifo)
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else
            fs::create_directories(file / "inside");
        test::LogCapture log;
        eng::Preferences prefs(folder.string());
        ASSERT_EQ(others().size(), 1u);
        if (fifo)
            EXPECT_TRUE(fs::is_fifo(folder / others()[0]));
        else
            EXPECT_TRUE(fs::exists(folder / others()[0] / "inside"));
        EXPECT_TRUE(log.contains(fifo ? "is not a regular file (a FIFO)" : "is a folder"))
            << log.lines().at(0);
        // Once the entry is out of the way its name is free again, and the same store can save a
        // regular file there.
        prefs.set_string("k", "v");
        std::string error;
        EXPECT_TRUE(prefs.save(error)) << error;
        EXPECT_TRUE(fs::is_regular_file(file));
    }
}

TEST_F(PreferencesFolder, FilesPutAsideNeverReplaceOneAnother) {
    test::LogCapture log;
    // Each round writes a file that isn't JSON and builds a store that puts it aside. The rounds
    // can fall within one second, so names made from the time in seconds alone would collide.
    for (const char* bytes : {"first", "second", "third"}) {
        write(bytes);
        eng::Preferences prefs(folder.string());
    }
    eng::Preferences prefs(folder.string());
    std::string kept, error;
    // The third store moved the last bad file away and nothing has been saved since, so there is
    // no source for a copy.
    EXPECT_FALSE(prefs.keep_copy(kept, error)) << "no file there to copy";
    prefs.set_string("k", "v");
    ASSERT_TRUE(prefs.save(error)) << error;
    ASSERT_TRUE(prefs.keep_copy(kept, error)) << error;
    EXPECT_EQ(read_all(kept), read_all(file));
    std::vector<std::string> contents;
    for (const std::string& name : others())
        contents.push_back(read_all(folder / name));
    // Three files put aside and one copy from keep_copy make four. Both lists are sorted because
    // the order of the names need not be the order in which the files were made.
    std::vector<std::string> expected = {"first", "second", "third", read_all(file)};
    std::sort(contents.begin(), contents.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
}

TEST_F(PreferencesFolder, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
    eng::Preferences prefs(folder.string());
    prefs.set_string("save_data", "old");
    std::string error;
    ASSERT_TRUE(prefs.save(error)) << error;
    const std::string old = read_all(file);
    prefs.set_string("save_data", std::string(4096, 'n'));
    // The failure comes before the first byte, after one byte, after as many bytes as the old file
    // has, and late in the write: the value alone has 4096 characters, so 4000 is still short of
    // the end.
    for (const size_t bytes : {size_t{0}, size_t{1}, old.size(), size_t{4000}}) {
        SCOPED_TRACE(bytes);
        prefs.fail_writes_after(bytes);
        // Cleared so that the message of the round before can't satisfy the checks below.
        error.clear();
        EXPECT_FALSE(prefs.save(error));
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find("No space left"), std::string::npos) << error;
        EXPECT_EQ(read_all(file), old);
        EXPECT_TRUE(others().empty()) << "the temporary file is removed";
    }
    prefs.fail_writes_after(std::nullopt);
    // A failed save must not record the new value as stored. If it did, this call would find
    // nothing to write and return true, and the new store below would still read "old".
    ASSERT_TRUE(prefs.save(error)) << "a failed save is tried again: " << error;
    EXPECT_EQ(eng::Preferences(folder.string()).get_string("save_data"), std::string(4096, 'n'));
}

TEST_F(PreferencesFolder, AFolderThatCannotBeMadeFailsTheSave) {
    // A path below a regular file can't be created by any user, whatever the permissions, so the
    // failure doesn't depend on who runs the test.
    std::ofstream(folder / "plain") << "a file where the folder should be";
    eng::Preferences prefs((folder / "plain" / "orbit-sandbox").string());
    prefs.set_string("k", "v");
    std::string error;
    // Building the store and setting a value go through without a folder; the trouble is reported
    // here.
    EXPECT_FALSE(prefs.save(error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;

    // Missing parents are made.
    eng::Preferences deep((folder / "a" / "b").string());
    deep.set_string("k", "v");
    EXPECT_TRUE(deep.save(error)) << error;
    EXPECT_TRUE(fs::is_regular_file(folder / "a" / "b" / eng::Preferences::kFileName));
}

TEST_F(PreferencesFolder, TemporariesOfSavesThatNeverFinishedAreRemovedAtStart) {
    const auto make = [&](const std::string& name, int ageSeconds) {
        // The stream closes at the end of this statement. Left open, it could flush later and undo
        // the file time set below.
        std::ofstream(folder / name) << "{\"half";
        const timespec times[2] = {{std::time(nullptr) - ageSeconds, 0},
                                   {std::time(nullptr) - ageSeconds, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0);
    };
    make("preferences.json.tmp-Ab12Cd", 3600);   // a killed save's
    make("preferences.json.tmp-Zz99Yy", 60);     // another
    make("preferences.json.tmp-Qq00Rr", 0);      // a save going on now
    make("preferences.json.tmp-Locked", 3600);   // a slow save, still holding it
    make("preferences.json.tmp-longer1", 3600);  // not a name a save makes
    make("preferences.json.corrupt-x", 3600);    // a player's file put aside
    make("notes.tmp-Ab12Cd", 3600);
    // A flock lock belongs to the opened file and not to the process, so the store meets it as a
    // conflict even though both are in this test. It is held until the constructor has done its
    // cleaning.
    const int held = ::open((folder / "preferences.json.tmp-Locked").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    test::LogCapture log;
    eng::Preferences prefs(folder.string());
    ::close(held);
    // Two of the seven go: those aged 3600 and 60 seconds with a six-character ending and no lock.
    // "longer1" has seven characters. Capitals sort before small letters, which puts Locked and
    // Qq00Rr ahead of longer1.
    EXPECT_EQ(others(),
              (std::vector<std::string>{
                  "notes.tmp-Ab12Cd", "preferences.json.corrupt-x", "preferences.json.tmp-Locked",
                  "preferences.json.tmp-Qq00Rr", "preferences.json.tmp-longer1"}));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("removed 2 temporary files"), std::string::npos)
        << log.lines()[0];
}

TEST_F(PreferencesFolder, ASaveNeverWritesAFileTheNextStartWouldRefuse) {
    // Many strings that come close to the limit: written with indentation they would pass it.
    eng::Preferences::Values values;
    for (int i = 0; i < 1000; ++i)
        values["k" + std::to_string(i)] = std::string(16000, 'x');
    const size_t compact = eng::Preferences::serialise(values).size();
    // Keeps the unsigned subtraction below from wrapping round to a huge size.
    ASSERT_LT(compact + 200, eng::Preferences::kMaxFileBytes);
    // The entry's own key and quotes take some of the 200 bytes, so the file ends less than 200
    // below the limit. One line break for each of the 1000 strings would already exceed that.
    values["filler"] = std::string(eng::Preferences::kMaxFileBytes - compact - 200, 'f');
    write(eng::Preferences::serialise(values));
    ASSERT_LE(fs::file_size(file), eng::Preferences::kMaxFileBytes);
    {
        eng::Preferences prefs(folder.string());
        // Shows that the file was read; a store that had refused it would start empty, and the
        // save below would prove nothing.
        ASSERT_TRUE(prefs.has_key("filler"));
        prefs.set_string("save_data", "{}");
        std::string error;
        ASSERT_TRUE(prefs.save(error)) << error;
    }
    EXPECT_LE(fs::file_size(file), eng::Preferences::kMaxFileBytes);
    eng::Preferences again(folder.string());
    EXPECT_TRUE(again.has_key("save_data")) << "read back, not moved aside";
    EXPECT_TRUE(others().empty());

    // One that would pass it is refused with the reason; the file stays.
    const std::string before = read_all(file);
    // 300 characters can't fit in the fewer than 200 bytes left, so this save has to be refused
    // before the file is touched.
    again.set_string("more", std::string(300, 'm'));
    std::string error;
    EXPECT_FALSE(again.save(error));
    EXPECT_NE(error.find("more than the 16777216"), std::string::npos) << error;
    EXPECT_EQ(read_all(file), before);
    EXPECT_TRUE(others().empty());
}

// Without a folder save() still reports success, so callers need no special case; the count of 0
// and the empty path show that nothing went to disk.
TEST(Preferences, WithNoFolderTheStoreKeepsItsStringsInMemory) {
    eng::Preferences prefs("");
    prefs.set_string("k", "v");
    std::string error;
    EXPECT_TRUE(prefs.save(error));
    EXPECT_EQ(prefs.writes(), 0);
    EXPECT_EQ(prefs.get_string("k"), "v");
    EXPECT_TRUE(prefs.path().empty());
}

TEST(Preferences, TheEngineOffersOneStoreInItsConfiguredFolder) {
    test::prepare_registry();
    const fs::path folder = fs::temp_directory_path() / "engine_prefs";
    eng::EngineConfig config;
    config.contentRoot = test::content_root();
    config.preferencesFolder = folder.string();
    eng::Engine engine(config);
    eng::Preferences* prefs = engine.world().service<eng::Preferences>();
    // Both ways to the store must lead to one object. Two stores on the same file would each save
    // their own values over the other's.
    ASSERT_EQ(prefs, &engine.preferences());
    EXPECT_EQ(prefs->path(), (folder / eng::Preferences::kFileName).string());

    // By default, the desktop's configuration folder (the test runner points it at a
    // temporary folder).
    EXPECT_EQ(eng::EngineConfig().preferencesFolder, eng::config_folder());
}

}  // namespace

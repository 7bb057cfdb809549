#pragma once
// The stage's memory: what a stage makes lies in one region that can be copied aside and put
// back, every pointer in it still good. Cases run by every test program that includes this,
// each with the region in the form its program reserved.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/kept_buffers.h"
#include "engine/core/stage_memory.h"
#include "engine/core/world.h"

#if defined(__SANITIZE_ADDRESS__)
#define STAGE_CASES_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STAGE_CASES_ASAN 1
#endif
#endif

namespace {

namespace sm = eng::stage_memory;

TEST(StageMemory, BlocksOfEverySizeAndAlignmentComeFromTheRegionAndAreReused) {
    if (!sm::reserve())
        GTEST_SKIP() << "no stage memory in this build";
    struct Case {
        size_t bytes;
        size_t align;
    };
    const Case cases[] = {{1, 16},    {16, 16},      {17, 16}, {256, 16},   {257, 16},
                          {4000, 16}, {1 << 20, 16}, {24, 64}, {100, 4096}, {5 << 20, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes aligned to " + std::to_string(c.align));
        void* p;
        {
            sm::Scope stage;
            p = ::operator new(c.bytes, std::align_val_t(c.align));
        }
        ASSERT_TRUE(sm::owns(p));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.align, 0u);
        std::memset(p, 0x5a, c.bytes);
        ::operator delete(p,
                          std::align_val_t(c.align));  // freed outside: it goes back all the same
        sm::Scope stage;
        void* again = ::operator new(c.bytes, std::align_val_t(c.align));
        EXPECT_EQ(again, p) << "a freed block waits for the next of its size";
        ::operator delete(again, std::align_val_t(c.align));
    }
    sm::Scope stage;
    sm::Outside outside;
    auto* heap = new int(3);
    EXPECT_FALSE(sm::owns(heap)) << "inside an Outside, the ordinary heap";
    delete heap;
}

TEST(StageMemory, ASnapshotPutsBackWhatTheStageHeldAndForgetsWhatCameAfter) {
    if (!sm::reserve())
        GTEST_SKIP() << "no stage memory in this build";
    // The stage's state is made in its memory, as the engine makes its world, and reached from
    // outside by one pointer that every snapshot leaves good.
    struct State {
        int counter = 0;
        std::vector<std::string> held;
    };
    sm::Scope stage;
    auto* state = new State{1, {"a name longer than a short string holds", "b"}};
    sm::Snapshot snapshot;
    sm::take(snapshot);

    // After the snapshot: the list grows past its room, strings are freed and made, a block
    // allocated, the counter moves.
    for (int i = 0; i < 100; ++i)
        state->held.push_back("another string long enough to need room of its own #" +
                              std::to_string(i));
    state->held.erase(state->held.begin());
    auto* later = new std::string(300, 'x');
    state->counter = 99;

    sm::restore(snapshot);
    EXPECT_EQ(state->counter, 1);
    ASSERT_EQ(state->held.size(), 2u);
    EXPECT_EQ(state->held[0], "a name longer than a short string holds");
    EXPECT_EQ(state->held[1], "b");
    (void)later;  // gone with the restore: its block is free again
    // What is made now does not land on what the snapshot held.
    std::vector<std::string> fresh(50, std::string(200, 'y'));
    state->held.push_back("after");
    EXPECT_EQ(state->held[0], "a name longer than a short string holds");
    EXPECT_EQ(fresh.back(), std::string(200, 'y'));
    delete state;
}

// A routine is a coroutine frame: put back with its stage, it resumes where it was then.
class Counting : public eng::Component {
public:
    int ticks = 0;
    void start() override { world().start_routine(*this, Count()); }
    eng::Routine Count() {
        for (;;) {
            ++ticks;
            co_await eng::next_frame();
        }
    }
};

TEST(StageMemory, ARoutinePutBackResumesWhereItWasAtTheSnapshot) {
    if (!sm::reserve())
        GTEST_SKIP() << "no stage memory in this build";
    sm::Scope stage;
    auto* world = new eng::World();  // in the stage's memory, as the engine makes its own
    Counting* c = world->create_object("Clock")->add_component<Counting>();
    for (int i = 0; i < 5; ++i)
        world->frame(1.0f / 60.0f);
    const int atSnapshot = c->ticks;
    sm::Snapshot snapshot;
    sm::take(snapshot);
    for (int i = 0; i < 7; ++i)
        world->frame(1.0f / 60.0f);
    world->create_object("Later")->add_component<Counting>();
    EXPECT_EQ(c->ticks, atSnapshot + 7);
    sm::restore(snapshot);
    EXPECT_EQ(c->ticks, atSnapshot);
    EXPECT_EQ(world->roots().size(), 1u) << "the object made after the snapshot is gone";
    world->frame(1.0f / 60.0f);
    EXPECT_EQ(c->ticks, atSnapshot + 1);
    delete world;
}

// A snapshot whose copy was made ahead, over frames in which the stage went on writing (where
// the system tracks writes; elsewhere the same snapshot is copied whole), holds the stage as
// it was when taken: pages written after their piece was copied, from this thread and another,
// blocks made since, and what the region grew by.
TEST(StageMemory, ASnapshotCopiedAheadHoldsTheStageAsItWasWhenTaken) {
    if (!sm::reserve())
        GTEST_SKIP() << "no stage memory in this build";
    constexpr size_t kBig = size_t{6} << 20;  // over several pieces
    sm::Scope stage;
    auto* big = static_cast<unsigned char*>(::operator new(kBig));
    std::memset(big, 1, kBig);
    auto* names = new std::vector<std::string>(100, std::string(64, 'a'));
    // Twice: the second copy ahead leaves the pages written in the first writable, and finds
    // at the snapshot which of them changed.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first snapshot" : "second snapshot");
        for (long frames = 5; frames >= 1; --frames) {
            sm::prepare_snapshot(frames);
            const auto mark = static_cast<unsigned char>(10 * round + frames);
            const size_t step = kBig / (7 + static_cast<size_t>(round));
            for (size_t at = static_cast<size_t>(frames) * 4096; at < kBig; at += step)
                big[at] = mark;
            (*names)[static_cast<size_t>(frames)] =
                std::string(64, static_cast<char>('a' + frames + round));
            names->push_back(std::string(64, 'n'));
            std::thread([&] { big[kBig - 1 - static_cast<size_t>(frames)] = mark; }).join();
        }
        std::vector<unsigned char> bigThen;
        std::vector<std::string> namesThen;
        {
            sm::Outside outside;
            bigThen.assign(big, big + kBig);
            namesThen = *names;
        }
        sm::Snapshot snapshot;
        sm::take(snapshot);
        std::memset(big, 9, kBig);
        names->assign(3, "later");

        sm::restore(snapshot);
        const auto differs = std::mismatch(big, big + kBig, bigThen.begin());
        EXPECT_EQ(differs.first, big + kBig) << "first byte differing at " << differs.first - big;
        EXPECT_EQ(*names, namesThen);
    }
    // Every page is writable again, here and on another thread.
    std::memset(big, 3, kBig);
    std::thread([&] { big[12345] = 4; }).join();
    EXPECT_EQ(big[12345], 4);
    delete names;
    ::operator delete(big);
}

// --- functions' statics first made inside a stage, after a snapshot: the snapshot put back
// must not hand their memory out again ---

struct LazyTable {
    std::vector<std::string> names;
};

// A buffer keeper of the kind the engine once made on first use, as a frame asked for it.
eng::KeptBuffers<std::vector<long double>>& lazy_keeper() {
    static eng::KeptBuffers<std::vector<long double>> keeper;
    return keeper;
}

const std::string& lazy_text() {
    static const std::string text(400, 't');
    return text;
}

LazyTable& lazy_table() {
    static LazyTable* const table = [] {
        auto* t = new LazyTable;
        t->names.assign(20, std::string(100, 'n'));
        return t;
    }();
    return *table;
}

// Its making makes another static, and goes on allocating after that one is made.
const std::vector<int>& lazy_outer() {
    static const std::vector<int> outer = [] {
        std::vector<int> v(lazy_text().size(), 7);
        v.push_back(static_cast<int>(lazy_table().names.size()));
        return v;
    }();
    return outer;
}

// Its first making throws: the making is abandoned, and done again on the next call.
int gThrowingCalls = 0;
const std::vector<int>& lazy_after_a_throw() {
    static const std::vector<int> made = [] {
        if (++gThrowingCalls == 1)
            throw std::runtime_error("not yet");
        return std::vector<int>(300, 3);
    }();
    return made;
}

TEST(StageMemory, StaticsFirstMadeInsideAStageOutliveItsSnapshotsPutBack) {
    if (!sm::reserve())
        GTEST_SKIP() << "no stage memory in this build";
    sm::Scope stage;
    sm::Snapshot before;
    sm::take(before);

    EXPECT_THROW(lazy_after_a_throw(), std::runtime_error);
    {
        // An abandoned making leaves the stage's allocations as they were.
        auto* mine = new int(1);
        EXPECT_TRUE(sm::owns(mine));
        delete mine;
    }
    const std::string& text = lazy_text();
    LazyTable& table = lazy_table();
    const std::vector<int>& outer = lazy_outer();
    const std::vector<int>& afterThrow = lazy_after_a_throw();
    auto& keeper = lazy_keeper();
    const struct {
        const char* what;
        const void* at;
    } made[] = {{"a text", text.data()},
                {"an object made with new", &table},
                {"what that object holds", table.names.data()},
                {"a name in it", table.names[0].data()},
                {"a static made while making another", outer.data()},
                {"a static made again after a throw", afterThrow.data()},
                {"a buffer keeper", &keeper}};
    for (const auto& m : made)
        EXPECT_FALSE(sm::owns(m.at)) << m.what << " was made in the stage's memory";

    sm::restore(before);
    // The stage goes on: blocks of every size those statics took are handed out and written.
    std::vector<void*> churn;
    for (size_t bytes : {24, 101, 401, 640, 1604, 1200, 16, 48, 4096})
        for (int i = 0; i < 50; ++i) {
            void* p = ::operator new(bytes);
            std::memset(p, 0xee, bytes);
            churn.push_back(p);
        }
    EXPECT_EQ(text, std::string(400, 't'));
    ASSERT_EQ(table.names.size(), 20u);
    for (const std::string& name : table.names)
        EXPECT_EQ(name, std::string(100, 'n'));
    ASSERT_EQ(outer.size(), 401u);
    EXPECT_EQ(outer.front(), 7);
    EXPECT_EQ(outer.back(), 20);
    EXPECT_EQ(afterThrow, std::vector<int>(300, 3));
    // The keeper still works (its lock, too).
    {
        sm::Outside outside;
        std::vector<long double> v = keeper.take(64);
        v.assign(10, 1.0L);
        keeper.give_back(v);
    }
    for (void* p : churn)
        ::operator delete(p);
}

// --- globals that hold on to the stage's memory anyway are found ---

std::vector<int>* gHeldByAGlobal = nullptr;
std::vector<int>* gPointingOnPurpose = nullptr;  // at what lives as long as the stage
thread_local std::vector<int> tScratch;

bool stray_at(const void* from, size_t bytes) {
    for (const sm::Stray& s : sm::strays()) {
        const auto* at = static_cast<const char*>(s.at);
        if (at >= static_cast<const char*>(from) && at < static_cast<const char*>(from) + bytes) {
            EXPECT_FALSE(s.where.empty());
            EXPECT_TRUE(sm::owns(s.value));
            return true;
        }
    }
    return false;
}

TEST(StageMemory, GlobalsAndThreadLocalsHoldingTheStagesMemoryAreFound) {
    if (!sm::reserve() || !sm::strays_seen())
        GTEST_SKIP() << "globals cannot be looked through on this system";
    {
        sm::Scope stage;
        gHeldByAGlobal = new std::vector<int>(10);
        tScratch.assign(100, 1);  // a thread's scratch list growing inside a frame
    }
    EXPECT_TRUE(stray_at(&gHeldByAGlobal, sizeof gHeldByAGlobal));
    EXPECT_TRUE(stray_at(&tScratch, sizeof tScratch));
    // A global named as pointing into the stage on purpose is no stray.
    sm::points_into_stage(&gPointingOnPurpose, sizeof gPointingOnPurpose);
    gPointingOnPurpose = std::exchange(gHeldByAGlobal, nullptr);
    EXPECT_FALSE(stray_at(&gPointingOnPurpose, sizeof gPointingOnPurpose));
    delete std::exchange(gPointingOnPurpose, nullptr);
    gHeldByAGlobal = nullptr;
    tScratch = std::vector<int>();
    EXPECT_FALSE(stray_at(&gHeldByAGlobal, sizeof gHeldByAGlobal));
    EXPECT_FALSE(stray_at(&tScratch, sizeof tScratch));
}

TEST(StageMemoryDeathTest, ASnapshotTakenWhileAGlobalHoldsTheStagesMemoryStops) {
    if (!sm::reserve() || !sm::strays_seen())
        GTEST_SKIP() << "globals cannot be looked through on this system";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            sm::set_check_on_take(true);
            {
                sm::Scope stage;
                gHeldByAGlobal = new std::vector<int>(10);
            }
            sm::Snapshot snapshot;
            sm::take(snapshot);
        },
        "hold on to the stage's memory");
}

#ifdef STAGE_CASES_ASAN
// The sanitizer sees the stage's memory as it sees the heap: a block freed, or given back by
// a snapshot put back, is poisoned until it is handed out again.
TEST(StageMemoryDeathTest, UsesOfBlocksTheStageNoLongerHoldsAreReported) {
    if (!sm::reserve())
        GTEST_SKIP() << "no stage memory";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            sm::Scope stage;
            // Through a pointer the compiler cannot follow, as a stale one held elsewhere.
            char* volatile block = static_cast<char*>(::operator new(200));
            ::operator delete(block);
            block[10] = 1;
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            sm::Scope stage;
            sm::Snapshot snapshot;
            sm::take(snapshot);
            auto* later = static_cast<volatile char*>(::operator new(200));
            later[0] = 1;
            sm::restore(snapshot);
            later[10] = 2;
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            sm::Scope stage;
            auto* block = static_cast<volatile char*>(::operator new(40));
            block[48] = 1;  // past its end, in the next block's header or beyond
        },
        "use-after-poison");
    // A block in use stays usable across a snapshot and its putting back.
    sm::Scope stage;
    auto* kept = static_cast<char*>(::operator new(200));
    std::memset(kept, 1, 200);
    sm::Snapshot snapshot;
    sm::take(snapshot);
    sm::restore(snapshot);
    std::memset(kept, 2, 200);
    ::operator delete(kept);
}
#endif

}  // namespace

// The stage's memory as one block of the ordinary heap, as on systems that reserve no address
// space (a WebAssembly page): the same cases as with the region reserved, and what happens to
// a stage that outgrows the block.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/stage_memory.h"

namespace {

constexpr size_t kBlockBytes = size_t{48} << 20;

// Before any test: a size that cannot be had is refused and leaves no region; then the block.
bool gTooLargeRefused = false;
const bool gForced = [] {
    namespace sm = eng::stage_memory;
    gTooLargeRefused = !sm::reserve(SIZE_MAX, sm::Form::heap_block) &&
                       !sm::reserve(SIZE_MAX - 4096, sm::Form::reserved) && !sm::available();
    return sm::reserve(kBlockBytes, sm::Form::heap_block);
}();

TEST(StageMemoryHeapBlock, TheRegionIsOneHeapBlockOfTheSizeAskedAndTooLargeIsRefused) {
    namespace sm = eng::stage_memory;
    EXPECT_TRUE(gTooLargeRefused);
    ASSERT_TRUE(gForced);
    EXPECT_EQ(sm::form(), sm::Form::heap_block);
    EXPECT_EQ(sm::size(), kBlockBytes);
    // The first reservation decides; a later one asking otherwise gets the same region.
    EXPECT_TRUE(sm::reserve(kBlockBytes * 4, sm::Form::reserved));
    EXPECT_EQ(sm::form(), sm::Form::heap_block);
    EXPECT_EQ(sm::size(), kBlockBytes);
}

}  // namespace

#include "tests/engine/stage_memory_cases.h"

namespace {

// Last in this program: the region stays full for the rest of the process.
TEST(StageMemoryHeapBlockZ, AStageThatOutgrowsItsRegionGoesOnFromTheHeapAndTakesNoSnapshots) {
    namespace sm = eng::stage_memory;
    ASSERT_TRUE(sm::available());
    std::vector<void*> blocks;
    bool outgrown = false;
    {
        sm::Scope stage;
        for (size_t made = 0; made <= kBlockBytes + (size_t{8} << 20) && !outgrown;
             made += size_t{1} << 20) {
            void* p = ::operator new (size_t{1} << 20);
            blocks.push_back(p);
            outgrown = !sm::owns(p);
        }
        EXPECT_TRUE(outgrown) << "a block beyond the region comes from the ordinary heap";
        EXPECT_FALSE(sm::available());
        EXPECT_FALSE(sm::in_stage());
        auto* small = new int(5);
        EXPECT_FALSE(sm::owns(small)) << "once outgrown, all the stage's blocks are the heap's";
        delete small;
    }
    for (void* p : blocks)
        ::operator delete(p);
}

}  // namespace

// The heap's invariants over a test platform that hands out host blocks up
// to a budget.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "heap.h"
#include "native_names.h"

namespace {

// Runs the heap on host memory: the heap asks dosrt_heap_grow for regions and returns them through
// dosrt_heap_release, and both keep their books in the global platform. Lowering the budget there
// makes growth fail on demand. The fixture resets the heap and that record before and after a
// test, so a test may leave blocks allocated. The tests fill blocks with known bytes, look for
// them later, and let dosrt_heap_check judge the heap's own structure.
struct Platform {
    size_t budget = SIZE_MAX;
    size_t taken = 0;
    std::map<void*, size_t> blocks;
    int releases = 0;
} platform;

} // namespace

// Tries the wanted size first and falls back to the bare minimum, needed, when the budget cannot
// cover it. Null means that not even the minimum fits, and then *got is left unset.
extern "C" void* dosrt_heap_grow(size_t wanted, size_t needed, size_t* got)
{
    size_t left = platform.budget - platform.taken;
    // Rounds up to whole 4096-byte pages: 5000 becomes 8192, and 4096 stays as it is.
    size_t bytes = (wanted + 4095) & ~size_t{4095};
    if (bytes > left)
        bytes = needed;
    if (bytes > left)
        return nullptr;
    void* block = std::aligned_alloc(16, bytes);
    if (!block)
        return nullptr;
    platform.taken += bytes;
    // The size is kept so that the release can be checked against it.
    platform.blocks[block] = bytes;
    *got = bytes;
    return block;
}

// A release must name the start of a handed-out block and its full size. Releasing part of a
// block, or the same block twice, fails an assertion, which also leaves the function before the
// memory is freed.
extern "C" void dosrt_heap_release(void* block, size_t bytes)
{
    auto found = platform.blocks.find(block);
    ASSERT_NE(found, platform.blocks.end());
    ASSERT_EQ(found->second, bytes);
    // Forgotten here so that the fixture's clean-up does not free the block a second time.
    platform.blocks.erase(found);
    platform.taken -= bytes;
    platform.releases++;
    std::free(block);
}

namespace {

class DosHeap : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The heap is reset while its regions still exist; only then does the host take back what
        // is left in the map.
        dosrt_heap_reset();
        for (auto& [block, bytes] : platform.blocks)
            std::free(block);
        // Drops the pointers just freed and restores the unlimited budget and the zero counts.
        platform = Platform{};
    }
    void TearDown() override { SetUp(); }
};

TEST_F(DosHeap, AlignmentAndSeparation)
{
    std::vector<unsigned char*> blocks;
    // Size 0 must also give a usable, non-null pointer, and 15, 16 and 17 lie around the alignment
    // step.
    for (size_t size : {0, 1, 7, 15, 16, 17, 31, 100, 1000, 4096, 65536, 100000}) {
        auto* p = static_cast<unsigned char*>(dosrt_malloc(size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        // Each block is filled with its own index, so a changed byte points to an overlap.
        std::memset(p, static_cast<int>(blocks.size()), size);
        blocks.push_back(p);
    }
    ASSERT_TRUE(dosrt_heap_check());
    // Must list the same sizes in the same order as the loop above, since blocks[i] is checked
    // over sizes[i] bytes.
    size_t sizes[] = {0, 1, 7, 15, 16, 17, 31, 100, 1000, 4096, 65536, 100000};
    for (size_t i = 0; i < blocks.size(); i++)
        for (size_t j = 0; j < sizes[i]; j++)
            ASSERT_EQ(blocks[i][j], i) << "block " << i << " was overwritten";
    for (auto* p : blocks)
        dosrt_free(p);
    EXPECT_TRUE(dosrt_heap_check());
    EXPECT_EQ(dosrt_heap_stats().in_use, 0u);
}

TEST_F(DosHeap, FreeMergesNeighbours)
{
    void* a = dosrt_malloc(1000);
    void* b = dosrt_malloc(1000);
    void* c = dosrt_malloc(1000);
    // Sits behind c so that c, once free, does not join the space after it.
    void* guard = dosrt_malloc(16);
    // With b still in use between them, a and c stay separate, so freeing b has to join a
    // neighbour on both sides.
    dosrt_free(a);
    dosrt_free(c);
    dosrt_free(b); // a, b and c become one free chunk
    ASSERT_TRUE(dosrt_heap_check());
    // 2900 is far more than one block of 1000 but less than three of them, so it fits at a only if
    // the merge worked.
    void* big = dosrt_malloc(2900);
    EXPECT_EQ(big, a) << "the merged space serves a request larger than any one of them";
    dosrt_free(big);
    dosrt_free(guard);
    EXPECT_TRUE(dosrt_heap_check());
}

TEST_F(DosHeap, ReallocKeepsData)
{
    auto* p = static_cast<unsigned char*>(dosrt_malloc(10));
    for (int i = 0; i < 10; i++)
        p[i] = static_cast<unsigned char>(i + 1);
    void* blocker = dosrt_malloc(10); // p cannot grow in place
    auto* q = static_cast<unsigned char*>(dosrt_realloc(p, 5000));
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(q[i], i + 1);
    dosrt_free(blocker);
    auto* r = static_cast<unsigned char*>(dosrt_realloc(q, 20000)); // grows into free space after it
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(r[i], i + 1);
    // Shrinking to 3 bytes keeps only r[0] to r[2], so the last byte that may be checked holds 3.
    r = static_cast<unsigned char*>(dosrt_realloc(r, 3));
    EXPECT_EQ(r[2], 3);
    EXPECT_TRUE(dosrt_heap_check());
    dosrt_free(r);
    // A null pointer makes realloc behave as malloc. The block is left for TearDown to reclaim.
    EXPECT_EQ(dosrt_realloc(nullptr, 8) != nullptr, true);
    EXPECT_TRUE(dosrt_heap_check());
}

TEST_F(DosHeap, LargeBlocksGoBackToThePlatform)
{
    // The soundtrack's shape: 53 MB in 32 KB blocks, then one large block.
    std::vector<void*> blocks;
    // 53 * 32 is 1696 blocks, and 1696 times 32 KB is 53 MB.
    for (int i = 0; i < 53 * 32; i++) {
        void* p = dosrt_malloc(32768);
        ASSERT_NE(p, nullptr);
        blocks.push_back(p);
    }
    void* large = dosrt_malloc(20u << 20);
    ASSERT_NE(large, nullptr);
    std::memset(large, 0x5A, 20u << 20);
    HeapStats s = dosrt_heap_stats();
    EXPECT_GE(s.in_use, (53u << 20) + (20u << 20));
    // Headers and unused space may add at most a sixteenth: about 4.6 MB on 73 MB in use.
    EXPECT_LE(s.system, s.in_use + s.in_use / 16) << "regions are used densely";
    EXPECT_TRUE(dosrt_heap_check());
    dosrt_free(large);
    // Exactly one release: the large block's region goes back as soon as it is freed, while the
    // small blocks still hold theirs.
    EXPECT_EQ(platform.releases, 1);
    for (void* p : blocks)
        dosrt_free(p);
    EXPECT_TRUE(dosrt_heap_check());
    // The statistics in s were taken with everything allocated, so the peak must still equal them
    // after the frees.
    EXPECT_EQ(dosrt_heap_stats().peak_in_use, s.in_use);
}

TEST_F(DosHeap, OutOfMemoryReturnsNull)
{
    platform.budget = 7u << 19; // 3.5 MB: three 1 MB regions, then smaller ones
    std::vector<void*> blocks;
    void* p;
    while ((p = dosrt_malloc(100000)) != nullptr)
        blocks.push_back(p);
    // A 1 MB region holds at most ten blocks of 100000 bytes, so three give 30. Reaching 34 takes
    // at least four more from the remaining 512 KB.
    EXPECT_GE(blocks.size(), 34u) << "the last half megabyte is used too";
    // Adding a header or rounding up would wrap sizes this close to SIZE_MAX round to small ones,
    // so they must be refused first.
    EXPECT_EQ(dosrt_malloc(SIZE_MAX), nullptr);
    EXPECT_EQ(dosrt_malloc(SIZE_MAX - 8), nullptr);
    EXPECT_EQ(dosrt_calloc(SIZE_MAX / 2, 4), nullptr);
    // A failed realloc leaves the old block valid, and the loop below still frees it.
    EXPECT_EQ(dosrt_realloc(blocks[0], SIZE_MAX - 100), nullptr);
    EXPECT_TRUE(dosrt_heap_check());
    for (void* b : blocks)
        dosrt_free(b);
    EXPECT_NE(dosrt_malloc(100000), nullptr) << "freed space is used again";
}

TEST_F(DosHeap, AlignedAndZeroed)
{
    for (size_t alignment : {32, 64, 256, 4096}) {
        // Shifts the start of the free space, so that an aligned address is less likely to come up
        // by chance. It is freed before p to leave a free neighbour in front of it.
        void* spacer = dosrt_malloc(24);
        void* p = dosrt_memalign(alignment, 100);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        std::memset(p, 1, 100);
        ASSERT_TRUE(dosrt_heap_check()) << alignment;
        dosrt_free(spacer);
        dosrt_free(p);
    }
    auto* z = static_cast<unsigned char*>(dosrt_malloc(4000));
    // Leaves 0xFF in freed memory that the calloc of the same 4000 bytes may get back, so the
    // zeros have to be written.
    std::memset(z, 0xFF, 4000);
    dosrt_free(z);
    auto* c = static_cast<unsigned char*>(dosrt_calloc(1000, 4));
    for (int i = 0; i < 4000; i++)
        ASSERT_EQ(c[i], 0);
    EXPECT_TRUE(dosrt_heap_check());
    // 48 is not a power of two, so it is refused as an alignment.
    EXPECT_EQ(dosrt_memalign(48, 10), nullptr);
}

// Many small allocations and frees in random order keep every invariant.
TEST_F(DosHeap, RandomWorkload)
{
    // The fixed seed repeats the same sequence on each run, so a failing step can be reached
    // again.
    std::mt19937 random(5);
    std::vector<std::pair<unsigned char*, size_t>> live;
    for (int step = 0; step < 20000; step++) {
        // Two steps in three allocate and the third frees or resizes, so the set of live blocks
        // keeps growing.
        if (live.empty() || random() % 3 != 0) {
            size_t size = random() % 4 == 0 ? random() % 70000 : random() % 300;
            auto* p = static_cast<unsigned char*>(dosrt_malloc(size));
            ASSERT_NE(p, nullptr);
            // The fill byte is the low byte of the size, so the stored size is enough to check a
            // block later: 1000 gives 232.
            std::memset(p, static_cast<int>(size & 0xFF), size);
            live.emplace_back(p, size);
        } else {
            size_t i = random() % live.size();
            auto [p, size] = live[i];
            for (size_t j = 0; j < size; j++) {
                ASSERT_EQ(p[j], size & 0xFF);
            }
            if (random() % 2) {
                dosrt_free(p);
                live.erase(live.begin() + static_cast<long>(i));
            } else {
                size_t grown = random() % 5000;
                p = static_cast<unsigned char*>(dosrt_realloc(p, grown));
                ASSERT_NE(p, nullptr);
                // Only the shorter of the old and new lengths is preserved. The block is then
                // refilled to match its new size.
                for (size_t j = 0; j < std::min(size, grown); j++) {
                    ASSERT_EQ(p[j], size & 0xFF);
                }
                std::memset(p, static_cast<int>(grown & 0xFF), grown);
                live[i] = {p, grown};
            }
        }
        if (step % 500 == 0) {
            ASSERT_TRUE(dosrt_heap_check()) << "step " << step;
        }
    }
    for (auto [p, size] : live)
        dosrt_free(p);
    EXPECT_TRUE(dosrt_heap_check());
    EXPECT_EQ(dosrt_heap_stats().allocations, 0u);
}

} // namespace

namespace {

TEST_F(DosHeap, DoubleFreeEndsTheProgram)
{
    void* p = dosrt_malloc(100);
    void* guard = dosrt_malloc(100); // p's chunk stays a chunk of its own when freed
    dosrt_free(p);
    // The death test runs the second free in a child process, so this process's heap has seen p
    // freed just once and can go on to free guard.
    EXPECT_DEATH(dosrt_free(p), "free\\(\\): invalid pointer");
    dosrt_free(guard);
}

} // namespace

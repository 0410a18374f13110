// The render lists: allocation once, release, and clearing.
#include "platform/platform.h"
#include "scene/renderlist.h"
#include "scene_fixture.h"

using RenderLists = SceneTest;

namespace {

// Every element of every array can be written (the sanitizers check bounds).
void fillall()
{
    // The loops run to the current limits, so the lists must be initialised first; after a release
    // the limits are 0 but the pointers are null.
    for (int i = 0; i < maxnumpoints; i++)
        sx[i] = sy[i] = sz[i] = au[i] = av[i] = tu[i] = tv[i] = lr[i] = lg[i] = lb[i] = 1.0f;
    for (int i = 0; i < maxnumfaces; i++)
        pa[i] = pb[i] = pc[i] = depthkey[i] = order[i] = i;
    for (int i = 0; i < maxnumobjs; i++) {
        image[i] = nullptr;
        image2[i] = 1;
        firstface[i] = endface[i] = i;
        mode[i] = 5;
    }
    // The mode array has one element more than there are objects. With all limits at 0 this is the
    // only write, so even an empty list needs that element allocated.
    mode[maxnumobjs] = 0;
}

} // namespace

// Starts by releasing whatever exists, so the test does not depend on the state it is given.
TEST_F(RenderLists, InitAllocatesOnceAndFreeReleases)
{
    freelist3d();
    ASSERT_EQ(EngineSettings.listsready, 0);
    freelist3d(); // nothing to free: does nothing
    EXPECT_EQ(maxnumfaces, 0);

    initlist3d(300, 200, 7);
    EXPECT_EQ(EngineSettings.listsready, 1);
    EXPECT_EQ(maxnumfaces, 300);
    EXPECT_EQ(maxnumpoints, 200);
    EXPECT_EQ(maxnumobjs, 7);
    fillall();
    float* const points = sx;
    int32_t* const faces = order;

    // Existing lists keep both their sizes and their addresses. To change the size, call
    // freelist3d first.
    initlist3d(5, 5, 5);
    EXPECT_EQ(maxnumfaces, 300);
    EXPECT_EQ(maxnumpoints, 200);
    EXPECT_EQ(maxnumobjs, 7);
    EXPECT_EQ(sx, points);
    EXPECT_EQ(order, faces);

    freelist3d();
    EXPECT_EQ(EngineSettings.listsready, 0);
    EXPECT_EQ(maxnumfaces, 0);
    EXPECT_EQ(maxnumpoints, 0);
    EXPECT_EQ(maxnumobjs, 0);
    EXPECT_EQ(sx, nullptr);
    EXPECT_EQ(mode, nullptr);

    initlist3d(0, 0, 0);
    EXPECT_EQ(EngineSettings.listsready, 1);
    fillall();
    freelist3d();
}

// Clearing resets how much of the lists is used but keeps their capacity, so they can be filled
// again without a new init.
TEST_F(RenderLists, ClearEmptiesTheCounters)
{
    initlist3d(10, 10, 2);
    curpoint = 9;
    curface = 4;
    objs = 2;
    clearlist3d();
    EXPECT_EQ(curpoint, 0);
    EXPECT_EQ(curface, 0);
    EXPECT_EQ(objs, 0);
    EXPECT_EQ(maxnumpoints, 10);
    freelist3d();
}

TEST_F(RenderLists, EveryInitReseedsFromTheBiosTickCount)
{
    auto* ticks = static_cast<uint32_t*>(linear_pointer(0x46C, 4));
    const uint32_t seeds[] = {0x0012ABCDu, 7u};
    int32_t expected[2][3];
    // The expected numbers are drawn before any init, because drawing advances the same generator.
    // This leaves it in the second seed's sequence, so the first init must really reseed to match
    // the first row.
    for (int i = 0; i < 2; i++) {
        seedrandom(seeds[i]);
        for (int32_t& v : expected[i])
            v = nextrandom();
    }
    *ticks = seeds[0];
    initlist3d(4, 4, 4);
    for (int32_t v : expected[0])
        EXPECT_EQ(nextrandom(), v);
    *ticks = seeds[1];
    // The tick count is changed before this call because init reads it at that moment.
    initlist3d(8, 8, 8); // lists exist: only the seed changes
    for (int32_t v : expected[1])
        EXPECT_EQ(nextrandom(), v);
    EXPECT_EQ(maxnumobjs, 4);
    freelist3d();
}

// The scene tables: allocation, release, omnilights and the random generator.
#include "scene_fixture.h"

using SceneTables = SceneTest;

TEST(Random, IsTheRuntimeGenerator)
{
    seedrandom(1);
    EXPECT_EQ(nextrandom(), 16838);
    EXPECT_EQ(nextrandom(), 5758);
    EXPECT_EQ(nextrandom(), 10113);
    seedrandom(0);
    EXPECT_EQ(nextrandom(), 0);
    EXPECT_EQ(nextrandom(), 21468);
}

// Each new omnilight draws blue, green and red in that order: the draws of
// seed 1234 are 3558, 1960, 1307, 12725, 23832, 32319.
TEST_F(SceneTables, OmnilightColoursAreTheSeedsDrawsInOrder)
{
    seedrandom(1234);
    newomnilight(1, 2, 3, 10000);
    newomnilight(-1, 0, 0, 11);
    ASSERT_EQ(numomnilights, 2);
    const float scale = 1.0f / 32767.0f;
    const float colours[2][3] = {{3558, 1960, 1307}, {12725, 23832, 32319}}; // blue, green, red
    for (int n = 0; n < 2; n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(omnilights[n].b, colours[n][0] * scale);
        EXPECT_EQ(omnilights[n].g, colours[n][1] * scale);
        EXPECT_EQ(omnilights[n].r, colours[n][2] * scale);
    }
    EXPECT_EQ(omnilights[0].x, 1.0f);
    EXPECT_EQ(omnilights[0].z, 3.0f);
    EXPECT_EQ(omnilights[0].size, 2500.0f);
    EXPECT_EQ(omnilights[1].size, 2.0f);
}

// Lights past the table's end draw nothing: after ten lights of seed 7 (30
// draws) the next draw is the 31st, 13973.
TEST_F(SceneTables, FullLightTableIgnoresMoreAndDrawsNoColour)
{
    seedrandom(7);
    for (int n = 0; n < maxomnilights + 2; n++)
        newomnilight(static_cast<float>(n), 0, 0, 40);
    EXPECT_EQ(numomnilights, maxomnilights);
    EXPECT_EQ(omnilights[maxomnilights - 1].x, static_cast<float>(maxomnilights - 1));
    EXPECT_EQ(nextrandom(), 13973);
}

TEST_F(SceneTables, FreesceneReleasesObjectsAndResetsCounters)
{
    for (int n = 0; n < 3; n++)
        allocobject(n, 4, 5);
    numobjects = 3;
    numomnilights = 2;
    numtracks = 1;
    totalface = 12;
    totalpoint = 15;
    alloctrack(0, 3);
    freescene();
    EXPECT_EQ(numobjects, 0);
    EXPECT_EQ(numomnilights, 0);
    EXPECT_EQ(numtracks, 0);
    EXPECT_EQ(totalface, 0);
    EXPECT_EQ(totalpoint, 0);
    EXPECT_EQ(objects[2].x, nullptr);
    EXPECT_EQ(objects[0].pa, nullptr);
    EXPECT_NE(tracks[0].px, nullptr); // tracks stay
    freetrack(0);
    EXPECT_EQ(tracks[0].roll, nullptr);
    freetrack(0); // twice is harmless
}

TEST_F(SceneTables, ReusedSlotsGetFreshZeroedArrays)
{
    allocobject(0, 2, 2);
    objects[0].x[1] = 5.0f;
    allocobject(0, 100, 100);
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(objects[0].x[i], 0.0f);
    alloctrack(1, 2);
    tracks[1].roll[1] = 3.0f;
    alloctrack(1, 50);
    EXPECT_EQ(tracks[1].roll[49], 0.0f);
    EXPECT_EQ(tracks[1].roll[1], 0.0f);
    freetrack(1);
    numobjects = 1;
}

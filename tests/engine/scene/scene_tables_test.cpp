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

TEST_F(SceneTables, OmnilightColoursFollowTheSeed)
{
    seedrandom(1234);
    newomnilight(1, 2, 3, 10000);
    newomnilight(-1, 0, 0, 11);
    ASSERT_EQ(numomnilights, 2);

    seedrandom(1234);
    const float scale = 1.0f / 32767.0f;
    for (int n = 0; n < 2; n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(omnilights[n].b, static_cast<float>(nextrandom()) * scale);
        EXPECT_EQ(omnilights[n].g, static_cast<float>(nextrandom()) * scale);
        EXPECT_EQ(omnilights[n].r, static_cast<float>(nextrandom()) * scale);
    }
    EXPECT_NE(omnilights[0].b, omnilights[1].b);
    EXPECT_EQ(omnilights[0].x, 1.0f);
    EXPECT_EQ(omnilights[0].z, 3.0f);
    EXPECT_EQ(omnilights[0].size, 2500.0f);
    EXPECT_EQ(omnilights[1].size, 2.0f);

    // The same seed gives the same colours again.
    const float b1 = omnilights[1].b;
    numomnilights = 0;
    seedrandom(1234);
    newomnilight(0, 0, 0, 0);
    newomnilight(0, 0, 0, 0);
    EXPECT_EQ(omnilights[1].b, b1);
}

TEST_F(SceneTables, FullLightTableIgnoresMoreAndDrawsNoColour)
{
    seedrandom(7);
    for (int n = 0; n < maxomnilights + 2; n++)
        newomnilight(static_cast<float>(n), 0, 0, 40);
    EXPECT_EQ(numomnilights, maxomnilights);
    EXPECT_EQ(omnilights[maxomnilights - 1].x, static_cast<float>(maxomnilights - 1));
    const int32_t next = nextrandom();
    seedrandom(7);
    for (int i = 0; i < 3 * maxomnilights; i++)
        nextrandom();
    EXPECT_EQ(nextrandom(), next);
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

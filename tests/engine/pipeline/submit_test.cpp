// Object submission: per-mode point values, entries, culling and mode 10.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pipeline/submit.h"
#include "pipeline_fixture.h"
#include "scene/renderlist.h"
#include "scene/scene.h"

namespace {

using SubmitTest = PipelineTest;

// Submits small hand-made objects through addobject3d and reads back the points, faces and entries
// it appended. Each call appends at curpoint, curface and objs, so a second object follows the
// first, and clearlist3d is called where a test wants to read from index 0 again. The camera is
// the identity from SetUp unless a test calls lookfrom. Point arrays start out filled with a
// marker, which shows the ones a mode left alone.
constexpr float unwritten = -7777.0f; // the fixture's fill value

// Clockwise on the screen with y up: kept with the default winding.
const std::vector<Vec3f> frontquad = {{-10, -10, 500}, {-10, 10, 500}, {10, 10, 500}, {10, -10, 500}};
// The first triangle has twice the area 0 * 20 - 20 * 20 = -400, negative and so clockwise;
// listing its corners backwards turns it away.
const std::vector<Face> fronttriangles = {{0, 1, 2}, {0, 2, 3}};

TEST_F(SubmitTest, EachModeComputesItsOwnPointValues)
{
    struct Arrays {
        bool tu, tv, au, av, light;
    };
    // The last three rows append no points at all. 5 + 256 has the same low byte as mode 5, so it
    // shows that the mode is not cut to a byte before it is judged.
    const struct {
        int32_t drawmode;
        uint8_t doublesided;
        int32_t points;
        Arrays written;
    } cases[] = {
        {3, 0, 2, {false, false, true, true, false}},
        {14, 0, 2, {false, false, true, true, false}},
        {4, 0, 2, {true, true, false, false, false}},
        {5, 0, 2, {true, true, true, false, true}},
        {10, 0, 2, {true, true, true, false, true}},
        {11, 0, 2, {false, false, false, false, false}},
        {11, 1, 0, {}},
        {7, 0, 0, {}},
        {5 + 256, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.drawmode) + " doublesided "
                     + std::to_string(c.doublesided));
        // Refills the arrays with the marker; otherwise values from the previous mode would pass
        // as written.
        makelists(defaultfaces, defaultpoints, defaultentries);
        setobject(0, {{1, 2, 300}, {3, 4, 400}}, {});
        objects[0].doublesided = c.doublesided;
        addobject3d(0, 0, 0, 0, c.drawmode, nullptr);
        // Fatal, since the loop below would read the wrong points if the count were off.
        ASSERT_EQ(curpoint, c.points);
        EXPECT_EQ(objs, 0);
        for (int32_t q = 0; q < c.points; q++) {
            EXPECT_NE(sx[q], unwritten);
            EXPECT_NE(sy[q], unwritten);
            EXPECT_NE(sz[q], unwritten);
            // Comparing two booleans catches both errors: an array that was missed and one written
            // without need.
            EXPECT_EQ(tu[q] != unwritten, c.written.tu) << "point " << q;
            EXPECT_EQ(tv[q] != unwritten, c.written.tv) << "point " << q;
            EXPECT_EQ(au[q] != unwritten, c.written.au) << "point " << q;
            EXPECT_EQ(av[q] != unwritten, c.written.av) << "point " << q;
            EXPECT_EQ(lr[q] != unwritten, c.written.light) << "point " << q;
            EXPECT_EQ(lg[q] != unwritten, c.written.light) << "point " << q;
            EXPECT_EQ(lb[q] != unwritten, c.written.light) << "point " << q;
        }
        // Point 1 is checked because the fixture gives point 0 the value 0 in both arrays.
        if (c.written.tu) {
            EXPECT_EQ(tu[1], 10.0f * 65536.0f);
            EXPECT_EQ(tv[1], 20.0f * 65536.0f);
        }
        if (c.written.light) {
            // No omnilights: the ambient floor and no colour.
            EXPECT_EQ(au[1], EngineSettings.ambient);
            EXPECT_EQ(lr[1], 0.0f);
        }
    }
}

TEST_F(SubmitTest, EntriesNameTheSurvivingFacesOfEachObject)
{
    // Only the addresses matter: the entries are compared by pointer and the contents are never
    // read here.
    uint32_t texture0[1], texture1[1];
    objectid = 0x1234;
    setobject(0, frontquad, fronttriangles);
    // One triangle facing away, one towards the camera.
    setobject(1, frontquad, {{2, 1, 0}, {0, 2, 3}});
    addobject3d(0, 0, 0, 0, 5, texture0);
    addobject3d(1, 0, 0, 0, 5 , texture1);

    ASSERT_EQ(objs, 2);
    EXPECT_EQ(image[0], texture0);
    EXPECT_EQ(image[1], texture1);
    EXPECT_EQ(image2[0], 0x1234u);
    EXPECT_EQ(image2[1], 0x1234u);
    EXPECT_EQ(firstface[0], 0);
    EXPECT_EQ(endface[0], 2);
    // firstface is inclusive and endface exclusive. One of the second object's two faces is
    // culled, so its range is 2 to 3.
    EXPECT_EQ(firstface[1], 2);
    EXPECT_EQ(endface[1], 3);
    EXPECT_EQ(mode[0], 5);
    EXPECT_EQ(mode[1], 5);
    // The second object's corners are numbered after the first object's points.
    EXPECT_EQ(curpoint, 8);
    // Corners {0, 2, 3} plus the 4 earlier points. The face lands in slot 2 because the culled one
    // before it took none.
    EXPECT_EQ(pa[2], 4);
    EXPECT_EQ(pb[2], 6);
    EXPECT_EQ(pc[2], 7);
}

TEST_F(SubmitTest, ObjectWithEveryFaceCulledAppendsPointsButNoEntry)
{
    // Both faces run counter-clockwise. The points still count, as they are appended whether or
    // not a face survives.
    setobject(0, frontquad, {{2, 1, 0}, {3, 2, 0}});
    addobject3d(0, 0, 0, 0, 5, nullptr);
    EXPECT_EQ(curpoint, 4);
    EXPECT_EQ(curface, 0);
    EXPECT_EQ(objs, 0);
}

TEST_F(SubmitTest, Mode10KeepsBothWindingsAndRestoresTheSettings)
{
    const struct {
        uint8_t drawfront, drawback;
    } saved[] = {{1, 0}, {0, 0}, {0, 1}};
    // The {0, 0} row would draw neither side by the settings alone, yet mode 10 must still keep
    // both faces.
    for (const auto& s : saved) {
        clearlist3d();
        EngineSettings.drawfront = s.drawfront;
        EngineSettings.drawback = s.drawback;
        setobject(0, frontquad, {{0, 1, 2}, {2, 1, 0}});
        addobject3d(0, 0, 0, 0, 10, nullptr);
        EXPECT_EQ(curface, 2);
        EXPECT_EQ(mode[0], 10);
        EXPECT_EQ(EngineSettings.drawfront, s.drawfront);
        EXPECT_EQ(EngineSettings.drawback, s.drawback);
    }
}

TEST_F(SubmitTest, EnvironmentMappingFollowsTheView)
{
    setobject(0, {{0, 0, 500}}, {});
    // setobject leaves normals at zero, so the direction is set by hand.
    objects[0].ny[0] = 8257536.0f; // the normal points up
    addobject3d(0, 0, 0, 0, 3, nullptr);
    // 8388608 is the centre of the range: a normal with no sideways part leaves au there, and the
    // full upward length moves av to 16646144.
    EXPECT_EQ(au[0], 8388608.0f);
    EXPECT_EQ(av[0], 8257536.0f + 8388608.0f);

    // Rolled by 90 degrees, the world's up is the camera's left.
    lookfrom({0, 0, 0}, {0, 0, 1}, 90.0f);
    clearlist3d();
    addobject3d(0, 0, 0, 0, 14, nullptr);
    // The whole length now counts to the left, giving 131072. av gets a tolerance because the
    // cosine of 90 degrees is not exactly 0 in floating point.
    EXPECT_EQ(au[0], 8388608.0f - 8257536.0f);
    EXPECT_NEAR(av[0], 8388608.0f, 1.0f);
}

TEST_F(SubmitTest, LightingUsesWorldPositionsNotCameraOnes)
{
    setlight(0, {0, 0, 0}, 1.0f, 1.0f, 1.0f);
    setobject(0, {{0, 0, 400}}, {});
    objects[0].nz[0] = -8257536.0f; // facing the light at the origin
    addobject3d(0, 0, 0, 0, 5, nullptr);
    // Copied, because the second submission writes to the same slot. Being above ambient shows the
    // light counts at all; otherwise the equality below would prove little.
    const float lit = au[0];
    EXPECT_GT(lit, EngineSettings.ambient);

    // Moving the camera moves the points on the screen, not the lighting.
    clearlist3d();
    addobject3d(0, 35.0f, -20.0f, 150.0f, 5, nullptr);
    EXPECT_EQ(au[0], lit);
    // A light of colour 1 gives blue equal to the intensity, up to the cap 16711425.
    EXPECT_EQ(lb[0], lit <= 16711425.0f ? lit : 16711425.0f);
}

} // namespace

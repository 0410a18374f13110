// Camera matrix from track frames, and the projection of submitted points.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "pipeline/camera.h"
#include "pipeline/submit.h"
#include "pipeline_fixture.h"
#include "scene/renderlist.h"

namespace {

using CameraTest = PipelineTest;

// Column c of camera.
Vec3f column(int c) { return {camera[0][c], camera[1][c], camera[2][c]}; }

// Compares the global camera as it stands, so call it straight after lookfrom. The comparison is
// exact, which suits only matrices whose floats are known to the last bit.
void expectmatrix(const float (&expected)[3][3])
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(camera[r][c], expected[r][c]) << "row " << r << " column " << c;
}

constexpr float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TEST_F(CameraTest, LookingDownPositiveZIsTheIdentity)
{
    lookfrom({0, 0, 0}, {0, 0, 10});
    expectmatrix(identity);
}

TEST_F(CameraTest, ViewLengthDoesNotMatter)
{
    lookfrom({0, 0, 0}, {0, 0, 1000});
    expectmatrix(identity);

    // The offset (3, 4, 12) has length 13, and the second call stretches it a hundredfold.
    // Normalising may round differently at the two lengths, hence the tolerance below.
    lookfrom({1, 2, 3}, {1 + 3, 2 + 4, 3 + 12}, 30.0f);
    float nearview[3][3];
    // A copy is needed because the next lookfrom overwrites camera.
    std::memcpy(nearview, camera, sizeof camera);
    lookfrom({1, 2, 3}, {1 + 300, 2 + 400, 3 + 1200}, 30.0f);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(camera[r][c], nearview[r][c], 1e-6f);
}

TEST_F(CameraTest, Roll90TurnsTheRightAxisDown)
{
    lookfrom({0, 0, 0}, {0, 0, 10}, 90.0f);
    // The roll angle uses pi = 3.1415925, so cos(-90 degrees) comes out as
    // +7.5497901e-8 (the float nearest pi would give -4.37e-8).
    const float c = std::bit_cast<float>(0x33A22169u);
    // The axes are the columns, so the right axis reads (c, -1, 0), pointing down, and the up axis
    // reads (1, c, 0). The tiny c must be given bit for bit because expectmatrix allows no
    // tolerance.
    const float expected[3][3] = {{c, 1, 0}, {-1, c, 0}, {0, 0, 1}};
    expectmatrix(expected);
}

TEST_F(CameraTest, AxesAreOrthonormalWithAHorizontalRightAxis)
{
    lookfrom({10, -20, 5}, {-30, 15, 80});
    const Vec3f right = column(0), up = column(1), view = column(2);
    // Without a roll the right axis has no vertical part at all, so this check is exact. The next
    // one rules out the upside-down camera, which would also have a level right axis.
    EXPECT_EQ(right.y, 0.0f);
    EXPECT_GT(up.y, 0.0f);
    auto dot = [](Vec3f a, Vec3f b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; };
    EXPECT_NEAR(dot(right, right), 1.0, 1e-6);
    EXPECT_NEAR(dot(up, up), 1.0, 1e-6);
    EXPECT_NEAR(dot(view, view), 1.0, 1e-6);
    EXPECT_NEAR(dot(right, up), 0.0, 1e-6);
    EXPECT_NEAR(dot(up, view), 0.0, 1e-6);
    EXPECT_NEAR(dot(right, view), 0.0, 1e-6);
    // The viewing axis points at the target.
    const double length = std::sqrt(40.0 * 40 + 35 * 35 + 75 * 75);
    // Target minus position is (-40, 35, 75), of length about 91.92, so view is about (-0.435,
    // 0.381, 0.816).
    EXPECT_NEAR(view.x, -40 / length, 1e-6);
    EXPECT_NEAR(view.y, 35 / length, 1e-6);
    EXPECT_NEAR(view.z, 75 / length, 1e-6);
    // right x up = view, as for the identity.
    const Vec3f positive = {right.y * up.z - right.z * up.y, right.z * up.x - right.x * up.z,
                            right.x * up.y - right.y * up.x};
    // A mirrored set of axes would pass every orthonormality check above but give -1 here.
    EXPECT_NEAR(dot(positive, view), 1.0, 1e-6);
}

TEST_F(CameraTest, DegenerateFrameKeepsThePreviousMatrix)
{
    struct Case {
        const char* what;
        Vec3f position, target;
    };
    // None of these gives a usable frame: the first has no viewing direction, the vertical ones
    // leave the level right axis undetermined, and the last cannot be normalised.
    const Case cases[] = {
        {"target on the position", {5, 5, 5}, {5, 5, 5}},
        {"straight up", {0, 0, 0}, {0, 10, 0}},
        {"straight down", {0, 0, 0}, {0, -10, 0}},
        {"infinite target", {0, 0, 0}, {INFINITY, 0, 1}},
    };
    // The starting matrix is turned and rolled, so a fallback to the identity would not pass for
    // keeping it.
    lookfrom({0, 0, 0}, {10, 0, 10}, 20.0f);
    float previous[3][3];
    std::memcpy(previous, camera, sizeof camera);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lookfrom(c.position, c.target);
        expectmatrix(previous);
    }
}

// A point relative to the camera, projected through a mode 11 submission.
struct ProjectionCase {
    const char* what;
    int32_t width, height;
    float perspective, depthaxis, depthoffset;
    Vec3f point;
    float sx, sy, sz;
};

TEST_F(CameraTest, SubmittedPointsProjectOntoTheScreen)
{
    // Here screen x = x x (0.75 x width) x perspective / depth + width / 2, and y does the same
    // with the full height, growing upwards. Depth is z x depthaxis + depthoffset. For "depthaxis
    // scales the depth" that is 100 x 2 = 200, then 80 x 240 / 200 + 160 = 256. In the last case
    // 100 - 100 = 0 becomes 1, so x is 240 + 160 = 400.
    const ProjectionCase cases[] = {
        {"centre, default offset", 320, 200, 1.0f, 1.0f, 900.0f, {0, 0, 100}, 160, 100, 1000},
        {"right of the frame", 320, 200, 1.0f, 1.0f, 0.0f, {80, 0, 100}, 352, 100, 100},
        {"top edge", 320, 200, 1.0f, 1.0f, 0.0f, {0, 50, 100}, 160, 200, 100},
        {"left edge at 640x480", 640, 480, 1.0f, 1.0f, 0.0f, {-200, 0, 300}, 0, 240, 300},
        {"bottom edge at 640x480", 640, 480, 1.0f, 1.0f, 0.0f, {0, -150, 300}, 320, 0, 300},
        {"odd size halves as integers", 321, 201, 1.0f, 1.0f, 0.0f, {0, 0, 50}, 160, 100, 50},
        {"perspective 0.77", 320, 200, 0.77f, 1.0f, 0.0f, {100, 0, 100}, 160 + 240 * 0.77f, 100, 100},
        {"depthaxis scales the depth", 320, 200, 1.0f, 2.0f, 0.0f, {80, 0, 100}, 256, 100, 200},
        {"zero depth counts as 1", 320, 200, 1.0f, 1.0f, -100.0f, {1, 1, 100}, 400, 300, 1},
    };
    for (const ProjectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayState.width = c.width;
        DisplayState.height = c.height;
        EngineSettings.perspective = c.perspective;
        EngineSettings.depthaxis = c.depthaxis;
        EngineSettings.depthoffset = c.depthoffset;
        // A camera at (5, -7, 11): the point in the world, and its negated position.
        setobject(0, {{c.point.x + 5, c.point.y - 7, c.point.z + 11}}, {});
        // Emptying the list puts the case's only point at index 0, where the checks read it.
        clearlist3d();
        addobject3d(0, -5.0f, 7.0f, -11.0f, 11, nullptr);
        ASSERT_EQ(curpoint, 1);
        EXPECT_NEAR(sx[0], c.sx, 1e-4f);
        EXPECT_NEAR(sy[0], c.sy, 1e-4f);
        EXPECT_EQ(sz[0], c.sz);
    }
}

TEST_F(CameraTest, ScalesFollowTheRenderSizeAtEverySubmission)
{
    setobject(0, {{0, 0, 0}}, {});
    DisplayState.width = 640;
    DisplayState.height = 400;
    EngineSettings.depthaxis = 3.0f;
    // The roll moves the right and up axes off the diagonal, so the products below also show that
    // each scale goes with a column and not with a row.
    lookfrom({0, 0, 0}, {0, 0, 1}, 90.0f);
    addobject3d(0, 0, 0, 0, 11, nullptr);
    // 480 is three quarters of the width 640, while yscale is the full height.
    EXPECT_EQ(xscale, 480.0f);
    EXPECT_EQ(yscale, 400.0f);
    EXPECT_EQ(zscale, 3.0f);
    for (int r = 0; r < 3; r++) {
        EXPECT_EQ(projmatrix[r][0], camera[r][0] * 480.0f);
        EXPECT_EQ(projmatrix[r][1], camera[r][1] * 400.0f);
        EXPECT_EQ(projmatrix[r][2], camera[r][2] * 3.0f);
    }
}

} // namespace

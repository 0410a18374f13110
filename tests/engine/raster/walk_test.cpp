// The shared triangle walk, shown through the affine and depth-id fillers:
// which pixels a triangle covers, where spans start and end, clipping, and the
// values carried to each pixel.
#include <cmath>
#include <cstring>

#include "raster_fixture.h"

namespace {

using namespace rastertest;

class WalkTest : public RasterTest {
protected:
    std::vector<uint32_t> tex = coordtexture();
};

TEST_F(WalkTest, CornersTenTwentyTenCoverRowByRow)
{
    corner(0, 10, 10);
    corner(1, 20, 10);
    corner(2, 10, 20);
    face_affine(frame.data(), tex.data());
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) {
            const bool covered = y >= 10 && y <= 19 && x >= 10 && x <= 29 - y;
            ASSERT_EQ(at(x, y) != untouched, covered) << "pixel " << x << "," << y;
        }
}

// The walk includes the row of the bottom corner: there the edges have met,
// but a right edge whose step was rounded toward zero ends a hair right of
// the corner and still covers the corner's own pixel.
TEST_F(WalkTest, BottomCornerRowIsWalked)
{
    corner(0, 10, 10);
    corner(1, 20, 10);
    corner(2, 10, 13); // right edge step -10 / 3 pixels rounds to -218453
    face_affine(frame.data(), tex.data());
    const int pixels[] = {10, 7, 4, 1}; // rows 10 to 13, each from column 10
    for (int y = 10; y <= 13; ++y)
        for (int x = 0; x < width(); ++x)
            EXPECT_EQ(at(x, y) != untouched, x >= 10 && x < 10 + pixels[y - 10]) << x << "," << y;
    EXPECT_EQ(countchanged(), 22);
}

// A triangle whose left edge is vertical at `left` and whose top row 0 ends
// at `right`; u is x + 8.5 texels, so pixel x samples column x + 8 unless its
// start value missed the prestep from the edge to the pixel centre.
struct SpanCase {
    float left, right;
    int first, last; // pixels drawn in row 0
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << "left " << c.left << " right " << c.right; }

class SpanEnds : public WalkTest, public testing::WithParamInterface<SpanCase> {};

TEST_P(SpanEnds, StartEndAndPrestep)
{
    const SpanCase c = GetParam();
    corner(0, c.left, 0, c.left + 8.5f, 0.5f);
    corner(1, c.right, 0, c.right + 8.5f, 0.5f);
    corner(2, c.left, 16, c.left + 8.5f, 0.5f);
    face_affine(frame.data(), tex.data());
    for (int x = 0; x < width(); ++x) {
        const uint32_t p = at(x, 0);
        if (x < c.first || x > c.last) {
            EXPECT_EQ(p, untouched) << "x " << x;
        } else {
            EXPECT_EQ(texcol(p), (x + 8) & 255) << "x " << x;
            EXPECT_EQ(texrow(p), 0) << "x " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Walk, SpanEnds,
                         testing::Values(SpanCase{3.0f, 20.0f, 3, 19},    // edge on a centre: drawn
                                         SpanCase{3.25f, 20.0f, 4, 19},   // values advanced 0.75 pixel
                                         SpanCase{1.0f, 9.0f, 1, 8},      // right edge excluded
                                         SpanCase{-5.5f, 12.0f, 0, 11},   // clipped, advanced 5.5 pixels
                                         SpanCase{10.0f, 400.0f, 10, 319} // ends at width - 1
                                         ));

TEST_F(WalkTest, CornersInOnePixelColumnAreRejectedBeforeSetup)
{
    corner(0, 4.2f, 0);
    corner(1, 4.7f, 10);
    corner(2, 4.9f, 5);
    FaceSetup.fx[0] = FaceSetup.fx[1] = FaceSetup.fx[2] = 12345;
    face_affine(frame.data(), tex.data());
    EXPECT_EQ(countchanged(), 0);
    EXPECT_EQ(FaceSetup.fx[0], 12345) << "rejected before the corners are converted";
}

TEST_F(WalkTest, InvisibleTrianglesDrawNothing)
{
    struct Case {
        const char* what;
        float x[3], y[3];
    };
    const Case cases[] = {
        {"rows within one row centre", {10, 50, 30}, {3.2f, 3.9f, 3.5f}},
        {"wholly above", {10, 50, 30}, {-40, -1.5f, -20}},
        {"top at the height", {10, 50, 30}, {200, 230, 210}},
        {"wholly left", {-90, -0.5f, -40}, {10, 80, 40}},
        {"wholly right", {320, 400, 330.5f}, {10, 80, 40}},
        {"collinear", {10, 20, 30}, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) corner(i, c.x[i], c.y[i]);
        face_affine(frame.data(), tex.data());
        EXPECT_EQ(countchanged(), 0) << c.what;
    }
}

TEST_F(WalkTest, TextureCoordinatesWrap)
{
    struct Case {
        float u, v;
        int col, row;
    };
    const Case cases[] = {{300.5f, 1.5f, 44, 1}, {-0.5f, 256.5f, 255, 0}, {600.5f, -200.5f, 88, 55}};
    for (const Case& c : cases) {
        corner(0, 0, 0, c.u, c.v);
        corner(1, 40, 0, c.u, c.v);
        corner(2, 0, 40, c.u, c.v);
        face_affine(frame.data(), tex.data());
        for (uint32_t p : frame)
            if (p != untouched) {
                ASSERT_EQ(texcol(p), c.col);
                ASSERT_EQ(texrow(p), c.row);
            }
    }
}

// Exact coverage: pixel centres well inside every edge are drawn, centres
// well outside are not, and each drawn pixel samples texel (x, y) from
// u = x + 0.5, v = y + 0.5 carried across the whole triangle.
TEST_F(WalkTest, CoverageAndInteriorValuesOfGeneralTriangles)
{
    struct Case {
        float x[3], y[3];
    };
    const Case cases[] = {
        {{15.3f, 200.7f, 90.1f}, {12.6f, 70.2f, 150.9f}},  // middle corner right of the long edge
        {{200.7f, 15.3f, 130.4f}, {12.6f, 70.2f, 150.9f}}, // middle corner left
        {{40.5f, 290.2f, 150.0f}, {180.5f, 181.0f, 5.25f}}, // flat bottom, listed bottom first
        {{-60.2f, 380.9f, 100.3f}, {-50.7f, 90.4f, 260.1f}}, // beyond every frame edge
        {{100.0f, 101.0f, 250.0f}, {10.0f, 190.0f, 100.0f}}, // sliver
    };
    setsize(320, 200);
    for (const Case& c : cases) {
        frame.assign(frame.size(), untouched);
        for (int i = 0; i < 3; ++i) corner(i, c.x[i], c.y[i], c.x[i] + 0.5f, c.y[i] + 0.5f);
        face_affine(frame.data(), tex.data());
        const double area2 = (double(c.x[1]) - c.x[0]) * (double(c.y[2]) - c.y[0]) -
                             (double(c.x[2]) - c.x[0]) * (double(c.y[1]) - c.y[0]);
        int drawn = 0;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                // Signed distance in pixels of the centre inside each edge.
                double inside = 1e9;
                for (int i = 0; i < 3; ++i) {
                    const int j = (i + 1) % 3;
                    const double ex = double(c.x[j]) - c.x[i], ey = double(c.y[j]) - c.y[i];
                    const double d = (ex * (y - c.y[i]) - ey * (x - c.x[i])) / std::hypot(ex, ey);
                    inside = std::min(inside, area2 > 0 ? d : -d);
                }
                const uint32_t p = at(x, y);
                if (inside > 0.02) {
                    ASSERT_NE(p, untouched) << "inside centre " << x << "," << y;
                }
                if (inside < -0.02) {
                    ASSERT_EQ(p, untouched) << "outside centre " << x << "," << y;
                }
                if (p != untouched) {
                    ++drawn;
                    ASSERT_EQ(texcol(p), x & 255) << x << "," << y;
                    ASSERT_EQ(texrow(p), y & 255) << x << "," << y;
                    ASSERT_EQ(p & 0xFF000000, coordtag);
                }
            }
        EXPECT_GT(drawn, 0);
    }
}

// A top corner far above the frame: the rows above are walked, not skipped,
// so every visible row equals the same triangle drawn 40 rows lower, bit for
// bit in the carried depth.
TEST_F(WalkTest, TopCornerAboveTheFrameStepsThroughTheHiddenRows)
{
    ASSERT_EQ(initdepthid(), 1);
    const float x[3] = {20.5f, 250.25f, 60.75f};
    const float y[3] = {-30.625f, 15.25f, 60.875f};
    const float z[3] = {100.0f, 300.0f, 700.0f};
    auto draw = [&](float shift) {
        cleardepthid();
        for (int i = 0; i < 3; ++i) corner(i, x[i], y[i] + shift, 0, 0, z[i]);
        face_depthid(frame.data(), 7, 3);
        return std::vector<float>(depthbuffer, depthbuffer + width() * height());
    };
    const std::vector<float> clipped = draw(0.0f);
    const std::vector<float> lowered = draw(40.0f);
    int visible = 0;
    for (int r = 0; r + 40 < height(); ++r)
        for (int c = 0; c < width(); ++c) {
            const float a = clipped[r * width() + c], b = lowered[(r + 40) * width() + c];
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "row " << r << " column " << c;
            visible += a != 0.0f;
        }
    EXPECT_GT(visible, 1000);
    for (int r = 0; r < 10; ++r) // the lowered top corner lies at row 9.375
        for (int c = 0; c < width(); ++c) ASSERT_EQ(lowered[r * width() + c], 0.0f);
}

TEST_F(WalkTest, DepthIdWritesOnlyWhereNearer)
{
    ASSERT_EQ(initdepthid(), 1);
    struct Case {
        float stored; // q already in the buffer
        float z;      // depth of the new face, equal at all corners
        bool wins;
    };
    const Case cases[] = {
        {1.0f / 250.0f, 250.0f, false}, // equal depth keeps the earlier face
        {1.0f / 250.0f, 125.0f, true},
        {1.0f / 250.0f, 500.0f, false},
        {0.0f, 10000.0f, true}, // the cleared buffer loses to any face in front
    };
    for (const Case& c : cases) {
        frame.assign(frame.size(), untouched);
        cleardepthid();
        for (int i = 0; i < width() * height(); ++i) depthbuffer[i] = c.stored;
        corner(0, 10, 10, 0, 0, c.z);
        corner(1, 60, 12, 0, 0, c.z);
        corner(2, 30, 50, 0, 0, c.z);
        face_depthid(frame.data(), 0x00C0FFEE, 77);
        int written = 0;
        for (int i = 0; i < width() * height(); ++i) {
            if (frame[i] == untouched) {
                ASSERT_EQ(depthbuffer[i], c.stored);
                ASSERT_EQ(idbuffer[i], -1);
                continue;
            }
            ++written;
            ASSERT_EQ(frame[i], 0x00C0FFEEu);
            ASSERT_EQ(idbuffer[i], 77);
            ASSERT_EQ(depthbuffer[i], 1.0f / c.z);
        }
        EXPECT_EQ(written > 0, c.wins) << "stored " << c.stored << " z " << c.z;
    }
}

TEST_F(WalkTest, DepthIdNeedsBuffersOfTheRenderSize)
{
    corner(0, 10, 10, 0, 0, 5);
    corner(1, 60, 12, 0, 0, 5);
    corner(2, 30, 50, 0, 0, 5);
    face_depthid(frame.data(), 1, 1); // no buffers yet
    EXPECT_EQ(countchanged(), 0);
    ASSERT_EQ(initdepthid(), 1);
    setsize(640, 480); // size changed after allocation
    face_depthid(frame.data(), 1, 1);
    EXPECT_EQ(countchanged(), 0);
    ASSERT_EQ(initdepthid(), 1);
    face_depthid(frame.data(), 1, 1);
    EXPECT_GT(countchanged(), 0);
}

} // namespace

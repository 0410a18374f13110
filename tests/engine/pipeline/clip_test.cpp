// Near-plane clipping, the winding test, the depth range and depth keys.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pipeline/clip.h"
#include "pipeline/submit.h"
#include "pipeline_fixture.h"
#include "scene/renderlist.h"

namespace {

using ClipTest = PipelineTest;

constexpr float cutdepth = -200.0f; // behind the camera: its own projection is mirrored
constexpr float keptdepth = 300.0f;

struct Edge {
    int32_t cut, kept;
};

struct ClipCase {
    int code;
    std::vector<Edge> newpoints; // points 3, 4 in order, as edges of the triangle
    std::vector<Face> faces;
};

const ClipCase clipcases[] = {
    {0, {}, {{0, 1, 2}}},
    {1, {{0, 1}, {0, 2}}, {{3, 1, 2}, {3, 2, 4}}},
    {2, {{1, 2}, {1, 0}}, {{3, 2, 0}, {3, 0, 4}}},
    {4, {{2, 0}, {2, 1}}, {{3, 0, 1}, {3, 1, 4}}},
    {3, {{0, 2}, {1, 2}}, {{3, 4, 2}}},
    {5, {{0, 1}, {2, 1}}, {{3, 1, 4}}},
    {6, {{1, 0}, {2, 0}}, {{0, 3, 4}}},
    {7, {}, {}},
};

double determinant(const Vec3f (&p)[3])
{
    auto x = [&](int i) { return double(p[i].x); };
    auto y = [&](int i) { return double(p[i].y); };
    auto z = [&](int i) { return double(p[i].z); };
    return x(0) * (y(1) * z(2) - z(1) * y(2)) - y(0) * (x(1) * z(2) - z(1) * x(2))
        + z(0) * (x(1) * y(2) - y(1) * x(2));
}

TEST_F(ClipTest, EveryCaseCodeMakesItsPointsAndFacesWithTheTrianglesWinding)
{
    EngineSettings.depthoffset = 0.0f;
    EngineSettings.drawfront = 1;
    EngineSettings.drawback = 1;
    const float nearclip = EngineSettings.nearclip;
    for (const ClipCase& c : clipcases) {
        SCOPED_TRACE("case code " + std::to_string(c.code));
        // Camera at the origin looking down +z: world points are camera points.
        Vec3f p[3] = {{-100, -50, 0}, {100, -50, 0}, {0, 100, 0}};
        for (int m = 0; m < 3; m++)
            p[m].z = (c.code >> m & 1) ? cutdepth : keptdepth;
        setobject(0, {p[0], p[1], p[2]}, {{0, 1, 2}});
        clearlist3d();
        addobject3d(0, 0, 0, 0, 4, nullptr);

        ASSERT_EQ(curpoint, 3 + static_cast<int32_t>(c.newpoints.size()));
        for (size_t e = 0; e < c.newpoints.size(); e++) {
            const int32_t n = 3 + static_cast<int32_t>(e);
            const Vec3f a = p[c.newpoints[e].cut], k = p[c.newpoints[e].kept];
            const double t = (nearclip - double(a.z)) / (double(k.z) - a.z);
            const double x = a.x + (k.x - a.x) * t, y = a.y + (k.y - a.y) * t;
            EXPECT_EQ(sz[n], nearclip);
            EXPECT_NEAR(sx[n], x * 240.0 / nearclip + 160.0, 1e-3) << "point " << n;
            EXPECT_NEAR(sy[n], y * 200.0 / nearclip + 100.0, 1e-3) << "point " << n;
            const double tua = 10.0 * 65536 * c.newpoints[e].cut, tuk = 10.0 * 65536 * c.newpoints[e].kept;
            EXPECT_NEAR(tu[n], tua + (tuk - tua) * t, 1.0) << "point " << n;
            const double tva = 20.0 * 65536 * c.newpoints[e].cut, tvk = 20.0 * 65536 * c.newpoints[e].kept;
            EXPECT_NEAR(tv[n], tva + (tvk - tva) * t, 2.0) << "point " << n;
        }

        ASSERT_EQ(curface, static_cast<int32_t>(c.faces.size()));
        const double winding = determinant(p);
        for (int32_t f = 0; f < curface; f++) {
            const Face got = faceat(f);
            EXPECT_EQ(got.a, c.faces[f].a) << "face " << f;
            EXPECT_EQ(got.b, c.faces[f].b) << "face " << f;
            EXPECT_EQ(got.c, c.faces[f].c) << "face " << f;
            EXPECT_EQ(order[f], f);
            // Pieces of one planar triangle in front of the camera keep its
            // orientation as seen from the eye.
            EXPECT_GT(facearea(f) * winding, 0.0) << "face " << f;
        }
        EXPECT_EQ(objs, c.faces.empty() ? 0 : 1);
    }
}

TEST_F(ClipTest, PointsOnTheNearPlaneAreNotCut)
{
    EngineSettings.depthoffset = 0.0f;
    const struct {
        const char* what;
        float z0, z1, z2;
    } cases[] = {
        {"one corner on the plane", 100, 300, 300},
        {"whole triangle on the plane", 100, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clockwise on the screen (y up), so it passes with the default winding.
        setobject(0, {{-100, -50, c.z0}, {0, 100, c.z1}, {100, -50, c.z2}}, {{0, 1, 2}});
        clearlist3d();
        addobject3d(0, 0, 0, 0, 4, nullptr);
        EXPECT_EQ(curpoint, 3);
        ASSERT_EQ(curface, 1);
        EXPECT_EQ(pa[0], 0);
        EXPECT_EQ(pb[0], 1);
        EXPECT_EQ(pc[0], 2);
    }
}

TEST_F(ClipTest, ClippedPointLiesOnTheProjectedEdgeWithPerspective077)
{
    EngineSettings.depthoffset = 0.0f;
    EngineSettings.perspective = std::bit_cast<float>(0x3F451EB8u);
    // Cut point in front of the camera but nearer than the plane, so both ends
    // have a true projection and the edge between them is a screen segment.
    const Vec3f a{-170, 90, 40}, e{260, -35, 700};
    setobject(0, {a, e}, {});
    addobject3d(0, 0, 0, 0, 4, nullptr);
    ASSERT_EQ(curpoint, 2);
    const int32_t n = clipedge(0, 1);
    ASSERT_EQ(n, 2);

    const double ax = sx[0], ay = sy[0], ex = sx[1], ey = sy[1], nx = sx[2], ny = sy[2];
    const double cross = (ex - ax) * (ny - ay) - (ey - ay) * (nx - ax);
    const double length = std::hypot(ex - ax, ey - ay);
    EXPECT_NEAR(cross / length, 0.0, 1e-3); // distance from the line in pixels
    const double along = ((nx - ax) * (ex - ax) + (ny - ay) * (ey - ay)) / (length * length);
    EXPECT_GT(along, 0.0);
    EXPECT_LT(along, 1.0);
    // And it is the projection of the edge's point on the plane.
    const double t = (100.0 - a.z) / (double(e.z) - a.z);
    const double k = double(EngineSettings.perspective) / 100.0;
    EXPECT_NEAR(nx, (a.x + (e.x - a.x) * t) * 240.0 * k + 160.0, 1e-3);
    EXPECT_NEAR(ny, (a.y + (e.y - a.y) * t) * 200.0 * k + 100.0, 1e-3);
}

TEST_F(ClipTest, ClipEdgeInterpolatesAllSevenValuesWhateverTheMode)
{
    // Point 0 cut at depth 20, point 1 kept at depth 420: t = 0.2.
    sz[0] = 20.0f;
    sz[1] = 420.0f;
    sx[0] = 10.0f;
    sx[1] = 110.0f;
    sy[0] = -30.0f;
    sy[1] = 70.0f;
    float* values[] = {lr, lg, lb, au, av, tu, tv};
    for (int v = 0; v < 7; v++) {
        values[v][0] = 1000.0f * static_cast<float>(v + 1);
        values[v][1] = 1000.0f * static_cast<float>(v + 1) + 500.0f;
    }
    curpoint = 2;
    ASSERT_EQ(clipedge(0, 1), 2);
    EXPECT_EQ(curpoint, 3);
    for (int v = 0; v < 7; v++)
        EXPECT_FLOAT_EQ(values[v][2], 1000.0f * static_cast<float>(v + 1) + 100.0f) << "value " << v;
    EXPECT_EQ(sz[2], 100.0f);
    // x z is linear along the edge: (10 x 20 + (110 x 420 - 10 x 20) x 0.2) / 100
    EXPECT_FLOAT_EQ(sx[2], (200.0f + (46200.0f - 200.0f) * 0.2f) / 100.0f);
    EXPECT_FLOAT_EQ(sy[2], (-600.0f + (29400.0f + 600.0f) * 0.2f) / 100.0f);
}

// Face (0, 1, 2) over hand-placed points.
void placetriangle(Vec3f p0, Vec3f p1, Vec3f p2)
{
    const Vec3f p[3] = {p0, p1, p2};
    for (int m = 0; m < 3; m++) {
        sx[m] = p[m].x;
        sy[m] = p[m].y;
        sz[m] = p[m].z;
    }
    curpoint = 3;
}

TEST_F(ClipTest, WindingTestFollowsDrawFrontAndDrawBack)
{
    const struct {
        const char* what;
        Vec3f p1;
        uint8_t drawfront, drawback;
        bool survives;
    } cases[] = {
        {"negative area, front on", {0, -10, 5}, 1, 0, true},
        {"negative area, front off", {0, -10, 5}, 0, 1, false},
        {"zero area counts as front", {20, 0, 5}, 1, 0, true},
        {"zero area, front off", {20, 0, 5}, 0, 1, false},
        {"positive area, back off", {0, 10, 5}, 1, 0, false},
        {"positive area, back on", {0, 10, 5}, 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearlist3d();
        placetriangle({0, 0, 5}, {10, 0, 5}, c.p1);
        EngineSettings.drawfront = c.drawfront;
        EngineSettings.drawback = c.drawback;
        emitface(0, 1, 2);
        EXPECT_EQ(curface, c.survives ? 1 : 0);
    }
}

TEST_F(ClipTest, DepthKeyIsTheGreatestDepthRoundedHalfToEven)
{
    const struct {
        float z0, z1, z2;
        int32_t key;
    } cases[] = {
        {100.4f, 250.5f, 180.0f, 250},
        {100.0f, 251.5f, 180.0f, 252},
        {249.5f, 10.0f, 0.0f, 250},
        {-3.5f, -2.5f, -10.0f, -2},
        {0.49f, 0.2f, 0.1f, 0},
        {5.0f, 7.0f, 6.5f, 7},
    };
    for (const auto& c : cases) {
        clearlist3d();
        placetriangle({0, 0, c.z0}, {0, 10, c.z1}, {10, 0, c.z2});
        emitface(0, 1, 2);
        ASSERT_EQ(curface, 1);
        EXPECT_EQ(depthkey[0], c.key) << c.z0 << " " << c.z1 << " " << c.z2;
    }
}

TEST_F(ClipTest, FacesBeyondTheDepthRangeAreDropped)
{
    const struct {
        float zmax;
        bool survives;
    } cases[] = {
        {-1000001.0f, true},
        {-1000001.0625f, false},
        {10000001.0f, true},
        {10000002.0f, false},
    };
    for (const auto& c : cases) {
        clearlist3d();
        // The greatest depth decides: the other corners lie far below it.
        placetriangle({0, 0, c.zmax}, {0, 10, -3e7f}, {10, 0, -3e7f});
        emitface(0, 1, 2);
        EXPECT_EQ(curface, c.survives ? 1 : 0) << c.zmax;
    }
}

} // namespace

// The range test works on the depths' bits where it can: at every setting,
// the depths on either side of its limits are kept and dropped exactly as
// comparing the floats decides, and a changed setting takes effect at once.
TEST_F(ClipTest, DepthRangeLimitsHoldToTheLastFloat)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float neardepth, fardepth;
    } settings[] = {
        {100.3f, 5000.7f}, {0.25f, 1e30f}, {-1e6f, 1e7f}, {1.0f, 2.5f}, {nan, nan}, {inf, -inf}, {-inf, inf},
    };
    for (const auto& s : settings) {
        EngineSettings.neardepth = s.neardepth;
        EngineSettings.fardepth = s.fardepth;
        std::vector<float> depths = {0.0f, -0.0f, 1.0f, -5.0f, 3e38f, inf, -inf, nan};
        for (float limit : {s.neardepth - 1.0f, s.fardepth + 1.0f})
            for (float z = std::nextafter(std::nextafter(limit, -inf), -inf), k = 0; k < 5;
                 k++, z = std::nextafter(z, inf))
                depths.push_back(z);
        for (float z : depths) {
            clearlist3d();
            placetriangle({0, 0, z}, {0, 10, z}, {10, 0, z});
            emitface(0, 1, 2);
            const bool kept = !(z < s.neardepth - 1.0f || z > s.fardepth + 1.0f);
            EXPECT_EQ(curface, kept ? 1 : 0) << "depth " << z << " range " << s.neardepth << " " << s.fardepth;
        }
    }
}

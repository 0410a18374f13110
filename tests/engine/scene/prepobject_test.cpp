// Vertex normals and generated texture coordinates.
#include <cmath>

#include "scene_fixture.h"

namespace {

// Object 0 with the given world points and engine-order triangles.
void makeobject(std::initializer_list<std::array<float, 3>> points,
                std::initializer_list<std::array<int32_t, 3>> faces, uint8_t hasuv = 0)
{
    allocobject(0, static_cast<int32_t>(faces.size()), static_cast<int32_t>(points.size()));
    SceneObject& o = objects[0];
    o.numpoints = static_cast<int32_t>(points.size());
    o.numfaces = static_cast<int32_t>(faces.size());
    o.hasuv = hasuv;
    int m = 0;
    for (const auto& p : points) {
        o.x[m] = p[0];
        o.y[m] = p[1];
        o.z[m] = p[2];
        o.tu[m] = 100.0f + m;
        o.tv[m] = 200.0f + m;
        m++;
    }
    int f = 0;
    for (const auto& t : faces) {
        o.pa[f] = t[0];
        o.pb[f] = t[1];
        o.pc[f] = t[2];
        f++;
    }
    numobjects = 1;
}

} // namespace

using Prepobject = SceneTest;

TEST_F(Prepobject, FlatTriangleGetsExactNormalsAndMap)
{
    // e1 = P0 - P1 = (-1, 0, 0), e2 = P1 - P2 = (1, 0, -1): N = (0, -1, 0).
    // Point 3 lies on no face.
    makeobject({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {5, 5, 5}}, {{0, 1, 2}});
    prepobject(0);
    const SceneObject& o = objects[0];
    for (int m = 0; m < 3; m++) {
        SCOPED_TRACE(m);
        EXPECT_EQ(o.nx[m], 0.0f);
        EXPECT_EQ(o.ny[m], -8257536.0f);
        EXPECT_EQ(o.nz[m], 0.0f);
        EXPECT_EQ(o.tu[m], 8323072.0f);
        EXPECT_EQ(o.tv[m], 65536.0f);
    }
    EXPECT_EQ(o.nx[3], 0.0f);
    EXPECT_EQ(o.ny[3], 0.0f);
    EXPECT_EQ(o.nz[3], 0.0f);
    EXPECT_EQ(o.tu[3], 8323072.0f);
    EXPECT_EQ(o.tv[3], 8323072.0f);
}

TEST_F(Prepobject, DegenerateFacesAddNothing)
{
    // Face 1 is collinear, face 2 repeats a point: neither adds to point 3 or 4.
    makeobject({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {2, 0, 0}, {7, 1, 1}}, {{0, 1, 2}, {0, 1, 3}, {4, 4, 1}});
    prepobject(0);
    const SceneObject& o = objects[0];
    for (int m : {3, 4}) {
        EXPECT_EQ(o.nx[m], 0.0f);
        EXPECT_EQ(o.ny[m], 0.0f);
        EXPECT_EQ(o.nz[m], 0.0f);
    }
    EXPECT_EQ(o.ny[1], -8257536.0f);
}

TEST_F(Prepobject, NormalsHaveTheFixedLengthAndEqualFaceWeights)
{
    // A tetrahedron with faces of very different sizes; every point normal is
    // the normalised sum of its faces' unit normals, whatever their area.
    makeobject({{0, 0, 0}, {1000, 0, 0}, {0, 3, 0}, {0, 0, 0.5f}}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
    prepobject(0);
    const SceneObject& o = objects[0];
    for (int m = 0; m < 4; m++) {
        SCOPED_TRACE(m);
        const double length = std::sqrt(double(o.nx[m]) * o.nx[m] + double(o.ny[m]) * o.ny[m] + double(o.nz[m]) * o.nz[m]);
        EXPECT_NEAR(length, 8257536.0, 8.0);
        EXPECT_GE(o.tu[m], 65536.0f);
        EXPECT_LE(o.tu[m], 253.0f * 65536.0f);
    }
    // Point 0 sits on the three axis faces: its normal points along (-1, -1, -1).
    EXPECT_FLOAT_EQ(o.nx[0], o.ny[0]);
    EXPECT_FLOAT_EQ(o.ny[0], o.nz[0]);
    EXPECT_LT(o.nx[0], 0.0f);
}

TEST_F(Prepobject, MappedObjectKeepsItsCoordinates)
{
    makeobject({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}}, 1);
    prepobject(0);
    prepobject(0);
    const SceneObject& o = objects[0];
    for (int m = 0; m < 3; m++) {
        EXPECT_EQ(o.tu[m], 100.0f + m);
        EXPECT_EQ(o.tv[m], 200.0f + m);
    }
    EXPECT_EQ(o.ny[0], -8257536.0f);
}

TEST_F(Prepobject, RunningTwiceGivesTheSameResult)
{
    makeobject({{0, 0, 0}, {3, 1, 0}, {0, 2, 5}, {1, 1, 1}}, {{0, 1, 2}, {1, 3, 2}});
    prepobject(0);
    const SceneObject& o = objects[0];
    const float first[3] = {o.nx[1], o.tu[1], o.tv[3]};
    prepobject(0);
    EXPECT_EQ(o.nx[1], first[0]);
    EXPECT_EQ(o.tu[1], first[1]);
    EXPECT_EQ(o.tv[3], first[2]);
}

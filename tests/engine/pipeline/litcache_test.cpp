// Lit values kept between frames: after any change of an object's points or
// normals or of the lights, and after none, they are what lighting gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "pipeline/litcache.h"
#include "pipeline/pointkernels.h"
#include "pipeline_fixture.h"
#include "scene/scene.h"

namespace {

using LitCacheTest = PipelineTest;

// One object's lighting results, with one entry per point in each array.
struct Lit {
    std::vector<float> au, lr, lg, lb;
    explicit Lit(int32_t count) : au(count), lr(count), lg(count), lb(count) {}
    bool operator==(const Lit& o) const
    {
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different. The
        // empty case is split off because data() may then be null, which memcmp does not accept.
        auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
            return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
        };
        return same(au, o.au) && same(lr, o.lr) && same(lg, o.lg) && same(lb, o.lb);
    }
};

// Goes through lightobject, which is told the object's number and may reuse what it kept for it.
Lit kept(int32_t n)
{
    Lit lit(objects[n].numpoints);
    lightobject(n, currentlights(), lit.au.data(), lit.lr.data(), lit.lg.data(), lit.lb.data());
    return lit;
}

// The reference result: lightpoints gets the bare arrays and no object number, so it works from
// their present contents.
Lit computed(int32_t n)
{
    const SceneObject& o = objects[n];
    Lit lit(o.numpoints);
    lightpoints(currentlights(), o.x, o.y, o.z, o.nx, o.ny, o.nz, o.numpoints, lit.au.data(), lit.lr.data(),
                lit.lg.data(), lit.lb.data());
    return lit;
}

TEST_F(LitCacheTest, EveryChangeLightsAnew)
{
    constexpr int32_t n = 3;
    // Puts back the object, its normals, both lights and the two settings, so that one case's edit
    // does not carry into the next. The normal arrays need one entry per point, four here.
    auto fresh = [this] {
        TestMesh& mesh = setobject(n, {{0, 0, 0}, {100, 0, 0}, {0, 100, 50}, {-40, 20, 10}}, {});
        mesh.nz = {8257536.0f, 8257536.0f, 5000000.0f, -8257536.0f};
        mesh.nx = {0.0f, 1000000.0f, 0.0f, 0.0f};
        numomnilights = 2;
        setlight(0, {0, 0, 300}, 1.0f, 0.5f, 0.25f);
        setlight(1, {50, 50, 2000}, 0.75f, 1.0f, 0.125f);
        EngineSettings.ambient = 4194304.0f;
        EngineSettings.lightrange = 10000.0f;
    };
    // Most edits write straight into the live data and announce nothing, so lightobject has to
    // notice them itself. The negative zero equals the old value as a float and differs only in
    // its bits. Light 5 lies past the count of 2, so changing it must not alter the result.
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"nothing", [] {}},
        {"a point moved in place", [] { objects[n].y[2] = 60.0f; }},
        {"a normal turned", [] { objects[n].nx[0] = 3000000.0f; }},
        {"a zero made negative", [] { objects[n].x[0] = -0.0f; }},
        {"a light moved", [] { omnilights[1].z = 500.0f; }},
        {"a light's colour", [] { omnilights[1].g = 0.5f; }},
        {"the colour of a light past the count", [] { omnilights[5].r = 0.5f; }},
        {"one light fewer", [] { numomnilights = 1; }},
        {"the ambient level", [] { EngineSettings.ambient = 8388608.0f; }},
        {"the light range", [] { EngineSettings.lightrange = 400.0f; }},
        {"more points", [this] { setobject(n, {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {9, 9, 9}}, {}); }},
        {"no points", [this] { setobject(n, {}, {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        // The first call lights the baseline and the second repeats it unchanged. After the edit,
        // the first call must drop the old values and the second must agree with the new ones.
        ASSERT_EQ(kept(n), computed(n));
        ASSERT_EQ(kept(n), computed(n)); // a second frame of the same scene
        c.change();
        EXPECT_EQ(kept(n), computed(n));
        EXPECT_EQ(kept(n), computed(n));
    }
}

TEST_F(LitCacheTest, FreedObjectsKeepNothing)
{
    // An object freed and made again at the same number, with as many points,
    // is lit from its new contents (freeing it released what was kept).
    allocobject(4, 0, 3);
    objects[4].numpoints = 3;
    for (int32_t m = 0; m < 3; m++) {
        objects[4].x[m] = 10.0f * m;
        objects[4].y[m] = objects[4].z[m] = objects[4].nx[m] = objects[4].ny[m] = 0.0f;
        objects[4].nz[m] = 8257536.0f;
    }
    numomnilights = 1;
    setlight(0, {0, 0, 100}, 1.0f, 1.0f, 1.0f);
    const Lit first = kept(4);
    EXPECT_EQ(first, computed(4));
    // The new object has the same number and point count, so neither can tell it from the old one.
    freeobject(4);
    allocobject(4, 0, 3);
    for (int32_t m = 0; m < 3; m++) {
        objects[4].x[m] = objects[4].y[m] = objects[4].z[m] = objects[4].nx[m] = objects[4].ny[m] = 0.0f;
        objects[4].nz[m] = -8257536.0f;
    }
    EXPECT_EQ(kept(4), computed(4));
    EXPECT_FALSE(kept(4) == first); // facing away now: ambient only
    freeobject(4);
    // With the arrays released, a count of zero keeps later loops over object 4 from reading them.
    objects[4].numpoints = 0;
}

} // namespace

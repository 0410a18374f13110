// Per-point lighting and the omnilights' flare sprites.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/light.h"
#include "pipeline_fixture.h"
#include "scene/renderlist.h"

namespace {

using LightTest = PipelineTest;

// Both constants are whole numbers that a float holds exactly; ambient is 64 x 65536.
constexpr float normal = 8257536.0f; // stored normal length, 126 x 65536
constexpr float ambient = 4194304.0f;

// Colours are listed blue, green, red, the order setlight is given them. The expected PointLight
// values run the other way, au, lr, lg, lb, so a new case must swap them.
struct LightSpec {
    Vec3f position;
    float b, g, r;
};

struct LightingCase {
    const char* what;
    std::vector<LightSpec> lights;
    Vec3f point, n;
    PointLight expected;
};

TEST_F(LightTest, PointLighting)
{
    // A surface at the origin facing +z, lit from 10 units in front: Q =
    // 2 x 8257536 x 10 / 10 = 16515072, then (10000 - 10) x Q / 10000.
    const float full = 16498557.0f;
    // au ends as the greatest of ambient and the lights' intensities, while the colours come from
    // the last light and have no ambient floor. At 45 degrees the distance is 4242.64, so Q =
    // 16515072 x 3000 / 4242.64, about 11677919, and the falloff 0.57574 leaves 6723398. At 9990
    // units only 10 / 10000 of Q remains, 16515.072, so au stays at ambient. In the cap case the
    // normal is four times as long, which takes both results past their limits.
    const LightingCase cases[] = {
        {"no lights", {}, {0, 0, 0}, {0, 0, normal}, {ambient, 0, 0, 0}},
        {"point on the light", {{{5, 5, 5}, 1, 1, 1}}, {5, 5, 5}, {0, 0, normal}, {ambient, 0, 0, 0}},
        {"beyond the range", {{{0, 0, 10001}, 1, 1, 1}}, {0, 0, 0}, {0, 0, normal}, {ambient, 0, 0, 0}},
        {"exactly at the range", {{{0, 0, 10000}, 1, 1, 1}}, {0, 0, 0}, {0, 0, normal}, {ambient, 0, 0, 0}},
        {"facing the light squarely", {{{0, 0, 10}, 1, 0.5f, 0.25f}}, {0, 0, 0}, {0, 0, normal},
         {full, full * 0.25f, full * 0.5f, full}},
        {"facing away", {{{0, 0, -10}, 1, 1, 1}}, {0, 0, 0}, {0, 0, normal}, {ambient, 0, 0, 0}},
        {"45 degrees, 4243 units away", {{{0, 3000, 3000}, 1, 1, 1}}, {0, 0, 0}, {0, 0, normal},
         {6723398.0f, 6723398.0f, 6723398.0f, 6723398.0f}},
        {"weak light stays below ambient", {{{0, 0, 9990}, 1, 1, 1}}, {0, 0, 0}, {0, 0, normal},
         {ambient, 16515.072f, 16515.072f, 16515.072f}},
        {"strong first light, weak last: colour of the last",
         {{{0, 0, 10}, 1, 1, 1}, {{0, 0, 5000}, 0.5f, 0.5f, 0.5f}}, {0, 0, 0}, {0, 0, normal},
         {full, 4128768.0f, 4128768.0f, 4128768.0f}},
        {"weak first light, strong last", {{{0, 0, 5000}, 1, 1, 1}, {{0, 0, 10}, 1, 1, 1}}, {0, 0, 0},
         {0, 0, normal}, {full, full, full, full}},
        {"caps: intensity 255 x 65536, colours 255 x 65535", {{{0, 0, 10}, 1, 1, 1}}, {0, 0, 0},
         {0, 0, 4 * normal}, {16711680.0f, 16711425.0f, 16711425.0f, 16711425.0f}},
    };
    for (const LightingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Lights of the previous case must leave the count, or a case with fewer lights would
        // still be lit by them.
        numomnilights = 0;
        for (size_t l = 0; l < c.lights.size(); l++) {
            const LightSpec& s = c.lights[l];
            setlight(static_cast<int32_t>(l), s.position, s.b, s.g, s.r);
        }
        const PointLight got =
            lightpoint(currentlights(), c.point.x, c.point.y, c.point.z, c.n.x, c.n.y, c.n.z);
        EXPECT_FLOAT_EQ(got.au, c.expected.au);
        EXPECT_FLOAT_EQ(got.lr, c.expected.lr);
        EXPECT_FLOAT_EQ(got.lg, c.expected.lg);
        EXPECT_FLOAT_EQ(got.lb, c.expected.lb);
    }
}

TEST_F(LightTest, SquarelyLitSurfaceAtTenUnitsIsExact)
{
    // 16515072 x 0.999 is 16498556.928. Floats of this size are 1 apart, so the nearest one is
    // 16498557.
    setlight(0, {0, 0, 10}, 1, 1, 1);
    const PointLight got = lightpoint(currentlights(), 0, 0, 0, 0, 0, normal);
    EXPECT_EQ(got.au, 16498557.0f);
    // Being under the intensity cap shows that the value comes from the formula and not from the
    // limit.
    EXPECT_LT(got.au, 16711680.0f);
}

TEST_F(LightTest, ColourSourceSettingsDoNotIndexTheTable)
{
    setlight(0, {0, 0, 10}, 0.25f, 0.5f, 1.0f);
    const PointLight plain = lightpoint(currentlights(), 0, 0, 0, 0, 0, normal);
    // The three values differ from one another, and so do the light's colours, so a channel that
    // picked up a source setting or another channel's colour would show.
    EngineSettings.bluesource = 216;
    EngineSettings.greensource = 64;
    EngineSettings.redsource = 134;
    const PointLight productions = lightpoint(currentlights(), 0, 0, 0, 0, 0, normal);
    EXPECT_EQ(productions.lb, plain.lb);
    EXPECT_EQ(productions.lg, plain.lg);
    EXPECT_EQ(productions.lr, plain.lr);
    EXPECT_EQ(plain.lb, 16498557.0f * 0.25f);
}

// The trailing defaults let cases that draw nothing stop at the flag; their expected numbers are
// not read.
struct SpriteCase {
    const char* what;
    float depthaxis, depthoffset, neardepth;
    Vec3f light;
    bool drawn;
    float sx = 0, sy = 0, sw = 0, sh = 0;
    int32_t key = 0;
};

TEST_F(LightTest, FlareSprites)
{
    // Sizes use the light's 2500: 2500 x 240 / 1000 is 600, and a quarter of that is 150. The
    // centre is 100 x 240 / 1000 + 160 = 184. With depthaxis 2 the depth becomes 1000 x 2 x 2 =
    // 4000, which cuts the size to 37.5. The first case has depthoffset 900 yet keeps key 1000, so
    // sprites leave the offset out. Only the key is truncated: at 1000.9 the size is still divided
    // by the full depth.
    const SpriteCase cases[] = {
        {"straight ahead at 1000", 1, 900, -1000000, {0, 0, 1000}, true, 160, 100, 150, 125, 1000},
        {"off centre", 1, 0, -1000000, {100, -50, 1000}, true, 184, 90, 150, 125, 1000},
        {"depthaxis acts twice", 2, 0, -1000000, {0, 0, 1000}, true, 160, 100, 37.5f, 31.25f, 4000},
        {"key truncated toward zero", 1, 0, -1000000, {0, 0, 1000.9f}, true, 160, 100, 149.86514f,
         124.88762f, 1000},
        {"behind the camera: mirrored, negative size", 1, 0, -1000000, {100, 0, -1000}, true, 136,
         100, -150, -125, -1000},
        {"negative key truncated toward zero", 1, 0, -1000000, {0, 0, -3.7f}, true, 160, 100,
         -40540.54f, -33783.785f, -3},
        {"nearer than neardepth", 1, 0, -500, {0, 0, -1000}, false},
        {"in the camera plane", 1, 0, -1000000, {10, 10, 0}, false},
    };
    // The pixel is never read here; only the address is compared.
    uint32_t flare[1];
    for (const SpriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        makelists(defaultfaces, defaultpoints, defaultentries);
        EngineSettings.depthaxis = c.depthaxis;
        EngineSettings.depthoffset = c.depthoffset;
        EngineSettings.neardepth = c.neardepth;
        // Light 3 of the table; the camera sits at (1, 2, 3).
        setlight(3, {c.light.x + 1, c.light.y + 2, c.light.z + 3}, 1, 1, 1, 2500.0f);
        Omnilight& light = omnilights[3];
        light.flare = flare;
        // No drawn case expects -1, so this value surviving shows that the light's fields were
        // left alone.
        light.sx = light.sy = light.sw = light.sh = -1.0f;
        // Something already in the list, so the sprite's numbers are offsets.
        curpoint = 5;
        curface = 2;
        objs = 1;
        addlight3d(3, -1, -2, -3);
        // A rejected sprite must leave the counts and the light untouched, and it has no entries
        // to check further.
        if (!c.drawn) {
            EXPECT_EQ(curpoint, 5);
            EXPECT_EQ(curface, 2);
            EXPECT_EQ(objs, 1);
            EXPECT_EQ(light.sx, -1.0f);
            EXPECT_EQ(light.sw, -1.0f);
            continue;
        }
        // These stop the test on failure, because the checks below read the entries just added.
        ASSERT_EQ(curpoint, 7);
        ASSERT_EQ(curface, 3);
        ASSERT_EQ(objs, 2);
        EXPECT_FLOAT_EQ(sx[5], c.sx);
        EXPECT_FLOAT_EQ(sy[5], c.sy);
        // The sprite borrows its points' depth slots for its size: horizontal in the first point,
        // vertical in the second.
        EXPECT_FLOAT_EQ(sz[5], c.sw);
        EXPECT_EQ(sx[6], 3.0f);
        EXPECT_EQ(sy[6], 3.0f);
        EXPECT_FLOAT_EQ(sz[6], c.sh);
        // A sprite has only two points, so the face names the first one twice.
        EXPECT_EQ(pa[2], 5);
        EXPECT_EQ(pb[2], 6);
        EXPECT_EQ(pc[2], 5);
        EXPECT_EQ(depthkey[2], c.key);
        EXPECT_EQ(order[2], 2);
        EXPECT_EQ(light.sx, sx[5]);
        EXPECT_EQ(light.sy, sy[5]);
        EXPECT_EQ(light.sw, sz[5]);
        EXPECT_EQ(light.sh, sz[6]);
        EXPECT_EQ(image[1], flare);
        EXPECT_EQ(image2[1], 0xDEADBEEFu); // not written for sprites
        // The face range is half open: face 2 alone is stored as 2 to 3.
        EXPECT_EQ(firstface[1], 2);
        EXPECT_EQ(endface[1], 3);
        EXPECT_EQ(mode[1], 9);
    }
}

} // namespace

// The point loops give bit for bit what the scalar references give, at every
// vector width the processor has, for every point of runs of any length,
// special cases included.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "pipeline/camera.h"
#include "pipeline/light.h"
#include "pipeline/pointkernels.h"
#include "pipeline_fixture.h"

namespace {

using PointKernelTest = PipelineTest;

// Checks the batch loops projectpoints and lightpoints against the one-point functions
// projectpoint and lightpoint. Each test draws its input from a fixed seed, takes a Projection or
// LightSet from the current globals, and hands a comparison to ateverywidth. That helper switches
// the global vectorpath and repeats the comparison on the same input, so the widths are held to
// one set of expected values.
void expectsamebits(float got, float expected, const char* what, int32_t m)
{
    // Compared as integers, 0.0 and -0.0 differ and identical NaN patterns match; a float
    // comparison would do the opposite in both cases.
    EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(expected))
        << what << " of point " << m << ": " << got << " against " << expected;
}

// Runs check once with each vector width the processor has.
template <class Check>
void ateverywidth(Check check)
{
    // The fixture's TearDown does not restore vectorpath, so it is put back here before later
    // tests run.
    const VectorPath saved = vectorpath;
    const struct {
        VectorPath path;
        const char* name;
    } widths[] = {{VectorPath::scalar, "scalar"}, {VectorPath::sse2, "SSE2"}, {VectorPath::avx, "AVX"}};
    for (const auto& w : widths) {
        // A width the processor lacks is skipped without failing the test.
        if (!vectorpathavailable(w.path))
            continue;
        SCOPED_TRACE(w.name);
        vectorpath = w.path;
        check();
    }
    vectorpath = saved;
}

TEST_F(PointKernelTest, ProjectionMatchesTheReference)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-3000.0f, 3000.0f);
    lookfrom({10, 20, 30}, {-400, 150, 900}, 37.0f);
    EngineSettings.perspective = std::bit_cast<float>(0x3F451EB8u); // 0.77
    EngineSettings.depthoffset = 250.0f;
    DisplayState.width = 321;
    // Taken after the settings and width above are in place, and before the second lookfrom
    // replaces the camera.
    const Projection rotated = currentprojection();
    lookfrom({0, 0, 0}, {0, 0, 1});
    const Projection straight = currentprojection();

    for (const Projection* projection : {&rotated, &straight}) {
        // SSE2 handles 4 floats at a time and AVX 8, so the counts sit just below, on and just
        // above both; 103 leaves 3 over after fours and 7 after eights. 0 checks that an empty run
        // is accepted.
        for (int32_t count : {0, 1, 3, 4, 5, 7, 8, 9, 103}) {
            std::vector<float> x(count), y(count), z(count);
            // For m = 0, 3, 6 and so on z is -243; the offset -7 makes it -250, and depthoffset
            // 250 brings it to 0.
            for (int32_t m = 0; m < count; m++) {
                x[m] = coordinate(random);
                y[m] = coordinate(random);
                // Every third point lands on depth 0 when the camera looks down +z.
                z[m] = m % 3 == 0 ? -250.0f + 7.0f : coordinate(random);
            }
            ateverywidth([&] {
                std::vector<float> outx(count), outy(count), outz(count);
                projectpoints(*projection, x.data(), y.data(), z.data(), 3.0f, -5.0f, -7.0f, count,
                              outx.data(), outy.data(), outz.data());
                for (int32_t m = 0; m < count; m++) {
                    float sx, sy, sz;
                    // projectpoint takes no offsets, so they are added here in float; the batch
                    // loop has to round its sums the same way to match.
                    projectpoint(*projection, x[m] + 3.0f, y[m] - 5.0f, z[m] - 7.0f, sx, sy, sz);
                    expectsamebits(outx[m], sx, "x", m);
                    expectsamebits(outy[m], sy, "y", m);
                    expectsamebits(outz[m], sz, "depth", m);
                }
            });
        }
    }
}

TEST_F(PointKernelTest, LightingMatchesTheReference)
{
    std::mt19937 random(12);
    std::uniform_real_distribution<float> coordinate(-6000.0f, 6000.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Components reach 33030144 either way, four times the normal length used in submit_test.cpp.
    std::uniform_real_distribution<float> normal(-4.0f * 8257536.0f, 4.0f * 8257536.0f);
    const struct {
        int32_t lights;
        float lightrange;
    } cases[] = {{0, 10000.0f}, {1, 10000.0f}, {4, 10000.0f}, {10, 10000.0f}, {3, 500.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lights) + " lights, range " + std::to_string(c.lightrange));
        // setlight only ever raises the count, so without this the 3-light case would still run
        // with the 10 lights before it.
        numomnilights = 0;
        for (int32_t l = 0; l < c.lights; l++)
            setlight(l, {coordinate(random), coordinate(random), coordinate(random)}, unit(random),
                     unit(random), unit(random));
        EngineSettings.lightrange = c.lightrange;
        const LightSet lights = currentlights();

        // 203 leaves a remainder of 3 after both fours and eights, so the tail of the run is
        // covered too.
        constexpr int32_t count = 203;
        std::vector<float> x(count), y(count), z(count), nx(count), ny(count), nz(count);
        for (int32_t m = 0; m < count; m++) {
            x[m] = coordinate(random);
            y[m] = coordinate(random);
            z[m] = coordinate(random);
            nx[m] = normal(random);
            ny[m] = normal(random);
            nz[m] = normal(random);
            // With 4 lights, point 5 lies 3 units beside light 1 and point 10 exactly on light 2.
            // The test for lights > 0 also keeps the modulo below from dividing by zero.
            if (c.lights > 0 && m % 5 == 0) { // on a light, and right beside it
                const Omnilight& light = omnilights[m % c.lights];
                x[m] = light.x;
                y[m] = light.y;
                z[m] = light.z + (m % 10 == 0 ? 0.0f : 3.0f);
            }
            // Points 0 and 70 meet both special cases when there are lights: no distance to the
            // light and a normal of length zero.
            if (m % 7 == 0)
                nx[m] = ny[m] = nz[m] = 0.0f; // a point on no face
        }
        ateverywidth([&] {
            std::vector<float> au(count), lr(count), lg(count), lb(count);
            lightpoints(lights, x.data(), y.data(), z.data(), nx.data(), ny.data(), nz.data(), count,
                        au.data(), lr.data(), lg.data(), lb.data());
            for (int32_t m = 0; m < count; m++) {
                const PointLight lit = lightpoint(lights, x[m], y[m], z[m], nx[m], ny[m], nz[m]);
                expectsamebits(au[m], lit.au, "intensity", m);
                expectsamebits(lr[m], lit.lr, "red", m);
                expectsamebits(lg[m], lit.lg, "green", m);
                expectsamebits(lb[m], lit.lb, "blue", m);
            }
        });
    }
}

} // namespace

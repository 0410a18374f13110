// The perspective-correct fillers: runs of spanlength pixels, the stepping
// inside a run, texel accuracy against exact perspective, and the lit and
// glass pixel rules.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "raster_fixture.h"

namespace {

using namespace rastertest;

class PerspTest : public RasterTest {
protected:
    std::vector<uint32_t> tex = coordtexture();

    // The corners (0, 0), (span, 0), (0, span) at depth 1 with u = u0 down the
    // left edge and a slope in 16.16 units per pixel along the rows: row r
    // then has span - r pixels whose u is known exactly at every run end.
    void slopedtriangle(int span, float u0, float slope)
    {
        corner(0, 0, 0);
        corner(1, static_cast<float>(span), 0);
        corner(2, 0, static_cast<float>(span));
        FaceSetup.u[0] = FaceSetup.u[2] = u0;
        FaceSetup.u[1] = u0 + slope * static_cast<float>(span);
        for (float& v : FaceSetup.v) v = 0.5f * 65536.0f;
    }

    // Texture columns sampled along a row, as (column, pixel count) runs.
    std::vector<std::pair<int, int>> columnruns(int y)
    {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < width() && at(x, y) != untouched; ++x) {
            const int col = texcol(at(x, y));
            if (runs.empty() || runs.back().first != col) runs.push_back({col, 0});
            ++runs.back().second;
        }
        return runs;
    }
};

struct RunCase {
    const char* what;
    int span;
    float u0, slope; // 16.16 units
    int row;
    std::vector<std::pair<int, int>> columns;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.what; }

class RunSplit : public PerspTest, public testing::WithParamInterface<RunCase> {};

TEST_P(RunSplit, SampledColumns)
{
    const RunCase& c = GetParam();
    slopedtriangle(c.span, c.u0, c.slope);
    face_persp(frame.data(), tex.data());
    EXPECT_EQ(columnruns(c.row), c.columns) << c.what;
}

// u0 sits just above or below a texel boundary, so the step used in each run
// shows in the pixel where the column changes.
INSTANTIATE_TEST_SUITE_P(
    Persp, RunSplit,
    testing::Values(
        // -17 over a run: the shift steps by -2 and the next run restarts exactly.
        RunCase{"delta -17 per run", 32, 65536 + 20, -1.0625f, 0, {{1, 11}, {0, 5}, {1, 2}, {0, 14}}},
        // 24 >> 4 = 1 per pixel for one long run of 16; 22.5 / 15 = 1.5 -> 2 for a short one.
        RunCase{"16 pixels: one long run", 16, 131072 - 25, 1.5f, 0, {{1, 16}}},
        RunCase{"15 pixels: divided by 15", 16, 131072 - 25, 1.5f, 1, {{1, 13}, {2, 2}}},
        // Runs of 16, 16 and 8; the last step is 12 / 8 = 1.5 -> 2.
        RunCase{"40 pixels: 16, 16, 8", 40, 131072 - 61, 1.5f, 0, {{1, 39}, {2, 1}}}));

TEST_F(PerspTest, ConstantCoordinatesSampleOneTexelAtAnyDepth)
{
    const float depths[][3] = {{1, 1, 1}, {10, 500, 3000}, {0.5f, 2, 100000}, {7000, 30, 30}};
    for (const auto& z : depths) {
        frame.assign(frame.size(), untouched);
        corner(0, 5.5f, 3.2f, 100.5f, 37.5f, z[0]);
        corner(1, 300.1f, 60.7f, 100.5f, 37.5f, z[1]);
        corner(2, 80.3f, 190.4f, 100.5f, 37.5f, z[2]);
        face_persp(frame.data(), tex.data());
        ASSERT_GT(countchanged(), 10000);
        for (uint32_t p : frame) {
            if (p == untouched) continue;
            ASSERT_EQ(p, coordtag | 37 << 8 | 100) << "depths " << z[0] << " " << z[1];
        }
    }
}

TEST_F(PerspTest, FillersNeedConsistentRunSettings)
{
    corner(0, 0, 0);
    corner(1, 100, 0);
    corner(2, 0, 100);
    EngineSettings.spanshift = 3; // tables built for 16-pixel runs
    face_persp(frame.data(), tex.data());
    face_lit(frame.data(), tex.data());
    face_glass(frame.data(), tex.data());
    EXPECT_EQ(countchanged(), 0);
    EngineSettings.spanshift = 4;
    face_persp(frame.data(), tex.data());
    EXPECT_GT(countchanged(), 0);
}

// Textured quads seen at an angle: each pixel's texel against the texel of
// exact per-pixel perspective interpolation at the pixel centre.
struct View {
    double depth, yaw, pitch; // distance of the quad's centre, rotations in degrees
};

struct TexelError {
    int pixels = 0, worst = 0;
    double total = 0;
};

class PerspAccuracy : public PerspTest {
protected:
    // A 200-unit square at the view, projected with the engine's 320 x 200
    // focal length (240), drawn as two triangles with face_persp.
    TexelError measure(const std::vector<View>& views)
    {
        struct V3 {
            double x, y, z;
        };
        const double focal = 240.0, side = 200.0;
        TexelError e;
        for (const View& view : views) {
            const double cy = std::cos(view.yaw * M_PI / 180), sy = std::sin(view.yaw * M_PI / 180);
            const double cp = std::cos(view.pitch * M_PI / 180), sp = std::sin(view.pitch * M_PI / 180);
            // Screen position and depth of the quad point (s, t), s and t in [0, 1].
            auto project = [&](double s, double t) {
                const V3 q{(2 * s - 1) * side / 2, (2 * t - 1) * side / 2, 0};
                const V3 a{q.x * cy + q.z * sy, q.y, -q.x * sy + q.z * cy};            // yaw
                const V3 b{a.x, a.y * cp - a.z * sp, a.y * sp + a.z * cp + view.depth}; // pitch, then away
                return V3{160 + focal * b.x / b.z, 100 - focal * b.y / b.z, b.z};
            };
            const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            float px[4], py[4], pz[4];
            for (int i = 0; i < 4; ++i) {
                const V3 p = project(corners[i][0], corners[i][1]);
                px[i] = static_cast<float>(p.x);
                py[i] = static_cast<float>(p.y);
                pz[i] = static_cast<float>(p.z);
            }
            // As many texels along each axis as the quad's most foreshortened
            // line along it has pixels (at most 256): no texel is smaller than
            // a pixel, where a fraction of a pixel would be several texels.
            double su = 256, sv = 256;
            const int grid = 32;
            for (int i = 0; i <= grid; ++i)
                for (int j = 0; j < grid; ++j) {
                    const double a = double(i) / grid, b0 = double(j) / grid, b1 = double(j + 1) / grid;
                    const V3 u0 = project(b0, a), u1 = project(b1, a), v0 = project(a, b0), v1 = project(a, b1);
                    su = std::min(su, std::hypot(u1.x - u0.x, u1.y - u0.y) * grid);
                    sv = std::min(sv, std::hypot(v1.x - v0.x, v1.y - v0.y) * grid);
                }
            const float nu = static_cast<float>(std::floor(su)), nv = static_cast<float>(std::floor(sv));
            const float uv[4][2] = {{0, 0}, {nu, 0}, {nu, nv}, {0, nv}};
            for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
                frame.assign(frame.size(), untouched);
                for (int i = 0; i < 3; ++i) corner(i, px[tri[i]], py[tri[i]], uv[tri[i]][0], uv[tri[i]][1], pz[tri[i]]);
                face_persp(frame.data(), tex.data());
                const double x0 = px[tri[0]], y0 = py[tri[0]], x1 = px[tri[1]], y1 = py[tri[1]];
                const double x2 = px[tri[2]], y2 = py[tri[2]];
                const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
                for (int y = 0; y < height(); ++y)
                    for (int x = 0; x < width(); ++x) {
                        const uint32_t p = at(x, y);
                        if (p == untouched) continue;
                        // Screen-space barycentrics; u/z, v/z and 1/z are linear in them.
                        const double l1 = ((x - x0) * (y2 - y0) - (x2 - x0) * (y - y0)) / det;
                        const double l2 = ((x1 - x0) * (y - y0) - (x - x0) * (y1 - y0)) / det;
                        const double l[3] = {1 - l1 - l2, l1, l2};
                        double q = 0, uq = 0, vq = 0;
                        for (int i = 0; i < 3; ++i) {
                            q += l[i] / pz[tri[i]];
                            uq += l[i] * uv[tri[i]][0] / pz[tri[i]];
                            vq += l[i] * uv[tri[i]][1] / pz[tri[i]];
                        }
                        auto offby = [](int sampled, double exact) {
                            const int d = (sampled - static_cast<int>(std::floor(exact))) & 255;
                            return d > 128 ? 256 - d : d;
                        };
                        const int off = std::max(offby(texcol(p), uq / q), offby(texrow(p), vq / q));
                        e.worst = std::max(e.worst, off);
                        e.total += off;
                        ++e.pixels;
                    }
            }
        }
        return e;
    }

    static std::vector<View> views(std::initializer_list<double> depths, std::initializer_list<double> yaws,
                                   std::initializer_list<double> pitches)
    {
        std::vector<View> all;
        for (double d : depths)
            for (double y : yaws)
                for (double p : pitches) all.push_back({d, y, p});
        return all;
    }

    void report(const char* what, const TexelError& e)
    {
        std::printf("%s: %d pixels, max difference %d texel, mean %.4f\n", what, e.pixels, e.worst,
                    e.total / e.pixels);
        RecordProperty("max_texel_difference", e.worst);
        RecordProperty("mean_texel_difference", std::to_string(e.total / e.pixels));
    }
};

// Views up to 60 degrees off the quad's normal, from 0.75 to 7.5 times the
// quad's size away.
TEST_F(PerspAccuracy, RunsOfSixteenStayWithinOneTexel)
{
    const TexelError e = measure(views({150, 300, 600, 1500}, {0, 30, 45, 60}, {0, 20}));
    report("runs of 16", e);
    EXPECT_GT(e.pixels, 100000);
    EXPECT_LE(e.worst, 1);
}

// At grazing angles a run of 16 pixels crosses a wide range of depths and its
// linear steps part from the exact curve by several texels; with runs of one
// pixel (one division each) the same walk is exact there too.
TEST_F(PerspAccuracy, RunsOfOnePixelStayWithinOneTexelAtGrazingAngles)
{
    const std::vector<View> grazing = views({150, 200, 300}, {70, 80}, {0, 40});
    report("runs of 16, grazing", measure(grazing));
    EngineSettings.spanshift = 0;
    spanlength = 1;
    const TexelError e = measure(grazing);
    report("runs of 1, grazing", e);
    EXPECT_GT(e.pixels, 50000);
    EXPECT_LE(e.worst, 1);
}

// u = x + 0.5 and v = y + 0.5 at depth 1: pixel (x, y) samples texel (x, y).
class LitTest : public PerspTest {
protected:
    std::vector<uint32_t> random = randomtexture(7);

    void identitytriangle()
    {
        corner(0, 2, 3, 2.5f, 3.5f);
        corner(1, 250, 20, 250.5f, 20.5f);
        corner(2, 30, 190, 30.5f, 190.5f);
    }
};

// Light rows 0, 64 and 255 give black, half and white.
uint32_t scaled(int level, uint32_t colour) { return level == 0 ? 0 : level == 64 ? colour >> 1 : 255; }

TEST_F(LitTest, EachColourByteThroughItsOwnLightRow)
{
    struct Case {
        int red, green, blue; // corner levels, the same at every corner
    };
    const Case cases[] = {{64, 64, 64}, {0, 0, 0}, {0, 64, 255}, {255, 0, 64}};
    for (const Case& c : cases) {
        frame.assign(frame.size(), untouched);
        identitytriangle();
        for (int i = 0; i < 3; ++i) light(i, c.red, c.green, c.blue);
        face_lit(frame.data(), random.data());
        ASSERT_GT(countchanged(), 10000);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                if (at(x, y) == untouched) continue;
                const uint32_t t = random[(y & 255) * 256 + (x & 255)];
                const uint32_t want = scaled(c.blue, t & 255) | scaled(c.green, (t >> 8) & 255) << 8 |
                                      scaled(c.red, (t >> 16) & 255) << 16 | (t & 0xFF000000);
                ASSERT_EQ(at(x, y), want) << x << "," << y << " levels " << c.red << " " << c.green << " "
                                          << c.blue;
            }
    }
}

TEST_F(LitTest, GlassMixesTheGreyLitTexelHalfAndHalfWithTheFrame)
{
    struct Case {
        uint32_t texel, before, after;
        int level; // green; red and blue are set to other levels that must not matter
    };
    const Case cases[] = {
        {0x5A000000, 0x00FFFFFF, 0x5A7F7F7F, 0},
        {0x5A000000, 0x00FFFFFF, 0x5A7F7F7F, 64},
        {0x5A000000, 0x00FFFFFF, 0x5A7F7F7F, 127},
        {0x00000000, 0x00102030, 0x00081018, 100},
        {0x00FFFFFF, 0x00FFFFFF, 0x00FEFEFE, 255}, // two full-white halves give 254
        {0x00FEFEFE, 0x00000000, 0x003F3F3F, 64},  // 254 halved by the light, then halved again
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> flat = constanttexture(c.texel);
        frame.assign(frame.size(), c.before);
        identitytriangle();
        for (int i = 0; i < 3; ++i) light(i, 255 - c.level, c.level, 255 - c.level);
        face_glass(frame.data(), flat.data());
        int mixed = 0;
        for (uint32_t p : frame)
            if (p != c.before) {
                ASSERT_EQ(p, c.after) << std::hex << "texel " << c.texel << " level " << std::dec << c.level;
                ++mixed;
            }
        EXPECT_GT(mixed, 10000);
    }
}

} // namespace

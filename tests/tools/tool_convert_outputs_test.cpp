// veda2scene's outputs: whole files or the earlier ones, nothing stale of an
// earlier conversion, the materials' textures as the engine's BMPs with the
// list of which object uses which, texture coordinates kept in the fillers'
// range by whole repeats, and files that stop the import library inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "support/machine_harness.h"
#include "tool_run.h"

namespace {

using tooltest::run_tool;

class ToolConvertOutputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tooltest::exists(support::built_program("veda2scene")))
            GTEST_SKIP() << "veda2scene is not built (libassimp-dev is missing)";
    }
};

// The mapped objects of a .32d: per object its points' (u, v) and its
// triangles' point numbers.
struct MappedObject {
    std::vector<std::pair<float, float>> uv;
    std::vector<int32_t> corners;
};

std::vector<MappedObject> mapped_objects(const std::string& bytes)
{
    std::vector<MappedObject> objects;
    size_t at = 9;
    auto i32 = [&](size_t offset) {
        int32_t v;
        std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    };
    auto f32 = [&](size_t offset) {
        float v;
        std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    };
    while (at + 7 <= bytes.size() && bytes.compare(at, 6, "3D-OBJ") == 0) {
        at += 6;
        at += 1 + uint8_t(bytes[at]);
        const bool mapped = bytes[at] != 0;
        const int32_t faces = i32(at + 1) + 1, points = i32(at + 5) + 1;
        at += 9;
        MappedObject object;
        for (int32_t p = 0; p < points; p++, at += mapped ? 20 : 12)
            if (mapped)
                object.uv.push_back({f32(at + 12), f32(at + 16)});
        for (int32_t f = 0; f < 3 * faces; f++, at += 4)
            object.corners.push_back(i32(at));
        if (mapped)
            objects.push_back(std::move(object));
    }
    return objects;
}

// A 2 x 2 picture as a binary PPM: red, green (top row), blue, white.
const std::string four_colours = std::string("P6\n2 2\n255\n") +
                                 std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);

// One square of two triangles mapped with the texture file `texture`.
void write_square(const support::TempDir& dir, const std::string& texture)
{
    tooltest::write_bytes(dir.file("square.obj"),
                          "mtllib square.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                          "vt 0 1\nusemtl paint\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n");
    tooltest::write_bytes(dir.file("square.mtl"), "newmtl paint\nKd 1 1 1\nmap_Kd " + texture + "\n");
}

// The pixel (x, y) of a 24-bit bottom-up BMP counted from the top, as 0xRRGGBB.
uint32_t bmp_pixel(const std::string& bmp, int x, int y)
{
    int32_t offset, width, height;
    std::memcpy(&offset, bmp.data() + 10, 4);
    std::memcpy(&width, bmp.data() + 18, 4);
    std::memcpy(&height, bmp.data() + 22, 4);
    const size_t row = size_t(width * 3 + 3) & ~size_t(3);
    const size_t at = size_t(offset) + row * size_t(height - 1 - y) + size_t(x) * 3;
    return uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint8_t(bmp[at]);
}

TEST_F(ToolConvertOutputs, TexturesAreWrittenAsTheEnginesBmpsAndListed)
{
    support::TempDir dir;
    tooltest::write_bytes(dir.file("four.ppm"), four_colours);
    write_square(dir, "four.ppm");
    auto result = run_tool("veda2scene", {"square.obj", "--output", "sq.32d"}, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find("uses texture 'four.ppm', written as sq-1.bmp"), std::string::npos) << result.out;
    const std::string bmp = tooltest::read_bytes(dir.file("sq-1.bmp"));
    ASSERT_EQ(bmp.size(), 54u + 256u * 256u * 3u + 2u);
    ASSERT_EQ(bmp.substr(0, 2), "BM");
    int32_t width, height;
    std::memcpy(&width, bmp.data() + 18, 4);
    std::memcpy(&height, bmp.data() + 22, 4);
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 256) << "bottom-up rows, as the engine reads them";
    // Scaled, not cropped: each quarter keeps its colour, the picture upright.
    EXPECT_EQ(bmp_pixel(bmp, 8, 8), 0xFF0000u);
    EXPECT_EQ(bmp_pixel(bmp, 247, 8), 0x00FF00u);
    EXPECT_EQ(bmp_pixel(bmp, 8, 247), 0x0000FFu);
    EXPECT_EQ(bmp_pixel(bmp, 247, 247), 0xFFFFFFu);
    EXPECT_EQ(tooltest::read_bytes(dir.file("sq.tex")), "sq-1.bmp defaultobject\n");

    // The inspector draws with it: the preview shows the texture's green
    // quarter, which the checker it draws without the list does not have.
    auto green = [&](const char* png) {
        tooltest::Image image;
        EXPECT_TRUE(tooltest::read_image(dir.file(png), image));
        int count = 0;
        for (uint32_t p : image.pixels) {
            const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
            count += g > r + 60 && g > b + 60;
        }
        return count;
    };
    ASSERT_EQ(run_tool("vedainspect", {"sq.32d", "--preview", "listed.png"}, dir.path()).exit_code, 0);
    std::filesystem::rename(dir.file("sq.tex"), dir.file("aside.tex"));
    ASSERT_EQ(run_tool("vedainspect", {"sq.32d", "--preview", "checker.png"}, dir.path()).exit_code, 0);
    EXPECT_GT(green("listed.png"), 500);
    EXPECT_EQ(green("checker.png"), 0);
}

TEST_F(ToolConvertOutputs, ADebianModelKeepsItsTextures)
{
    if (tooltest::model("OBJ/spider.obj").empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    support::TempDir dir;
    auto result = run_tool("veda2scene", {tooltest::model("OBJ/spider.obj"), "--output", "spider.32d"}, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // Five materials, four pictures (two materials share the wood).
    for (int k = 1; k <= 4; k++)
        EXPECT_TRUE(tooltest::exists(dir.file("spider-" + std::to_string(k) + ".bmp"))) << k;
    EXPECT_FALSE(tooltest::exists(dir.file("spider-5.bmp")));
    const std::string list = tooltest::read_bytes(dir.file("spider.tex"));
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 19) << list;
    EXPECT_EQ(list.substr(0, 21), "spider-1.bmp HLeib01\n") << "the body wears SpiderTex.jpg";
    EXPECT_NE(list.find("spider-3.bmp Bein1Li\n"), std::string::npos) << "the legs wear drkwood2.jpg";
    // drkwood2.jpg is brown: red over blue in every sampled texel.
    const std::string wood = tooltest::read_bytes(dir.file("spider-3.bmp"));
    for (int y = 16; y < 256; y += 64)
        for (int x = 16; x < 256; x += 64) {
            const uint32_t p = bmp_pixel(wood, x, y);
            EXPECT_GT(int(p >> 16), int(p & 255) + 20) << x << "," << y;
        }
    auto preview = run_tool("vedainspect", {"spider.32d", "--preview", "p.png"}, dir.path());
    ASSERT_EQ(preview.exit_code, 0) << preview.out;
    EXPECT_NE(preview.out.find("textures from spider.tex"), std::string::npos) << preview.out;
}

TEST_F(ToolConvertOutputs, AMissingTextureLeavesTheCheckerWithAWarning)
{
    support::TempDir dir;
    write_square(dir, "nowhere.png");
    auto result = run_tool("veda2scene", {"square.obj"}, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("texture 'nowhere.png' of material 'paint' is not there"), std::string::npos)
        << result.err;
    EXPECT_FALSE(tooltest::exists(dir.file("square.tex")));
    EXPECT_FALSE(tooltest::exists(dir.file("square-1.bmp")));
}

// Texture coordinates: faces near 0 keep their numbers, faces far out move
// by whole repeats (the same texels, as the texture tiles) to within reach of
// the fillers, and a point shared by faces at different repeats is split.
TEST_F(ToolConvertOutputs, CoordinatesMoveTowardsZeroByWholeRepeats)
{
    support::TempDir dir;
    // Face 1 in 0..1; face 2 reaches past 0 and 1 (tiling, kept as it is);
    // faces 3 and 4 lie 200 repeats out and share two points, but face 4's
    // middle is one repeat further in u.
    tooltest::write_bytes(dir.file("uv.obj"),
                          "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 2 0 0\nv 3 0 0\nv 3 1 0\nv 4 1 0\n"
                          "vt 0.25 0.5\nvt 1 0\nvt 0 1\nvt -0.5 1.5\nvt 200.25 -199.5\nvt 200.5 -199.25\n"
                          "vt 200.75 -199.75\nvt 201.75 -199\n"
                          "f 1/1 2/2 3/3\nf 1/4 2/2 4/1\nf 5/5 6/6 7/7\nf 6/6 5/5 7/8\n");
    auto result = run_tool("veda2scene", {"uv.obj", "--no-track"}, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto objects = mapped_objects(tooltest::read_bytes(dir.file("uv.32d")));
    ASSERT_EQ(objects.size(), 1u);
    const MappedObject& o = objects[0];
    ASSERT_EQ(o.corners.size(), 12u);
    // The source's (u, v) per corner in repeats, v turned as the importer
    // does (1 - v), and the repeats each face moves by.
    struct Face {
        float uv[3][2];
        float repeats_u, repeats_v;
    };
    const Face faces[4] = {
        {{{0.25f, 0.5f}, {1, 1}, {0, 0}}, 0, 0},
        {{{-0.5f, -0.5f}, {1, 1}, {0.25f, 0.5f}}, 0, 0},
        {{{200.25f, 200.5f}, {200.5f, 200.25f}, {200.75f, 200.75f}}, 200, 200},
        {{{200.5f, 200.25f}, {200.25f, 200.5f}, {201.75f, 200}}, 201, 200},
    };
    for (int f = 0; f < 4; f++) {
        // The file holds a face's corners in another order: compare as sets.
        std::vector<std::pair<float, float>> got, want;
        for (int k = 0; k < 3; k++) {
            got.push_back(o.uv.at(size_t(o.corners[size_t(3 * f + k)])));
            want.push_back({(faces[f].uv[k][0] - faces[f].repeats_u) * 256,
                            (faces[f].uv[k][1] - faces[f].repeats_v) * 256});
        }
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << "face " << f + 1;
    }
    EXPECT_EQ(o.uv.size(), 11u) << "nine points, and the two that faces 3 and 4 share split";
}

// regr01.obj's coordinates run to +-220 repeats: after the move every face
// lies within the fillers' reach.
TEST_F(ToolConvertOutputs, ADebianModelsLargeCoordinatesComeWithinReach)
{
    if (tooltest::model("OBJ/regr01.obj").empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    support::TempDir dir;
    auto result = run_tool("veda2scene", {tooltest::model("OBJ/regr01.obj"), "--orbit", "10"}, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    float reach = 0;
    for (const MappedObject& o : mapped_objects(tooltest::read_bytes(dir.file("regr01.32d"))))
        for (int32_t corner : o.corners)
            reach = std::max({reach, std::fabs(o.uv.at(size_t(corner)).first),
                              std::fabs(o.uv.at(size_t(corner)).second)});
    EXPECT_GT(reach, 1024.0f) << "faces that span many repeats keep their span";
    EXPECT_LT(reach, 32767.0f);
}

// An earlier scene stays whole when the new one cannot be written, and the
// message says why; nothing is left aside.
TEST_F(ToolConvertOutputs, AFailedWriteKeepsTheEarlierFileAndSaysWhy)
{
    support::TempDir dir;
    std::ostringstream grid;
    for (int i = 0; i < 4000; i++)
        grid << "v " << i << " 0 0\nv " << i << " 1 0\nv " << i + 1 << " 0 0\n";
    for (int i = 0; i < 4000; i++)
        grid << "f " << 3 * i + 1 << ' ' << 3 * i + 2 << ' ' << 3 * i + 3 << '\n';
    tooltest::write_bytes(dir.file("big.obj"), grid.str());
    tooltest::write_bytes(dir.file("big.32d"), "the earlier scene");
    // A file size limit stands in for a full disk: writes past it fail with EFBIG.
    support::ProcessOptions options;
    options.cwd = dir.path();
    auto full = support::run_process(
        "/bin/sh", {"-c", "ulimit -f 64; trap '' XFSZ; exec \"$0\" big.obj", support::built_program("veda2scene")},
        options);
    EXPECT_EQ(full.exit_code, 1) << full.err;
    EXPECT_NE(full.err.find("cannot write big.32d: File too large"), std::string::npos) << full.err;
    EXPECT_EQ(tooltest::read_bytes(dir.file("big.32d")), "the earlier scene");
    EXPECT_FALSE(tooltest::exists(dir.file("big.32d.part")));

    std::filesystem::create_directory(dir.file("big.32d.part"));
    auto blocked = run_tool("veda2scene", {"big.obj"}, dir.path());
    EXPECT_EQ(blocked.exit_code, 1);
    EXPECT_NE(blocked.err.find("cannot write big.32d: Is a directory"), std::string::npos) << blocked.err;
    EXPECT_EQ(tooltest::read_bytes(dir.file("big.32d")), "the earlier scene");
}

// What an earlier conversion to the same name wrote and this one does not
// make again goes: a track, textures and their list.
TEST_F(ToolConvertOutputs, NothingOfAnEarlierConversionStaysBeside)
{
    support::TempDir dir;
    tooltest::write_bytes(dir.file("four.ppm"), four_colours);
    write_square(dir, "four.ppm");
    tooltest::write_bytes(dir.file("plain.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_EQ(run_tool("veda2scene", {"square.obj", "--output", "out.32d", "--orbit", "5"}, dir.path()).exit_code,
              0);
    for (const char* file : {"out.32d", "out.tja", "out.tex", "out-1.bmp"})
        ASSERT_TRUE(tooltest::exists(dir.file(file))) << file;
    tooltest::write_bytes(dir.file("out-2.bmp"), "not the converter's"); // named by no list: kept

    auto again = run_tool("veda2scene", {"plain.obj", "--output", "out.32d"}, dir.path());
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_TRUE(tooltest::exists(dir.file("out.32d")));
    for (const char* file : {"out.tja", "out.tex", "out-1.bmp"}) {
        EXPECT_FALSE(tooltest::exists(dir.file(file))) << file;
        EXPECT_NE(again.out.find(std::string("removed ") + file + " of an earlier conversion"), std::string::npos)
            << again.out;
    }
    EXPECT_TRUE(tooltest::exists(dir.file("out-2.bmp")));
}

// Files that once stopped the converter with a signal: a converted scene,
// or a message and exit code 1.
TEST_F(ToolConvertOutputs, FilesThatStopTheImportLibraryEndWithAMessage)
{
    if (tooltest::model("RAW/WithColor.raw").empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    struct Case {
        const char* model;
        int exit_code;
    };
    for (const Case& c : {Case{"RAW/WithColor.raw", 0}, Case{"RAW/WithTexture.raw", 0},
                          Case{"invalid/OutOfMemory.off", 1}}) {
        support::TempDir dir;
        auto result = run_tool("veda2scene", {tooltest::model(c.model), "--output", "s.32d"}, dir.path());
        EXPECT_EQ(result.signal, 0) << c.model;
        EXPECT_EQ(result.exit_code, c.exit_code) << c.model << "\n" << result.err;
        EXPECT_EQ(tooltest::exists(dir.file("s.32d")), c.exit_code == 0) << c.model;
        if (c.exit_code) {
            EXPECT_NE(result.err.find("veda2scene: the import library stopped"), std::string::npos) << result.err;
        }
    }
}

} // namespace

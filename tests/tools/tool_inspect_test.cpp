// vedainspect run for real: its listing of scene and track files as the
// engine reads them, the preview picture, and clean failures.
#include <gtest/gtest.h>

#include "tool_fixtures.h"
#include "tool_run.h"

namespace {

using tooltest::run_tool;

// Each test gets its own temporary directory with a fresh gallery and a 40-frame glide. The tool
// runs inside that directory, so the tests can pass bare file names.
class ToolInspect : public ::testing::Test {
protected:
    void SetUp() override
    {
        tooltest::write_gallery(dir.file("gallery.32d"));
        tooltest::write_glide(dir.file("glide.tja"), 40);
    }
    support::ProcessResult inspect(const std::vector<std::string>& args) { return run_tool("vedainspect", args, dir.path()); }
    // A picture that cannot be read fails the test but does not stop it, since ASSERT cannot be
    // used in a function that returns a value; the caller then gets an empty image.
    tooltest::Image picture(const std::string& name)
    {
        tooltest::Image image;
        EXPECT_TRUE(tooltest::read_image(dir.file(name), image)) << name;
        return image;
    }
    support::TempDir dir;
};

TEST_F(ToolInspect, ListsTheSceneAsTheEngineLoadedIt)
{
    // Scale 2 doubles every file unit: the floor's 400 becomes 800.0 and the lamp's height 220
    // becomes 440.0. The totals are 2 + 3 * 12 = 38 faces and 4 + 3 * 8 = 28 points.
    auto result = inspect({"gallery.32d", "--scale", "2"});
    ASSERT_EQ(result.exit_code, 0) << result.out;
    const char* lines[] = {
        "gallery.32d: object scene, 4 objects, 38 faces, 28 points, 1 omnilights (world units at scenescale 2)\n",
        "       0      2      4  mapped    floor\n",
        "x -800.0 to 800.0, y 0.0 to 0.0, z -800.0 to 800.0\n",
        "       2     12      8  unmapped  middle\n",
        "x -100.0 to 100.0, y 0.0 to 320.0, z 100.0 to 300.0\n",
        "  omnilight 0 at (0.0, 440.0, -200.0), flare size 2500\n",
        "  scene bounds: x -800.0 to 800.0, y 0.0 to 320.0, z -800.0 to 800.0\n",
    };
    // Each fragment is searched for on its own, so their order in the listing is not checked.
    for (const char* line : lines)
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
    EXPECT_EQ(result.out.find("lit by a white light"), std::string::npos) << "the scene has its own light";
}

TEST_F(ToolInspect, ListsTheTrackWithItsLengthAndSpeed)
{
    // The length counts all 40 frames but the path only the 39 steps between them. In frame 39 the
    // camera is at file x 76, which scale 2 makes 152.0, and its target at 38, which becomes 76.0.
    auto result = inspect({"glide.tja", "--scale", "2"});
    ASSERT_EQ(result.exit_code, 0) << result.out;
    // 39 steps of 8 world units: 312 units in 40 / 18.2065 s.
    const char* lines[] = {
        "glide.tja: track, 40 frames (2.20 s at 18.2 frames a second)\n",
        "  path 312.0 units long: 142.0 units a second on average, at most 8.0 in one frame\n",
        "  frame 0: camera (-160.0, 120.0, -600.0), target (-80.0, 120.0, 200.0), roll 0.0\n",
        "  frame 39: camera (152.0, 120.0, -600.0), target (76.0, 120.0, 200.0), roll 0.0\n",
    };
    for (const char* line : lines)
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
}

TEST_F(ToolInspect, PreviewDrawsTheChosenFrameAtTheChosenSize)
{
    // The first two runs are the same command, to show that drawing is repeatable. The third also
    // swaps the two files, so their order on the command line must not matter.
    ASSERT_EQ(inspect({"gallery.32d", "glide.tja", "--preview", "a.png", "--size", "400x300"}).exit_code, 0);
    ASSERT_EQ(inspect({"gallery.32d", "glide.tja", "--preview", "b.png", "--size", "400x300"}).exit_code, 0);
    ASSERT_EQ(inspect({"glide.tja", "gallery.32d", "--preview", "c.png", "--size", "400x300", "--frame", "30"})
                  .exit_code,
              0);
    // --time 1.0 is tick 18 of the frame clock.
    ASSERT_EQ(inspect({"gallery.32d", "glide.tja", "--preview", "d.png", "--size", "400x300", "--time", "1.0"})
                  .exit_code,
              0);
    ASSERT_EQ(inspect({"gallery.32d", "glide.tja", "--preview", "e.png", "--size", "400x300", "--frame", "18"})
                  .exit_code,
              0);
    const auto a = picture("a.png"), b = picture("b.png"), c = picture("c.png");
    EXPECT_EQ(a.width, 400);
    EXPECT_EQ(a.height, 300);
    EXPECT_EQ(a.pixels, b.pixels) << "the same frame comes out the same";
    EXPECT_NE(a.pixels, c.pixels) << "the camera moved";
    // One second is 18.2 ticks, which falls within frame 18, so choosing by time and by number
    // must draw the same picture.
    EXPECT_EQ(picture("d.png").pixels, picture("e.png").pixels);
    // Two black pictures would also compare equal, so the preview must have something lit in it.
    EXPECT_GT(tooltest::lit_share(a), 0.3);
}

// The colour of lit texels comes from the last light alone: with the white
// light at the camera last, a blue texture shows blue.
TEST_F(ToolInspect, ObjectsWearTheGivenTextureUnderTheHeadlight)
{
    // The colour has no red or green, so a lit texel keeps only its low byte, which is what the
    // mask below looks for. The size has to be 256x256, or the tool refuses the texture.
    tooltest::write_bmp(dir.file("blue.bmp"), 256, 256, 0x0000C0);
    auto result =
        inspect({"gallery.32d", "glide.tja", "--preview", "p.png", "--texture", "blue.bmp", "--headlight"});
    ASSERT_EQ(result.exit_code, 0) << result.out;
    const auto image = picture("p.png");
    size_t blue = 0, other = 0;
    for (uint32_t pixel : image.pixels) {
        // Black pixels count as neither, but they stay in the totals below: blue must cover over a
        // quarter of the whole picture, other colours under a twentieth.
        if ((pixel & 0xFFFF00) == 0 && pixel != 0)
            blue++;
        else if (pixel != 0)
            other++;
    }
    EXPECT_GT(blue, image.pixels.size() / 4) << "lit blue texels";
    EXPECT_LT(other, image.pixels.size() / 20) << "only the light's sprite and flares add other colours";
}

TEST_F(ToolInspect, WithoutATrackTheAutomaticCameraShowsTheScene)
{
    auto result = inspect({"gallery.32d", "--preview", "p.png"});
    ASSERT_EQ(result.exit_code, 0) << result.out;
    // This asks only that the scene is in view, with more than one pixel in twenty lit; where the
    // camera stands is left open.
    EXPECT_GT(tooltest::lit_share(picture("p.png")), 0.05);
}

TEST_F(ToolInspect, BadInputFailsCleanly)
{
    tooltest::write_bytes(dir.file("noise.bin"), "not a scene at all");
    const std::string whole = tooltest::read_bytes(dir.file("gallery.32d"));
    // The first half still has the opening bytes of a scene file, so the tool takes it for one and
    // fails part way through, unlike noise.bin.
    tooltest::write_bytes(dir.file("cut.32d"), whole.substr(0, whole.size() / 2));
    // The length must be given: without it the string would end at the first zero byte. It counts
    // the nine characters of the heading and four zero bytes.
    tooltest::write_bytes(dir.file("empty.tja"), std::string("TJA-File.\0\0\0\0", 13));
    // A well-formed BMP, so that only its size can be the reason for the refusal.
    tooltest::write_bmp(dir.file("small.bmp"), 8, 8, 0xFFFFFF);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each case pairs a command line with a piece of the message it must give. The limits come
    // from the 40-frame glide: frame 39 is the last, so 40 is the first one refused, and 3 seconds
    // lie beyond its 2.20.
    const Case cases[] = {
        {{"missing.32d"}, "missing.32d could not be found"},
        {{"noise.bin"}, "noise.bin is neither a .32d scene file nor a .tja track file"},
        {{"cut.32d"}, "cut.32d ends inside"},
        {{"gallery.32d", "empty.tja", "--preview", "p.png"}, "empty.tja has no frames"},
        {{"gallery.32d", "gallery.32d"}, "one scene file and one track file at most"},
        {{"glide.tja", "--preview", "p.png"}, "a preview needs a scene file"},
        {{"gallery.32d", "glide.tja", "--preview", "p.png", "--frame", "40"}, "not a frame of the track (0 to 39)"},
        {{"gallery.32d", "glide.tja", "--preview", "p.png", "--time", "3"}, "past the track's end"},
        {{"gallery.32d", "--frame", "2"}, "need a track file"},
        {{"gallery.32d", "--preview", "p.png", "--size", "0x10"}, "--size 0x10"},
        {{"gallery.32d", "--preview", "p.png", "--texture", "none.bmp"}, "none.bmp could not be opened"},
        {{"gallery.32d", "--preview", "p.png", "--texture", "small.bmp"}, "small.bmp is not a 256x256 BMP"},
        {{"gallery.32d", "--preview", "no/such/dir/p.png"}, "p.png"},
        {{"gallery.32d", "--scale", "zero"}, "--scale zero"},
        {{"gallery.32d", "--bogus"}, "unknown option --bogus"},
        {{}, "no file to inspect"},
    };
    for (const Case& c : cases) {
        auto result = inspect(c.args);
        EXPECT_EQ(result.exit_code, 1) << c.message << "\n" << result.out;
        // Exit code 1 together with no signal tells a refusal from a crash.
        EXPECT_EQ(result.signal, 0) << c.message;
        EXPECT_NE(result.out.find(c.message), std::string::npos) << c.message << "\n" << result.out;
        // All cases share one directory, so a picture left by one case would also fail those after
        // it.
        EXPECT_FALSE(tooltest::exists(dir.file("p.png"))) << c.message;
    }
}

} // namespace

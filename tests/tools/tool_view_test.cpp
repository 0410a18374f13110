// vedaview run for real, headless on the stepped clock with every presented
// frame captured: its keys choose which track frames are shown (each
// compared with the inspector's picture of that frame), a status line after
// each change, an orbit for a scene without a track, and bad input fails
// cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tool_fixtures.h"
#include "tool_run.h"

namespace {

using tooltest::run_tool;

class ToolView : public ::testing::Test {
protected:
    void SetUp() override
    {
        tooltest::write_gallery(dir.file("gallery.32d"));
        tooltest::write_glide(dir.file("glide.tja"), 40);
        std::filesystem::create_directory(dir.file("shown"));
    }
    support::ProcessResult view(const std::vector<std::string>& args, const std::optional<std::string>& keys,
                                std::map<std::string, std::string> env = {})
    {
        env["MACHINE_VIDEO"] = "png:" + dir.file("shown");
        return run_tool("vedaview", args, dir.path(), keys, env);
    }
    std::vector<std::string> shown() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("shown")))
            if (entry.path().extension() == ".png")
                files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }
    // The inspector's picture of track frame `k`, as the viewer should show it.
    std::vector<uint32_t> expected(int k)
    {
        const std::string name = "frame" + std::to_string(k) + ".png";
        if (!tooltest::exists(dir.file(name))) {
            auto result = run_tool("vedainspect", {"gallery.32d", "glide.tja", "--frame", std::to_string(k), "--preview", name},
                                   dir.path());
            EXPECT_EQ(result.exit_code, 0) << result.out;
        }
        tooltest::Image image;
        EXPECT_TRUE(tooltest::read_image(dir.file(name), image));
        return image.pixels;
    }
    support::TempDir dir;
};

struct KeyScript {
    const char* keys; // one key handled a frame; Enter keys do nothing
    std::vector<int> frames;
};

TEST_F(ToolView, KeysPauseStepAndChangeTheSpeed)
{
    const KeyScript scripts[] = {
        // One track frame a tick of the frame clock.
        {"\n\n\n\nq", {0, 1, 2, 3}},
        // Twice the speed three times: 2, 4, then 8 frames a tick.
        {"+++\n\n\nq", {0, 4, 12, 20, 28, 36}},
        // Half the speed: a frame every second tick.
        {"-\n\n\n\nq", {0, 0, 1, 1, 2}},
        // Pause, step on twice, back once, go on.
        {"p\nn\nn\nb\n \nq", {0, 0, 1, 1, 2, 2, 1, 1, 2, 3}},
        // At 16 frames a tick the track wraps after its 40 frames; 0 goes back
        // to the start, from where this frame's tick moves on.
        {"++++\n\n0\nq", {0, 4, 12, 28, 4, 20, 16, 32}},
    };
    for (const KeyScript& script : scripts) {
        for (const auto& file : shown())
            std::filesystem::remove(file);
        auto result = view({"gallery.32d", "glide.tja", "--size", "320x240"}, std::string(script.keys));
        ASSERT_EQ(result.exit_code, 0) << script.keys << "\n" << result.out << result.err;
        const auto files = shown();
        ASSERT_EQ(files.size(), script.frames.size()) << script.keys << "\n" << result.out;
        for (size_t i = 0; i < files.size(); i++) {
            tooltest::Image image;
            ASSERT_TRUE(tooltest::read_image(files[i], image));
            EXPECT_EQ(image.pixels, expected(script.frames[i])) << script.keys << ": shown frame " << i
                                                                << " should be track frame " << script.frames[i];
        }
    }
}

TEST_F(ToolView, AScriptedKeyEndsIt)
{
    // A key of the PC's key script has no character: it ends the viewer as Escape does.
    auto result = view({"gallery.32d", "glide.tja", "--size", "320x240"}, std::nullopt, {{"MACHINE_KEYS", "0.5"}});
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(shown().size(), 10u) << "0.5 s at 18.2 frames a second";
}

// A status line comes after each key that changes the playback, and only then.
TEST_F(ToolView, EachStatusLineIsPrintedOnce)
{
    auto result = view({"gallery.32d", "glide.tja", "--size", "320x240"}, std::string("p\n\nx++++++\nn\nq"));
    ASSERT_EQ(result.exit_code, 0) << result.out;
    std::string lines;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);)
        if (line.rfind("frame ", 0) == 0)
            lines += line + "\n";
    EXPECT_EQ(lines, "frame 0 of 40, speed 1\n"
                     "frame 0 of 40, speed 1, paused\n"
                     "frame 0 of 40, speed 2, paused\n"
                     "frame 0 of 40, speed 4, paused\n"
                     "frame 0 of 40, speed 8, paused\n"
                     "frame 0 of 40, speed 16, paused\n"
                     "frame 1 of 40, speed 16, paused\n")
        << "Enter, an unknown key and + at the top speed change nothing";
}

// Without a track the camera circles the scene, starting from the
// inspector's view, and the keys move it round.
TEST_F(ToolView, ASceneWithoutATrackIsOrbited)
{
    // Pause at the start, a step back (round to the orbit's end), a step on,
    // go on for two ticks.
    auto result = view({"gallery.32d", "--size", "320x240"}, std::string("pbn \nq"));
    ASSERT_EQ(result.exit_code, 0) << result.out;
    EXPECT_NE(result.out.find("No track: the camera circles the scene in 364 frames."), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("frame 363 of 364, speed 1, paused"), std::string::npos) << result.out;
    auto preview = run_tool("vedainspect", {"gallery.32d", "--preview", "still.png"}, dir.path());
    ASSERT_EQ(preview.exit_code, 0) << preview.out;
    tooltest::Image still;
    ASSERT_TRUE(tooltest::read_image(dir.file("still.png"), still));
    const auto files = shown();
    ASSERT_EQ(files.size(), 5u) << result.out;
    std::vector<std::vector<uint32_t>> pictures; // orbit frames 0, 363, 0, 1, 2
    for (const auto& file : files) {
        tooltest::Image image;
        ASSERT_TRUE(tooltest::read_image(file, image));
        pictures.push_back(image.pixels);
    }
    EXPECT_EQ(pictures[0], still.pixels) << "the orbit starts at the automatic camera";
    EXPECT_NE(pictures[1], pictures[0]);
    EXPECT_EQ(pictures[2], pictures[0]);
    EXPECT_NE(pictures[3], pictures[2]) << "the camera moves on each tick";
    EXPECT_NE(pictures[4], pictures[3]);
}

TEST_F(ToolView, TheDisplayCanComeFromAVmodeFile)
{
    // 640x480 at 32 bits with pixel doubling: a 320x240 render shown as 2x2 blocks.
    std::string vmode;
    for (int32_t field : {0x12B, 640, 480, 32})
        for (int b = 0; b < 4; b++)
            vmode += char(uint32_t(field) >> (8 * b) & 0xFF);
    vmode += '\1';
    tooltest::write_bytes(dir.file("vmode.cfg"), vmode);
    auto result = view({"gallery.32d", "glide.tja", "--vmode", "vmode.cfg"}, std::string("q"));
    ASSERT_EQ(result.exit_code, 0) << result.out;
    EXPECT_NE(result.out.find("1 to 4 pixel software Emulation"), std::string::npos);
    const auto files = shown();
    ASSERT_EQ(files.size(), 0u) << "q is read before the first frame";
    result = view({"gallery.32d", "glide.tja", "--vmode", "vmode.cfg"}, std::string("\nq"));
    ASSERT_EQ(shown().size(), 1u);
    tooltest::Image image;
    ASSERT_TRUE(tooltest::read_image(shown()[0], image));
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    const auto small = expected(0);
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5)
            ASSERT_EQ(image.pixels[size_t(y) * 640 + size_t(x)], small[size_t(y / 2) * 320 + size_t(x / 2)])
                << x << "," << y;
}

TEST_F(ToolView, BadInputFailsCleanly)
{
    tooltest::write_bytes(dir.file("noise.tja"), "TJA-FILE. wrong case");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"missing.32d"}, "missing.32d could not be found"},
        {{"gallery.32d", "noise.tja"}, "noise.tja er faen ikke noen TJA-fil!"},
        {{"gallery.32d", "--size", "333x111"}, "this PC offers no 333x111 mode"},
        {{"gallery.32d", "--vmode", "none.cfg"}, "none.cfg could not be opened"},
        {{"gallery.32d", "--vmode", "none.cfg", "--double"}, "not both"},
        {{"gallery.32d", "--texture", "none.bmp"}, "none.bmp could not be opened"},
        {{}, "give a scene file"},
        {{"gallery.32d", "--speed"}, "unknown option --speed"},
    };
    for (const Case& c : cases) {
        auto result = view(c.args, std::string("q"));
        EXPECT_EQ(result.exit_code, 1) << c.message << "\n" << result.out;
        EXPECT_EQ(result.signal, 0) << c.message;
        EXPECT_NE(result.out.find(c.message), std::string::npos) << c.message << "\n" << result.out;
        EXPECT_TRUE(shown().empty()) << c.message;
    }
}

} // namespace

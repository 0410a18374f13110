// The window on a virtual X server: a screenshot shows the same picture as
// the PNG capture of that frame, scaled with nearest-neighbour into a 4:3
// area; a key pressed in the window is a key for the program. Skipped when
// Xvfb, xdotool or ImageMagick's import is not installed.
#include <chrono>
#include <csignal>
#include <thread>

#include <memory>

#include "display/display.h"
#include "display_fixture.h"
#include "machine/host/video_png_file.h"
#include "platform/platform.h"
#include "support/virtual_display.h"

namespace {

using display_test::DisplayTest;
using machine::VideoFrame;

// The shell's command -v exits with 0 only when it finds the tool, and its output is discarded.
bool installed(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0; }

struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel that is not black.
Box lit_area(const VideoFrame& shot)
{
    // The limits start inverted, so the first lit pixel sets all four. right stays -1 if nothing
    // is lit, and the result is then an empty Box.
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            if (shot.at(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Both edges are inclusive, hence the + 1: columns 160 to 1119 are 960 wide.
    return right < 0 ? Box{} : Box{left, top, right - left + 1, bottom - top + 1};
}

// Each test can boot the machine several times through show(), once for the PNG capture and again
// for the window, while the X server lives for the whole test.
class WindowTest : public DisplayTest {
protected:
    void SetUp() override
    {
        // Skipping returns before the base SetUp and before the server exists. GoogleTest still
        // calls TearDown, which recognises this by the null server.
        if (!installed("Xvfb") || !installed("xdotool") || !installed("import"))
            GTEST_SKIP() << "Xvfb, xdotool and ImageMagick's import are needed for window tests";
        DisplayTest::SetUp();
        // The screen must be larger than the 960 x 720 picture, so that black is left around it
        // for lit_area.
        server = std::make_unique<support::VirtualDisplay>("1280x1024x24");
        ASSERT_TRUE(server->started()) << server->error();
        display = server->number();
        ::setenv("DISPLAY", server->name().c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    void TearDown() override
    {
        if (!server)
            return;
        // Must come before server.reset(), so that the window is closed while its X server is
        // still running.
        support::boot_machine(); // closes the window
        DisplayTest::TearDown();
        ::unsetenv("DISPLAY");
        server.reset();
    }

    // The frame `present` shows in `output` for this vmode.cfg.
    void show(machine::VideoSetting output, const std::vector<uint32_t>& frame, const std::string& cfg)
    {
        machine::Config config = support::stepped_config();
        config.video = std::move(output);
        support::boot_machine(config);
        // The records still describe the previous boot, including its frame addresses, so they are
        // cleared before initdisplay fills them for the new machine.
        DisplayState = DisplayStateRecord{};
        EngineSettings = EngineSettingsRecord{};
        initdisplay(cfg.c_str());
        // present takes a pointer to non-const words, so the cast is needed to pass the caller's
        // const frame.
        present(const_cast<uint32_t*>(frame.data()));
    }

    VideoFrame capture_of(const std::vector<uint32_t>& frame, const std::string& cfg)
    {
        machine::VideoSetting png;
        png.kind = machine::VideoSetting::Kind::png;
        png.png_dir = (folder() / "capture").string();
        show(png, frame, cfg);
        video().finish();
        VideoFrame captured;
        std::string error;
        // The new machine presents just one frame, so the capture is file 000000.
        EXPECT_TRUE(machine::read_png((folder() / "capture" / "000000.png").string(), captured, error)) << error;
        return captured;
    }

    VideoFrame screenshot()
    {
        const std::string file = (folder() / "screen.png").string();
        const std::string command = "import -display :" + std::to_string(display) + " -window root " + file;
        VideoFrame shot;
        std::string error;
        // A failure is recorded without ending the function, because the fatal assertions cannot
        // be used where a value is returned. The caller then gets an image that may be empty.
        if (std::system(command.c_str()) != 0 || !machine::read_png(file, shot, error))
            ADD_FAILURE() << "no screenshot: " << error;
        return shot;
    }

    // Screenshots until the window shows a lit area of the expected size.
    VideoFrame window_picture(Box& box, int width, int height)
    {
        VideoFrame shot;
        // The window appears some time after present returns, so this polls up to 40 times with
        // 100 ms pauses. If the size never matches, the last screenshot and its box are returned
        // and the caller has to check the box.
        for (int attempt = 0; attempt < 40; attempt++) {
            shot = screenshot();
            box = lit_area(shot);
            if (box.width == width && box.height == height)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return shot;
    }

    int display = 0;
    std::unique_ptr<support::VirtualDisplay> server;
};

// Every pixel is lit, so the picture's edges are found on the black root window.
std::vector<uint32_t> lit_pattern(int width, int height)
{
    // Each channel has bit 6 set by the constant, and the mask 0xBF keeps the varying part within
    // its byte and off that bit. No channel falls below 0x40: x = 100 gives 700 & 0xBF = 0xBC, and
    // red 0xFC.
    std::vector<uint32_t> frame;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            frame.push_back(0x40404040u | uint32_t((x * 7) & 0xBF) << 16 | uint32_t((y * 5) & 0xBF) << 8 |
                            uint32_t(((x ^ y) * 3) & 0xBF));
    return frame;
}

TEST_F(WindowTest, ScreenshotMatchesTheCaptureAtThreeTimesSize)
{
    const std::string cfg = write_vmode(0x126, 320, 240, 32, 0);
    const std::vector<uint32_t> frame = lit_pattern(320, 240);
    const VideoFrame captured = capture_of(frame, cfg);
    ASSERT_EQ(captured.width, 320);

    machine::VideoSetting window;
    window.kind = machine::VideoSetting::Kind::window;
    show(window, frame, cfg);
    Box box;
    const VideoFrame shot = window_picture(box, 960, 720);
    ASSERT_EQ(box.width, 960) << "the window's picture is 960 x 720";
    ASSERT_EQ(box.height, 720);
    int wrong = 0;
    // Each captured pixel must fill a 3 x 3 block: screen pixels 3 to 5 of the picture all come
    // from column 1. Positions are relative to the box, so it does not matter where the window is
    // placed.
    for (int y = 0; y < 720 && wrong < 5; y++)
        for (int x = 0; x < 960 && wrong < 5; x++)
            if (shot.at(box.left + x, box.top + y) != captured.at(x / 3, y / 3)) {
                ADD_FAILURE() << "screen pixel (" << x << ", " << y << ")";
                wrong++;
            }
}

TEST_F(WindowTest, ModeThirteenFillsFourByThree)
{
    const std::string cfg = write_vmode(19, 320, 200, 8, 0);
    std::vector<uint32_t> frame(320 * 200);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            frame[size_t(y) * 320 + size_t(x)] = 0x00404040u + uint32_t((x + y) % 128) * 0x010101u;
    const VideoFrame captured = capture_of(frame, cfg);

    machine::VideoSetting window;
    window.kind = machine::VideoSetting::Kind::window;
    show(window, frame, cfg);
    Box box;
    const VideoFrame shot = window_picture(box, 960, 720);
    ASSERT_EQ(box.width, 960);
    // Columns scale by 3 but rows by 720 / 200 = 3.6, so block heights are uneven and only the
    // centres are compared. Row 1 is sampled at int(1.5 * 3.6) = 5, and row 199 at 718, still
    // inside the picture.
    ASSERT_EQ(box.height, 720) << "200 lines shown 4:3";
    // The centre of each 3 x 3.6 block is the picture's pixel.
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            ASSERT_EQ(shot.at(box.left + 3 * x + 1, box.top + int((y + 0.5) * 3.6)), captured.at(x, y))
                << x << ", " << y;
}

TEST_F(WindowTest, KeyInTheWindowIsAKeyForTheProgram)
{
    machine::VideoSetting window;
    window.kind = machine::VideoSetting::Kind::window;
    show(window, lit_pattern(320, 240), write_vmode(0x126, 320, 240, 32, 0));
    Box box;
    // Waits until the picture is visible, so the key is not sent before the window exists.
    window_picture(box, 960, 720);
    EXPECT_EQ(dos_keywaiting(), 0);
    // Each --sync makes xdotool wait, first for the window to be found and then for it to have the
    // focus, so the space key goes to this window.
    const std::string press = "DISPLAY=:" + std::to_string(display) +
                              " xdotool search --sync --name 'Emulated PC' windowfocus --sync key space";
    ASSERT_EQ(std::system(press.c_str()), 0);
    bool waiting = false;
    // The key reaches the program through the X server after xdotool has ended, so it is polled
    // for about two seconds rather than checked once.
    for (int i = 0; i < 100 && !waiting; i++) {
        waiting = dos_keywaiting() != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(waiting);
}

// Without a display to open it on, the window is refused with a message
// naming the setting (the program then stops before it runs).
TEST(WindowOutput, NoDisplayIsRefusedNamingTheVariable)
{
    const char* saved = std::getenv("DISPLAY");
    // Copied before the variable is removed, because the pointer from getenv may no longer be
    // valid afterwards. saved itself then only tells whether there was a value to restore.
    const std::string display = saved ? saved : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    machine::VideoSetting window;
    window.kind = machine::VideoSetting::Kind::window;
    std::string error;
    EXPECT_FALSE(machine::make_video_output(window, [](uint8_t) {}, error));
    // rfind with position 0 can match only at the start, so this requires the message to begin
    // with the setting's name.
    EXPECT_EQ(error.rfind("MACHINE_VIDEO: cannot open a window", 0), 0u) << error;
    if (saved)
        ::setenv("DISPLAY", display.c_str(), 1);
}

} // namespace

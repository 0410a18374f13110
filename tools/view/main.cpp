// vedaview: plays a .32d scene along its .tja camera track in a window with
// the engine, as the scene playback loop does (without the productions' 2D
// effects), with keys to pause, step and change the speed.
#include <string>
#include <vector>

#include "core/console.h"
#include "core/timer.h"
#include "display/display.h"
#include "inspect/scene_view.h"
#include "inspect/texture_list.h"
#include "platform/platform.h"
#include "common/text_console.h"
#include "common/tool_args.h"
#include "common/vesa_modes.h"
#include "view/orbit.h"
#include "view/playback.h"

namespace {

// Plays a scene in a window: program_main reads the arguments, sets the display state, loads the
// scene and then loops until a quit key. Each pass takes at most one key, moves the Playback by
// the frame clock ticks gone by, draws the frame at its index and presents it. The engine's global
// DisplayState links the steps: choose_display must fill it before the frame buffer is sized and
// the display set up. A scene without a track gets an orbit written into track 0, so the same loop
// and keys serve both cases.
constexpr const char* usage =
    "vedaview: plays a .32d scene along its .tja camera track with the engine\n"
    "\n"
    "  vedaview FILE.32d [FILE.tja] [options]\n"
    "\n"
    "  --scale S        scenescale while reading (default 8, the engine's)\n"
    "  --size WxH       display size (default 640x480)\n"
    "  --bpp B          bits per pixel: 8, 15, 16, 24 or 32 (default 32)\n"
    "  --double         render at half size and show every pixel as 2x2\n"
    "  --vmode FILE     take the display from a vmode.cfg instead\n"
    "  --texture FILE   a 256x256 24-bit BMP for every object (default: the ones\n"
    "                   FILE.tex beside the scene names, else a checker)\n"
    "  --headlight      a white light at the camera even when the scene has lights\n"
    "\n"
    "Keys, in the window (or typed on standard input): space or p pause, n or .\n"
    "one frame on, b or , one frame back, + (or =) and - double and halve the\n"
    "speed, 0 back to the start, q or Escape quit; a line tells where the\n"
    "playback stands after each key that changes it. Without a track the camera\n"
    "circles the whole scene once in 20 seconds, and the keys move it round.\n";

// Frames of the orbit around a scene without a track: 20 s at the frame clock's rate.
constexpr int32_t orbit_frames = 364;

// Fills the global display state from a vmode.cfg or from the size options. The code after each
// pctool::stop relies on it not returning: mode, for one, is dereferenced right after its null
// check.
void choose_display(const pctool::Arguments& args)
{
    if (auto file = args.value("vmode")) {
        if (args.has("size") || args.has("bpp") || args.has("double"))
            pctool::stop(1, "vedaview: give --vmode or --size, --bpp and --double, not both");
        if (readvmode(file->c_str()) != 0)
            pctool::stop(1, "vedaview: %s could not be opened", file->c_str());
        return;
    }
    // These defaults hold for each option not given, since the parsers run only when a value is
    // present.
    int width = 640, height = 480, bpp = 32;
    if (auto v = args.value("size"); v && !pctool::parse_size(*v, width, height))
        pctool::stop(1, "vedaview: --size %s is not WIDTHxHEIGHT", v->c_str());
    if (auto v = args.value("bpp"); v && !pctool::parse_int(*v, bpp))
        pctool::stop(1, "vedaview: --bpp %s is not a number", v->c_str());
    const auto modes = pctool::offered_modes();
    // With vesa false the VGA mode counts too, so --size 320x200 --bpp 8 finds it even without a
    // VESA BIOS.
    const pctool::DisplayMode* mode = pctool::find_mode(modes, width, height, bpp, false);
    if (!mode)
        pctool::stop(1, "vedaview: this PC offers no %dx%d mode with %d bits per pixel (see vedasetup --list)",
                     width, height, bpp);
    const bool doubling = args.has("double");
    DisplayState.mode = mode->number;
    DisplayState.bpp = mode->bpp;
    DisplayState.displaywidth = mode->width;
    DisplayState.displayheight = mode->height;
    // Only the render size is halved: 640x480 with --double keeps a 640x480 display and draws
    // 320x240.
    DisplayState.width = doubling ? mode->width / 2 : mode->width;
    DisplayState.height = doubling ? mode->height / 2 : mode->height;
    EngineSettings.emulation = doubling ? 1 : 0;
}

} // namespace

int program_main()
{
    pctool::Arguments args;
    std::string error;
    // The flag beside each name says whether the option takes a value.
    if (!args.parse(pctool::split_command_tail(dos_command_tail()),
                    {{"help", false}, {"scale", true}, {"size", true}, {"bpp", true}, {"double", false},
                     {"vmode", true}, {"texture", true}, {"headlight", false}},
                    error))
        pctool::stop(1, "vedaview: %s (see vedaview --help)", error.c_str());
    // Help is answered before the operands are counted, so it works without a scene file.
    if (args.has("help")) {
        conprintf("%s", usage);
        return 0;
    }
    const auto& files = args.operands();
    if (files.empty() || files.size() > 2)
        pctool::stop(1, "vedaview: give a scene file and, if it has one, its track file (see vedaview --help)");
    sceneview::SceneOptions options;
    // Written as !(scale > 0) so that a NaN is refused as well; scale <= 0 would let it through.
    if (auto v = args.value("scale"); v && (!pctool::parse_float(*v, options.scale) || !(options.scale > 0)))
        pctool::stop(1, "vedaview: --scale %s is not a positive number", v->c_str());
    std::string listed;
    // A given texture replaces the listed ones; listed then stays empty and nothing about it is
    // printed below.
    if (auto v = args.value("texture"))
        options.textures.push_back(*v);
    else
        options.textures = sceneview::listed_textures(files[0], listed);
    options.headlight = args.has("headlight");
    // Choosing the display before loading lets a bad display option stop the program without
    // waiting for the scene.
    choose_display(args);

    conprintf("\xFE Loading %s\n", files[0].c_str());
    if (!listed.empty())
        conprintf("%s\n", listed.c_str());
    sceneview::SceneView view(files[0], files.size() > 1 ? files[1] : std::string(), options);
    // One 32-bit element per rendered pixel whatever the display's depth, plus 256 spare: 320x240
    // takes 76800 + 256 = 77056.
    std::vector<uint32_t> frame(size_t(DisplayState.width) * size_t(DisplayState.height) + 256);
    setupdisplay("vedaview");

    int32_t frames = view.frames();
    // The orbit starts from the camera in track 0, so it has to wait until the view exists. It
    // changes the track's length, hence the new frame count for Playback.
    if (view.automatic_camera()) {
        vedaview::orbit_automatic_camera(orbit_frames);
        frames = orbit_frames;
        conprintf("No track: the camera circles the scene in %d frames.\n", orbit_frames);
    }
    vedaview::Playback playback(frames);
    conprintf("%s\n", playback.status().c_str());
    // Taken after loading and set-up, so the time they needed does not move the playback.
    uint32_t last = FrameClock->load();
    for (;;) {
        using Outcome = vedaview::Playback::Outcome;
        // A key is read only when one is waiting, so the scene keeps moving between key presses.
        const Outcome outcome = keywaiting() ? playback.key(dos_readchar()) : Outcome::nothing;
        if (outcome == Outcome::quit)
            break;
        const uint32_t now = FrameClock->load();
        // When the count has restarted, the unsigned difference would be a huge number of ticks;
        // that pass counts as 0 and the next goes on from the new value.
        playback.advance(now >= last ? now - last : 0); // the count restarts at midnight
        last = now;
        // Printed after the advance, so the line names the frame drawn just below.
        if (outcome == Outcome::changed)
            conprintf("%s\n", playback.status().c_str());
        view.draw(playback.index(), frame.data());
        present(frame.data());
    }
    shutdowndisplay();
    return 0;
}

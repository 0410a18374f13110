// vedainspect: lists what a .32d scene file and a .tja track file hold, as
// the engine reads them, and renders a preview picture of a track frame with
// the engine itself.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "inspect/report.h"
#include "inspect/scene_view.h"
#include "inspect/texture_list.h"
#include "machine/host/video_png_file.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "common/text_console.h"
#include "common/tool_args.h"

namespace {

// Sorts the files named on the command line into a scene and a track, checks the options, prints
// what the files hold and, on request, writes one drawn frame as a PNG. With a scene, constructing
// SceneView loads both files into the engine's global tables, and the listing then reads those
// tables, so it has to follow the construction. A track alone is read directly and no view is
// built. DisplayState carries the picture size from program_main to the drawing and to
// write_preview. Errors end the run through pctool::stop. The constant below exists for its
// initialiser's call, which runs during static initialisation.
[[maybe_unused]] const bool headless = pctool::text_console_defaults();

constexpr const char* usage =
    "vedainspect: what a .32d scene file and a .tja track file hold, and a preview\n"
    "\n"
    "  vedainspect FILE.32d [FILE.tja] [options]\n"
    "  vedainspect FILE.tja\n"
    "\n"
    "  --scale S          scenescale while reading (default 8, the engine's)\n"
    "  --preview OUT.png  draw the scene with the engine into OUT.png\n"
    "  --frame K          the track frame to draw (default 0)\n"
    "  --time SECONDS     the same as a moment of the frame clock (18.2 frames a second)\n"
    "  --size WxH         size of the picture (default 320x240)\n"
    "  --texture FILE     a 256x256 24-bit BMP for every object (default: the ones\n"
    "                     FILE.tex beside the scene names, else a checker)\n"
    "  --headlight        a white light at the camera even when the scene has lights\n"
    "\n"
    "Files are told apart by their first bytes. Without a track the preview looks\n"
    "at the whole scene from the front left; a scene without lights is lit from\n"
    "the camera.\n";

// A file with neither known signature is `other`, which program_main refuses.
enum class Kind { scene, track, other };

// Reads just the first nine bytes, so the file's name and extension play no part. A file that
// cannot be opened stops the program here.
Kind kind_of(const std::string& path)
{
    char magic[9] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        pctool::stop(1, "vedainspect: %s could not be found", path.c_str());
    const size_t got = std::fread(magic, 1, sizeof magic, file);
    std::fclose(file);
    // The signature fills all nine bytes and leaves no terminator, hence memcmp with a length.
    // Checking `got` first sends a file shorter than nine bytes to `other`.
    if (got == sizeof magic && std::memcmp(magic, "Zo2-File.", 9) == 0)
        return Kind::scene;
    if (got == sizeof magic && std::memcmp(magic, "TJA-File.", 9) == 0)
        return Kind::track;
    return Kind::other;
}

// Takes its size from DisplayState, so that must still hold the size the frame was drawn at, and
// `frame` needs at least width x height pixels.
void write_preview(const std::string& path, const std::vector<uint32_t>& frame)
{
    machine::VideoFrame picture;
    picture.width = DisplayState.width;
    picture.height = DisplayState.height;
    picture.aspect = double(picture.width) / picture.height;
    // Copies exactly width x height pixels, which leaves out the spare room the caller allocates
    // past the end: at 320x240, 76800 of 77056.
    picture.pixels.assign(frame.begin(), frame.begin() + ptrdiff_t(picture.width) * picture.height);
    for (uint32_t& pixel : picture.pixels)
        pixel &= 0x00FFFFFF; // the top byte holds the lights' stamps
    std::string error;
    if (!machine::write_png(path, picture, error))
        pctool::stop(1, "vedainspect: %s", error.c_str());
    conprintf("preview written: %s (%ix%i)\n", path.c_str(), picture.width, picture.height);
}

} // namespace

int program_main()
{
    pctool::Arguments args;
    std::string error;
    if (!args.parse(pctool::split_command_tail(dos_command_tail()),
                    {{"help", false}, {"scale", true}, {"preview", true}, {"frame", true}, {"time", true},
                     {"size", true}, {"texture", true}, {"headlight", false}},
                    error))
        pctool::stop(1, "vedainspect: %s (see vedainspect --help)", error.c_str());
    // Answered before the operands are looked at, so help needs no files and a bad one does not
    // get in its way.
    if (args.has("help")) {
        conprintf("%s", usage);
        return 0;
    }

    std::string scene, track;
    for (const std::string& file : args.operands()) {
        const Kind kind = kind_of(file);
        if (kind == Kind::other)
            pctool::stop(1, "vedainspect: %s is neither a .32d scene file nor a .tja track file", file.c_str());
        // The slot follows from the file's contents, so scene and track may come in either order;
        // a slot already filled means two files of one kind.
        std::string& slot = kind == Kind::scene ? scene : track;
        if (!slot.empty())
            pctool::stop(1, "vedainspect: give one scene file and one track file at most");
        slot = file;
    }
    if (scene.empty() && track.empty())
        pctool::stop(1, "vedainspect: no file to inspect (see vedainspect --help)");

    sceneview::SceneOptions options;
    // Written as !(scale > 0) rather than scale <= 0 so that a NaN is refused as well.
    if (auto v = args.value("scale"); v && (!pctool::parse_float(*v, options.scale) || !(options.scale > 0)))
        pctool::stop(1, "vedainspect: --scale %s is not a positive number", v->c_str());
    std::string listed;
    // A single entry is enough for every object, because object i takes texture i modulo the
    // count.
    if (auto v = args.value("texture"))
        options.textures.push_back(*v);
    else
        options.textures = sceneview::listed_textures(scene, listed);
    options.headlight = args.has("headlight");
    int width = 320, height = 240;
    if (auto v = args.value("size"); v && !pctool::parse_size(*v, width, height))
        pctool::stop(1, "vedainspect: --size %s is not WIDTHxHEIGHT (at most 4096x4096)", v->c_str());
    const auto preview = args.value("preview");
    if (preview && scene.empty())
        pctool::stop(1, "vedainspect: a preview needs a scene file");
    if ((args.has("frame") || args.has("time")) && track.empty())
        pctool::stop(1, "vedainspect: --frame and --time need a track file");
    if (args.has("frame") && args.has("time"))
        pctool::stop(1, "vedainspect: give --frame or --time, not both");

    if (scene.empty()) {
        // The scale has to be set before the read, since it applies while the file is loaded. The
        // call to readtjafile is an argument, so track 0 is filled before print_track starts to
        // read it.
        EngineSettings.scenescale = options.scale;
        inspect::print_track(track.c_str(), 0, readtjafile(track.c_str()));
        return 0;
    }

    // Set before the view is built: SceneView loads at this render size, and draw clears width x
    // height pixels by it.
    DisplayState.width = width;
    DisplayState.height = height;
    sceneview::SceneView view(scene, track, options);
    // SceneView adds its headlight after the scene's own lights, so the headlight's index equals
    // their number. With 3 lights in the file the index is 3, and lights 0 to 2 are listed.
    inspect::print_scene(scene.c_str(), view.headlight() >= 0 ? view.headlight() : numomnilights);
    if (!track.empty())
        inspect::print_track(track.c_str(), 0, view.frames());
    if (view.headlight() >= 0)
        conprintf("lit by a white light at the camera\n");
    if (!listed.empty())
        conprintf("%s\n", listed.c_str());
    if (!preview)
        return 0;

    int frame = 0;
    // The range is known only now that the view has loaded the track; 100 frames allow 0 to 99.
    if (auto v = args.value("frame"); v && (!pctool::parse_int(*v, frame) || frame < 0 || frame >= view.frames()))
        pctool::stop(1, "vedainspect: --frame %s is not a frame of the track (0 to %i)", v->c_str(),
                     view.frames() - 1);
    if (auto v = args.value("time")) {
        float seconds = 0;
        if (!pctool::parse_float(*v, seconds) || seconds < 0)
            pctool::stop(1, "vedainspect: --time %s is not a time in seconds", v->c_str());
        // Rounds down to the frame showing at that moment: 2 seconds is 36.4 ticks, so frame 36.
        // The result stays a double until it has passed the check against the frame count, as a
        // huge time would not fit an int.
        const double tick = std::floor(double(seconds) * 1193182.0 / 65536.0);
        if (tick >= view.frames())
            pctool::stop(1, "vedainspect: --time %s is past the track's end (%.2f s)", v->c_str(),
                         view.frames() * 65536.0 / 1193182.0);
        frame = int(tick);
    }
    // A frame image as the productions allocate it, with room past its end.
    std::vector<uint32_t> image(size_t(width) * size_t(height) + 256);
    view.draw(frame, image.data());
    write_preview(*preview, image);
    return 0;
}

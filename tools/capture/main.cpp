// vedacapture: a production captured to an MP4 video, frame for frame and
// sample for sample as the emulated PC ran it on its stepped clock.
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "capture/capture_run.h"
#include "common/tool_args.h"

namespace {

// The defaults quoted here repeat those in Options and main, and the limits and exit codes are
// stated elsewhere too, so a change there has to be made here as well.
constexpr const char* usage =
    "vedacapture: a production captured to an MP4 video (H.264 and AAC)\n"
    "\n"
    "  vedacapture [options] PROGRAM [-- SWITCHES]\n"
    "\n"
    "PROGRAM is tarnis, velloc (found beside vedacapture) or a path. It runs once\n"
    "on the stepped clock from the content folder, its pictures handed to ffmpeg's\n"
    "encoder as they come and its sound kept; the video ends when the soundtrack\n"
    "has ended (the card's output has gone silent for good) or the closing seconds\n"
    "after the closing picture, whichever is later. SWITCHES go to its command line\n"
    "(e.g. /m /8); MACHINE_ settings such as MACHINE_CARD pass through the\n"
    "environment (vedacapture sets MACHINE_VIDEO, MACHINE_AUDIO, MACHINE_CLOCK and\n"
    "MACHINE_KEYS). The MP4 appears at its name only once complete.\n"
    "\n"
    "  --content DIR   the folder with the program's files (default: .)\n"
    "  --out FILE      the video (default: PROGRAM.mp4)\n"
    "  --fps N         frames per second of the clock and the video (default 60)\n"
    "  --size WxH      the video's size, even numbers; the 4:3 picture is scaled\n"
    "                  with nearest-neighbour and centred (default 1280x960)\n"
    "  --closing S     seconds the closing picture stays at least (default 5)\n"
    "  --key-at T      end the video at machine time T seconds, where the key is\n"
    "                  pressed, instead\n"
    "  --keep DIR      keep the sound (sound.wav), the video before muxing and the\n"
    "                  logs in DIR (default: a folder FILE.parts, removed at the end)\n"
    "  --ffmpeg PATH   the ffmpeg to encode with (default: ffmpeg from PATH)\n"
    "  --help          this text\n"
    "\n"
    "Exit codes: 0 the video is made; 1 an error (said on stderr); 2 no ffmpeg.\n"
    "SIGINT, SIGTERM and SIGHUP end the children and leave no video.\n";

// Returns the exit code so that main can report and leave in one statement.
int fail(const std::string& text)
{
    std::fprintf(stderr, "vedacapture: %s (see --help)\n", text.c_str());
    return capture::exit_failed;
}

// The /proc link names the running executable itself, so the result does not depend on the current
// folder or on how vedacapture was called. If the link cannot be read, the bare name is returned.
std::string beside_this_program(const std::string& name)
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? name : (self.parent_path() / name).string();
}

// Accepts a number up to 1e6, with zero only where allowed. The comparison is negated so that a
// NaN, which fails every comparison, is refused too. On refusal `out` keeps its value.
bool parse_seconds(const std::string& text, double& out, bool allow_zero)
{
    float value = 0;
    if (!pctool::parse_float(text, value) || !(allow_zero ? value >= 0 : value > 0) || value > 1e6f)
        return false;
    // The text is read again as a double because the float is too coarse: 59.94 would become about
    // 59.9399986.
    out = std::stod(text);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc), switches;
    // The switches are split off before option parsing, so they are never taken for vedacapture's
    // own. "tarnis --fps 30 -- /m /8" leaves three words to parse and two switches. Only the first
    // "--" divides; a later one goes to the program.
    for (size_t i = 0; i < words.size(); i++) {
        if (words[i] == "--") {
            // The switches have to be copied before the resize below drops them.
            switches.assign(words.begin() + static_cast<long>(i) + 1, words.end());
            words.resize(i);
            break;
        }
    }
    pctool::Arguments args;
    std::string error;
    if (!args.parse(words,
                    {{"content", true}, {"out", true}, {"fps", true}, {"size", true}, {"closing", true},
                     {"key-at", true}, {"keep", true}, {"ffmpeg", true}, {"help", false}},
                    error))
        return fail(error);
    // Comes before the operand check, so --help works without a program.
    if (args.has("help")) {
        std::fputs(usage, stdout);
        return capture::exit_ok;
    }
    if (args.operands().size() != 1)
        return fail(args.operands().empty() ? "name the program to capture" : "one program at a time");

    capture::Options options;
    const std::string& program = args.operands()[0];
    // A slash marks a path, taken as given; a bare name means a program beside vedacapture, so one
    // in the current folder has to be written as ./name.
    options.program = program.find('/') != std::string::npos ? program : beside_this_program(program);
    options.args = switches;
    options.content = args.value("content").value_or(".");
    // Only the last part of the path is used, so /opt/demo/tarnis gives tarnis.mp4 in the current
    // folder.
    options.out = args.value("out").value_or(std::filesystem::path(program).filename().string() + ".mp4");
    options.keep = args.value("keep").value_or("");
    options.ffmpeg = args.value("ffmpeg").value_or("ffmpeg");
    // The rate borrows the parser for seconds, which refuses zero, and then gets its own tighter
    // upper limit.
    if (auto fps = args.value("fps"); fps && (!parse_seconds(*fps, options.fps, false) || options.fps > 1000))
        return fail("--fps wants a rate above 0 and up to 1000, got \"" + *fps + "\"");
    // Both sides must be even because the yuv420p video stores colour at half the resolution in
    // each direction.
    if (auto size = args.value("size");
        size && (!pctool::parse_size(*size, options.width, options.height) || options.width % 2 ||
                 options.height % 2 || options.width < 16 || options.height < 12))
        return fail("--size wants WxH, even, from 16x12 to 4096x4096, got \"" + *size + "\"");
    if (auto closing = args.value("closing"); closing && !parse_seconds(*closing, options.closing_s, true))
        return fail("--closing wants seconds (0 or more), got \"" + *closing + "\"");
    if (auto key = args.value("key-at")) {
        double seconds = 0;
        if (!parse_seconds(*key, seconds, false))
            return fail("--key-at wants a machine time in seconds above 0, got \"" + *key + "\"");
        // Set only when the option was given: an empty key_at_s leaves the end of the video to the
        // soundtrack and the closing picture.
        options.key_at_s = seconds;
    }
    return capture::run_capture(options);
}

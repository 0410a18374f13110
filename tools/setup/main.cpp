// vedasetup: chooses the display mode and the sound set-up of the productions.
// It lists what the emulated PC's video BIOS offers, writes vmode.cfg for a
// display the productions can draw (refusing any other, writing nothing
// then), and prints the sound card's environment line and the switches. It
// asks on the console, or takes its choices as options for scripts.
#include <cstring>
#include <string>

#include "audio/sound_config.h"
#include "core/console.h"
#include "display/display.h"
#include "platform/platform.h"
#include "setup/interactive.h"
#include "setup/sound_lines.h"
#include "common/text_console.h"
#include "common/tool_args.h"
#include "common/vesa_modes.h"
#include "setup/vmode_file.h"

// The name in the messages: vedasetup, or SETUP on real DOS, whose build
// defines it and takes DOS switches ("/mode", "/?") as well as options.
#ifndef SETUP_NAME
#define SETUP_NAME "vedasetup"
// program_main parses the command tail once and fetches the mode list once; the listing, the
// option lookup and the dialogue all work from these. Options and dialogue both end in a
// DisplayChoice and a SoundChoice, so write_display and print_sound serve either way in. Bad input
// goes to pctool::stop where it is found, and the code after each such check relies on that call
// not returning. Choices are therefore complete before write_display touches the file.
constexpr pctool::Switches switches = pctool::Switches::options;
#else
constexpr pctool::Switches switches = pctool::Switches::dos;
#endif

namespace {

// Runs during static initialisation, before program_main. The value itself is not read here, hence
// maybe_unused.
[[maybe_unused]] const bool headless = pctool::text_console_defaults();

// Options as this build's users type them: "--name", or "/name" on DOS.
const char* const sw = switches == pctool::Switches::dos ? "/" : "--";
const char* const helpswitch = switches == pctool::Switches::dos ? "/?" : "--help";

// Rewrites each "--" in the build's own style: with "/" as the prefix, "[--double]" becomes
// "[/double]". The search resumes one character further on because the replacement may itself be
// "--", which would otherwise be found again without end.
std::string spelled(std::string text)
{
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 1))
        text.replace(at, 2, sw);
    return text;
}

void print_usage()
{
    auto row = [](const std::string& form, const char* what) {
        // The form is padded to 31 columns but not cut. A longer one is therefore given an empty
        // description, and its text follows in rows with an empty form. Descriptions pass through
        // spelled() too, since they can name switches.
        conprintf("  %-31s%s\n", spelled(form).c_str(), spelled(what).c_str());
    };
    conprintf(SETUP_NAME ": display and sound set-up for tarnis and velloc\n\n");
    row(SETUP_NAME, "ask on the console");
    row(SETUP_NAME " --list", "the video BIOS and its modes");
    row(SETUP_NAME " --mode N [--double]", "write vmode.cfg for mode N (19 = VGA 13h,");
    row("", "else a VESA mode number, e.g. 0x112)");
    row(SETUP_NAME " --size WxH --bpp B [--double] [--vesa]", "");
    row("", "the same, by size and depth (320x200x8 is");
    row("", "VGA mode 13h unless --vesa)");
    row(SETUP_NAME " --card C [--mix M] [--rate HZ]", "");
    row("", "print the sound card's environment line and");
    row("", "the switches; C: none sb sbpro sb16 gus (or");
    row("", "0-4), M: 0-3 or 8-bit-mono, 8-bit-stereo,");
    row("", "16-bit-mono, 16-bit-stereo (the default),");
    row("", "HZ: 5000-44100 (44100)");
    row("--out FILE", "write FILE instead of vmode.cfg");
    conprintf("\n"
              "The productions render 320 pixels wide and 200 to 240 high: VGA mode 13h,\n"
              "a VESA mode of 320x200 or 320x240, or 640x400 or 640x480 with pixel\n"
              "doubling. Other choices are refused and nothing is written.\n");
}

void print_video_bios(const std::vector<pctool::DisplayMode>& modes)
{
    if (vbeinfo()) {
        vbeprintinfo();
        conprintf("VESA modes with a linear frame buffer:\n");
        vbelistmodes();
    } else {
        conprintf("No VESA 2.0 BIOS answers: only VGA mode 13h.\n");
    }
    // Takes the first entry to be VGA mode 13h, so offered_modes() must put it there and never
    // return an empty list.
    conprintf("mode: 19 (VGA 13h) xres: %i yres: %i bpp: %i\n", modes[0].width, modes[0].height, modes[0].bpp);
}

vedasetup::DisplayChoice display_from_options(const pctool::Arguments& args,
                                              const std::vector<pctool::DisplayMode>& modes)
{
    // Whichever options were given, this ends up pointing at an entry of `modes`, so the result
    // describes a mode the PC offers and not merely what was typed.
    const pctool::DisplayMode* mode = nullptr;
    if (auto number = args.value("mode")) {
        // A mode number already fixes size and depth, so giving them as well is rejected instead
        // of letting one override the other.
        if (args.has("size") || args.has("bpp"))
            pctool::stop(1, SETUP_NAME ": give either %smode or %ssize and %sbpp", sw, sw, sw);
        int n = 0;
        if (!pctool::parse_int(*number, n))
            pctool::stop(1, SETUP_NAME ": %smode %s is not a mode number", sw, number->c_str());
        mode = pctool::find_mode(modes, n);
        if (!mode)
            pctool::stop(1, SETUP_NAME ": mode %s is not offered by this PC (see " SETUP_NAME " %slist)",
                         number->c_str(), sw);
    } else {
        auto size = args.value("size");
        auto depth = args.value("bpp");
        if (!size || !depth)
            pctool::stop(1, SETUP_NAME ": a display needs %smode, or %ssize and %sbpp", sw, sw, sw);
        int width = 0, height = 0, bpp = 0;
        if (!pctool::parse_size(*size, width, height))
            pctool::stop(1, SETUP_NAME ": %ssize %s is not WIDTHxHEIGHT", sw, size->c_str());
        if (!pctool::parse_int(*depth, bpp))
            pctool::stop(1, SETUP_NAME ": %sbpp %s is not a number", sw, depth->c_str());
        // The last argument asks for VESA modes only; it matters for 320x200x8, which otherwise
        // means VGA mode 13h.
        mode = pctool::find_mode(modes, width, height, bpp, args.has("vesa"));
        if (!mode)
            pctool::stop(1, SETUP_NAME ": no %smode of %dx%d with %d bits per pixel (see " SETUP_NAME " %slist)",
                         args.has("vesa") ? "VESA " : "", width, height, bpp, sw);
    }
    return {mode->number, mode->width, mode->height, mode->bpp, args.has("double")};
}

vedasetup::SoundChoice sound_from_options(const pctool::Arguments& args)
{
    // Positions are the values: "gus" is at index 4 and becomes DeviceType(4). Both tables must
    // keep the order of the enumerations they stand for.
    static constexpr const char* card_names[] = {"none", "sb", "sbpro", "sb16", "gus"};
    static constexpr const char* mix_names[] = {"8-bit-mono", "8-bit-stereo", "16-bit-mono", "16-bit-stereo"};
    auto index_of = [](const std::string& text, const char* const* names, int count) {
        int n = -1;
        for (int i = 0; i < count; i++)
            if (text == names[i])
                n = i;
        // Names win over numbers: "sb16" and "3" both give 3, while "7" is past the end and gives
        // -1. A typed "-2" comes back as -2, so callers must test for a value below 0, not for -1.
        if (n < 0 && (!pctool::parse_int(text, n) || n >= count))
            n = -1;
        return n;
    };
    vedasetup::SoundChoice choice;
    // Used when only a mix or a rate was given. Options left out keep SoundChoice's defaults.
    const std::string card = args.value("card").value_or("sb16");
    const int type = index_of(card, card_names, 5);
    if (type < 0)
        pctool::stop(1, SETUP_NAME ": %scard %s is not a card (none, sb, sbpro, sb16, gus or 0-4)", sw, card.c_str());
    choice.card = DeviceType(type);
    if (auto mix = args.value("mix")) {
        const int m = index_of(*mix, mix_names, 4);
        if (m < 0)
            pctool::stop(1, SETUP_NAME ": %smix %s is not a mix mode (0-3, 8-bit-mono ... 16-bit-stereo)", sw,
                         mix->c_str());
        choice.mix = uint8_t(m);
    }
    if (auto rate = args.value("rate")) {
        // Parses straight into the choice, so an out-of-range number is stored for a moment, but
        // the stop below keeps it from being returned.
        if (!pctool::parse_int(*rate, choice.rate) || choice.rate < 5000 || choice.rate > 44100)
            pctool::stop(1, SETUP_NAME ": %srate %s is not a rate from 5000 to 44100 Hz", sw, rate->c_str());
    }
    return choice;
}

void write_display(const std::string& path, const vedasetup::DisplayChoice& choice)
{
    // Asked before write_vmode, so a refused choice leaves an existing file alone.
    if (const std::string why = vedasetup::refusal(choice); !why.empty())
        pctool::stop(1, SETUP_NAME ": refused: %s; %s not written", why.c_str(), path.c_str());
    std::string error;
    if (!vedasetup::write_vmode(path, choice, error))
        pctool::stop(1, SETUP_NAME ": %s", error.c_str());
    conprintf("%s written: %s\n", path.c_str(), vedasetup::describe(choice).c_str());
    if (choice.bpp == 8)
        conprintf("  8 bits per pixel: the show appears in shades of grey\n");
}

void print_sound(const vedasetup::SoundChoice& choice)
{
    for (const std::string& line : vedasetup::sound_report(choice))
        conprintf("%s\n", line.c_str());
}

} // namespace

int program_main()
{
    pctool::Arguments args;
    std::string error;
    // True marks an option that takes a value; only those may be read with value(), the others
    // with has().
    if (!args.parse(pctool::split_command_tail(dos_command_tail()),
                    {{"help", false}, {"list", false}, {"mode", true}, {"size", true}, {"bpp", true},
                     {"vesa", false}, {"double", false}, {"out", true}, {"card", true}, {"mix", true},
                     {"rate", true}},
                    error, switches))
        pctool::stop(1, SETUP_NAME ": %s (see " SETUP_NAME " %s)", error.c_str(), helpswitch);
    // Comes before the operand check, so help is shown even beside a stray word.
    if (args.has("help")) {
        print_usage();
        return 0;
    }
    if (!args.operands().empty())
        pctool::stop(1, SETUP_NAME ": unexpected \"%s\" (see " SETUP_NAME " %s)", args.operands()[0].c_str(),
                     helpswitch);

    const std::vector<pctool::DisplayMode> modes = pctool::offered_modes();
    const std::string out = args.value("out").value_or("vmode.cfg");
    // A lone "double" or "vesa" counts as a display request too, so it ends in the message about
    // what is missing instead of opening the dialogue. "out" alone does not count: the dialogue
    // then runs and writes to that file.
    const bool display = args.has("mode") || args.has("size") || args.has("bpp") || args.has("double") ||
                         args.has("vesa");
    const bool sound = args.has("card") || args.has("mix") || args.has("rate");

    // Can be combined with display or sound options; given alone, it prints the list and the
    // program ends without asking anything.
    if (args.has("list"))
        print_video_bios(modes);
    if (display) {
        vedasetup::DisplayChoice choice = display_from_options(args, modes);
        // Read before the display is written, so a bad card, mix or rate stops the program with no
        // file changed.
        const vedasetup::SoundChoice sound_choice = sound ? sound_from_options(args) : vedasetup::SoundChoice{};
        write_display(out, choice);
        if (sound)
            print_sound(sound_choice);
    } else if (sound) {
        print_sound(sound_from_options(args));
    } else if (!args.has("list")) {
        conprintf("VEDA setup: display and sound for tarnis and velloc\n\n");
        print_video_bios(modes);
        auto answers = vedasetup::ask(modes);
        // A cancel gives exit code 1, so a calling script can tell it from a finished set-up.
        if (!answers) {
            conprintf("\nSetup stopped; %s not written.\n", out.c_str());
            return 1;
        }
        conprintf("\n");
        // The sound lines come after the file, so they are printed only once it has been written.
        write_display(out, answers->display);
        print_sound(answers->sound);
    }
    return 0;
}

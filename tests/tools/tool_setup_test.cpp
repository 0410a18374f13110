// vedasetup run for real: the 17 bytes of vmode.cfg for each choice, refusals
// that write nothing, the same render-size rule as the engine's, the
// dialogue, and the sound card lines as the engine's own parser reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <set>

#include "audio/sound_config.h"
#include "display/display.h"
#include "machine/machine.h"
#include "support/machine_harness.h"
#include "tool_run.h"

namespace {

using tooltest::run_tool;

// Builds the expected file: four 32-bit fields, low byte first, then the emulation byte, 4 * 4 + 1
// = 17 in all. Mode 0x120 comes out as 20 01 00 00.
std::string vmode_bytes(int32_t mode, int32_t width, int32_t height, int32_t bpp, uint8_t emulation)
{
    std::string bytes;
    for (int32_t field : {mode, width, height, bpp})
        for (int b = 0; b < 4; b++)
            bytes += char(uint32_t(field) >> (8 * b) & 0xFF);
    bytes += char(emulation);
    return bytes;
}

// Splits at white space only and knows no quotes, so an option in the tables cannot contain a
// space.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// An option line and the fields it must put in vmode.cfg, in the order vmode_bytes takes them.
struct Choice {
    const char* options;
    int32_t mode, width, height, bpp;
    uint8_t emulation;
};

TEST(ToolSetup, EachChoiceWritesExactlyItsSeventeenBytesAndTheEngineReadsThemBack)
{
    // The first three rows reach 320x200 in 8 bits: by number or by size it is mode 19, and --vesa
    // turns it into 0x120. Mode numbers are taken in decimal or hex, so 257 is 0x101.
    const Choice choices[] = {
        {"--mode 19", 19, 320, 200, 8, 0},
        {"--size 320x200 --bpp 8", 19, 320, 200, 8, 0},
        {"--size 320x200 --bpp 8 --vesa", 0x120, 320, 200, 8, 0},
        {"--mode 0x10F", 0x10F, 320, 200, 24, 0},
        {"--mode 0x126", 0x126, 320, 240, 32, 0},
        {"--mode 0x123", 0x123, 320, 240, 15, 0},
        {"--size 640x480 --bpp 16 --double", 0x111, 640, 480, 16, 1},
        {"--mode 257 --double", 0x101, 640, 480, 8, 1},
        {"--size 640x400 --bpp 32 --double", 0x12A, 640, 400, 32, 1},
    };
    // The tool is a process of its own, but readvmode below runs inside the test, so the machine
    // is booted here first.
    support::boot_machine();
    for (const Choice& c : choices) {
        support::TempDir dir;
        auto result = run_tool("vedasetup", words(c.options), dir.path());
        ASSERT_EQ(result.exit_code, 0) << c.options << "\n" << result.out;
        const std::string written = tooltest::read_bytes(dir.file("vmode.cfg"));
        EXPECT_EQ(written, vmode_bytes(c.mode, c.width, c.height, c.bpp, c.emulation)) << c.options;
        EXPECT_FALSE(tooltest::exists(dir.file("vmode.new"))) << c.options;

        // readvmode reports through these globals. They are reset for each choice so that values
        // left by the one before cannot satisfy the checks.
        DisplayState = DisplayStateRecord{};
        EngineSettings = EngineSettingsRecord{};
        ASSERT_EQ(readvmode(dir.file("vmode.cfg").c_str()), 0);
        EXPECT_EQ(DisplayState.mode, c.mode) << c.options;
        // The engine keeps the size it renders, not the one shown: 640x480 with doubling becomes
        // 320x240. The undoubled choices here are all 320 wide already, so the width is 320 in
        // every row.
        EXPECT_EQ(DisplayState.width, 320) << c.options;
        EXPECT_EQ(DisplayState.height, c.emulation ? c.height / 2 : c.height) << c.options;
        EXPECT_EQ(EngineSettings.emulation, c.emulation) << c.options;
    }
}

TEST(ToolSetup, RefusedOrBadChoicesLeaveTheOldFileUntouched)
{
    const char* refused[] = {
        "--mode 0x112",                      // 640x480 without doubling renders 640x480
        "--mode 19 --double",                // 160x100
        "--size 800x600 --bpp 32 --double",  // 400x300
        "--size 1280x1024 --bpp 8",
        "--mode 0x999",                      // not offered
        "--mode banana",
        "--size 640x --bpp 8",
        "--size 320x240 --bpp 12",           // no such depth
        "--mode 19 --size 320x200 --bpp 8",  // two ways at once
        "--mode 19 --card sb99",             // the sound part is bad: nothing written either
        "--mode 19 --rate 100",
        "--frobnicate",
        "stray",
    };
    for (const char* options : refused) {
        support::TempDir dir;
        // With an old file in place, a refusal that comes after the file was opened or partly
        // written would show as changed contents.
        tooltest::write_bytes(dir.file("vmode.cfg"), "old contents");
        auto result = run_tool("vedasetup", words(options), dir.path());
        EXPECT_EQ(result.exit_code, 1) << options << "\n" << result.out;
        EXPECT_NE(result.out.find("vedasetup: "), std::string::npos) << options << ": a message says why";
        EXPECT_EQ(tooltest::read_bytes(dir.file("vmode.cfg")), "old contents") << options;
        EXPECT_FALSE(tooltest::exists(dir.file("vmode.new"))) << options;
    }
}

TEST(ToolSetup, AnUnwritableFileIsAnErrorAndLeavesNothingBehind)
{
    support::TempDir dir;
    // The directory "missing" is never made, so the file cannot be created there.
    auto result = run_tool("vedasetup", {"--mode", "19", "--out", dir.file("missing/vmode.cfg")}, dir.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find("cannot write"), std::string::npos) << result.out;
}

// Every size the video BIOS offers, with and without doubling: the setup
// takes exactly the choices the engine's checkrendersize lets through.
TEST(ToolSetup, AcceptsExactlyWhatTheEngineCanDraw)
{
    support::TempDir dir;
    auto listing = run_tool("vedasetup", {"--list"}, dir.path());
    ASSERT_EQ(listing.exit_code, 0);
    EXPECT_NE(listing.out.find("Vesa version: 2.0"), std::string::npos) << "the engine's vbeprintinfo";
    std::set<std::pair<int, int>> sizes;
    // Keeps the last depth listed for each size. Asking for a depth the size really has means that
    // a refusal below can only be about the size.
    std::map<std::pair<int, int>, int> depth;
    // The VGA mode has an extra note after its number, which the optional group skips. The three
    // captures are width, height and depth.
    const std::regex line("mode: \\S+ (?:\\(VGA 13h\\) )?xres: (\\d+) yres: (\\d+) bpp: (\\d+)");
    for (auto it = std::sregex_iterator(listing.out.begin(), listing.out.end(), line); it != std::sregex_iterator();
         ++it) {
        const std::pair<int, int> size{std::stoi((*it)[1]), std::stoi((*it)[2])};
        sizes.insert(size);
        depth[size] = std::stoi((*it)[3]);
    }
    // If the listing's format changed and the pattern matched nothing, the loops below would have
    // nothing to compare; this stops first and shows the listing.
    ASSERT_GE(sizes.size(), 6u) << listing.out;
    EXPECT_FALSE(tooltest::exists(dir.file("vmode.cfg"))) << "listing writes nothing";

    support::boot_machine();
    int accepted = 0;
    for (const auto& [width, height] : sizes)
        for (bool doubling : {false, true}) {
            // checkrendersize judges the size the engine renders, so doubling is applied here by
            // halving: 640x480 is tested as 320x240.
            DisplayState.width = doubling ? width / 2 : width;
            DisplayState.height = doubling ? height / 2 : height;
            // The engine does not return from a size it refuses, so the call is made in a child
            // process, and whether it came back is the verdict.
            const auto engine = support::run_in_child([] { checkrendersize("vmode.cfg"); });
            const bool drawable = engine.returned;
            // With --vesa the choice is a VESA mode even for 320x200 in 8 bits, which would
            // otherwise become mode 19.
            std::vector<std::string> args{"--size", std::to_string(width) + "x" + std::to_string(height), "--bpp",
                                          std::to_string(depth[{width, height}]), "--vesa"};
            if (doubling)
                args.push_back("--double");
            // The directory is shared by all rounds, so a file from an accepted size has to go
            // before the next one is tried. Removing a file that is not there is no error.
            std::filesystem::remove(dir.file("vmode.cfg"));
            auto result = run_tool("vedasetup", args, dir.path());
            EXPECT_EQ(result.exit_code == 0, drawable) << width << "x" << height << (doubling ? " doubled" : "");
            EXPECT_EQ(tooltest::exists(dir.file("vmode.cfg")), drawable) << width << "x" << height;
            accepted += drawable ? 1 : 0;
        }
    // Agreement alone would also hold if both sides refused everything, so the number of accepted
    // sizes is fixed too.
    EXPECT_EQ(accepted, 4) << "320x200, 320x240, and 640x400 and 640x480 doubled";
}

// One scripted session: the answers go to standard input, one to a line, and the rest is what must
// come of them.
struct Dialogue {
    const char* answers;
    std::string vmode;        // the file written; empty: none
    int exit_code;
    std::vector<const char*> said; // in the console output
};

TEST(ToolSetup, TheDialogueAsksAgainAfterARefusalAndWritesOnlyWhenDone)
{
    // The questions come in the order size, depth, card, format, rate, and some are skipped: card
    // 0 ends the dialogue, and the plain Sound Blaster goes straight to the rate. In the row with
    // CR LF ends, 9 and x are refused as sizes, and "9\b1" is read as 1, which is 8-bit stereo.
    const Dialogue dialogues[] = {
        // 320x240 (drawn without doubling: not asked), the fifth depth there
        // (32 bits), a Sound Blaster 16, 16-bit mono at 22050 Hz.
        {"2\n5\n3\n2\n22050\n", vmode_bytes(0x126, 320, 240, 32, 0), 0,
         {"SET BLASTER=A220 I7 D1 H5 T6", "switches: /f22050 /m", "vmode.cfg written",
          "Sound: Sound Blaster 16, plays 16-bit mono at 22050 Hz\n"}},
        // 800x600 is refused; then 640x480, doubled without asking, 8 bits
        // (which shows grey), no sound card.
        {"5\n4\n1\n0\n", vmode_bytes(0x101, 640, 480, 8, 1), 0,
         {"Refused: 800x600 without pixel doubling renders 800x600",
          "640x480 is shown with pixel doubling: the show renders 320x240.",
          "1) 8 bits per pixel, VESA mode 0x101 (grey: 8-bit modes show the show in shades of grey)",
          "8 bits per pixel: the show appears in shades of grey", "switches: /s0"}},
        // Enter takes every default: the content pack's display, a Sound
        // Blaster 16 playing 16-bit stereo at 44100 Hz.
        {"\n\n\n\n\n", vmode_bytes(0x12B, 640, 480, 32, 1), 0,
         {"Display size (1-7, Enter for 4, q to quit)", "Depth (1-5, Enter for 5, q to quit)",
          "Sound card (0-4, Enter for 3, q to quit)", "Output format (0-3, Enter for 3, q to quit)",
          "Sound: Sound Blaster 16, plays 16-bit stereo at 44100 Hz\n", "switches: none"}},
        // The Sound Blaster plays one format: not asked; its rate is offered
        // and reported as the card really plays it.
        {"2\n5\n1\n\n", vmode_bytes(0x126, 320, 240, 32, 0), 0,
         {"The Sound Blaster plays 8-bit mono only.", "Enter for 22050",
          "Sound: Sound Blaster, plays 8-bit mono at 21739 Hz (asked: 8-bit mono at 22050 Hz)",
          "switches: /f22050 /8 /m"}},
        // Wrong answers are asked again; CR LF line ends and backspaces work.
        {"9\r\nx\r\n1\r\n1\r\n4\r\n9\b1\r\n\r\n", vmode_bytes(19, 320, 200, 8, 0), 0,
         {"Please answer a number from 1 to 7.", "SET ULTRASND=240,1,1,7,7", "switches: /8",
          "Sound: UltraSound, plays 8-bit stereo at 44100 Hz\n"}},
        {"2\nq\n", "", 1, {"Setup stopped; vmode.cfg not written."}},
        {"2\n5\n3\n", "", 1, {"Setup stopped"}}, // the input ends before the last answer
        {"\x1B\n", "", 1, {"Setup stopped"}},     // Escape, as a key in a window reads
    };
    for (const Dialogue& d : dialogues) {
        support::TempDir dir;
        // No arguments at all is what starts the dialogue.
        auto result = run_tool("vedasetup", {}, dir.path(), std::string(d.answers));
        EXPECT_EQ(result.exit_code, d.exit_code) << d.answers << "\n" << result.out;
        // Checked for every session, even those stopped at the first question, since the list is
        // printed before anything is asked.
        EXPECT_NE(result.out.find("mode: 0x126 xres: 320 yres: 240 bpp: 32"), std::string::npos)
            << "the engine's vbelistmodes shows the modes first";
        // An empty vmode stands for a session that was stopped: the file must not exist at all,
        // not merely be empty.
        if (d.vmode.empty())
            EXPECT_FALSE(tooltest::exists(dir.file("vmode.cfg"))) << d.answers;
        else
            EXPECT_EQ(tooltest::read_bytes(dir.file("vmode.cfg")), d.vmode) << d.answers;
        for (const char* text : d.said)
            EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    }
}

// A sound option line, the environment line and switches it must print, and the card the engine
// must make of that line.
struct SoundCase {
    const char* options;
    const char* variable; // null: no environment line
    const char* value;
    DeviceType parsed;
    const char* switches;
};

// The printed line, set as the engine would find it, gives the chosen card.
TEST(ToolSetup, SoundLinesNameTheCardAsTheEngineReadsIt)
{
    // Only departures from 16-bit stereo at 44100 Hz need a switch: /f for the rate, /8 for 8
    // bits, /m for mono. Without a card there is just /s0, even though --mix 0 asks for 8-bit
    // mono. Cards and formats can be given by name or by number.
    const SoundCase cases[] = {
        {"--card sb16", "BLASTER", "A220 I7 D1 H5 T6", DeviceType::sound_blaster_16, "none"},
        {"--card sb --mix 8-bit-mono", "BLASTER", "A220 I7 D1 T1", DeviceType::sound_blaster, "/8 /m"},
        {"--card sbpro --mix 1 --rate 22050", "BLASTER", "A220 I7 D1 T4", DeviceType::sound_blaster_pro,
         "/f22050 /8"},
        {"--card 4 --mix 16-bit-mono --rate 5000", "ULTRASND", "240,1,1,7,7", DeviceType::ultrasound, "/f5000 /m"},
        {"--card none --mix 0", nullptr, nullptr, DeviceType::none, "/s0"},
    };
    support::boot_machine();
    for (const SoundCase& c : cases) {
        support::TempDir dir;
        auto result = run_tool("vedasetup", words(c.options), dir.path());
        ASSERT_EQ(result.exit_code, 0) << c.options << "\n" << result.out;
        EXPECT_FALSE(tooltest::exists(dir.file("vmode.cfg"))) << "sound options alone write no display";
        EXPECT_NE(result.out.find(std::string("switches: ") + c.switches + "\n"), std::string::npos)
            << c.options << "\n" << result.out;
        auto& dos = machine::the_machine().dos;
        // Both variables are reset for each case, or the engine could find the card of the case
        // before.
        dos.setenv("BLASTER", nullptr);
        dos.setenv("ULTRASND", nullptr);
        if (c.variable) {
            const std::string line = std::string("SET ") + c.variable + "=" + c.value + "\n";
            EXPECT_NE(result.out.find(line), std::string::npos) << c.options << "\n" << result.out;
            // The engine gets the same value that was just found in the printed line, so the test
            // covers the text a user would copy.
            dos.setenv(c.variable, c.value);
        } else {
            EXPECT_EQ(result.out.find("SET "), std::string::npos) << c.options;
        }
        // The configuration is a global that outlives each case, so it starts afresh before the
        // engine's parser fills it.
        sound_config = SoundConfig{};
        sound_config_from_env();
        EXPECT_EQ(sound_config.device_type, c.parsed) << c.options;
    }
}

// What each card really plays, as its driver sets it up (the figures of the
// driver tests, which run sound_init on each emulated card): not what was asked.
TEST(ToolSetup, TheReportSaysWhatTheCardPlays)
{
    // The odd Sound Blaster rates are a million divided by a whole number: 1000000 / 46 = 21739,
    // 1000000 / 23 = 43478 and 1000000 / 90 = 11111. Rows ending in a line break also check that
    // no "(asked: ...)" follows when the card plays just what was chosen. The first row gives no
    // format or rate, so the defaults count as asked.
    const std::pair<const char*, const char*> cases[] = {
        {"--card sb", "Sound Blaster, plays 8-bit mono at 21739 Hz (asked: 16-bit stereo at 44100 Hz)"},
        {"--card sb --mix 0 --rate 8000", "Sound Blaster, plays 8-bit mono at 8000 Hz\n"},
        {"--card sbpro --mix 1 --rate 22050", "Sound Blaster Pro, plays 8-bit stereo at 21739 Hz (asked: 8-bit "
                                              "stereo at 22050 Hz)"},
        {"--card sbpro --mix 16-bit-mono", "Sound Blaster Pro, plays 8-bit mono at 43478 Hz (asked: 16-bit mono at "
                                           "44100 Hz)"},
        {"--card sbpro --mix 0 --rate 11025", "Sound Blaster Pro, plays 8-bit mono at 11111 Hz"},
        {"--card sb16 --mix 1 --rate 8000", "Sound Blaster 16, plays 8-bit stereo at 8000 Hz\n"},
        {"--card gus --rate 22050", "UltraSound, plays 16-bit stereo at 22050 Hz\n"},
        {"--card gus --rate 5000", "UltraSound, plays 16-bit stereo at 5081 Hz (asked: 16-bit stereo at 5000 Hz)"},
    };
    for (const auto& [options, heading] : cases) {
        support::TempDir dir;
        auto result = run_tool("vedasetup", words(options), dir.path());
        ASSERT_EQ(result.exit_code, 0) << options << "\n" << result.out;
        // The prefix ties the text to the report line itself, not to some other mention of the
        // card.
        EXPECT_NE(result.out.find(std::string("Sound: ") + heading), std::string::npos) << options << "\n"
                                                                                        << result.out;
    }
}

TEST(ToolSetup, HelpExplainsTheChoices)
{
    support::TempDir dir;
    auto result = run_tool("vedasetup", {"--help"}, dir.path());
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("--mode N"), std::string::npos);
    EXPECT_NE(result.out.find("640x480 with pixel"), std::string::npos);
    // Asking for help must not count as a choice, so no display file may appear.
    EXPECT_FALSE(tooltest::exists(dir.file("vmode.cfg")));
}

} // namespace

// Recorded output of both productions on the stepped clock: the hash of the
// pixels of selected presented frames (every 25th and the last, which in
// tarnis cover the four scenes with their flares and 2D effects and the
// closing picture), of all frames in order, and of the captured WAV. A change
// to a filler, the pipeline, the tables or the mixer shows here as a changed
// line. When a change is meant to alter the output, tests/programs/golden/update.sh
// records the table again; its diff then shows what changed.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "machine/host/video_png_file.h"
#include "support/show_run.h"

namespace {

using show_test::ShowOptions;
using show_test::ShowRunner;

struct GoldenRun {
    const char* name;    // the table's file stem: production, display, card
    const char* program;
    std::string vmode;   // vmode.cfg in place of the pack's; empty: the pack's (320 x 240 x 32, doubled)
    const char* card;
    std::vector<double> keys_s;
};

void PrintTo(const GoldenRun& run, std::ostream* out) { *out << run.name; }

// vmode.cfg of VGA mode 13h: the 8-bit grey path at 320 x 200.
std::string vga13h()
{
    const int32_t fields[4] = {19, 320, 200, 8};
    std::string cfg(reinterpret_cast<const char*>(fields), sizeof fields);
    return cfg + '\0';
}

const GoldenRun golden_runs[] = {
    {"tarnis-vesa32x2-sb16", "tarnis", "", "sb16", {90}}, // the key ends the closing picture
    {"tarnis-vga13h-gus", "tarnis", vga13h(), "gus", {90}},
    {"velloc-vesa32x2-sb16", "velloc", "", "sb16", {}},
};

constexpr double step_fps = 5;
constexpr size_t frame_every = 25;

uint64_t fnv1a(const void* data, size_t bytes, uint64_t hash = 1469598103934665603ull)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; i++)
        hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

std::string line(const char* key, size_t number, uint64_t hash)
{
    char text[80];
    std::snprintf(text, sizeof text, "%s %06zu %016" PRIx64 "\n", key, number, hash);
    return text;
}

// The table of one run: "frame N hash" for the selected frames, "frames
// COUNT hash-of-all", "wav BYTES hash".
std::string record(const GoldenRun& golden)
{
    ShowOptions options;
    options.program = golden.program;
    options.fps = step_fps;
    options.card = golden.card;
    options.frames = true;
    options.sound = true;
    options.keys_s = golden.keys_s;
    if (!golden.vmode.empty())
        options.files["vmode.cfg"] = golden.vmode;
    ShowRunner runner;
    const auto run = runner.run(options);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
    EXPECT_FALSE(run.result.timed_out);

    std::string table;
    uint64_t all = 1469598103934665603ull;
    for (size_t i = 0; i < run.frame_files.size(); i++) {
        machine::VideoFrame frame;
        std::string error;
        if (!machine::read_png(run.frame_files[i], frame, error)) {
            ADD_FAILURE() << run.frame_files[i] << ": " << error;
            return table;
        }
        const uint64_t size[2] = {uint64_t(frame.width), uint64_t(frame.height)};
        const uint64_t hash = fnv1a(frame.pixels.data(), frame.pixels.size() * 4, fnv1a(size, sizeof size));
        all = fnv1a(&hash, sizeof hash, all);
        if (i % frame_every == 0 || i + 1 == run.frame_files.size())
            table += line("frame", i, hash);
    }
    table += line("frames", run.frame_files.size(), all);
    table += line("wav", run.wav.size(), fnv1a(run.wav.data(), run.wav.size()));
    return table;
}

std::string golden_file(const GoldenRun& golden) { return std::string(VEDA_GOLDEN_DIR "/") + golden.name + ".txt"; }

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

class Golden : public testing::TestWithParam<GoldenRun> {};

TEST_P(Golden, OutputMatchesTheRecordedTable)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "whole shows take minutes under ThreadSanitizer; the plain and ASan suites run this";
#endif
    const GoldenRun& golden = GetParam();
    const std::string table = record(golden);
    if (std::getenv("VEDA_GOLDEN_UPDATE")) {
        std::ofstream(golden_file(golden), std::ios::binary) << table;
        GTEST_SKIP() << "recorded " << golden_file(golden);
    }
    std::ifstream in(golden_file(golden), std::ios::binary);
    ASSERT_TRUE(in) << "no table " << golden_file(golden) << ": record it with tests/programs/golden/update.sh";
    const std::string expected((std::istreambuf_iterator<char>(in)), {});
    const auto want = lines(expected), got = lines(table);
    for (size_t i = 0; i < std::max(want.size(), got.size()); i++)
        EXPECT_EQ(i < got.size() ? got[i] : "(none)", i < want.size() ? want[i] : "(none)")
            << golden.name << " line " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Productions, Golden, testing::ValuesIn(golden_runs),
                         [](const testing::TestParamInfo<GoldenRun>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

} // namespace

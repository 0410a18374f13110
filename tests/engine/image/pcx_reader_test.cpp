// PCX reading: run-length decoding into a bounded buffer and the palette
// turned into 6-bit DAC levels.
#include <gtest/gtest.h>

#include "image/pcx.h"
#include "image_files.h"
#include "support/temp_dir.h"

namespace {

using namespace imagefiles;

constexpr uint8_t stale = 0xAA;

// Most entries are not multiples of 4, so the division in the palette test has remainders to drop.
// The values wrap at 256.
Bytes testpalette()
{
    Bytes palette(768);
    for (size_t i = 0; i < palette.size(); i++)
        palette[i] = static_cast<uint8_t>(i * 7 + 3);
    return palette;
}

struct DecodeCase {
    const char* name;
    Bytes runs;
    size_t buffersize;
    Bytes expected; // the buffer afterwards (stale bytes stay where nothing was decoded)
};

// GoogleTest calls this to show a case by its name instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class LoadPcxDecodes : public testing::TestWithParam<DecodeCase> {};

// Each case's runs are wrapped into a whole file, with the marker byte and palette behind them.
// Bytes that stay stale in the expected buffer therefore also prove that decoding stops before the
// marker.
TEST_P(LoadPcxDecodes, RunsAndLiterals)
{
    const DecodeCase& c = GetParam();
    const support::TempDir dir;
    const std::string path = dir.file("picture.pcx");
    writefile(path, pcxfile(c.runs, testpalette()));
    constexpr size_t guard = 32;
    Bytes block(c.buffersize + guard, stale);
    loadpcx(path.c_str(), block.data(), c.buffersize);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + c.buffersize), c.expected);
    EXPECT_EQ(Bytes(block.begin() + c.buffersize, block.end()), Bytes(guard, stale)) << "written past the buffer";
}

// A byte from C0 up is a count in its low six bits, and the next byte is the value: C3 41 gives
// three 41s. BF is the largest literal, so a pixel of C5 has to be written as C1 C5. FF asks for
// 63 copies, but only four fit behind the first byte of a 5-byte buffer.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadPcxDecodes,
    testing::Values(
        DecodeCase{"Literals", {0x00, 0x01, 0xBF}, 4, {0x00, 0x01, 0xBF, stale}},
        DecodeCase{"Runs", {0xC3, 0x41, 0x07, 0xC1, 0xC5}, 6, {0x41, 0x41, 0x41, 0x07, 0xC5, stale}},
        DecodeCase{"ZeroCountWritesNothing", {0xC0, 0x99, 0x05}, 2, {0x05, stale}},
        DecodeCase{"CountWithoutValueIsDropped", {0x05, 0xC4}, 3, {0x05, stale, stale}},
        DecodeCase{"RunStopsAtTheBufferEnd", {0x01, 0xFF, 0x22, 0x33}, 5, {0x01, 0x22, 0x22, 0x22, 0x22}},
        DecodeCase{"LiteralsStopAtTheBufferEnd", {0x01, 0x02, 0x03, 0x04}, 2, {0x01, 0x02}},
        DecodeCase{"EmptyData", {}, 2, {stale, stale}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// Data longer than any read block, with a count byte whose value byte comes
// in the next block wherever the block boundaries fall.
TEST(LoadPcx, RunsSplitAcrossReadBlocks)
{
    const support::TempDir dir;
    // With 4096-byte blocks counted from the start of the data, a count at 4095 or 8191 is the
    // last byte of its block and its value opens the next one.
    for (size_t at : {4095u, 4096u, 8191u}) {
        Bytes runs(at, 0x10);
        runs.push_back(0xC3);
        // 10 is a literal, so the filler decodes to exactly as many bytes as it takes in the file.
        runs.push_back(0x55);
        runs.push_back(0x20);
        Bytes expected(at, 0x10);
        expected.insert(expected.end(), {0x55, 0x55, 0x55, 0x20});
        const std::string path = dir.file("long.pcx");
        writefile(path, pcxfile(runs, testpalette()));
        Bytes buffer(expected.size(), stale);
        loadpcx(path.c_str(), buffer.data(), buffer.size());
        EXPECT_EQ(buffer, expected) << "count byte at " << at;
    }
}

TEST(LoadPcx, PaletteBecomesSixBitLevels)
{
    const Bytes palette = testpalette();
    const support::TempDir dir;
    const std::string path = dir.file("palette.pcx");
    writefile(path, pcxfile({0x01}, palette));
    uint8_t pixel = 0;
    loadpcx(path.c_str(), &pixel, 1);
    // loadpcx leaves the levels in the global enginepalette. Integer division maps 0 to 255 onto 0
    // to 63; palette byte 1, for example, is 10 and becomes 2.
    for (size_t i = 0; i < palette.size(); i++)
        ASSERT_EQ(enginepalette[i], palette[i] / 4) << "palette byte " << i;
    EXPECT_EQ(pixel, 0x01);
}

} // namespace

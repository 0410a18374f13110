// Files the readers refuse: each stops the program with its message and exit
// code 1, run on a stepped machine in a child process.
#include <gtest/gtest.h>

#include "image/bmp.h"
#include "image/pcx.h"
#include "image_files.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

namespace {

using namespace imagefiles;

// One refused file: the reader to call, the bytes to put on disk and the exact console text
// expected before the exit.
struct RefusedCase {
    const char* name;
    bool pcx;
    Bytes file; // empty: no file at all
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Headers alone, with no pixel bytes behind them, for the cases that turn on the named file size
// against the data offset.
Bytes bmpheader(uint32_t filesize, uint32_t offset) { return bmpfile({}, 256, 256, filesize, offset); }

// The test compares the whole console output with these strings, so they must match the readers'
// messages to the letter, newline included.
const char* const bmperror = "WaRNiNG: ERROR in BMP file...\n";
const char* const pcxkind = "PCX file is not an 8-bit picture\n";

// A well-formed 16 x 16 24-bit picture with one header field changed.
Bytes bmp16(size_t at, uint32_t value, int bytes = 4)
{
    // The unchanged picture is consistent: 16 pixels make 48-byte rows, which need no padding, and
    // 16 rows make the 768 bytes counted in the size field. The changed field is thus the only
    // reason to refuse it.
    const Bytes good = bmpfile(pixeldata(256), 16, 16, 54 + 768);
    // The planes and bit count fields are 16 bits wide. A 4-byte write at 28 would also overwrite
    // the compression field at 30.
    return bytes == 2 ? with16(good, at, static_cast<uint16_t>(value)) : with32(good, at, value);
}

// The file is taken by value, so the caller's bytes keep their length.
Bytes cut(Bytes file, size_t bytes)
{
    file.resize(bytes);
    return file;
}

// A PCX file with one header byte changed.
Bytes pcxwith(size_t at, uint8_t value)
{
    // One literal pixel makes the file 128 + 1 + 1 + 768 = 898 bytes, longer than the 896 bytes
    // refused as too short, so the header byte decides the outcome.
    Bytes file = pcxfile({0x01}, Bytes(768, 0));
    file[at] = value;
    return file;
}

// MachineTest already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class RefusedFiles : public support::MachineTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFiles, StopWithTheMessageAndExitCodeOne)
{
    const RefusedCase& c = GetParam();
    const support::TempDir dir;
    const std::string path = dir.file(c.pcx ? "refused.pcx" : "refused.bmp");
    // An empty case writes nothing, so the path names a file that does not exist.
    if (!c.file.empty())
        writefile(path, c.file);
    // A refusal ends the process, so the reader runs in a child and the test process survives to
    // check the result. The file is written beforehand, and the buffer is created inside the
    // child.
    const support::ChildResult r = support::run_in_child([&] {
        Bytes buffer(bmpbuffersize);
        if (c.pcx)
            loadpcx(path.c_str(), buffer.data(), buffer.size());
        else
            loadbmp(path.c_str(), buffer.data(), buffer.size());
    });
    // A reader that accepts the file returns from the lambda instead of exiting, and this check
    // then fails.
    EXPECT_TRUE(r.exited) << "returned " << r.returned << ", signal " << r.signal;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.console, c.message);
}

// The nested calls change two fields: BmpRle8 sets compression 1 at byte 30, then bit count 8 at
// byte 28. BmpMostNegativeHeight is a height whose negation does not fit 32 bits, which matters
// because negative heights mean top-down rows. BmpInformationHeaderCutShort writes the BM
// signature over itself, leaving the picture unchanged, and then keeps 30 bytes. The last PCX case
// has 896 = 128 + 768 bytes, one short of a file that also holds the marker byte.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFiles,
    testing::Values(RefusedCase{"BmpSizeBelowOffset", false, bmpheader(10, 54), bmperror},
                    RefusedCase{"BmpSizeOneAboveOffset", false, bmpheader(55, 54), bmperror},
                    RefusedCase{"BmpHeaderCutShort", false, Bytes{'B', 'M', 0x36, 0x00, 0x03, 0x00, 0, 0, 0, 0}, bmperror},
                    // Pictures that are not uncompressed 24-bit, or do not fit the loading buffer.
                    RefusedCase{"Bmp1Bit", false, bmp16(28, 1, 2), bmperror},
                    RefusedCase{"Bmp4Bit", false, bmp16(28, 4, 2), bmperror},
                    RefusedCase{"Bmp8Bit", false, bmp16(28, 8, 2), bmperror},
                    RefusedCase{"Bmp16Bit", false, bmp16(28, 16, 2), bmperror},
                    RefusedCase{"Bmp32Bit", false, bmp16(28, 32, 2), bmperror},
                    RefusedCase{"BmpRle8", false, with16(bmp16(30, 1), 28, 8), bmperror},
                    RefusedCase{"BmpRle4", false, with16(bmp16(30, 2), 28, 4), bmperror},
                    RefusedCase{"BmpBitfields", false, bmp16(30, 3), bmperror},
                    RefusedCase{"BmpEmbeddedJpeg", false, with16(bmp16(30, 4), 28, 0), bmperror},
                    RefusedCase{"BmpEmbeddedPng", false, with16(bmp16(30, 5), 28, 0), bmperror},
                    RefusedCase{"BmpOs2Header", false, bmp16(14, 12), bmperror},
                    RefusedCase{"BmpOs2Version2Header", false, bmp16(14, 64), bmperror},
                    RefusedCase{"BmpTwoPlanes", false, bmp16(26, 2, 2), bmperror},
                    RefusedCase{"BmpZeroWidth", false, bmp16(18, 0), bmperror},
                    RefusedCase{"BmpNegativeWidth", false, bmp16(18, static_cast<uint32_t>(-16)), bmperror},
                    RefusedCase{"BmpZeroHeight", false, bmp16(22, 0), bmperror},
                    RefusedCase{"BmpMostNegativeHeight", false, bmp16(22, 0x80000000u), bmperror},
                    RefusedCase{"Bmp2000By2000", false, with32(bmp16(18, 2000), 22, 2000), bmperror},
                    RefusedCase{"Bmp320By300", false, with32(bmp16(18, 320), 22, 300), bmperror},
                    RefusedCase{"BmpSizesWhoseProductPassesInt64", false,
                                with32(bmp16(18, 0x7FFFFFFF), 22, 0x7FFFFFFF), bmperror},
                    RefusedCase{"BmpInformationHeaderCutShort", false, cut(bmp16(0, 0x4D42, 2), 30), bmperror},
                    RefusedCase{"PcxMissing", true, {}, "PCX file not found\n"},
                    RefusedCase{"Pcx1Bit", true, pcxwith(3, 1), pcxkind},
                    RefusedCase{"Pcx4Bit", true, pcxwith(3, 4), pcxkind},
                    RefusedCase{"Pcx24BitThreePlanes", true, pcxwith(65, 3), pcxkind},
                    RefusedCase{"PcxFourPlanes", true, pcxwith(65, 4), pcxkind},
                    RefusedCase{"PcxNotRunLength", true, pcxwith(2, 0), pcxkind},
                    RefusedCase{"PcxNotPcx", true, pcxwith(0, 'B'), pcxkind},
                    RefusedCase{"PcxShorterThanHeaderAndPalette", true, Bytes(896, 0x0A), "PCX file too short\n"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

} // namespace

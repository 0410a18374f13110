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

struct RefusedCase {
    const char* name;
    bool pcx;
    Bytes file; // empty: no file at all
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

Bytes bmpheader(uint32_t filesize, uint32_t offset) { return bmpfile({}, 256, 256, filesize, offset); }

const char* const bmperror = "WaRNiNG: ERROR in BMP file...\n";

class RefusedFiles : public support::MachineTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFiles, StopWithTheMessageAndExitCodeOne)
{
    const RefusedCase& c = GetParam();
    const support::TempDir dir;
    const std::string path = dir.file(c.pcx ? "refused.pcx" : "refused.bmp");
    if (!c.file.empty())
        writefile(path, c.file);
    const support::ChildResult r = support::run_in_child([&] {
        Bytes buffer(bmpbuffersize);
        if (c.pcx)
            loadpcx(path.c_str(), buffer.data(), buffer.size());
        else
            loadbmp(path.c_str(), buffer.data(), buffer.size());
    });
    EXPECT_TRUE(r.exited) << "returned " << r.returned << ", signal " << r.signal;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.console, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFiles,
    testing::Values(RefusedCase{"BmpSizeBelowOffset", false, bmpheader(10, 54), bmperror},
                    RefusedCase{"BmpSizeOneAboveOffset", false, bmpheader(55, 54), bmperror},
                    RefusedCase{"BmpHeaderCutShort", false, Bytes{'B', 'M', 0x36, 0x00, 0x03, 0x00, 0, 0, 0, 0}, bmperror},
                    RefusedCase{"PcxMissing", true, {}, "PCX file not found\n"},
                    RefusedCase{"PcxShorterThanHeaderAndPalette", true, Bytes(896, 0x0A), "PCX file too short\n"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

} // namespace

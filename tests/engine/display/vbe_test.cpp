// The VESA calls against the emulated BIOS, its failure settings, and the
// display shutdown.
#include <sstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "display_fixture.h"
#include "machine/video/vesa_modes.h"
#include "platform/platform.h"

namespace {

using display_test::DisplayTest;
using machine::VideoCard;

// vbeinfo has to succeed first, since vbeprintinfo reports what it obtained. The whole text is
// compared, including the order of the lines and their endings.
TEST_F(DisplayTest, ControllerInformationPrinted)
{
    ASSERT_EQ(vbeinfo(), 1);
    support::ConsoleCapture console;
    vbeprintinfo();
    EXPECT_EQ(console.bytes(), "Video memory present: 8192 K\n"
                               "Vesa version: 2.0\n"
                               "OEM name: Emulated PC video BIOS\n"
                               "OEM version: 1.0\n"
                               "Vendor: Emulated PC\n"
                               "Product: Linear frame buffer VGA\n"
                               "Revision: 1.0\n");
}

TEST_F(DisplayTest, ModeListingShowsEveryLinearMode)
{
    ASSERT_EQ(vbeinfo(), 1);
    std::string expected;
    // The expected text follows the card's own mode table, so the order of the listing is checked
    // as well as its content.
    for (const machine::VesaMode& mode : machine::vesa_modes())
        expected += "mode: 0x" + (std::stringstream() << std::hex << mode.number).str() +
                    " xres: " + std::to_string(mode.width) + " yres: " + std::to_string(mode.height) +
                    " bpp: " + std::to_string(mode.bits_per_pixel) + "\n";
    support::ConsoleCapture console;
    vbelistmodes();
    const std::string listing = console.bytes();
    EXPECT_EQ(listing, expected);
    // The literal lines anchor the result: the table and the listing could agree with each other
    // and both be wrong.
    EXPECT_TRUE(listing.starts_with("mode: 0x100 xres: 640 yres: 400 bpp: 8\n"));
    EXPECT_NE(listing.find("mode: 0x122 xres: 320 yres: 240 bpp: 8\n"), std::string::npos);

    // The fault is set without another vbeinfo, so the test expects the listing to notice the lack
    // of a linear buffer when it runs, not from something remembered earlier.
    video().vesa().set_faults({.no_linear_buffer = true});
    support::ConsoleCapture quiet;
    vbelistmodes();
    EXPECT_EQ(quiet.bytes(), "") << "modes without a linear frame buffer are not listed";
}

// The steps depend on their order: first the calls that must fail before vbeinfo, then the queries
// while the card is still in text mode, then those that need a VESA mode set.
TEST_F(DisplayTest, ModeQueries)
{
    EXPECT_EQ(vbehasmode(0x101), 0) << "no mode list before vbeinfo";
    EXPECT_EQ(vbesetmode(0x101), 0u) << "vbesetmode needs vbeinfo's controller block";
    ASSERT_EQ(vbeinfo(), 1);
    EXPECT_EQ(vbehasmode(0x101), 1);
    EXPECT_EQ(vbehasmode(0x12E), 1);
    EXPECT_EQ(vbehasmode(0x102), 0);
    EXPECT_EQ(vbegetmode(), 3) << "the BIOS mode outside VESA modes";
    EXPECT_EQ(vbesetstart(10, 0), 0) << "no display start in text mode";

    // Success returns the physical address of the linear buffer; 0 is the failure value, as above.
    EXPECT_EQ(vbesetmode(0x111), VideoCard::linear_buffer_physical);
    EXPECT_EQ(vbemappedsize(), VideoCard::memory_bytes);
    // Mode 0x111 with bit 14 (0x4000) set, the VBE flag for a linear frame buffer.
    EXPECT_EQ(vbegetmode(), 0x4111);
    // The first argument is the line and the second the pixel, as the values read back from the
    // card show.
    EXPECT_EQ(vbesetstart(10, 4), 1);
    uint16_t pixel = 0, line = 0;
    video().card().display_start(pixel, line);
    EXPECT_EQ(line, 10);
    EXPECT_EQ(pixel, 4);
}

TEST_F(DisplayTest, OldBiosIsNotVesa2)
{
    video().vesa().set_faults({.version_1_2 = true});
    EXPECT_EQ(vbeinfo(), 0);
}

TEST_F(DisplayTest, ModeWithoutLinearBufferLeavesTheDisplayAlone)
{
    video().vesa().set_faults({.no_linear_buffer = true});
    ASSERT_EQ(vbeinfo(), 1);
    // Failure appears only here, since vbeinfo still succeeds. The card must stay in text mode 3,
    // so the missing buffer has to be found before the mode is switched.
    EXPECT_EQ(vbesetmode(0x101), 0u);
    EXPECT_EQ(video().card().current_mode(), 3);
    EXPECT_EQ(pc().memory.mapping_count(), 0u);
}

TEST_F(DisplayTest, RefusedModeSetMapsNothing)
{
    video().vesa().set_faults({.refuse_mode_set = true});
    ASSERT_EQ(vbeinfo(), 1);
    // Here the BIOS offers the mode but refuses to set it. Neither a mapping nor a mapped size may
    // remain after the failed call.
    EXPECT_EQ(vbesetmode(0x101), 0u);
    EXPECT_EQ(pc().memory.mapping_count(), 0u);
    EXPECT_EQ(vbemappedsize(), 0u);
}

// Records every int 10h the program issues (AX on entry).
class Int10Log {
public:
    // The current handler is copied into bios_ before the body replaces it, so the wrapper can
    // pass each call on without calling itself. The wrapper holds this, so the log must stay in
    // place for as long as it is installed.
    explicit Int10Log(machine::Machine& pc) : pc_(pc), bios_(pc.video_bios)
    {
        pc_.video_bios = [this](machine::RealModeRegs& regs) {
            // Recorded before the call is passed on, because the handler may change the registers
            // to return its results.
            calls.push_back(regs.eax & 0xFFFF);
            bios_(regs);
        };
    }
    // Puts the earlier handler back, so the machine does not keep a wrapper pointing to a
    // destroyed log.
    ~Int10Log() { pc_.video_bios = bios_; }
    std::vector<uint32_t> calls;

private:
    machine::Machine& pc_;
    std::function<void(machine::RealModeRegs&)> bios_;
};

TEST_F(DisplayTest, ShutdownAfterVgaOnlySetsTextMode)
{
    initdisplay(write_vmode(19, 320, 200, 8, 0).c_str());
    // A mapping the display does not own, named by a stale frame-buffer
    // address: only a VESA shutdown may release a mapping.
    DpmiRegs map;
    // DPMI function 0800h maps physical memory. BX:CX holds the address and SI:DI the size, so SI
    // = 1 asks for 0x10000 bytes.
    map.eax = 0x0800;
    map.ebx = VideoCard::linear_buffer_physical >> 16;
    map.esi = 1;
    dpmi(map);
    ASSERT_FALSE(map.carry);
    // The linear address comes back in BX:CX and is joined into 32 bits.
    DisplayState.framebuffer = map.ebx << 16 | (map.ecx & 0xFFFF);

    // Created after the mode was set, so it holds only the calls made by the shutdown. The single
    // 0x0003 is BIOS function 0, set mode, with text mode 3.
    Int10Log log(pc());
    shutdowndisplay();
    EXPECT_EQ(log.calls, std::vector<uint32_t>{0x0003});
    EXPECT_EQ(pc().memory.mapping_count(), 1u);
    EXPECT_EQ(video().card().current_mode(), 3);
}

// Starts from a doubled VESA mode, so the mapping, the emulation setting and the controller block
// all have something to give back. The mapping count of 1 before the shutdown proves that the
// later 0 is a release.
TEST_F(DisplayTest, ShutdownAfterVesaReleasesEverything)
{
    initdisplay(write_vmode(0x100, 640, 400, 8, 1).c_str());
    ASSERT_EQ(pc().memory.mapping_count(), 1u);
    shutdowndisplay();
    EXPECT_EQ(pc().memory.mapping_count(), 0u);
    EXPECT_EQ(video().card().current_mode(), 3);
    EXPECT_EQ(EngineSettings.emulation, 0);
    EXPECT_EQ(DisplayState.emulationbuffer, nullptr);
    EXPECT_EQ(DisplayState.vesa, 0);
    EXPECT_EQ(DisplayState.framebuffer, 0u);
    EXPECT_EQ(vbehasmode(0x100), 0) << "the controller block was given back";
}

} // namespace

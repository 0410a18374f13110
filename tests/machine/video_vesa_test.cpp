// The video BIOS: int 10h mode sets and the VBE 2.0 functions with their
// blocks as the standard lays them out, and the failure settings.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "machine/memory.h"
#include "machine/port_bus.h"
#include "machine/video/vbe_blocks.h"
#include "machine/video/video_bios.h"

namespace {

using namespace machine;

// Drives the emulated video BIOS the way a real-mode program would: registers go in through int10,
// and results come back in registers, in a block in conventional memory, or as changes to video
// memory. The fixture's helpers prepare that block, make the call and copy the block out. The
// tests then check the VBE information calls, mode sets with their effect on card state and
// memory, and the settings that make the BIOS fail. In AX, 004Fh means success, 014Fh failure and
// 034Fh a call invalid in the current mode.
constexpr uint16_t block_segment = 0x2000; // caller's buffer at 20000h

class VideoBiosTest : public testing::Test {
protected:
    // Declaration order matters: the card is built from memory and bus, and the BIOS from memory
    // and card. gtest makes a new fixture for each test, so no mode or fault setting carries over.
    Memory memory;
    PortBus bus;
    VideoCard card{memory, bus};
    VideoBios bios{memory, card};

    RealModeRegs call(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0)
    {
        RealModeRegs regs{};
        regs.eax = eax;
        regs.ebx = ebx;
        regs.ecx = ecx;
        regs.edx = edx;
        regs.es = block_segment;
        bios.int10(regs);
        return regs;
    }
    uint8_t* block() { return memory.conventional() + uint32_t{block_segment} * 16; }
    // A far pointer holds the segment in its high word and the offset in its low word: C0001234h
    // gives C0000h + 1234h = C1234h. The text must end in a zero byte.
    std::string far_string(uint32_t far)
    {
        return reinterpret_cast<const char*>(memory.conventional() + (far >> 16) * 16 + (far & 0xFFFF));
    }
    // The CCh fill makes bytes the BIOS leaves alone recognisable. The request signature goes in
    // after the fill and before the call, because it selects the 2.0 or the shorter block; it
    // needs at least four characters.
    VbeControllerInfo controller(const char* request = "VBE2")
    {
        std::memset(block(), 0xCC, 512);
        std::memcpy(block(), request, 4);
        EXPECT_EQ(call(0x4F00).eax & 0xFFFF, 0x004Fu);
        VbeControllerInfo info;
        std::memcpy(&info, block(), sizeof info);
        return info;
    }
    // With a failure code in expected_ax, only the status is checked here; the returned structure
    // then describes no mode.
    VbeModeInfo mode_info(uint16_t mode, uint16_t expected_ax = 0x004F)
    {
        std::memset(block(), 0xCC, 256);
        EXPECT_EQ(call(0x4F01, 0, mode).eax & 0xFFFF, expected_ax);
        VbeModeInfo info;
        std::memcpy(&info, block(), sizeof info);
        return info;
    }
};

TEST_F(VideoBiosTest, ControllerBlockOfVersion2)
{
    const VbeControllerInfo info = controller();
    EXPECT_EQ(std::string(info.signature, 4), "VESA");
    EXPECT_EQ(info.version, 0x0200);
    // Counted in 64 KB units: 128 × 64 KB = 8 MB.
    EXPECT_EQ(info.total_memory_64k, 128);
    EXPECT_EQ(info.oem_revision, 0x0100);
    EXPECT_EQ(far_string(info.oem_string), "Emulated PC video BIOS");
    EXPECT_EQ(far_string(info.vendor_name), "Emulated PC");
    EXPECT_EQ(far_string(info.product_name), "Linear frame buffer VGA");
    EXPECT_EQ(far_string(info.product_revision), "1.0");
    EXPECT_LT((info.oem_string >> 16) * 16 + (info.oem_string & 0xFFFF), Memory::conventional_size);

    const uint8_t* list = memory.conventional() + (info.mode_list >> 16) * 16 + (info.mode_list & 0xFFFF);
    size_t i = 0;
    for (const VesaMode& mode : vesa_modes()) {
        // Each entry is a little-endian word, in the same order as vesa_modes().
        EXPECT_EQ(list[2 * i] | list[2 * i + 1] << 8, mode.number);
        i++;
    }
    // i now equals the number of modes, so this is the word after the last one: the FFFFh
    // terminator.
    EXPECT_EQ(list[2 * i] | list[2 * i + 1] << 8, 0xFFFF);
}

TEST_F(VideoBiosTest, OlderRequestGetsTheShortBlock)
{
    const VbeControllerInfo info = controller("VESA");
    EXPECT_EQ(info.version, 0x0200);
    // Zero instead of CCCCCCCCh shows the field was cleared, not just skipped.
    EXPECT_EQ(uint32_t{info.vendor_name}, 0u) << "2.0 fields only for a VBE2 request";
    EXPECT_EQ(block()[256], 0xCC) << "a 1.x caller's buffer is 256 bytes";
}

// Pitch is in bytes: 320 pixels at 24 bpp give 960, while 15 bpp still takes two bytes a pixel, so
// 320 give 640. Model 4 is packed pixel, with all masks zero here; model 6 is direct colour.
struct ModeCase {
    uint16_t number;
    uint16_t width, height, pitch;
    uint8_t bpp, model;
    uint8_t masks[8]; // red, green, blue, reserved: size and position
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << std::hex << c.number; }

class ModeInformation : public VideoBiosTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(ModeInformation, DescribesTheLinearMode)
{
    const ModeCase& c = GetParam();
    const VbeModeInfo info = mode_info(c.number);
    // DBh covers bits 0, 1, 3, 4, 6 and 7; bits 2 and 5 are left unchecked. Bit 6 says there is no
    // banked window, bit 7 that a linear buffer exists.
    EXPECT_EQ(info.attributes & 0x00DB, 0x00DB) << "supported, colour graphics, linear only";
    EXPECT_EQ(info.x_resolution, c.width);
    EXPECT_EQ(info.y_resolution, c.height);
    EXPECT_EQ(info.bytes_per_scan_line, c.pitch);
    EXPECT_EQ(info.bits_per_pixel, c.bpp);
    EXPECT_EQ(info.memory_model, c.model);
    EXPECT_EQ(info.planes, 1);
    EXPECT_EQ(info.phys_base, VideoCard::linear_buffer_physical);
    const uint8_t masks[8] = {info.red_size,  info.red_position,  info.green_size,    info.green_position,
                              info.blue_size, info.blue_position, info.reserved_size, info.reserved_position};
    EXPECT_EQ(std::memcmp(masks, c.masks, 8), 0);
    EXPECT_EQ(info.reserved[0], 0) << "the block's tail is cleared";
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeInformation,
                         testing::Values(ModeCase{0x101, 640, 480, 640, 8, 4, {}},
                                         ModeCase{0x120, 320, 200, 320, 8, 4, {}},
                                         ModeCase{0x10D, 320, 200, 640, 15, 6, {5, 10, 5, 5, 5, 0, 1, 15}},
                                         ModeCase{0x111, 640, 480, 1280, 16, 6, {5, 11, 6, 5, 5, 0, 0, 0}},
                                         ModeCase{0x125, 320, 240, 960, 24, 6, {8, 16, 8, 8, 8, 0, 0, 0}},
                                         ModeCase{0x12E, 1280, 1024, 5120, 32, 6, {8, 16, 8, 8, 8, 0, 8, 24}}));

TEST_F(VideoBiosTest, UnknownModeAndUnofferedFunction)
{
    mode_info(0x102, 0x014F);
    // 4102h is mode 102h with bit 14, the linear buffer request, so the refusal is due to the mode
    // and not to banked access.
    EXPECT_EQ(call(0x4F02, 0x4102).eax & 0xFFFF, 0x014Fu);
    EXPECT_EQ(call(0x4F05).eax & 0xFFFF, 0x4F05u) << "AL is not 4Fh for a function the BIOS lacks";
}

TEST_F(VideoBiosTest, SetModeAndReadItBack)
{
    EXPECT_EQ(call(0x4F03).ebx & 0xFFFF, 0x0003u);
    EXPECT_EQ(call(0x4F02, 0x0111).eax & 0xFFFF, 0x014Fu) << "banked access is not offered";
    EXPECT_EQ(card.current_mode(), 0x0003);

    uint8_t* lfb = static_cast<uint8_t*>(memory.pointer(memory.map_physical(VideoCard::linear_buffer_physical,
                                                                           VideoCard::memory_bytes),
                                                        VideoCard::memory_bytes));
    lfb[100] = 0x77;
    // C111h = 8000h (keep memory) + 4000h (linear) + mode 111h. The mode read back below keeps bit
    // 14 but not bit 15.
    EXPECT_EQ(call(0x4F02, 0xC111).eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(lfb[100], 0x77) << "bit 15 keeps video memory";
    EXPECT_EQ(call(0x4F03).ebx & 0xFFFF, 0x4111u);
    EXPECT_EQ(call(0x4F02, 0x4111).eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(lfb[100], 0) << "a mode set clears video memory";

    EXPECT_EQ(call(0x4F07, 0x00, 8, 20).eax & 0xFFFF, 0x004Fu);
    // BL = 01h reads the start set just before; BH goes in as FFh so that a zero coming back must
    // be the BIOS's doing.
    const RealModeRegs start = call(0x4F07, 0xFF01);
    EXPECT_EQ(start.eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(start.ebx & 0xFFFF, 0x0001u) << "BH = 0";
    EXPECT_EQ(start.ecx & 0xFFFF, 8u);
    EXPECT_EQ(start.edx & 0xFFFF, 20u);

    EXPECT_EQ(call(0x4F02, 0x0013).eax & 0xFFFF, 0x004Fu) << "a BIOS mode through 4F02h";
    EXPECT_EQ(call(0x4F03).ebx & 0xFFFF, 0x0013u);
    EXPECT_EQ(call(0x4F07, 0x00, 0, 1).eax & 0xFFFF, 0x034Fu) << "no display start outside VESA modes";
}

TEST_F(VideoBiosTest, LegacyModeSetsAndTheBiosDataArea)
{
    uint8_t* conventional = memory.conventional();
    std::memset(conventional + 0xA0000, 0x55, 0x10000);
    // Bit 7 of AL asks to keep memory: 93h = 80h + 13h.
    call(0x0093); // mode 13h, keep memory
    EXPECT_EQ(conventional[0xA0000], 0x55);
    call(0x0013);
    EXPECT_EQ(conventional[0xA0000], 0);
    // The clear covers the whole 64 KB window, beyond the 64000 bytes that 320 x 200 shows.
    EXPECT_EQ(conventional[0xAFFFF], 0);
    EXPECT_EQ(conventional[0x449], 0x13);
    const RealModeRegs mode = call(0x0F00);
    // AH is the column count, 28h = 40; the text mode below gives 50h = 80.
    EXPECT_EQ(mode.eax & 0xFFFF, 0x2813u) << "40 columns, mode 13h";
    call(0x0003);
    EXPECT_EQ(conventional[0x449], 0x03);
    EXPECT_EQ(conventional[0xB8000], ' ');
    EXPECT_EQ(conventional[0xB8001], 0x07);
    EXPECT_EQ(call(0x0F00).eax & 0xFFFF, 0x5003u);
    call(0x0012); // not offered: nothing changes
    EXPECT_EQ(card.current_mode(), 0x0003);
}

// set_ax is the status expected from setting linear mode 101h; linear tells whether the mode block
// offers the linear buffer.
struct FaultCase {
    const char* name;
    VesaFaults faults;
    uint16_t version, set_ax;
    bool linear;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class Faults : public VideoBiosTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(Faults, BiosFailsAsConfigured)
{
    const FaultCase& c = GetParam();
    bios.vesa().set_faults(c.faults);
    EXPECT_EQ(controller().version, c.version);
    const VbeModeInfo info = mode_info(0x101);
    EXPECT_EQ((info.attributes & mode_attribute_linear) != 0, c.linear);
    EXPECT_EQ(info.phys_base, c.linear ? VideoCard::linear_buffer_physical : 0u);
    EXPECT_EQ(call(0x4F02, 0x4101).eax & 0xFFFF, c.set_ax);
    // A refused set must leave the card in its initial text mode 3.
    EXPECT_EQ(card.current_mode(), c.set_ax == 0x004F ? 0x4101 : 0x0003);
}

// ModeSetRefused is the one case that still advertises the linear buffer yet fails the set. The
// names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Settings, Faults,
    testing::Values(FaultCase{"None", {}, 0x0200, 0x004F, true},
                    FaultCase{"Version12", {.version_1_2 = true}, 0x0102, 0x014F, false},
                    FaultCase{"NoLinearBuffer", {.no_linear_buffer = true}, 0x0200, 0x014F, false},
                    FaultCase{"ModeSetRefused", {.refuse_mode_set = true}, 0x0200, 0x014F, true}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

} // namespace

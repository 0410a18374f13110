// DPMI host functions through the door's int 31h.
#include <cstring>

#include "machine/machine.h"
#include "platform/platform.h"
#include "support/machine_harness.h"

namespace {

using DpmiTest = support::MachineTest;

// Drives the DPMI host as a program does, by filling a register block, issuing int 31h through
// dpmi and checking the registers and carry that come back. This helper serves the functions that
// need registers only; tests that pass a real-mode register block set es_edi themselves. Results
// are 16 bits wide, so the tests mask them and join pairs such as CX:DX into one address.
DpmiRegs call(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0, uint32_t esi = 0, uint32_t edi = 0)
{
    DpmiRegs regs;
    regs.eax = eax;
    regs.ebx = ebx;
    regs.ecx = ecx;
    regs.edx = edx;
    regs.esi = esi;
    regs.edi = edi;
    dpmi(regs);
    return regs;
}

TEST_F(DpmiTest, DosMemoryBlocksAreDisjointZeroedAndReusable)
{
    // Dirties the 4 KB at segment 2000h, where the pool begins, so that the zero found in the
    // first block shows it was cleared.
    std::memset(pc().memory.conventional() + 0x20000, 0xAA, 0x1000);
    DpmiRegs a = call(0x0100, 0x100); // 4 KB
    DpmiRegs b = call(0x0100, 0x200);
    ASSERT_FALSE(a.carry);
    ASSERT_FALSE(b.carry);
    // AX returns the real-mode segment and DX the selector; the later calls for the base and the
    // release take the selector.
    uint32_t seg_a = a.eax & 0xFFFF, seg_b = b.eax & 0xFFFF;
    EXPECT_GE(seg_a, 0x2000u);
    EXPECT_GE(seg_b, seg_a + 0x100);
    EXPECT_LE(seg_b + 0x200, 0xA000u);
    EXPECT_EQ(pc().memory.conventional()[seg_a << 4], 0) << "new blocks are cleared";

    DpmiRegs base = call(0x0006, b.edx & 0xFFFF);
    ASSERT_FALSE(base.carry);
    // The base comes back as CX:DX. For segment 2100h it is 21000h, so CX holds 2 and DX 1000h.
    EXPECT_EQ((base.ecx & 0xFFFF) << 16 | (base.edx & 0xFFFF), seg_b << 4);

    EXPECT_FALSE(call(0x0101, 0, 0, a.edx & 0xFFFF).carry);
    EXPECT_TRUE(call(0x0101, 0, 0, a.edx & 0xFFFF).carry) << "freed twice";
    EXPECT_TRUE(call(0x0006, a.edx & 0xFFFF).carry) << "selector gone";
    // Smaller than the freed block of 100h paragraphs, so it fits into the gap before the second
    // block.
    DpmiRegs again = call(0x0100, 0x80);
    EXPECT_EQ(again.eax & 0xFFFF, seg_a) << "first fit reuses the freed block";
}

TEST_F(DpmiTest, TooLargeAllocationFailsWithTheLargestBlock)
{
    DpmiRegs big = call(0x0100, 0xFFFF);
    EXPECT_TRUE(big.carry);
    EXPECT_EQ(big.eax & 0xFFFF, machine::dpmi_out_of_memory);
    // A failed request reports the largest free block in paragraphs: the whole pool of 80000h
    // bytes, or 8000h.
    EXPECT_EQ(big.ebx & 0xFFFF, (0xA0000u - 0x20000u) >> 4);
    // The size reported must really be available, down to the last paragraph.
    EXPECT_FALSE(call(0x0100, big.ebx & 0xFFFF).carry);
    EXPECT_TRUE(call(0x0100, 1).carry) << "pool used up";
}

TEST_F(DpmiTest, ProgramSelectorsAreFlat)
{
    DpmiRegs base = call(0x0006, data_selector());
    EXPECT_FALSE(base.carry);
    EXPECT_EQ(base.ecx & 0xFFFF, 0u);
    EXPECT_EQ(base.edx & 0xFFFF, 0u);
}

TEST_F(DpmiTest, RealModeInt10GoesToTheVideoBiosAndComesBack)
{
    pc().video_bios = [](machine::RealModeRegs& regs) {
        EXPECT_EQ(regs.eax, 0x4F00u);
        regs.eax = 0x004F;
        regs.flags = 0;
    };
    RealModeRegs block{};
    block.eax = 0x4F00;
    // Set to carry beforehand, so the 0 found afterwards must have come from the video BIOS
    // handler.
    block.flags = 1;
    DpmiRegs regs;
    regs.eax = 0x0300;
    regs.ebx = 0x10;
    regs.es_edi = &block;
    dpmi(regs);
    // This carry tells whether the host could make the call; the interrupt's own result is in the
    // block's flags.
    EXPECT_FALSE(regs.carry);
    EXPECT_EQ(block.eax, 0x004Fu);
    EXPECT_EQ(block.flags, 0);
}

TEST_F(DpmiTest, UnsupportedCallsFailWithCarry)
{
    RealModeRegs block{};
    struct Case {
        uint32_t eax, ebx;
        void* es_edi;
    };
    // The first two cases use the function that works above, once with another interrupt and once
    // without a register block.
    for (Case c : {Case{0x0300, 0x21, &block}, Case{0x0300, 0x10, nullptr}, Case{0x0400, 0, nullptr},
                   Case{0x0205, 8, nullptr}, Case{0xFFFF, 0, nullptr}}) {
        DpmiRegs regs;
        regs.eax = c.eax;
        regs.ebx = c.ebx;
        regs.es_edi = c.es_edi;
        dpmi(regs);
        EXPECT_TRUE(regs.carry) << std::hex << c.eax << " " << c.ebx;
    }
}

TEST_F(DpmiTest, PhysicalMappingOfDeviceMemory)
{
    std::vector<uint8_t> device(0x10000, 0);
    pc().memory.add_physical(0xC0000000, device.data(), device.size());
    EXPECT_TRUE(call(0x0800, 0xD000, 0, 0, 0, 0x1000).carry) << "no device there";
    // BX:CX holds the physical address and SI:DI the size, here C0000000h and 10000h, the whole
    // device.
    DpmiRegs mapped = call(0x0800, 0xC000, 0x0000, 0, 0x0001, 0x0000);
    ASSERT_FALSE(mapped.carry);
    uint32_t linear = (mapped.ebx & 0xFFFF) << 16 | (mapped.ecx & 0xFFFF);
    // Written through the linear address and read from the vector, so the mapping must reach the
    // device's own bytes, not a copy.
    static_cast<uint8_t*>(linear_pointer(linear + 0x20, 1))[0] = 0x77;
    EXPECT_EQ(device[0x20], 0x77);
    EXPECT_FALSE(call(0x0801, linear >> 16, linear & 0xFFFF).carry);
    EXPECT_TRUE(call(0x0801, linear >> 16, linear & 0xFFFF).carry) << "already unmapped";
    // The device's bytes are a local vector, so the region has to go before the vector does.
    pc().memory.remove_physical(0xC0000000);
}

TEST_F(DpmiTest, LocksNestAndFaultInjectionFailsThem)
{
    int a = 0, b = 0;
    EXPECT_TRUE(dpmi_lock(&a, sizeof a));
    EXPECT_TRUE(dpmi_lock(&a, sizeof a));
    EXPECT_FALSE(call(0x0600, 0x0002, 0x0000, 0, 0, 0x100).carry) << "a linear region";
    // Two locks of the same variable count separately, which with the linear region makes three.
    EXPECT_EQ(pc().dpmi.locked_regions().size(), 3u);
    dpmi_unlock(&a, sizeof a);
    EXPECT_EQ(pc().dpmi.locked_regions().size(), 2u);
    EXPECT_TRUE(call(0x0601, 0x0003, 0, 0, 0, 0x100).carry) << "never locked";

    // One more lock succeeds and later ones fail, whether asked for by dpmi_lock or by int 31h,
    // until -1 turns this off.
    pc().dpmi.fail_locks_after(1);
    EXPECT_TRUE(dpmi_lock(&b, sizeof b));
    EXPECT_FALSE(dpmi_lock(&b, sizeof b));
    EXPECT_TRUE(call(0x0600, 0x0002, 0, 0, 0, 0x100).carry);
    pc().dpmi.fail_locks_after(-1);
    EXPECT_TRUE(dpmi_lock(&b, sizeof b));
}

} // namespace

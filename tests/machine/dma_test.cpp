// The 8237 pair: programming through the ports, transfers, terminal count in
// both modes, 16-bit word addressing and the block wrap, masks and the
// cascade, and the device hooks (catch-up before reads, listener after writes).
#include "machine/dma.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using machine::Dma;

class DmaTest : public ::testing::Test {
protected:
    machine::Memory memory;
    machine::PortBus ports;
    Dma dma{memory, ports};

    struct Ports {
        uint16_t address, count, page, mask, mode, flip_flop;
        uint8_t bits;
    };
    static Ports ports_of(int channel)
    {
        static const uint16_t pages[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
        if (channel < 4)
            return {static_cast<uint16_t>(2 * channel), static_cast<uint16_t>(2 * channel + 1), pages[channel], 0x0A,
                    0x0B, 0x0C, static_cast<uint8_t>(channel)};
        int c = channel - 4;
        return {static_cast<uint16_t>(0xC0 + 4 * c), static_cast<uint16_t>(0xC2 + 4 * c), pages[channel], 0xD4, 0xD6,
                0xD8, static_cast<uint8_t>(c)};
    }

    // The usual sequence: mask, flip-flop, mode, address, page, count, unmask.
    void program(int channel, uint8_t mode, uint32_t address, uint8_t page, uint32_t count)
    {
        Ports p = ports_of(channel);
        ports.out8(p.mask, static_cast<uint8_t>(4 | p.bits));
        ports.out8(p.flip_flop, 0);
        ports.out8(p.mode, static_cast<uint8_t>(mode | p.bits));
        ports.out8(p.address, static_cast<uint8_t>(address));
        ports.out8(p.address, static_cast<uint8_t>(address >> 8));
        ports.out8(p.page, page);
        ports.out8(p.count, static_cast<uint8_t>(count));
        ports.out8(p.count, static_cast<uint8_t>(count >> 8));
        ports.out8(p.mask, p.bits);
    }

    uint16_t read_word(uint16_t port, uint16_t flip_flop)
    {
        ports.out8(flip_flop, 0);
        uint16_t low = ports.in8(port);
        return static_cast<uint16_t>(low | ports.in8(port) << 8);
    }

    void fill(uint32_t at, size_t bytes)
    {
        for (size_t i = 0; i < bytes; i++)
            memory.conventional()[at + i] = static_cast<uint8_t>(i * 7 + 3);
    }
};

TEST_F(DmaTest, PowerOnEveryChannelMaskedButTheCascade)
{
    for (int channel = 0; channel < 8; channel++)
        EXPECT_EQ(dma.masked(channel), channel != 4) << channel;
    EXPECT_FALSE(dma.ready(1));
}

TEST_F(DmaTest, AutoInitReadsTheBufferOverAndOver)
{
    fill(0x23400, 16);
    program(1, 0x58, 0x3400, 0x02, 9); // 10 bytes at 23400h
    EXPECT_EQ(dma.base_physical(1), 0x23400u);
    EXPECT_TRUE(dma.ready(1));
    EXPECT_TRUE(dma.auto_init(1));
    std::vector<uint8_t> out(25);
    Dma::Transfer t = dma.read(1, out.data(), 25);
    EXPECT_EQ(t.units, 25u);
    EXPECT_TRUE(t.terminal);
    for (size_t i = 0; i < out.size(); i++)
        EXPECT_EQ(out[i], memory.conventional()[0x23400 + i % 10]) << i;
    // 25 = two passes and 5: the current address and count say so.
    EXPECT_EQ(read_word(0x02, 0x0C), 0x3405);
    EXPECT_EQ(read_word(0x03, 0x0C), 4);
    EXPECT_EQ(dma.transfers(1), 25u);
    EXPECT_EQ(dma.length(1), 10u);
    // Status: terminal count of channel 1 reached, cleared by the read.
    EXPECT_EQ(ports.in8(0x08) & 0x0F, 0x02);
    EXPECT_EQ(ports.in8(0x08) & 0x0F, 0x00);
}

TEST_F(DmaTest, SingleCycleStopsAndMasksItselfAtTerminalCount)
{
    fill(0x10000, 8);
    program(3, 0x48, 0x0000, 0x01, 3);
    std::vector<uint8_t> out(10);
    Dma::Transfer t = dma.read(3, out.data(), 10);
    EXPECT_EQ(t.units, 4u);
    EXPECT_TRUE(t.terminal);
    EXPECT_TRUE(dma.masked(3));
    EXPECT_EQ(dma.current_count(3), 0xFFFF);
    EXPECT_EQ(dma.current_address(3), 4);
    EXPECT_EQ(dma.read(3, out.data(), 1).units, 0u);
}

TEST_F(DmaTest, EightBitBufferWrapsInsideIts64KBlock)
{
    memory.conventional()[0x2FFFF] = 0x11;
    memory.conventional()[0x20000] = 0x22;
    program(0, 0x48, 0xFFFF, 0x02, 1);
    uint8_t out[2] = {};
    EXPECT_EQ(dma.read(0, out, 2).units, 2u);
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(out[1], 0x22); // the page does not step
}

TEST_F(DmaTest, SixteenBitChannelsMoveWordsAtWordAddresses)
{
    // Physical 3FFFCh: page 3 (bit 0 ignored: 2), word address (3FFFCh >> 1) & FFFFh.
    fill(0x3FFFC, 4);
    memory.conventional()[0x20000] = 0xAB;
    memory.conventional()[0x20001] = 0xCD;
    program(5, 0x48, (0x3FFFC >> 1) & 0xFFFF, 0x03, 2); // three words
    EXPECT_EQ(dma.base_physical(5), 0x3FFFCu);
    uint8_t out[6] = {};
    EXPECT_EQ(dma.read(5, out, 3).units, 3u);
    EXPECT_EQ(out[0], memory.conventional()[0x3FFFC]);
    EXPECT_EQ(out[3], memory.conventional()[0x3FFFF]);
    EXPECT_EQ(out[4], 0xAB); // wrapped inside the 128 KB block 20000h-3FFFFh
    EXPECT_EQ(out[5], 0xCD);
    EXPECT_EQ(Dma::unit_bytes(5), 2u);
}

TEST_F(DmaTest, FlipFlopIsSharedByAddressAndCount)
{
    program(2, 0x58, 0x1234, 0x00, 0x0FFF);
    // Without clearing, the low/high toggle carries from one register to the next.
    ports.out8(0x0C, 0);
    EXPECT_EQ(ports.in8(0x04), 0x34);
    EXPECT_EQ(ports.in8(0x05), 0x0F); // the high byte of the count
    EXPECT_EQ(ports.in8(0x04), 0x34);
    EXPECT_EQ(ports.in8(0x04), 0x12);
}

TEST_F(DmaTest, MasksAndTheCascade)
{
    program(1, 0x58, 0, 0x02, 99);
    program(5, 0x58, 0, 0x04, 99);
    ports.out8(0xD4, 0x04); // mask channel 4, the cascade
    EXPECT_FALSE(dma.ready(1));
    EXPECT_TRUE(dma.ready(5));
    ports.out8(0xD4, 0x00);
    EXPECT_TRUE(dma.ready(1));
    ports.out8(0x0F, 0x0F); // write all masks
    EXPECT_FALSE(dma.ready(1));
    ports.out8(0x0E, 0); // clear all masks
    EXPECT_TRUE(dma.ready(0) && dma.ready(1) && dma.ready(2) && dma.ready(3));
    ports.out8(0x0D, 0); // master clear
    EXPECT_TRUE(dma.masked(0) && dma.masked(1) && dma.masked(2) && dma.masked(3));
    ports.out8(0x08, 0x04); // command: controller disabled
    ports.out8(0x0A, 0x01);
    EXPECT_FALSE(dma.ready(1));
}

TEST_F(DmaTest, OnlyMemoryToDeviceTransfersFeedADevice)
{
    program(1, 0x54, 0, 0x02, 99); // write transfer (device to memory)
    uint8_t out[4];
    EXPECT_EQ(dma.read(1, out, 4).units, 0u);
}

TEST_F(DmaTest, DeviceHooks)
{
    int caught_up = 0, changed = 0;
    dma.set_catch_up(1, [&] { caught_up++; });
    dma.set_listener(1, [&] { changed++; });
    program(1, 0x58, 0x0000, 0x02, 99);
    EXPECT_GT(changed, 0);
    const int changes = changed;
    ports.out8(0x0A, 0x05); // mask: a change
    EXPECT_EQ(changed, changes + 1);
    ports.out8(0x0A, 0x01);
    uint8_t out[10];
    dma.read(1, out, 10);
    EXPECT_EQ(dma.acknowledged(1), 0u);
    caught_up = 0;
    read_word(0x02, 0x0C);
    EXPECT_EQ(caught_up, 2); // each byte read brings the device up to date
    EXPECT_EQ(dma.acknowledged(1), 10u);
    // Reprogramming starts the bookkeeping over.
    program(1, 0x58, 0x0000, 0x02, 99);
    EXPECT_EQ(dma.transfers(1), 0u);
}

TEST_F(DmaTest, PageRegistersReadBack)
{
    for (uint16_t port = 0x80; port < 0x90; port++)
        ports.out8(port, static_cast<uint8_t>(port ^ 0x5A));
    for (uint16_t port = 0x80; port < 0x90; port++)
        EXPECT_EQ(ports.in8(port), static_cast<uint8_t>(port ^ 0x5A)) << port;
    EXPECT_EQ(dma.page(1), 0x83 ^ 0x5A);
}

} // namespace

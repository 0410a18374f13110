// 8259A pair: priorities, masks, EOI kinds, cascade and the register reads.
#include "machine/pic.h"

#include <gtest/gtest.h>

namespace {

class PicTest : public ::testing::Test {
protected:
    machine::PortBus ports;
    machine::Pic pic{ports};

    void unmask_all()
    {
        // A zero mask opens all eight lines of a chip. The power-on masks would hold back IRQs 3
        // to 7 and 10 to 15.
        ports.out8(0x21, 0x00);
        ports.out8(0xA1, 0x00);
    }
};

TEST_F(PicTest, PowerOnStateIsTheBiosProgramming)
{
    EXPECT_EQ(ports.in8(0x21), 0xF8); // IRQ 0, 1, 2 open
    EXPECT_EQ(ports.in8(0xA1), 0xFC); // IRQ 8 open, and IRQ 9 (passed on as IRQ 2)
    pic.raise(0);
    EXPECT_EQ(pic.acknowledge(), 0x08);
    pic.raise(8);
    // IRQ 0 is still in service and outranks the slave's requests, so without this EOI IRQ 8 would
    // have to wait.
    ports.out8(0x20, 0x20);
    EXPECT_EQ(pic.acknowledge(), 0x70);
}

TEST_F(PicTest, LevelInServiceBlocksItselfAndLowerLevelsUntilEoi)
{
    unmask_all();
    pic.raise(3);
    EXPECT_EQ(pic.acknowledge(), 0x0B);
    pic.raise(3);
    pic.raise(5);
    EXPECT_FALSE(pic.pending());
    EXPECT_EQ(pic.acknowledge(), -1);
    pic.raise(1); // higher priority gets through
    EXPECT_EQ(pic.acknowledge(), 0x09);
    ports.out8(0x20, 0x20); // non-specific: ends the highest-priority level, 1
    EXPECT_EQ(pic.isr(0), 1 << 3);
    EXPECT_EQ(pic.acknowledge(), -1);
    ports.out8(0x20, 0x20);
    // The second request for IRQ 3 was kept while the first was in service, and now goes before
    // IRQ 5.
    EXPECT_EQ(pic.acknowledge(), 0x0B);
    ports.out8(0x20, 0x20);
    EXPECT_EQ(pic.acknowledge(), 0x0D);
}

TEST_F(PicTest, SimultaneousRequestsGoInPriorityOrder)
{
    unmask_all();
    for (int irq : {7, 4, 15, 0, 10})
        pic.raise(irq);
    // Slave requests rank at master input 2.
    std::vector<int> order;
    // Each level has to be ended before the next acknowledge, or it would block those below it.
    // Vectors from 70h up come from the slave and need an EOI there too. IRQ 10 gives 70h + 2 =
    // 72h and goes ahead of IRQ 4.
    for (int v; (v = pic.acknowledge()) >= 0;) {
        order.push_back(v);
        if (v >= 0x70)
            ports.out8(0xA0, 0x20);
        ports.out8(0x20, 0x20);
    }
    EXPECT_EQ(order, (std::vector<int>{0x08, 0x72, 0x77, 0x0C, 0x0F}));
}

TEST_F(PicTest, MaskHoldsARequestUntilUnmasked)
{
    pic.raise(5);
    EXPECT_EQ(pic.acknowledge(), -1);
    EXPECT_EQ(pic.irr(0), 1 << 5);
    ports.out8(0x21, static_cast<uint8_t>(~(1 << 5)));
    EXPECT_EQ(pic.acknowledge(), 0x0D);
}

TEST_F(PicTest, Ocw3SelectsIsrOrIrrForReadsUntilChanged)
{
    unmask_all();
    pic.raise(0);
    pic.acknowledge();
    pic.raise(4);
    EXPECT_EQ(ports.in8(0x20), 1 << 4); // IRR after power-on
    // 0Bh selects the in-service register, where IRQ 0 sits since its acknowledge; 0Ah goes back
    // to the requests, where IRQ 4 still waits.
    ports.out8(0x20, 0x0B);
    EXPECT_EQ(ports.in8(0x20), 1 << 0);
    EXPECT_EQ(ports.in8(0x20), 1 << 0);
    ports.out8(0x20, 0x0A);
    EXPECT_EQ(ports.in8(0x20), 1 << 4);
}

TEST_F(PicTest, SlaveInterruptNeedsEoiOnBothChips)
{
    unmask_all();
    pic.raise(9);
    EXPECT_EQ(pic.acknowledge(), 0x71);
    EXPECT_EQ(pic.isr(1), 1 << 1);
    EXPECT_EQ(pic.isr(0), 1 << 2);
    ports.out8(0xA0, 0x20);
    pic.raise(9);
    pic.raise(3);
    EXPECT_EQ(pic.acknowledge(), -1) << "master input 2 still in service";
    ports.out8(0x20, 0x20);
    EXPECT_EQ(pic.acknowledge(), 0x71);
}

TEST_F(PicTest, SpecificEoiEndsTheNamedLevel)
{
    unmask_all();
    pic.raise(6);
    pic.acknowledge();
    pic.raise(1);
    pic.acknowledge();
    // 60h + 6 names level 6. A non-specific EOI would have ended level 1, the highest in service.
    ports.out8(0x20, 0x66);
    EXPECT_EQ(pic.isr(0), 1 << 1);
    ports.out8(0x20, 0x20);
    ports.out8(0x20, 0x20); // nothing in service: ignored
    EXPECT_EQ(pic.isr(0), 0);
}

TEST_F(PicTest, InitialisationSetsTheVectorBaseAndClearsTheMask)
{
    // ICW1 makes the next three writes to port 21h ICW2 to ICW4 instead of masks. Vectors are then
    // 20h + IRQ, so IRQ 3 gives 23h.
    ports.out8(0x20, 0x11);
    ports.out8(0x21, 0x20); // ICW2: base 20h
    ports.out8(0x21, 0x04);
    ports.out8(0x21, 0x01);
    EXPECT_EQ(ports.in8(0x21), 0x00);
    pic.raise(3);
    EXPECT_EQ(pic.acknowledge(), 0x23);
    ports.out8(0x21, 0xFF); // after the ICWs the data port is the mask again
    EXPECT_EQ(ports.in8(0x21), 0xFF);
}

TEST_F(PicTest, AutoEoiLeavesNothingInService)
{
    ports.out8(0x20, 0x11);
    ports.out8(0x21, 0x08);
    ports.out8(0x21, 0x04);
    ports.out8(0x21, 0x03); // ICW4 with auto-EOI
    pic.raise(0);
    EXPECT_EQ(pic.acknowledge(), 0x08);
    EXPECT_EQ(pic.isr(0), 0);
    pic.raise(0);
    EXPECT_EQ(pic.acknowledge(), 0x08);
}

TEST_F(PicTest, LoweredLineWithdrawsAPendingRequest)
{
    // IRQ 1 is open at power-on, so the missing interrupt is due to lower() and not to the mask.
    pic.raise(1);
    pic.lower(1);
    EXPECT_EQ(pic.acknowledge(), -1);
}

} // namespace

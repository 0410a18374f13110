// The BIOS timer tick at 46Ch and the data area after boot.
#include <atomic>
#include <cstring>

#include "machine/machine.h"
#include "support/machine_harness.h"

namespace {

using BiosTest = support::MachineTest;

// memcpy reads the four bytes as one value without breaking the aliasing rules on a byte array.
uint32_t tick_count(machine::Machine& pc)
{
    uint32_t value;
    std::memcpy(&value, pc.memory.conventional() + machine::bios_tick_count, 4);
    return value;
}

void set_tick_count(machine::Machine& pc, uint32_t value)
{
    std::memcpy(pc.memory.conventional() + machine::bios_tick_count, &value, 4);
}

TEST_F(BiosTest, TickCountFollowsTheTimerAtThePowerOnRate)
{
    EXPECT_EQ(tick_count(pc()), 0u) << "a stepped machine starts at midnight";
    support::poll_for(10.0);
    // One tick per 65536 input clocks.
    EXPECT_EQ(tick_count(pc()), static_cast<uint32_t>(pc().now_ticks() / 65536));
    EXPECT_EQ(pc().pic.isr(0), 0) << "the handler acknowledged every tick";
}

TEST_F(BiosTest, MidnightRolloverClearsTheCountAndSetsTheFlag)
{
    struct Case {
        uint32_t before;
        uint32_t after;
        uint8_t flag;
    };
    // The count 0x1800AF is the last of the day: one more tick gives 0 and sets the flag, not
    // 0x1800B0.
    for (Case c : {Case{0x1800AE, 0x1800AF, 0}, Case{0x1800AF, 0, 1}, Case{0, 1, 0}}) {
        // A fresh boot per case, so the flag set by the rollover is not still there for the case
        // after it.
        support::boot_machine();
        set_tick_count(pc(), c.before);
        // Runs the handler directly, so exactly one tick is counted without waiting for machine
        // time.
        pc().cpu.run_interrupt(0x08);
        EXPECT_EQ(tick_count(pc()), c.after) << std::hex << c.before;
        EXPECT_EQ(pc().memory.conventional()[machine::bios_midnight_flag], c.flag) << std::hex << c.before;
    }
}

TEST_F(BiosTest, TickHandlerCallsTheUserTickVectorBeforeItsEoi)
{
    // Static because the handler captures nothing; -1 remains if it never runs.
    static std::atomic<int> isr_seen{-1};
    pc().cpu.set_vector(0x1C, pc().cpu.code_address([] {
        machine::Machine& m = machine::the_machine();
        // Command 0Bh makes the next read of port 20h return the in-service register, where bit 0
        // is IRQ 0.
        m.ports.out8(0x20, 0x0B);
        isr_seen = m.ports.in8(0x20);
    }));
    // A tick comes every 54.9 ms, so 60 ms is long enough for one.
    support::poll_for(0.06);
    EXPECT_EQ(isr_seen.load(), 1) << "IRQ 0 still in service while int 1Ch runs";
    EXPECT_EQ(pc().pic.isr(0), 0);
}

TEST_F(BiosTest, DataAreaDescribesTheTextModePc)
{
    const uint8_t* bda = pc().memory.conventional();
    EXPECT_EQ(bda[machine::bios_video_mode], 3);
    // A 16-bit word, low byte first, with the memory size in KiB.
    EXPECT_EQ(bda[0x413] | bda[0x414] << 8, 640);
    EXPECT_EQ(bda[0x41A], bda[0x41C]) << "keyboard buffer empty";
}

TEST(BiosTicks, TimeOfDayGivesTicksSinceMidnight)
{
    EXPECT_EQ(machine::Bios::ticks_at(0), 0u);
    EXPECT_EQ(machine::Bios::ticks_at(3600), 65543u); // 3600 * 1193182 / 65536 = 65543.4
    // The plain formula gives about 1573040.9 here, past 1573039 (0x1800AF), the last count before
    // rollover, so the result has to be held below the day's limit.
    EXPECT_LT(machine::Bios::ticks_at(86399.9), machine::ticks_per_day);
}

} // namespace

namespace {

TEST_F(BiosTest, Irq9ReachesTheIrq2VectorAfterTheSlaveIsAcknowledged)
{
    static std::atomic<int> slave_in_service{-1};
    // The handler a program installs for IRQ 2 (vector 0Ah) ends with the master's EOI.
    pc().cpu.set_vector(0x0A, pc().cpu.code_address([] {
        machine::Machine& m = machine::the_machine();
        // Selects the slave's in-service register for the read that follows.
        m.ports.out8(0xA0, 0x0B);
        slave_in_service = m.ports.in8(0xA0);
        // Acknowledges the master alone; a handler written for IRQ 2 knows nothing of the slave.
        m.ports.out8(0x20, 0x20);
    }));
    // Clearing bit 2 of the master's mask lets the slave's requests through.
    pc().ports.out8(0x21, pc().ports.in8(0x21) & ~0x04); // the cascade is open at power-on already
    pc().raise_irq(9);
    support::poll_for(0.1); // delivery comes with the next event of machine time
    EXPECT_EQ(slave_in_service.load(), 0) << "the BIOS acknowledged the slave before passing IRQ 9 on";
    EXPECT_EQ(pc().pic.isr(0), 0);
    EXPECT_EQ(pc().pic.isr(1), 0);
}

} // namespace

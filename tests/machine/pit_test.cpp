// 8254: control words, counts, reloads, reads. Machine time is set by the test.
#include "machine/pit.h"

#include <gtest/gtest.h>

namespace {

// Times are in ticks of the counter's input clock. The timer reads `now` through the callback, so
// a test moves time by assigning it.
class PitTest : public ::testing::Test {
protected:
    uint64_t now = 0;
    machine::PortBus ports;
    machine::Pit pit{ports, [this] { return now; }};

    void program(uint8_t control, uint16_t count)
    {
        ports.out8(0x43, control);
        ports.out8(0x40, static_cast<uint8_t>(count));
        ports.out8(0x40, static_cast<uint8_t>(count >> 8));
    }
    uint16_t read_count()
    {
        // A statement of its own keeps the low byte first: the operands of | have no fixed order
        // of evaluation.
        uint8_t low = ports.in8(0x40);
        return static_cast<uint16_t>(low | ports.in8(0x40) << 8);
    }
    // Edge times from the current one on.
    std::vector<uint64_t> edges(int n)
    {
        std::vector<uint64_t> out;
        for (int i = 0; i < n; i++) {
            // next_edge() only looks; take_edge() moves on to the following one.
            out.push_back(pit.next_edge());
            pit.take_edge();
        }
        return out;
    }
};

TEST_F(PitTest, PowerOnRunsCounter0At65536)
{
    EXPECT_EQ(pit.divisor(), 65536u);
    EXPECT_EQ(edges(3), (std::vector<uint64_t>{65536, 131072, 196608}));
}

TEST_F(PitTest, DivisorSetsTheInterruptPeriod)
{
    struct Case {
        uint16_t written;
        uint32_t divisor;
    };
    // A count of 0 stands for 65536, so from 1000 its edges are at 66536 and 132072.
    for (Case c : {Case{13240, 13240}, Case{0, 65536}, Case{1, 1}, Case{10280, 10280}}) {
        now = 1000;
        program(0x34, c.written);
        EXPECT_EQ(pit.divisor(), c.divisor);
        EXPECT_EQ(edges(2), (std::vector<uint64_t>{1000 + c.divisor, 1000 + 2 * uint64_t{c.divisor}})) << c.written;
    }
}

TEST_F(PitTest, ControlWordStopsTheCounterUntilTheCountIsComplete)
{
    ports.out8(0x43, 0x34);
    EXPECT_EQ(pit.next_edge(), machine::never);
    ports.out8(0x40, 0x10);
    EXPECT_EQ(pit.next_edge(), machine::never) << "only the low byte is written";
    now = 50;
    ports.out8(0x40, 0x00);
    // The period runs from the write of the high byte at 50, not from the control word at 0: 50 +
    // 16 = 66.
    EXPECT_EQ(pit.next_edge(), 50u + 16);
}

TEST_F(PitTest, NewCountWithoutControlWordWaitsForTheNextReload)
{
    program(0x34, 1000);
    now = 300;
    // 01F4h is 500. The running period still ends at 1000, and the first one of 500 ends at 1500.
    ports.out8(0x40, 0xF4);
    ports.out8(0x40, 0x01); // 500
    EXPECT_EQ(edges(3), (std::vector<uint64_t>{1000, 1500, 2000}));
}

TEST_F(PitTest, CountReadsDownFromTheDivisor)
{
    struct Case {
        uint8_t control;
        uint64_t at;
        uint16_t expected;
    };
    // mode 2 counts N..1, mode 3 by twos (even values), mode 0 through FFFFh.
    for (Case c : {Case{0x34, 0, 1000}, Case{0x34, 100, 900}, Case{0x34, 999, 1}, Case{0x34, 1100, 900},
                   Case{0x36, 101, 898}, Case{0x30, 1001, 0xFFFF}}) {
        // Each case starts its count at 0. At 1100 the counter has reloaded at 1000 and is 100
        // into the second period, so it reads 1000 - 100 = 900; in mode 0 one tick past zero wraps
        // to FFFFh.
        now = 0;
        program(c.control, 1000);
        now = c.at;
        ports.out8(0x43, 0x00); // latch counter 0
        now = c.at + 37;        // the latch holds the value of its moment
        EXPECT_EQ(read_count(), c.expected) << int(c.control) << " at " << c.at;
    }
}

TEST_F(PitTest, Mode0FiresOnce)
{
    now = 10;
    program(0x30, 500);
    EXPECT_EQ(pit.next_edge(), 510u);
    pit.take_edge();
    EXPECT_EQ(pit.next_edge(), machine::never);
}

TEST_F(PitTest, ReadBackLatchesStatusBeforeCount)
{
    program(0x34, 1000);
    now = 250;
    // One read gives the status, and the next two give the count, 1000 - 250 = 750.
    ports.out8(0x43, 0xC2); // read-back count and status of counter 0
    EXPECT_EQ(ports.in8(0x40), 0x34);
    EXPECT_EQ(read_count(), 750);
}

TEST_F(PitTest, LowByteOnlyAccessAndBcdCounts)
{
    now = 0;
    ports.out8(0x43, 0x14); // LSB only, mode 2
    ports.out8(0x40, 200);
    EXPECT_EQ(pit.divisor(), 200u);
    ports.out8(0x43, 0x35); // BCD
    ports.out8(0x40, 0x00);
    ports.out8(0x40, 0x10); // 1000 in BCD
    EXPECT_EQ(pit.divisor(), 1000u);
    ports.out8(0x43, 0x35);
    // Zero in BCD is 10000, one more than four digits can hold, as 0 is 65536 in binary.
    ports.out8(0x40, 0);
    ports.out8(0x40, 0);
    EXPECT_EQ(pit.divisor(), 10000u);
}

} // namespace

// The port bus: dispatch, unclaimed ports, and claims that give their ports
// and handlers back when they die.
#include "machine/port_bus.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using machine::PortBus;

TEST(PortBus, UnclaimedPortReadsFFAndSixteenBitAccessIsTwoBytes)
{
    PortBus bus;
    uint8_t written[2] = {};
    auto claim = bus.claim(
        0x300, 2, [](uint16_t port) { return static_cast<uint8_t>(port & 0xFF); },
        [&](uint16_t port, uint8_t value) { written[port - 0x300] = value; });
    EXPECT_EQ(bus.in8(0x302), 0xFF);
    EXPECT_EQ(bus.in16(0x300), 0x0100);
    bus.out16(0x300, 0xBEEF);
    EXPECT_EQ(written[0], 0xEF);
    EXPECT_EQ(written[1], 0xBE);
}

TEST(PortBus, ReleasedClaimDropsItsHandlersAndFreesItsPorts)
{
    PortBus bus;
    auto held = std::make_shared<int>(7);
    {
        auto claim = bus.claim(
            0x220, 16, [held](uint16_t) { return static_cast<uint8_t>(*held); }, [held](uint16_t, uint8_t) {});
        EXPECT_EQ(bus.in8(0x22A), 7);
        EXPECT_EQ(held.use_count(), 3);
    }
    // Nothing of the dead device is kept: not its ports, not what its handlers captured.
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(bus.in8(0x22A), 0xFF);
    auto again = bus.claim(0x220, 16, [](uint16_t) -> uint8_t { return 0x42; }, {});
    EXPECT_EQ(bus.in8(0x22F), 0x42);
}

TEST(PortBus, ManyBootsReuseTheSlotsOfEarlierClaims)
{
    PortBus bus;
    auto neighbour = bus.claim(0x40, 4, [](uint16_t) -> uint8_t { return 0x11; }, {});
    auto held = std::make_shared<int>(0);
    for (int boot = 0; boot < 100; boot++) {
        auto claim = bus.claim(0x388, 2, [held, boot](uint16_t) { return static_cast<uint8_t>(boot); }, {});
        EXPECT_EQ(bus.in8(0x389), boot);
        EXPECT_EQ(bus.in8(0x40), 0x11); // a reused slot never takes another claim's ports
    }
    EXPECT_EQ(held.use_count(), 1);
}

TEST(PortBus, MovedClaimReleasesOnce)
{
    PortBus bus;
    auto first = bus.claim(0x60, 1, [](uint16_t) -> uint8_t { return 1; }, {});
    PortBus::Claim moved = std::move(first);
    first = PortBus::Claim{};
    EXPECT_EQ(bus.in8(0x60), 1);
    EXPECT_THROW((void)bus.claim(0x5F, 2, {}, {}), std::logic_error); // port 60h is taken
    moved = PortBus::Claim{};
    EXPECT_EQ(bus.in8(0x60), 0xFF);
    auto after = bus.claim(0x5F, 2, [](uint16_t) -> uint8_t { return 2; }, {});
    EXPECT_EQ(bus.in8(0x60), 2);
}

} // namespace

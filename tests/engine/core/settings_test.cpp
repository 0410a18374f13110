// What the settings record fixes beyond its defaults: the bit pattern of its
// pi and the byte offset of the run shift.
#include "core/settings.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(Settings, PiIsOneUlpBelowTheFloatNearestToPi)
{
    const EngineSettingsRecord e;
    EXPECT_EQ(std::bit_cast<uint32_t>(e.pi), 0x40490FDAu);
    EXPECT_EQ(std::nextafter(e.pi, 4.0f), static_cast<float>(M_PI));
}

TEST(Settings, RunShiftSitsAtByteOffsetFour)
{
    const EngineSettingsRecord e;
    int32_t atfour;
    std::memcpy(&atfour, reinterpret_cast<const unsigned char*>(&e) + 4, sizeof atfour);
    EXPECT_EQ(atfour, 4);
}

} // namespace

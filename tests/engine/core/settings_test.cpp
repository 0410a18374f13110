// The two global records: layout and compiled-in defaults.
#include "core/settings.h"

#include <bit>
#include <iterator>
#include <gtest/gtest.h>

namespace {

TEST(Settings, DefaultsOfAProgramThatWritesNothing)
{
    const EngineSettingsRecord e;
    const DisplayStateRecord d;
    EXPECT_EQ(d.width, 320);
    EXPECT_EQ(d.height, 200);
    EXPECT_EQ(d.bpp, 8);
    EXPECT_EQ(d.mode, 0x13);
    EXPECT_EQ(d.vgaframe, 0xA0000u);
    EXPECT_EQ(d.displaywidth, 0);
    EXPECT_EQ(d.displayheight, 0);
    EXPECT_EQ(d.vesa, 0);
    EXPECT_EQ(d.framebuffer, 0u);
    EXPECT_EQ(d.emulationbuffer, nullptr);

    struct FloatField {
        float value;
        uint32_t bits;
    };
    const FloatField floats[] = {
        {e.depthoffset, 0x44610000}, // 900
        {e.perspective, 0x3F800000}, // 1
        {e.scenescale, 0x41000000},  // 8
        {e.depthaxis, 0x3F800000},   // 1
        {e.lightrange, 0x461C4000},  // 10000
        {e.ambient, 0x4A800000},     // 64 x 65536
        {e.fardepth, 0x4B189680},    // 1e7
        {e.neardepth, 0xC9742400},   // -1e6
        {e.nearclip, 0x42C80000},    // 100
        {e.pi, 0x40490FDA},          // one ulp below the float nearest to pi
    };
    for (const FloatField& f : floats)
        EXPECT_EQ(std::bit_cast<uint32_t>(f.value), f.bits) << f.value;

    const int32_t ints[] = {e.spanshift,  e.bluesource,    e.greensource, e.redsource,   e.mp3channels,
                            e.mp3downsample, e.mp3code,    e.mp3eightbit, e.stereo,      e.streamframes,
                            e.decoded,    e.tickparity};
    const int32_t expected[] = {4, 0, 0, 0, -1, 0, 1, 0, 1, 0, 0, 1};
    for (size_t i = 0; i < std::size(ints); i++)
        EXPECT_EQ(ints[i], expected[i]) << "field " << i;
    EXPECT_EQ(e.emulation, 0);
    EXPECT_EQ(e.listsready, 0);
    EXPECT_EQ(e.drawback, 0);
    EXPECT_EQ(e.drawfront, 1);
    EXPECT_EQ(e.timerhooked, 0);
}

} // namespace

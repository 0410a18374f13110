// The VGA DAC ports and the palettes a mode set loads.
#include <gtest/gtest.h>

#include "machine/port_bus.h"
#include "machine/memory.h"
#include "machine/video/video_card.h"

namespace {

using machine::VgaDac;

// Feeds ten data bytes from index 254 to follow the DAC's two counters, component and entry. Three
// bytes fill an entry: 1 to 3 go to 254, 4 to 6 to 255, 7 to 9 to 0, and the tenth is the red of
// entry 1.
TEST(VgaDac, WritesAdvanceThroughComponentsAndEntries)
{
    VgaDac dac;
    dac.write(VgaDac::write_index_port, 254);
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFF};
    for (uint8_t b : bytes)
        dac.write(VgaDac::data_port, b);
    EXPECT_EQ(dac.entry(254), (VgaDac::Entry{1, 2, 3}));
    EXPECT_EQ(dac.entry(255), (VgaDac::Entry{4, 5, 6}));
    EXPECT_EQ(dac.entry(0), (VgaDac::Entry{7, 8, 9})) << "the index wraps from 255 to 0";
    // The level is visible after the red byte alone, without waiting for green and blue, and FFh
    // is cut to 3Fh.
    EXPECT_EQ(dac.entry(1)[0], 0x3F) << "levels keep 6 bits";
    // The index moves on only after blue, so with one component written it still reads 1.
    EXPECT_EQ(dac.read(VgaDac::write_index_port), 1);
}

TEST(VgaDac, IndexWriteRestartsAtRed)
{
    VgaDac dac;
    dac.write(VgaDac::write_index_port, 10);
    dac.write(VgaDac::data_port, 11);
    dac.write(VgaDac::data_port, 12);
    // Two components are already written here. Unless the index write reset the component count,
    // 21 would land in the blue of entry 10 and the rest would be shifted.
    dac.write(VgaDac::write_index_port, 10);
    dac.write(VgaDac::data_port, 21);
    dac.write(VgaDac::data_port, 22);
    dac.write(VgaDac::data_port, 23);
    dac.write(VgaDac::data_port, 31);
    EXPECT_EQ(dac.entry(10), (VgaDac::Entry{21, 22, 23}));
    EXPECT_EQ(dac.entry(11)[0], 31);
}

TEST(VgaDac, ReadIndexAndState)
{
    VgaDac dac;
    dac.write(VgaDac::write_index_port, 255);
    for (uint8_t b : {1, 2, 3, 4, 5, 6})
        dac.write(VgaDac::data_port, b);
    EXPECT_EQ(dac.read(VgaDac::read_index_port), 0x00) << "write mode after a 3C8h write";
    // The same port has two meanings: a write sets the index to read from, a read returns the DAC
    // state, now 3 for read mode.
    dac.write(VgaDac::read_index_port, 255);
    EXPECT_EQ(dac.read(VgaDac::read_index_port), 0x03);
    std::vector<uint8_t> read;
    // Reading advances as writing does: red, green and blue of entry 255, then on to entry 0.
    for (int i = 0; i < 6; i++)
        read.push_back(dac.read(VgaDac::data_port));
    EXPECT_EQ(read, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(VgaDac, ShownColourWidensLevelsAndAppliesTheMask)
{
    VgaDac dac;
    dac.write(VgaDac::write_index_port, 0x42);
    // A 6-bit level v becomes v * 4 + v / 16, so 63 gives FFh, 62 gives FBh and 1 gives 04h. Full
    // level thus reaches full white, which a plain shift would not.
    for (uint8_t b : {63, 62, 1})
        dac.write(VgaDac::data_port, b);
    EXPECT_EQ(dac.rgb(0x42), 0xFFFB04u);
    dac.write(VgaDac::pixel_mask_port, 0x0F);
    EXPECT_EQ(dac.read(VgaDac::pixel_mask_port), 0x0F);
    // The mask is applied to the index before the lookup: 42h & 0Fh = 02h.
    EXPECT_EQ(dac.rgb(0x42), dac.rgb(0x02));
}

struct PaletteEntry {
    int index;
    VgaDac::Entry levels;
};

TEST(VgaDac, DefaultPaletteOfModeThirteen)
{
    // No load call is made: a newly constructed DAC must already hold this palette.
    VgaDac dac;
    // Levels are red, green, blue from 0 to 3Fh. Entries 32, 36, 40, 44, 48 and 52 step through
    // blue, magenta, red, yellow, green and cyan; the entries between them check the intermediate
    // levels.
    const PaletteEntry expected[] = {
        {0, {0, 0, 0}},           {1, {0, 0, 0x2A}},        {6, {0x2A, 0x15, 0}},     {8, {0x15, 0x15, 0x15}},
        {15, {0x3F, 0x3F, 0x3F}}, {16, {0, 0, 0}},          {23, {0x18, 0x18, 0x18}}, {31, {0x3F, 0x3F, 0x3F}},
        {32, {0, 0, 0x3F}},       {33, {0x10, 0, 0x3F}},    {34, {0x1F, 0, 0x3F}},    {35, {0x2F, 0, 0x3F}},
        {36, {0x3F, 0, 0x3F}},    {39, {0x3F, 0, 0x10}},    {40, {0x3F, 0, 0}},       {44, {0x3F, 0x3F, 0}},
        {48, {0, 0x3F, 0}},       {52, {0, 0x3F, 0x3F}},    {55, {0, 0x10, 0x3F}},    {56, {0x1F, 0x1F, 0x3F}},
        {80, {0x2D, 0x2D, 0x3F}}, {81, {0x31, 0x2D, 0x3F}}, {104, {0, 0, 0x1C}},      {105, {7, 0, 0x1C}},
        {152, {0x14, 0x14, 0x1C}}, {176, {0, 0, 0x10}}, {201, {0x0A, 0x08, 0x10}}, {247, {0x0B, 0x0C, 0x10}},
        {248, {0, 0, 0}},
        {255, {0, 0, 0}},
    };
    for (const PaletteEntry& e : expected)
        EXPECT_EQ(dac.entry(e.index), e.levels) << "entry " << e.index;
}

TEST(VgaDac, TextPaletteIsTheEgaSet)
{
    VgaDac dac;
    // The index is a 6-bit EGA colour: bits 0 to 2 give blue, green and red a level of 2Ah, and
    // bits 3 to 5 add 15h in the same order. So 14h is red 2Ah with green 15h, and 39h is blue 3Fh
    // with red and green 15h.
    dac.load_text_palette();
    EXPECT_EQ(dac.entry(0x07), (VgaDac::Entry{0x2A, 0x2A, 0x2A}));
    EXPECT_EQ(dac.entry(0x14), (VgaDac::Entry{0x2A, 0x15, 0}));
    EXPECT_EQ(dac.entry(0x3F), (VgaDac::Entry{0x3F, 0x3F, 0x3F}));
    EXPECT_EQ(dac.entry(0x39), (VgaDac::Entry{0x15, 0x15, 0x3F}));
}

TEST(VgaDac, CardAnswersOnThePortBus)
{
    machine::Memory memory;
    machine::PortBus bus;
    // Constructing the card is what connects the DAC ports to this bus; the test makes no other
    // call for it.
    machine::VideoCard card(memory, bus);
    bus.out8(0x3C8, 7);
    bus.out8(0x3C9, 10);
    bus.out8(0x3C9, 20);
    bus.out8(0x3C9, 30);
    EXPECT_EQ(card.dac_entry(7), (VgaDac::Entry{10, 20, 30}));
    bus.out8(0x3C7, 7);
    EXPECT_EQ(bus.in8(0x3C9), 10);
    // The pixel mask starts at FFh, so no index bit is dropped until a program changes it.
    EXPECT_EQ(bus.in8(0x3C6), 0xFF);
}

} // namespace

// The UltraSound's model at the ports: card memory, reset, the latches and
// their rule, host-to-card DMA with inversion and its completion interrupt,
// voices (step, loop, stop, rollover, direction, interpolation, volume and
// pan), the active voice count, voice interrupts and the underrun count.
#include "machine/sound/gus.h"

#include "sound_card_fixture.h"

namespace {

using machine::Gus;

using sound_card_test::interrupts;

constexpr uint16_t base = 0x240;

class GusTest : public sound_card_test::CardTest {
protected:
    void SetUp() override { boot(machine::Card::gus); }
    Gus& gus() { return *sound().ultrasound(); }

    void set8(uint8_t reg, uint8_t value)
    {
        outp8(base + 0x103, reg);
        outp8(base + 0x105, value);
    }
    void set16(uint8_t reg, uint16_t value)
    {
        outp8(base + 0x103, reg);
        outp16(base + 0x104, value);
    }
    uint8_t get8(uint8_t reg)
    {
        outp8(base + 0x103, reg);
        return inp8(base + 0x105);
    }
    uint16_t get16(uint8_t reg)
    {
        outp8(base + 0x103, reg);
        return inp16(base + 0x104);
    }
    void poke(uint32_t address, uint8_t value)
    {
        set16(0x43, static_cast<uint16_t>(address));
        set8(0x44, static_cast<uint8_t>(address >> 16));
        outp8(base + 0x107, value);
    }
    uint8_t peek(uint32_t address)
    {
        set16(0x43, static_cast<uint16_t>(address));
        set8(0x44, static_cast<uint8_t>(address >> 16));
        return inp8(base + 0x107);
    }
    // DMA on channel 1, IRQ 7, latches enabled, GF1 running with the DAC on.
    void route(uint8_t reset_value = 0x07)
    {
        outp8(base, 0x03);
        outp8(base + 0x0B, 0x41); // DMA latch: channel 1
        outp8(base, 0x43);
        outp8(base + 0x0B, 0x44); // IRQ latch: IRQ 7
        outp8(base, 0x09);        // latches on, line out on
        set8(0x4C, 0x00);
        set8(0x4C, reset_value);
    }
    // Voice `v` plays samples [start, end) from `position` with FC `fc`.
    void voice(int v, uint32_t start, uint32_t end, uint32_t position, uint16_t fc, uint8_t control, uint16_t volume,
               uint8_t pan)
    {
        outp8(base + 0x102, static_cast<uint8_t>(v));
        set16(0x02, static_cast<uint16_t>(start >> 7));
        set16(0x03, static_cast<uint16_t>(start << 9));
        set16(0x04, static_cast<uint16_t>(end >> 7));
        set16(0x05, static_cast<uint16_t>(end << 9));
        set16(0x0A, static_cast<uint16_t>(position >> 7));
        set16(0x0B, static_cast<uint16_t>(position << 9));
        set16(0x01, fc);
        set16(0x09, volume);
        set8(0x0C, pan);
        set8(0x0D, 0x03);
        set8(0x00, control);
    }
    uint32_t address_of(int v) { return gus().voice_position(v) >> 9; }
    // Frames the card has made since machine time 0.
    uint64_t frames() { return pc().now_ticks() * 44100 / machine::pit_clock_hz; }
};

TEST_F(GusTest, CardMemoryAndProbe)
{
    set8(0x4C, 0);
    set8(0x4C, 1);
    poke(0, 0xAA);
    poke(1, 0x55);
    poke(0xFFFFF, 0x12);
    EXPECT_EQ(peek(0), 0xAA);
    EXPECT_EQ(peek(1), 0x55);
    EXPECT_EQ(peek(0xFFFFF), 0x12);
    gus().set_dram_fitted(false);
    poke(2, 0x33);
    EXPECT_EQ(peek(0), 0xFF);
}

TEST_F(GusTest, LatchesTakeOnlyTheWriteRightAfterMixControl)
{
    outp8(base, 0x43);
    outp8(base + 0x0B, 0x45); // IRQ 11
    EXPECT_EQ(gus().irq_line(), 11);
    outp8(base, 0x03);
    outp8(base + 0x102, 0);   // another write in between
    outp8(base + 0x0B, 0x42); // lost
    EXPECT_EQ(gus().dma_channel(), -1);
    outp8(base, 0x03);
    outp8(base + 0x0B, 0x42);
    EXPECT_EQ(gus().dma_channel(), 3);
    outp8(base, 0x43);
    outp8(base + 0x0B, 0x41); // code 1: the ISA IRQ 2 pin, IRQ 9 on the AT
    EXPECT_EQ(gus().irq_line(), 9);
}

TEST_F(GusTest, UploadInvertsAndInterruptsAtTerminalCount)
{
    route();
    for (int i = 0; i < 64; i++)
        memory()[i] = static_cast<uint8_t>(i * 4);
    set16(0x42, 0x0100 >> 4);
    set8(0x41, 0xA1); // enable, interrupt, invert
    EXPECT_EQ(interrupts, 0) << "nothing moves before the 8237 is ready";
    program_dma(1, 0x48, 64);
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(inp8(base + 6) & 0x80, 0x80);
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(peek(0x100 + static_cast<uint32_t>(i)), static_cast<uint8_t>(i * 4) ^ 0x80) << i;
    EXPECT_EQ(get8(0x41) & 0x40, 0x40); // reading acknowledges
    EXPECT_EQ(inp8(base + 6) & 0x80, 0);
    EXPECT_EQ(get8(0x41) & 0x40, 0);

    // 16-bit data: only the top bit of each sample (the high byte) is inverted.
    set16(0x42, 0x0200 >> 4);
    set8(0x41, 0xE1);
    program_dma(1, 0x48, 4);
    EXPECT_EQ(peek(0x200), 0x00);
    EXPECT_EQ(peek(0x201), 0x04 ^ 0x80);
    EXPECT_EQ(peek(0x202), 0x08);
    EXPECT_EQ(peek(0x203), 0x0C ^ 0x80);
    EXPECT_EQ(interrupts, 2);
}

TEST_F(GusTest, UploadWithoutLatchesOrInterruptBit)
{
    set8(0x4C, 0x07);
    outp8(base, 0x03);
    outp8(base + 0x0B, 0x41);
    outp8(base, 0x43);
    outp8(base + 0x0B, 0x44);
    outp8(base, 0x01); // latches still off: no DMA, no interrupt reach the bus
    memory()[0] = 0x5A;
    set8(0x41, 0x21);
    program_dma(1, 0x48, 1);
    EXPECT_NE(peek(0), 0x5A);
    outp8(base, 0x09); // latches on: the waiting transfer goes
    EXPECT_EQ(peek(0), 0x5A);
    EXPECT_EQ(interrupts, 1);
    set8(0x41, 0x01); // no interrupt at terminal count
    program_dma(1, 0x48, 1);
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(get8(0x41) & 0x40, 0x40);
}

TEST_F(GusTest, VoiceLoopsStopsAndRollsOver)
{
    route(0x03);
    // FC 2048: two samples a frame.
    voice(0, 100, 200, 100, 2048, 0x08, 0, 7);
    voice(1, 100, 200, 100, 2048, 0x00, 0, 7);
    voice(2, 100, 200, 100, 2048, 0x00, 0, 7);
    outp8(base + 0x102, 2);
    set8(0x0D, 0x07); // rollover
    run_ms(2); // 88 frames: 176 samples
    const uint64_t n = frames();
    EXPECT_EQ(address_of(0), 100 + (2 * n) % 100);
    EXPECT_EQ(address_of(1), 200u);
    EXPECT_TRUE(gus().voice_control(1) & 1);
    EXPECT_EQ(address_of(2), 100 + 2 * n);
    EXPECT_FALSE(gus().voice_control(2) & 1);
}

TEST_F(GusTest, BidirectionalLoopTurnsAround)
{
    route(0x03);
    voice(0, 100, 200, 190, 1024, 0x18, 0, 7); // loop, bidirectional
    run_ms(1);
    const uint64_t n = frames(); // 44
    EXPECT_TRUE(gus().voice_control(0) & 0x40) << "now going down";
    EXPECT_EQ(address_of(0), 200 - (n - 10));
}

TEST_F(GusTest, OutputVolumePanAndInterpolation)
{
    route();
    // Voice 0: a ramp of 16-bit samples 0, 1000, 2000, ... at half speed, full left.
    for (int i = 0; i < 64; i++) {
        int16_t value = static_cast<int16_t>(1000 * i);
        poke(0x1000 + 2u * i, static_cast<uint8_t>(value));
        poke(0x1000 + 2u * i + 1, static_cast<uint8_t>(value >> 8));
    }
    // Voice 1: a constant 8-bit sample, full right.
    for (uint32_t i = 0; i < 64; i++)
        poke(0x4000 + i, 0x40);
    voice(0, 0x800, 0x830, 0x800, 512, 0x0C, 0xFFF0, 0);
    voice(1, 0x4000, 0x4030, 0x4000, 1024, 0x08, 0xF800, 15);
    run_ms(1);
    sound_wav::Wav wav = finish();
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.rate, 44100u);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.bits, 16);
    ASSERT_GE(wav.frames(), 20u);
    for (size_t f = 0; f < 20; f++) {
        // Half-sample steps: every other frame lies midway between two samples.
        const int32_t ramp = static_cast<int32_t>(500 * f);
        EXPECT_EQ(wav.sample(f, 0), Gus::scaled(ramp, 0xFFF0)) << f;
        EXPECT_EQ(wav.sample(f, 1), Gus::scaled(0x40 * 256, 0xF800)) << f;
    }
    EXPECT_EQ(Gus::scaled(10000, 0xFFF0), 10000);
    EXPECT_EQ(Gus::scaled(10000, 0x0000), 0);
    EXPECT_EQ(Gus::scaled(10000, 0xF800), 7092); // 127 steps of 0.0235 dB
}

TEST_F(GusTest, LineOutOffIsSilent)
{
    route();
    for (uint32_t i = 0; i < 64; i++)
        poke(i, 0x40);
    voice(0, 0, 64, 0, 1024, 0x08, 0xFFF0, 7);
    outp8(base, 0x0B); // line out off
    run_ms(1);
    sound_wav::Wav wav = finish();
    ASSERT_GE(wav.frames(), 20u);
    for (size_t f = 0; f < wav.frames(); f++)
        ASSERT_EQ(wav.sample(f, 0), 0) << f;
}

TEST_F(GusTest, ActiveVoicesSetTheRate)
{
    struct Case {
        uint8_t value;
        int voices;
        uint32_t rate;
    };
    for (Case c : {Case{0xC0 | 13, 14, 44100}, Case{0xC0 | 31, 32, 19293}, Case{0xC0 | 27, 28, 22050},
                   Case{0xC0 | 3, 14, 44100}}) {
        set8(0x0E, c.value);
        EXPECT_EQ(gus().active_voices(), c.voices);
        EXPECT_EQ(gus().mixing_rate(), c.rate);
        EXPECT_EQ(get8(0x8E), 0xC0 | (c.voices - 1));
    }
}

TEST_F(GusTest, VoiceInterruptAtTheBoundary)
{
    route();
    voice(3, 0, 100, 0, 1024, 0x28, 0, 7); // loop, interrupt at the boundary
    run_ms(1);
    EXPECT_EQ(interrupts, 0);
    run_ms(2); // past frame 100
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(inp8(base + 6) & 0x20, 0x20);
    EXPECT_EQ(get8(0x8F), 0x40 | 3); // voice 3, wavetable interrupt
    EXPECT_EQ(inp8(base + 6) & 0x20, 0);
    EXPECT_EQ(get8(0x8F), 0xFF);
}

// A voice coming back to samples nobody wrote since it played them, counted
// from the program's first question where the voices are.
TEST_F(GusTest, UnderrunsCountSamplesPlayedAgainUnwritten)
{
    route();
    voice(0, 0, 100, 0, 1024, 0x08, 0, 7);
    run_ms(5); // two passes and more, unasked
    EXPECT_EQ(gus().underrun_bytes(), 0u);
    get16(0x8A); // the program asks: what was played so far is its own
    const uint64_t asked = frames();
    run_ms(5);
    // Every sample played since comes round again a pass (100 frames) later, unwritten.
    EXPECT_EQ(gus().underrun_bytes(), frames() - asked - 100);
    // Refilled each pass, nothing more is counted.
    const uint64_t counted = gus().underrun_bytes();
    for (int i = 0; i < 20; i++) {
        for (uint32_t a = 0; a < 100; a++)
            poke(a, 0);
        run_ms(1);
    }
    EXPECT_EQ(gus().underrun_bytes(), counted);
}

// A program writing garbage to the card: voices, DMA and memory stay inside
// the card's 1 MB, and the probe still finds it afterwards.
TEST_F(GusTest, SurvivesArbitraryPortTraffic)
{
    route();
    uint32_t state = 54321;
    auto next = [&] { return state = state * 1103515245u + 12345u, state >> 16; };
    static const uint16_t ports[] = {0x000, 0x006, 0x00B, 0x00F, 0x102, 0x103, 0x104, 0x105, 0x107};
    for (int i = 0; i < 20000; i++) {
        const uint32_t pick = next();
        const auto value = static_cast<uint8_t>(next());
        const uint16_t port = static_cast<uint16_t>(base + ports[pick % 9]);
        if (pick / 9 % 3 == 0)
            inp8(port);
        else
            outp8(port, value);
        if (i % 500 == 0)
            run_ms(3);
    }
    set8(0x4C, 0);
    set8(0x4C, 1);
    poke(0, 0xAA);
    EXPECT_EQ(peek(0), 0xAA);
}

} // namespace

// The Sound Blaster family's model at the ports: the reset handshake, DSP
// commands and versions, the sample clock and block interrupts, DMA stalls,
// the speaker, stereo order and the Pro's first byte, the SB16's formats, and
// the underrun count.
#include "machine/sound/sound_blaster.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <numeric>

#include "sound_card_fixture.h"

namespace {

using machine::Card;
using machine::SoundBlaster;

using sound_card_test::buffer;
using sound_card_test::interrupts;

constexpr uint16_t base = 0x220;

class BlasterTest : public sound_card_test::CardTest {
protected:
    SoundBlaster& sb() { return *sound().sound_blaster(); }

    bool reset()
    {
        outp8(base + 6, 1);
        outp8(base + 6, 0);
        return (inp8(base + 0x0E) & 0x80) && inp8(base + 0x0A) == 0xAA;
    }
    void dsp(std::initializer_list<int> bytes)
    {
        for (int b : bytes) {
            ASSERT_EQ(inp8(base + 0x0C) & 0x80, 0);
            outp8(base + 0x0C, static_cast<uint8_t>(b));
        }
    }
    int answer() { return (inp8(base + 0x0E) & 0x80) ? inp8(base + 0x0A) : -1; }
    void mixer(uint8_t index, uint8_t value)
    {
        outp8(base + 4, index);
        outp8(base + 5, value);
    }

    uint16_t dma_address(int channel)
    {
        const bool wide = channel >= 4;
        const uint16_t port = static_cast<uint16_t>(wide ? 0xC0 + 4 * (channel - 4) : 2 * channel);
        outp8(wide ? 0xD8 : 0x0C, 0);
        uint16_t low = inp8(port);
        return static_cast<uint16_t>(low | inp8(port) << 8);
    }
    // Samples a transfer started at machine time 0 has fetched by now at
    // `rate` samples per second: sample k goes at k / rate.
    uint64_t fetched(uint64_t rate) { return pc().now_ticks() * rate / machine::pit_clock_hz + 1; }
    void fill_ramp(size_t bytes)
    {
        for (size_t i = 0; i < bytes; i++)
            memory()[i] = static_cast<uint8_t>(i);
    }
};

TEST_F(BlasterTest, ResetHandshakeAndVersions)
{
    struct Model {
        Card card;
        int major, minor;
    };
    for (Model m : {Model{Card::sb, 2, 1}, Model{Card::sbpro, 3, 2}, Model{Card::sb16, 4, 5}}) {
        boot(m.card);
        EXPECT_EQ(answer(), -1);
        outp8(base + 6, 1);
        EXPECT_EQ(answer(), -1) << "AAh only comes once reset is released";
        outp8(base + 6, 0);
        EXPECT_EQ(answer(), 0xAA);
        EXPECT_EQ(answer(), -1);
        dsp({0xE1});
        EXPECT_EQ(answer(), m.major);
        EXPECT_EQ(answer(), m.minor);
    }
}

TEST_F(BlasterTest, FaultSettings)
{
    boot(Card::sb);
    sb().set_answers_reset(false);
    EXPECT_FALSE(reset());
    sb().set_answers_reset(true);
    sb().set_version(0x0105);
    ASSERT_TRUE(reset());
    dsp({0xE1});
    EXPECT_EQ(answer(), 1);
    EXPECT_EQ(answer(), 5);
}

TEST_F(BlasterTest, SmallCommands)
{
    boot(Card::sbpro);
    ASSERT_TRUE(reset());
    dsp({0xE0, 0x5A});
    EXPECT_EQ(answer(), 0xA5);
    dsp({0xE4, 0x3C, 0xE8});
    EXPECT_EQ(answer(), 0x3C);
    dsp({0xD8});
    EXPECT_EQ(answer(), 0x00); // speaker off after reset
    dsp({0xD1, 0xD8});
    EXPECT_EQ(answer(), 0xFF);
    ASSERT_TRUE(reset());
    dsp({0xD8});
    EXPECT_EQ(answer(), 0x00);
    // The answer queue repeats its last byte when empty.
    EXPECT_EQ(inp8(base + 0x0A), 0x00);
    dsp({0xF2});
    EXPECT_EQ(interrupts, 1);
}

// A command the DSP does not know takes no parameters: the next byte is a command.
TEST_F(BlasterTest, CommandsByVersion)
{
    boot(Card::sb);
    ASSERT_TRUE(reset());
    dsp({0x41, 0xE1});
    EXPECT_EQ(answer(), 2);
    EXPECT_EQ(answer(), 1);
    EXPECT_TRUE(sb().ignored_commands().count(0x41));
    boot(Card::sb16);
    ASSERT_TRUE(reset());
    dsp({0x41, 0xE1, 0x00, 0xE1}); // a rate of E100h, then the version
    EXPECT_EQ(answer(), 4);
    EXPECT_EQ(answer(), 5);
    EXPECT_TRUE(sb().ignored_commands().empty());
}

TEST_F(BlasterTest, SingleCycleFetchesAtTheRateAndInterruptsOnce)
{
    boot(Card::sb);
    ASSERT_TRUE(reset());
    fill_ramp(1000);
    program_dma(1, 0x48, 1000);
    dsp({0xD1, 0x40, 156}); // 1000000 / (256 - 156) = 10000 Hz
    dsp({0x14, 0xE7, 0x03}); // 1000 bytes
    EXPECT_EQ(sb().frame_rate(), 10000u);
    EXPECT_EQ(dma_address(1), (buffer & 0xFFFF) + 1) << "the first byte is fetched at once";
    run_ms(50);
    EXPECT_EQ(dma_address(1), (buffer & 0xFFFF) + fetched(10000));
    EXPECT_EQ(interrupts, 0);
    run_ms(60);
    EXPECT_EQ(interrupts, 1);
    EXPECT_FALSE(sb().transferring());
    sound_wav::Wav wav = finish();
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.rate, 10000u);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 8);
    ASSERT_EQ(wav.data.size(), 1000u);
    for (size_t i = 0; i < 1000; i++)
        ASSERT_EQ(wav.data[i], static_cast<uint8_t>(i)) << i;
}

TEST_F(BlasterTest, AutoInitBlocksInterruptUntilExitCommand)
{
    boot(Card::sb);
    ASSERT_TRUE(reset());
    fill_ramp(400);
    program_dma(1, 0x58, 400);
    dsp({0xD1, 0x40, 156, 0x48, 0xC7, 0x00, 0x1C}); // blocks of 200 bytes at 10 kHz
    for (int block = 1; block <= 4; block++) {
        run_ms(20);
        EXPECT_EQ(interrupts, block);
        inp8(base + 0x0E); // acknowledge
    }
    dsp({0xDA});
    run_ms(50);
    EXPECT_EQ(interrupts, 5);
    EXPECT_FALSE(sb().transferring());
}

TEST_F(BlasterTest, UnacknowledgedInterruptIsNotRaisedAgain)
{
    boot(Card::sb16);
    ASSERT_TRUE(reset());
    program_dma(1, 0x58, 400);
    dsp({0x40, 156, 0xC6, 0x00, 0x63, 0x00}); // 8-bit auto-init, blocks of 100
    run_ms(35);
    EXPECT_EQ(interrupts, 1);
    inp8(base + 0x0F); // the 16-bit acknowledge does not clear the 8-bit interrupt
    run_ms(20);
    EXPECT_EQ(interrupts, 1);
    outp8(base + 4, 0x82);
    EXPECT_EQ(inp8(base + 5) & 3, 1);
    inp8(base + 0x0E);
    run_ms(10);
    EXPECT_EQ(interrupts, 2);
}

TEST_F(BlasterTest, MaskedChannelStallsWithoutInterrupt)
{
    boot(Card::sb);
    ASSERT_TRUE(reset());
    program_dma(1, 0x48, 100); // the 8237 runs out after 100 bytes
    dsp({0x40, 156, 0x14, 0xC7, 0x00}); // while the DSP wants 200
    run_ms(50);
    EXPECT_EQ(interrupts, 0);
    EXPECT_TRUE(sb().transferring());
    program_dma(1, 0x48, 100);
    run_ms(50);
    EXPECT_EQ(interrupts, 1);
}

TEST_F(BlasterTest, SpeakerOffPlaysSilence)
{
    boot(Card::sbpro);
    ASSERT_TRUE(reset());
    fill_ramp(100);
    program_dma(1, 0x48, 100);
    dsp({0x40, 156, 0x14, 0x63, 0x00}); // no D1
    run_ms(20);
    sound_wav::Wav wav = finish();
    ASSERT_EQ(wav.data.size(), 100u);
    for (uint8_t byte : wav.data)
        EXPECT_EQ(byte, 0x80);
}

TEST_F(BlasterTest, HighSpeedIgnoresCommandsUntilReset)
{
    boot(Card::sbpro);
    ASSERT_TRUE(reset());
    program_dma(1, 0x58, 1000);
    dsp({0x40, 233, 0x48, 0xFF, 0x00, 0x90});
    EXPECT_TRUE(sb().high_speed());
    outp8(base + 0x0C, 0xE1);
    EXPECT_EQ(answer(), -1);
    outp8(base + 0x0C, 0xD0); // not even a pause
    EXPECT_TRUE(sb().high_speed());
    ASSERT_TRUE(reset());
    EXPECT_FALSE(sb().transferring());
}

TEST_F(BlasterTest, PauseHoldsTheTransfer)
{
    boot(Card::sb);
    ASSERT_TRUE(reset());
    program_dma(1, 0x58, 1000);
    dsp({0x40, 156, 0x48, 0xE7, 0x03, 0x1C});
    run_ms(10);
    dsp({0xD0});
    const uint16_t held = dma_address(1);
    run_ms(30);
    EXPECT_EQ(dma_address(1), held);
    dsp({0xD4});
    run_ms(10);
    EXPECT_GT(dma_address(1), held);
}

// Stereo on the Pro: bytes alternate left, right once the one-byte transfer has
// gone first; without it the first byte takes the right channel's slot.
TEST_F(BlasterTest, ProStereoOrderAndTheFirstByte)
{
    struct Case {
        bool primed, first_right;
        int first_left, first_right_value; // frame 1's left and right bytes
    };
    for (Case c : {Case{true, false, 2, 3}, Case{false, false, 1, 2}, Case{true, true, 3, 2}}) {
        SCOPED_TRACE(testing::Message() << "primed " << c.primed << " first right " << c.first_right);
        boot(Card::sbpro);
        sb().set_first_byte_right(c.first_right);
        ASSERT_TRUE(reset());
        mixer(0x0E, 0x02);
        fill_ramp(64);
        if (c.primed) {
            program_dma(1, 0x48, 1);
            dsp({0x14, 0x00, 0x00});
            ASSERT_EQ(interrupts, 1);
            inp8(base + 0x0E);
        }
        program_dma(1, 0x48, 64);
        dsp({0xD1, 0x40, 156, 0x14, 0x3F, 0x00});
        run_ms(10);
        sound_wav::Wav wav = finish();
        ASSERT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.rate, 5000u);
        ASSERT_GE(wav.data.size(), 4u);
        EXPECT_EQ(wav.data[2], c.first_left);
        EXPECT_EQ(wav.data[3], c.first_right_value);
    }
}

struct FormatCase {
    const char* name;
    uint8_t command, mode;
    int channel;
    uint8_t bits, channels;
    uint8_t in[4], out[4]; // first bytes in memory and in the WAV
};

class BlasterFormats : public BlasterTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(BlasterFormats, Sb16ConvertsToTheOutputFormat)
{
    const FormatCase& c = GetParam();
    boot(Card::sb16);
    ASSERT_TRUE(reset());
    std::copy(c.in, c.in + 4, memory());
    program_dma(c.channel, 0x58, 4000);
    dsp({0x41, 0x2B, 0x11}); // 11025 Hz
    dsp({c.command, c.mode, 0x0F, 0x00});
    run_ms(20);
    sound_wav::Wav wav = finish();
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.rate, 11025u);
    EXPECT_EQ(wav.bits, c.bits);
    EXPECT_EQ(wav.channels, c.channels);
    ASSERT_GE(wav.data.size(), 4u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(wav.data[i], c.out[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Sb16, BlasterFormats,
    testing::Values(FormatCase{"unsigned8_mono", 0xC6, 0x00, 1, 8, 1, {0x10, 0x90, 0x00, 0xFF}, {0x10, 0x90, 0x00, 0xFF}},
                    FormatCase{"signed8_stereo", 0xC6, 0x30, 1, 8, 2, {0x10, 0x90, 0x00, 0xFF}, {0x90, 0x10, 0x80, 0x7F}},
                    FormatCase{"signed16_stereo", 0xB6, 0x30, 5, 16, 2, {0x34, 0x12, 0xCC, 0xED}, {0x34, 0x12, 0xCC, 0xED}},
                    FormatCase{"unsigned16_mono", 0xB6, 0x00, 5, 16, 1, {0x00, 0x80, 0xFF, 0x7F}, {0x00, 0x00, 0xFF, 0xFF}}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(BlasterTest, Sb16MixerReportsItsResources)
{
    boot(Card::sb16);
    outp8(base + 4, 0x80);
    EXPECT_EQ(inp8(base + 5), 0x04); // IRQ 7
    outp8(base + 4, 0x81);
    EXPECT_EQ(inp8(base + 5), 0x22); // DMA 1 and 5
    mixer(0x80, 0x02);               // IRQ 5
    EXPECT_EQ(sb().resources().irq, 5);
}

// Underruns: bytes fetched a second time round an auto-init buffer without the
// program having learnt that the card had passed them; counted once the
// program has first asked where the card is.
TEST_F(BlasterTest, UnderrunsCountBytesThatWereNotRefilled)
{
    boot(Card::sb);
    ASSERT_TRUE(reset());
    program_dma(1, 0x58, 500);
    dsp({0x40, 156, 0x48, 0xFF, 0xFF, 0x1C}); // 10 kHz: 20 passes a second
    run_ms(200);
    EXPECT_EQ(sb().underrun_bytes(), 0u) << "nobody asked yet";
    program_dma(1, 0x58, 500); // a new buffer: its transfers count from here
    const uint64_t start = fetched(10000);
    run_ms(45); // inside the first pass
    EXPECT_EQ(sb().underrun_bytes(), 0u);
    dma_address(1); // the program learns how many were played
    const uint64_t reported = fetched(10000) - start;
    run_ms(55); // into the second pass
    // Fetched again: bytes 500 on; of them those past `reported` + 500 had not been reported.
    const uint64_t now = fetched(10000) - start;
    ASSERT_GT(now, reported + 500);
    EXPECT_EQ(sb().underrun_bytes(), now - (reported + 500));
    for (int i = 0; i < 20; i++) {
        dma_address(1);
        run_ms(10);
    }
    EXPECT_EQ(sb().underrun_bytes(), now - (reported + 500));
}

// A program writing garbage to the card and the DMA controller: the card
// keeps to memory it may read, and a reset brings the DSP back.
TEST_F(BlasterTest, SurvivesArbitraryPortTraffic)
{
    boot(Card::sb16);
    // Every unknown command is reported once on stderr: not wanted here.
    std::fflush(stderr);
    const int saved_stderr = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
    uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u, state >> 16; };
    static const uint16_t dma_ports[] = {0x02, 0x03, 0x0A, 0x0B, 0x0C, 0x83, 0xC4, 0xC6, 0xD4, 0xD6, 0xD8, 0x8B};
    for (int i = 0; i < 20000; i++) {
        const uint32_t pick = next();
        const auto value = static_cast<uint8_t>(next());
        if (pick % 4 == 0)
            outp8(dma_ports[pick / 4 % 12], value);
        else if (pick % 4 == 1)
            inp8(static_cast<uint16_t>(base + 4 + pick / 4 % 12));
        else
            outp8(static_cast<uint16_t>(base + 4 + pick / 4 % 12), value);
        if (i % 500 == 0)
            run_ms(3);
    }
    std::fflush(stderr);
    dup2(saved_stderr, 2);
    close(saved_stderr);
    EXPECT_FALSE(sb().ignored_commands().empty());
    EXPECT_TRUE(reset());
    dsp({0xE1});
    EXPECT_EQ(answer(), 4);
}

} // namespace

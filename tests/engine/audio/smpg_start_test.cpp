// Audio start-up and soundtrack playback: the switch search, the switches
// with their value forms and toggles, the device lines, the start-up failure
// path, the timer callback's parity and starting and stopping the soundtrack.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "audio/cards/sound_driver.h"
#include "audio/sound_config.h"
#include "audio/sound_errors.h"
#include "core/console.h"
#include "smpg_fixture.h"
#include "test_device.h"

namespace {

// Drives the audio start-up and soundtrack playback code on a simulated machine and checks what it
// prints, what it leaves in the configuration, mixer and channels, and how it ends. The
// table-driven suites put a command tail and environment variables in place before smpg_start
// reads them. Start-ups that are expected to end the program run in a child process, which hands
// back its console text and exit status. The playback tests start a test device first, fill
// SmpgOutput by hand, and move the device's play position so that the timer callback has something
// to refill.
const char* const initializing = "\xFE SMPG : initializing ...\n";
const char* const no_sound = "\xFE SMPG : .. i'd say, no sound found!\n";

TEST(SmpgFindSwitch, FindsTheSwitchAnywhereIgnoringCase)
{
    struct Case {
        const char* tail;
        const char* name;
        int result;
    };
    // A result is the 1-based position of the switch's first character, so 0 is free to mean "not
    // found". In "/i5 /s1" the slash of "/s" has index 4, which gives 5.
    const Case cases[] = {
        {"", "/s", 0},
        {"/", "/s", 0},          // one character: never a match
        {"s", "s", 0},           // even for a one-character switch
        {"/s", "/s", 1},
        {"/S3", "/s", 1},
        {"/i5 /s1", "/s", 5},
        {"/i5 /S1 /s2", "/s", 5}, // the first occurrence
        {"x/", "/s", 0},          // the switch would run past the end
        {"\\s3", "/s", 0},
        {"/f22050", "/F", 1},     // folding works both ways
        {"xaB", "ab", 2},
        {"xAB", "ab", 0},         // the first character compares exactly
        {"/8/m", "/m", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(smpg_find_switch(c.tail, c.name), c.result) << '"' << c.tail << "\" " << c.name;
}

// A port or irq of -1 means that neither a switch nor the environment supplied one. In mode, bit 0
// stands for stereo and bit 1 for 16 bits: 3 is 16-bit stereo, 2 is 16-bit mono, 1 is 8-bit stereo
// and 0 is 8-bit mono.
struct StartCase {
    const char* label;
    const char* tail;
    const char* blaster; // null: neither BLASTER nor ULTRASND
    DeviceType type;
    int32_t port, irq;
    uint32_t rate;
    uint8_t mode;
    bool interpolated;
};

std::ostream& operator<<(std::ostream& out, const StartCase& c) { return out << c.label; }

using DT = DeviceType;
// Rates are held between 5000 and 44100, so /f1000 gives 5000 and /f100000 gives 44100. Rate and
// IRQ values follow C prefixes: 0x5622 is 22050, 052042 is 21538 and 012 is 10, whereas the port
// is read as hex without a prefix. An /i switch turns interpolation off even when its value can't
// be read. Because these rows end up with device type none, smpg_start returns normally and the
// test needs no child process.
const StartCase start_cases[] = {
    {"no_switches_no_variables", "", nullptr, DT::none, -1, -1, 44100, 3, true},
    {"irq_switch_selects_normal_quality", "/i5", nullptr, DT::none, -1, 5, 44100, 3, false},
    {"irq_in_octal", "/i012", nullptr, DT::none, -1, 10, 44100, 3, false},
    {"unreadable_irq_keeps_the_environment_but_selects_normal_quality", "/s0 /i", "A220 I7 D1", DT::none, 0x220, 7, 44100,
     3, false},
    {"upper_case_rate", "/F22050", nullptr, DT::none, -1, -1, 22050, 3, true},
    {"rate_above_range", "/f100000", nullptr, DT::none, -1, -1, 44100, 3, true},
    {"rate_below_range", "/f1000", nullptr, DT::none, -1, -1, 5000, 3, true},
    {"negative_rate", "/f-5", nullptr, DT::none, -1, -1, 5000, 3, true},
    {"rate_in_hex", "/f0x5622", nullptr, DT::none, -1, -1, 22050, 3, true},
    {"rate_in_octal", "/f052042", nullptr, DT::none, -1, -1, 21538, 3, true},
    {"unreadable_rate", "/fast", nullptr, DT::none, -1, -1, 44100, 3, true},
    {"eight_bit_mono", "/8 /m", nullptr, DT::none, -1, -1, 44100, 0, true},
    {"eight_bit", "/8", nullptr, DT::none, -1, -1, 44100, 1, true},
    {"mono", "/M", nullptr, DT::none, -1, -1, 44100, 2, true},
    {"a_switch_twice_toggles_once", "/8 /8 /m/m", nullptr, DT::none, -1, -1, 44100, 0, true},
    {"port_in_plain_hex", "/p330", nullptr, DT::none, 0x330, -1, 44100, 3, true},
    {"one_character_tail", "/", nullptr, DT::none, -1, -1, 44100, 3, true},
    {"device_switch_overrides_the_environment", "/s0 /f11025", "A220 I5 D1 H5 T6", DT::none, 0x220, 5, 11025, 3,
     true},
    {"values_run_into_the_next_switch", "/s0/i3/f8000/p2a0", nullptr, DT::none, 0x2A0, 3, 8000, 3, false},
};

// A machine with no card fitted whose command tail is the case's, and neither
// BLASTER nor ULTRASND set unless the case says so.
template <class Case>
class SmpgTail : public SmpgTest, public testing::WithParamInterface<Case> {
protected:
    void configure(machine::Config& config) override
    {
        config.card = machine::Card::none;
        // GetParam comes from a base class that depends on Case, so it is only found when written
        // with this->.
        config.command_tail = this->GetParam().tail;
    }
    void SetUp() override
    {
        SmpgTest::SetUp();
        pc().dos.setenv("BLASTER", this->GetParam().blaster);
        pc().dos.setenv("ULTRASND", nullptr);
        // sound_config is a global, so it goes back to its defaults here; otherwise a port or IRQ
        // set by an earlier case would show up in a later one that expects -1.
        sound_config = SoundConfig{};
    }
};

using SmpgStart = SmpgTail<StartCase>;

TEST_P(SmpgStart, ReadsTheSwitchesAndStartsTheSoundSystem)
{
    const StartCase& c = GetParam();
    support::ConsoleCapture console;
    smpg_start();
    EXPECT_EQ(console.bytes(), std::string(initializing) + no_sound);
    EXPECT_EQ(sound_config.device_type, c.type);
    EXPECT_EQ(sound_config.port, c.port);
    EXPECT_EQ(sound_config.irq, c.irq);
    EXPECT_EQ(MixerState.mixing_rate, c.rate);
    EXPECT_EQ(MixerState.mix_mode, c.mode);
    // The interpolation choice is visible only through which mixing routine was installed, so the
    // test compares that pointer.
    EXPECT_EQ(MixerState.channel_loop, c.interpolated ? mix_channels_interpolated : mix_channels_normal);
    EXPECT_EQ(sound_error, sound_ok);
    sound_shutdown();
}

INSTANTIATE_TEST_SUITE_P(Tails, SmpgStart, testing::ValuesIn(start_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// The device line reports the configuration before the card is tried; with no
// IRQ or DMA channel configured every card fails validation.
struct DeviceCase {
    const char* tail;
    const char* line;
    // The default lets the rows leave this out, but the member has to exist because
    // SmpgTail::SetUp reads blaster from every case type.
    const char* blaster = nullptr;
};

using SmpgDeviceLine = SmpgTail<DeviceCase>;

TEST_P(SmpgDeviceLine, IsPrintedBeforeTheCardIsTried)
{
    const DeviceCase& c = GetParam();
    // smpg_start is expected to end the process with status 1 here, which would take the test
    // program with it if called directly.
    auto result = support::run_in_child([] { smpg_start(); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.console, std::string(initializing) + c.line + "\xFE SMPG : Sound configuration incorrect\n");
}

// The last two rows still fail with the configuration message and status 1; only the device line
// is absent.
const DeviceCase device_cases[] = {
    {"/s1", "\xFE SMPG : Found and using a bad Sound Blaster\n"},
    {"/s2", "\xFE SMPG : Found and using a Sound Blaster Pro\n"},
    {"/s3", "\xFE SMPG : Found and using a Sound Blaster 16\n"},
    {"/s4", "\xFE SMPG : Found and using a Gravis Ultrasound\n"},
    {"/s5", ""},  // no line for a type outside the table
    {"/s-1", ""},
};

INSTANTIATE_TEST_SUITE_P(Types, SmpgDeviceLine, testing::ValuesIn(device_cases));

// The fitted card as its start-up files describe it.
class SmpgCardStart : public SmpgTest {
protected:
    void configure(machine::Config& config) override { config.card = machine::Card::sb16; }
};

TEST_F(SmpgCardStart, StartsTheCardTheEnvironmentNames)
{
    pc().dos.setenv("BLASTER", "A220 I7 D1 H5 T6");
    pc().dos.setenv("ULTRASND", nullptr);
    sound_config = SoundConfig{};
    // In a child, so that a failing start-up cannot end the test program; the
    // child reports what the mixer was started with on the console.
    auto result = support::run_in_child([] {
        smpg_start();
        conprintf("started: %d %u %u\n", static_cast<int>(MixerState.initialised.load()),
                  static_cast<unsigned>(MixerState.mixing_rate), static_cast<unsigned>(MixerState.mix_mode));
        sound_shutdown();
    });
    EXPECT_TRUE(result.returned);
    EXPECT_EQ(result.console,
              std::string(initializing) + "\xFE SMPG : Found and using a Sound Blaster 16\nstarted: 1 44100 3\n");
}

TEST_F(SmpgTest, FatalPrintsTheErrorTextAndEndsWithStatus1)
{
    for (int32_t code : {sound_error_memory, sound_error_card, sound_error_config}) {
        // Each code gets its own child because smpg_fatal does not return. sound_error is set
        // inside it, as that is where smpg_fatal takes the message from.
        auto result = support::run_in_child([code] {
            sound_error = code;
            smpg_fatal();
        });
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.console, std::string("\xFE SMPG : ") + sound_error_text(code) + "\n");
    }
}

// The mixer refill runs on every second tick, starting with the first.
TEST_F(SmpgTest, TimerCallbackUpdatesOnEverySecondTick)
{
    test_device::start(44100, mix_16bit_stereo, MixQuality::normal);
    uint32_t position = 0;
    for (int tick = 0; tick < 6; tick++) {
        // The position moves before each tick, since a refill is recognised by last_write changing
        // and would go unnoticed if the device stood still. Tick 0 refills at 64, tick 1 leaves
        // 128 alone, and tick 2 refills at 192.
        position += 64;
        test_device::set_position(position);
        uint32_t before = MixerState.last_write;
        timercallback();
        bool updated = MixerState.last_write != before;
        EXPECT_EQ(updated, tick % 2 == 0) << "tick " << tick;
        EXPECT_EQ(EngineSettings.tickparity, tick % 2 == 0 ? 0 : 1);
    }
    test_device::stop();
}

// Builds a sample whose tail, the sample_tail_bytes after end, is non-zero as well, so that the
// zeroing done when playback starts can be observed. The fill relies on sample_alloc reserving
// that tail beyond the requested size.
SoundSample* filled_sample(uint32_t bytes, uint8_t mode)
{
    SoundSample* s = sample_alloc(static_cast<int>(bytes));
    std::memset(s->data, 0x40, bytes + sample_tail_bytes);
    s->end = s->data + bytes;
    s->mode = mode;
    return s;
}

TEST_F(SmpgTest, PlayStartsTheSoundtrackAndStopUndoesIt)
{
    for (bool stereo : {true, false}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        test_device::start(44100, mix_16bit_stereo, MixQuality::normal);
        SmpgOutput.rate = 22050;
        if (stereo) {
            SmpgOutput.left = filled_sample(4000, sample_on | sample_16bit);
            SmpgOutput.right = filled_sample(4000, sample_on | sample_16bit);
        } else {
            SmpgOutput.mono = filled_sample(4000, sample_on | sample_16bit);
        }
        smpg_play();
        EXPECT_EQ(EngineSettings.timerhooked, 1);
        // The PIT runs at about 1193182 Hz, so this divisor gives roughly 90 interrupts a second.
        // With a refill on every second tick, the mixer is updated about 45 times a second.
        EXPECT_EQ(pc().pit.divisor(), 13240u);
        struct Expect {
            int channel;
            SoundSample* sample;
            uint8_t panning;
        };
        // Stereo uses two channels, left panned fully to 0 and right to 255; mono uses channel 0
        // alone at the centre, 128.
        std::vector<Expect> expected;
        if (stereo)
            expected = {{0, SmpgOutput.left, 0}, {1, SmpgOutput.right, 255}};
        else
            expected = {{0, SmpgOutput.mono, 128}};
        for (const Expect& e : expected) {
            const SoundChannel& channel = sound_channels[e.channel];
            EXPECT_EQ(channel.sample, e.sample);
            EXPECT_EQ(channel.frequency, 22050u);
            EXPECT_EQ(channel.volume, 63);
            EXPECT_EQ(channel.panning, e.panning);
            EXPECT_EQ(channel.mode.load(), sample_on | sample_16bit);
            // sample_finish zeroed the tail of the one-shot samples.
            EXPECT_EQ(std::vector<uint8_t>(e.sample->end, e.sample->end + sample_tail_bytes),
                      std::vector<uint8_t>(sample_tail_bytes, 0));
        }
        if (!stereo) {
            EXPECT_EQ(sound_channels[1].mode.load(), 0);
        }

        // The timer drives the mixer: what the card played gets refilled.
        test_device::set_position(1024);
        support::poll_for(0.05);
        // The refill has caught up with the play position set above, which shows that the hooked
        // timer reached the mixer without a direct call to timercallback.
        EXPECT_EQ(MixerState.last_write, 1024u);
        EXPECT_NE(sound_channels[0].position, expected[0].sample->data);

        test_device::stop(); // no card to shut down
        smpg_stop();
        EXPECT_EQ(EngineSettings.timerhooked, 0);
        EXPECT_EQ(SmpgOutput.left, nullptr);
        EXPECT_EQ(SmpgOutput.right, nullptr);
        EXPECT_EQ(SmpgOutput.mono, nullptr);
        // The channels must let go of their samples together with SmpgOutput, or the mixer could
        // go on reading a soundtrack that has been given up.
        for (int ch : {0, 1}) {
            EXPECT_EQ(sound_channels[ch].sample, nullptr);
            EXPECT_EQ(sound_channels[ch].mode.load(), 0);
        }
    }
}

TEST_F(SmpgTest, PlayAndStopWithoutASoundtrackDoNothingToTheChannels)
{
    test_device::start(44100, mix_16bit_stereo, MixQuality::normal);
    smpg_play();
    // The timer is hooked even with no samples in SmpgOutput, so smpg_stop still has to unhook it.
    EXPECT_EQ(EngineSettings.timerhooked, 1);
    for (const SoundChannel& channel : sound_channels)
        EXPECT_EQ(channel.mode.load(), 0);
    test_device::stop();
    smpg_stop();
    EXPECT_EQ(EngineSettings.timerhooked, 0);
}

TEST_F(SmpgTest, ATimerThatCannotBeHookedEndsWithOutOfMemory)
{
    auto result = support::run_in_child([this] {
        // With the memory locks made to fail from the first one, hooking the timer can't succeed
        // and smpg_play ends the program instead of returning. The setting is made inside the
        // child, which keeps it away from the parent's machine.
        pc().dpmi.fail_locks_after(0);
        smpg_play();
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.console, "\xFE SMPG : Out of memory\n");
}

} // namespace

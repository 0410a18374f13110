// sound_init and sound_shutdown: the rates each card ends up with, the
// interrupt controller and vector set-up, every failure with its code and
// text, and the undoing at shutdown and on a fatal exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "audio/cards/gus_driver.h"
#include "audio/cards/sound_driver.h"
#include "audio/cards/sound_ring.h"
#include "audio/sound_errors.h"
#include "core/fatal.h"
#include "driver_harness.h"
#include "engine/core/fault_machine.h"
#include "platform/platform.h"
#include "support/machine_harness.h"

namespace {

using namespace driver_test;
using machine::Card;

// Checks starting and stopping the sound driver on a modelled PC with a chosen card. The usual
// path is to boot the machine, adjust the card variables or sound_config, call sound_init, compare
// MixerState and the card and interrupt controller models with expected values, then call
// sound_shutdown and look again. Parameterized tables supply the rates, interrupt lines and
// failures. Settings are changed after the boot and before sound_init, which acts on them. Steps
// done once per process are covered by disabled tests that the last test launches in new
// processes.
struct RateCase {
    const char* name;
    Card card;
    uint32_t rate_asked;
    uint32_t mode;
    uint32_t rate;          // MixerState.mixing_rate after sound_init
    int time_constant;      // -1: not a time-constant card
    uint32_t card_rate;     // frames per second the card plays (UltraSound: its voice step)
};

std::ostream& operator<<(std::ostream& out, const RateCase& c) { return out << c.name; }

class Rates : public testing::TestWithParam<RateCase> {};

TEST_P(Rates, CardPlaysTheAdjustedRate)
{
    const RateCase& c = GetParam();
    boot_with_card(c.card);
    ASSERT_EQ(sound_init(c.rate_asked, c.mode, 0), 1) << sound_error_text(sound_error);
    EXPECT_EQ(MixerState.mixing_rate, c.rate);
    if (c.card == Card::gus) {
        machine::Gus& gus = *sound().ultrasound();
        // FC = rate * 1024 / 44100 at 14 voices; both voices alike.
        EXPECT_EQ(gus.voice_frequency(0), c.card_rate);
        EXPECT_EQ(gus.voice_frequency(1), c.card_rate);
        EXPECT_EQ(gus.mixing_rate(), 44100u);
    } else {
        machine::SoundBlaster& sb = *sound().sound_blaster();
        if (c.time_constant >= 0) {
            EXPECT_EQ(MixerState.time_constant, c.time_constant);
            EXPECT_EQ(sb.time_constant(), c.time_constant);
        }
        EXPECT_TRUE(sb.transferring());
        EXPECT_EQ(sb.frame_rate(), c.card_rate);
    }
    sound_shutdown();
}

// A time constant tc gives 1000000 / (256 - tc) bytes per second: 210 gives 1000000 / 46 = 21739,
// and 233 gives 43478, which stereo halves to 21739 frames. For the UltraSound the last number is
// the voice step: 22050 * 1024 / 44100 = 512, while a step of 118 plays 118 * 44100 / 1024 = 5081
// whole frames per second, hence 5081 for the 5000 asked.
INSTANTIATE_TEST_SUITE_P(
    Cards, Rates,
    testing::Values(RateCase{"sb_44100", Card::sb, 44100, 3, 21739, 210, 21739},
                    RateCase{"sb_8000", Card::sb, 8000, 0, 8000, 131, 8000},
                    RateCase{"sbpro_stereo_22050", Card::sbpro, 22050, 1, 21739, 233, 21739},
                    RateCase{"sbpro_mono_44100", Card::sbpro, 44100, 0, 43478, 233, 43478},
                    RateCase{"sbpro_mono_11025", Card::sbpro, 11025, 0, 11111, 166, 11111},
                    RateCase{"sb16_44100", Card::sb16, 44100, 3, 44100, -1, 44100},
                    RateCase{"sb16_below_range", Card::sb16, 1000, 3, 5000, -1, 5000},
                    RateCase{"sb16_above_range", Card::sb16, 100000, 0, 44100, -1, 44100},
                    RateCase{"gus_22050", Card::gus, 22050, 3, 22050, -1, 512},
                    RateCase{"gus_5000", Card::gus, 5000, 3, 5081, -1, 118},
                    RateCase{"gus_44100", Card::gus, 44100, 0, 44100, -1, 1024}),
    [](const testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

// The Pro plays stereo above 22 kHz byte rate with the high-speed command.
TEST(SoundInit, ProStereoStartsHighSpeedAfterTheOneByteTransfer)
{
    boot_with_card(Card::sbpro);
    ASSERT_EQ(sound_init(22050, 1, 0), 1);
    machine::SoundBlaster& sb = *sound().sound_blaster();
    EXPECT_TRUE(sb.high_speed());
    EXPECT_TRUE(sb.stereo_transfer());
    EXPECT_TRUE(sb.auto_init());
    EXPECT_GE(MixerState.interrupt_count.load(), 1u); // the one-byte transfer's interrupt
    sound_shutdown();
    EXPECT_FALSE(sb.transferring());
}

struct IrqCase {
    const char* name;
    Card card;
    const char* blaster;
    const char* ultrasnd;
    // The line as the controllers see it, so a card set to 9 is listed here as 2.
    int controller_irq;
    int vector;
    // A line n below 8 clears bit n of the master mask. A line from 8 up clears bit n - 8 of the
    // slave mask and also master bit 2, the cascade, without which the slave's interrupts cannot
    // reach the processor.
    uint8_t master_cleared, slave_cleared; // mask bits sound_init clears
    int card_line;                          // the line the UltraSound drives (-1: not checked)
};

std::ostream& operator<<(std::ostream& out, const IrqCase& c) { return out << c.name; }

class Interrupts : public testing::TestWithParam<IrqCase> {};

TEST_P(Interrupts, ControllersAndVectorSetUpAndRestored)
{
    const IrqCase& c = GetParam();
    machine::Machine& pc = boot_with_card(c.card);
    set_card_variables(c.blaster, c.ultrasnd);
    // Start from masks with every line masked but the timer's, so each cleared bit shows.
    outp8(0x21, 0xFE);
    outp8(0xA1, 0xFF);
    const FarPtr before = get_vector(c.vector);

    ASSERT_EQ(sound_init(44100, 3, 0), 1) << sound_error_text(sound_error);
    EXPECT_EQ(MixerState.irq, c.controller_irq);
    EXPECT_EQ(MixerState.interrupt_number, c.vector);
    // For IRQ 7 this is FEh & ~80h = 7Eh; a change to another bit would show as well.
    EXPECT_EQ(pc.pic.imr(0), static_cast<uint8_t>(0xFE & ~c.master_cleared));
    EXPECT_EQ(pc.pic.imr(1), static_cast<uint8_t>(0xFF & ~c.slave_cleared));
    EXPECT_EQ(get_vector(c.vector), code_address(MixerState.handler));
    if (c.card_line >= 0) {
        EXPECT_EQ(sound().ultrasound()->irq_line(), c.card_line);
    }

    // Shutdown has to mask again the bits that sound_init opened, the cascade bit included, and
    // put the old vector back.
    sound_shutdown();
    EXPECT_EQ(pc.pic.imr(0), 0xFE);
    EXPECT_EQ(pc.pic.imr(1), 0xFF);
    EXPECT_EQ(get_vector(c.vector), before);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Interrupts,
    testing::Values(IrqCase{"irq7", Card::sb16, "A220 I7 D1 H5 T6", nullptr, 7, 0x0F, 0x80, 0x00, -1},
                    IrqCase{"irq5", Card::sb16, "A220 I5 D1 H5 T6", nullptr, 5, 0x0D, 0x20, 0x00, -1},
                    IrqCase{"irq9_as_irq2", Card::sb16, "A220 I9 D1 H5 T6", nullptr, 2, 0x0A, 0x04, 0x00, -1},
                    IrqCase{"irq10", Card::sb16, "A220 I10 D1 H5 T6", nullptr, 10, 0x72, 0x04, 0x04, -1},
                    IrqCase{"original_irq3", Card::sb, "A220 I3 D1 T3", nullptr, 3, 0x0B, 0x08, 0x00, -1},
                    IrqCase{"gus_irq7", Card::gus, nullptr, "240,1,1,7,7", 7, 0x0F, 0x80, 0x00, 7},
                    IrqCase{"gus_irq11", Card::gus, nullptr, "240,1,1,11,11", 11, 0x73, 0x04, 0x08, 11},
                    IrqCase{"gus_irq15", Card::gus, nullptr, "240,1,1,15,15", 15, 0x77, 0x04, 0x80, 15},
                    // The card drives IRQ 9 (latch 41h); controllers and vector take it as IRQ 2.
                    IrqCase{"gus_irq9_as_irq2", Card::gus, nullptr, "240,1,1,9,9", 2, 0x0A, 0x04, 0x00, 9}),
    [](const testing::TestParamInfo<IrqCase>& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    Card card;
    // Runs after the boot and before sound_init, so it can override what the boot set up.
    std::function<void()> arrange; // after boot: variables, configuration, card faults
    int32_t code;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

class Failures : public testing::TestWithParam<FailureCase> {};

// Each case must return 0 with its code, leave both interrupt masks as the boot left them, and
// allow a sound_shutdown with nothing running, which also clears the error.
TEST_P(Failures, CodeAndText)
{
    const FailureCase& c = GetParam();
    machine::Machine& pc = boot_with_card(c.card);
    const uint8_t master = pc.pic.imr(0), slave = pc.pic.imr(1);
    c.arrange();
    // Cleared first, so that the code checked below comes from this sound_init.
    sound_error = sound_ok;
    EXPECT_EQ(sound_init(44100, 3, 1), 0);
    EXPECT_EQ(sound_error, c.code);
    // Indexed by error code. The empty entries only keep the positions; the cases use 5 and 6, and
    // code 4 is reached in the fresh-process tests.
    const char* texts[] = {"", "", "", "", "Out of memory", "Soundcard initialization failure",
                           "Sound configuration incorrect"};
    EXPECT_STREQ(sound_error_text(sound_error), texts[c.code]);
    // Nothing is left half done: no interrupt installed, the update idle.
    EXPECT_FALSE(MixerState.initialised.load());
    EXPECT_EQ(pc.pic.imr(0), master);
    EXPECT_EQ(pc.pic.imr(1), slave);
    sound_shutdown();
    EXPECT_EQ(sound_error, sound_ok);
}

void blaster(const char* value) { set_card_variables(value, nullptr); }

// Code 6 means the settings themselves were refused; code 5 means they were acceptable but no
// suitable card answered. So port 230h gives 6, while A240 gives 5: 240h is a base a Sound Blaster
// can have, but the card is elsewhere. The T4 and T6 cases on older cards ask for more than the
// card offers and also end in 5.
INSTANTIATE_TEST_SUITE_P(
    Table, Failures,
    testing::Values(
        FailureCase{"device_type_5", Card::sb16, [] { sound_config.device_type = static_cast<DeviceType>(5); }, 6},
        FailureCase{"no_irq", Card::sbpro, [] { blaster("A220 D1 T4"); }, 6},
        FailureCase{"irq_16", Card::sb16, [] { sound_config.irq = 16; }, 6},
        FailureCase{"no_dma", Card::sb, [] { blaster("A220 I7 T1"); }, 6},
        FailureCase{"dma_8", Card::sb16, [] { sound_config.dma = 8; }, 6},
        FailureCase{"sb16_high_dma_unset", Card::sb16, [] { sound_config.high_dma = -1; }, 6},
        FailureCase{"ultrasound_no_irq", Card::gus, [] { set_card_variables(nullptr, "240,1,1"); }, 6},
        // Only a port, line or channel the card can have: anything else would
        // send the driver's writes to another device (base + 6 of 1Bh is the
        // interrupt controller's mask) or let the card's handler take the timer's.
        FailureCase{"port_unset", Card::sb16, [] { blaster("I7 D1 H5 T6"); }, 6},
        FailureCase{"port_below_the_cards", Card::sb, [] { sound_config.port = 0x1B; }, 6},
        FailureCase{"port_at_the_top_of_int32", Card::sb16, [] { blaster("A7FFFFFFF I7 D1 H5 T6"); }, 6},
        FailureCase{"port_not_a_card_base", Card::sb16, [] { sound_config.port = 0x225; }, 6},
        FailureCase{"port_of_no_blaster", Card::sbpro, [] { sound_config.port = 0x230; }, 6},
        FailureCase{"ultrasound_port_at_the_top_of_int32", Card::gus,
                    [] { set_card_variables(nullptr, "7FFFFFFF,1,1,7,7"); }, 6},
        FailureCase{"ultrasound_port_of_no_ultrasound", Card::gus, [] { sound_config.port = 0x280; }, 6},
        FailureCase{"irq_0_the_timer", Card::sb16, [] { blaster("A220 I0 D1 H5 T6"); }, 6},
        FailureCase{"irq_1_the_keyboard", Card::sb, [] { sound_config.irq = 1; }, 6},
        FailureCase{"ultrasound_irq_0_the_timer", Card::gus, [] { set_card_variables(nullptr, "240,1,1,0,0"); }, 6},
        FailureCase{"ultrasound_irq_without_latch", Card::gus, [] { sound_config.irq = 10; }, 6},
        FailureCase{"dma_2_the_floppy", Card::sb16, [] { sound_config.dma = 2; }, 6},
        FailureCase{"dma_16bit_channel_as_8bit", Card::sb, [] { sound_config.dma = 5; }, 6},
        FailureCase{"sb16_high_dma_8bit_channel", Card::sb16, [] { sound_config.high_dma = 1; }, 6},
        FailureCase{"ultrasound_dma_without_latch", Card::gus, [] { sound_config.dma = 0; }, 6},
        FailureCase{"card_absent", Card::none, [] { blaster("A220 I7 D1 T4"); }, 5},
        FailureCase{"card_elsewhere", Card::sb16, [] { blaster("A240 I7 D1 H5 T6"); }, 5},
        FailureCase{"no_reset_answer", Card::sb, [] { sound().sound_blaster()->set_answers_reset(false); }, 5},
        FailureCase{"sb_too_old_for_pro", Card::sb, [] { blaster("A220 I7 D1 T4"); }, 5},
        FailureCase{"pro_too_old_for_sb16", Card::sbpro, [] { blaster("A220 I7 D1 H5 T6"); }, 5},
        FailureCase{"ultrasound_absent", Card::sb16, [] { set_card_variables(nullptr, "240,1,1,7,7"); }, 5},
        FailureCase{"ultrasound_memory_silent", Card::gus, [] { sound().ultrasound()->set_dram_fitted(false); }, 5}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Having no card configured counts as success: sound_init returns 1 without initialising the mixer
// or opening an interrupt line.
TEST(SoundInit, NoSoundSucceedsAndTouchesNothing)
{
    machine::Machine& pc = boot_with_card(Card::none);
    ASSERT_EQ(sound_config.device_type, DeviceType::none);
    const uint8_t master = pc.pic.imr(0);
    // A stale error is planted to show that a successful start clears it.
    sound_error = sound_error_card;
    EXPECT_EQ(sound_init(44100, 3, 1), 1);
    EXPECT_EQ(sound_error, sound_ok);
    EXPECT_FALSE(MixerState.initialised.load());
    EXPECT_EQ(pc.pic.imr(0), master);
}

// A second sound_init shuts the first down: shutdown puts back the vector
// found before the first, not the driver's own handler.
TEST(SoundInit, SecondInitRestartsAndShutdownRestoresTheOriginalVector)
{
    machine::Machine& pc = boot_with_card(Card::sb16);
    const FarPtr original = get_vector(0x0F);
    const uint8_t master = pc.pic.imr(0);
    ASSERT_EQ(sound_init(44100, 3, 0), 1);
    // There is no shutdown in between. The different rate, mode and third argument let the checks
    // below tell the second start from the first; the 1 selects the interpolating mixers.
    ASSERT_EQ(sound_init(22050, 2, 1), 1);
    EXPECT_EQ(MixerState.mixing_rate, 22050u);
    EXPECT_EQ(MixerState.channel_loop, mix_channels_interpolated);
    EXPECT_TRUE(sound().sound_blaster()->transferring());
    sound_shutdown();
    EXPECT_EQ(get_vector(0x0F), original);
    EXPECT_EQ(pc.pic.imr(0), master);
    EXPECT_FALSE(sound().sound_blaster()->transferring());
}

TEST(SoundShutdown, StopsEveryCard)
{
    for (Card card : {Card::sb, Card::sbpro, Card::sb16, Card::gus}) {
        SCOPED_TRACE(static_cast<int>(card));
        boot_with_card(card);
        // Mode 1 is stereo, which the Pro check below depends on: after a mono start, a stereo
        // switch found off would prove nothing.
        ASSERT_EQ(sound_init(44100, 1, 0), 1);
        sound_shutdown();
        if (card == Card::gus) {
            machine::Gus& gus = *sound().ultrasound();
            for (int voice = 0; voice < 2; voice++) {
                // Bit 0 of the voice control register reads 1 when a voice is stopped. The volume
                // must be zero as well.
                EXPECT_TRUE(gus.voice_control(voice) & 1) << "voice " << voice << " still running";
                EXPECT_EQ(gus.voice_volume(voice), 0);
            }
        } else {
            EXPECT_FALSE(sound().sound_blaster()->transferring());
            if (card == Card::sbpro) {
                // Port 224h selects a mixer register and 225h reads it; bit 1 of register 0Eh is
                // the stereo switch.
                outp8(0x224, 0x0E);
                EXPECT_EQ(inp8(0x225) & 0x02, 0) << "the Pro left in stereo";
            }
        }
    }
}

// A fatal exit runs sound_shutdown among its undo steps; what it left is
// reported on the way out of the process.
void report_sound_state()
{
    // The vector must hold the saved handler again; a cleared initialised flag alone would not
    // prove that the interrupt was given back.
    const bool restored = get_vector(MixerState.interrupt_number) == MixerState.old_handler;
    const char* text = !MixerState.initialised.load() && restored ? "sound stopped\n" : "sound still running\n";
    dos_write(text, std::strlen(text));
}

// fatalexit ends the process, so the scenario runs in a child and is judged by its exit code and
// console text. If the start fails, the child returns early and the text is absent.
TEST(SoundInit, FatalExitStopsTheCard)
{
    boot_with_card(Card::sb16);
    support::ChildResult result = support::run_in_child([] {
        if (sound_init(44100, 3, 0) != 1)
            return;
        // Exit handlers run in reverse order of registration, so this one runs before any that
        // sound_init may have registered. The card must therefore already be stopped when the
        // report is written.
        std::atexit(report_sound_state);
        fatalexit(1);
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.console.find("sound stopped\n"), std::string::npos) << result.console;
}

// What a run does once: the ring memory, the tables and the locks. Each of
// these runs in a process of its own.
TEST(SoundInitFresh, DISABLED_NoConventionalMemoryForTheRing)
{
    // The DISABLED_ prefix keeps these tests out of an ordinary run, where an earlier test could
    // already have allocated the ring and the shortage would go unnoticed.
    boot_with_card(Card::sb16);
    fault::use_up_conventional_memory();
    EXPECT_EQ(sound_init(44100, 3, 0), 0);
    EXPECT_EQ(sound_error, sound_error_memory);
    EXPECT_STREQ(sound_error_text(sound_error), "Out of memory");
    EXPECT_FALSE(MixerState.initialised.load());
}

TEST(SoundInitFresh, DISABLED_LocksRefused)
{
    machine::Machine& pc = boot_with_card(Card::gus);
    pc.dpmi.fail_locks_after(0);
    EXPECT_EQ(sound_init(44100, 3, 0), 0);
    EXPECT_EQ(sound_error, sound_error_memory);
    // A refused start must not keep any region locked.
    EXPECT_TRUE(pc.dpmi.locked_regions().empty());
    // Once the host locks again the same run starts.
    pc.dpmi.fail_locks_after(-1);
    // The retry works only if the failed attempt did not count its once-only work as finished.
    EXPECT_EQ(sound_init(44100, 3, 0), 1);
    EXPECT_EQ(sound_error, sound_ok);
    sound_shutdown();
}

TEST(SoundInitFresh, DISABLED_RingNeverCrossesA64KBoundary)
{
    machine::Machine& pc = boot_with_card(Card::sb16);
    // Leave the DPMI host's next free block 4 KB below a 64 KB boundary.
    DpmiRegs regs;
    // DPMI function 0100h allocates conventional memory, with the size in BX in 16-byte
    // paragraphs. Taking everything from the pool start up to 30000h - 1000h puts the next free
    // block at 2F000h.
    regs.eax = 0x0100;
    regs.ebx = (0x30000 - 0x1000 - machine::Dpmi::dos_pool_start) / 16;
    dpmi(regs);
    ASSERT_FALSE(regs.carry);
    ASSERT_EQ(sound_init(44100, 3, 0), 1);
    // PC DMA cannot carry an address across a 64 KB boundary; the transfer would wrap within its
    // page. A ring of more than 4 KB placed at 2F000h would cross 30000h, so it has to move up to
    // the boundary.
    EXPECT_EQ(sound_ring_address, 0x30000u);
    EXPECT_EQ(MixerState.ring, pc.memory.conventional() + 0x30000);
    sound_shutdown();
}

// Launches each disabled test by its full name in a new process, so that no earlier sound_init has
// done the once-only steps. The child's output is shown only on failure.
TEST(SoundInit, OnceOnlyStepsWorkInAFreshRun)
{
    for (const char* name : {"SoundInitFresh.DISABLED_NoConventionalMemoryForTheRing",
                             "SoundInitFresh.DISABLED_LocksRefused",
                             "SoundInitFresh.DISABLED_RingNeverCrossesA64KBoundary"}) {
        std::string output;
        EXPECT_TRUE(passes_in_fresh_process(name, output)) << output;
    }
}

} // namespace

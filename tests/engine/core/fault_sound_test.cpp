// Memory failures of the sound system: memory locks the DPMI host refuses
// (every heap block the interrupt path touches is locked) and conventional
// memory used up. sample_alloc reports "Out of memory" through sound_error;
// the soundtrack's samples and the sound start-up stop the program with that
// text, and the stop must give the machine back (the card's interrupt, the
// controllers' masks, text mode) before it ends.
#include <cstdint>
#include <string>

#include "audio/cards/sound_driver.h"
#include "audio/mixer.h"
#include "audio/smpg/smpg.h"
#include "audio/sound_config.h"
#include "audio/sound_errors.h"
#include "core/settings.h"
#include "display/display.h"
#include "fault_machine.h"
#include "platform/platform.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

namespace {

const std::string start_lines = "\xFE SMPG : initializing ...\n"
                                "\xFE SMPG : Found and using a Sound Blaster 16\n";
const std::string vga_lines = "\xFE Initializing VEDA engine 32 (software emulation)\n"
                              "\xFE VGA mode: 19 320x200x8 \n";
const std::string out_of_memory = "\xFE SMPG : Out of memory\n";

class SoundFaultTest : public fault::StartUpTest {
protected:
    void SetUp() override
    {
        fault::StartUpTest::SetUp();
        SmpgOutput = SmpgOutputRecord{};
    }
    void TearDown() override
    {
        sample_free(SmpgOutput.left);
        sample_free(SmpgOutput.right);
        sample_free(SmpgOutput.mono);
        SmpgOutput = SmpgOutputRecord{};
        fault::StartUpTest::TearDown();
    }
};

TEST_F(SoundFaultTest, SampleAllocReportsOutOfMemoryAndKeepsNothing)
{
    // Lock 0 is the sample record's, lock 1 its data block's.
    for (int successes : {0, 1}) {
        SCOPED_TRACE("locks that succeed: " + std::to_string(successes));
        pc().dpmi.fail_locks_after(successes);
        sound_error = sound_ok;
        EXPECT_EQ(sample_alloc(1000), nullptr);
        EXPECT_EQ(sound_error, sound_error_memory);
        EXPECT_TRUE(pc().dpmi.locked_regions().empty()) << "the record's lock is given back with it";
    }
    pc().dpmi.fail_locks_after(-1);
    SoundSample* sample = sample_alloc(1000);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sound_error, sound_ok);
    sample_free(sample);
    EXPECT_TRUE(pc().dpmi.locked_regions().empty());
}

// The main production's order: sound started, the loading picture's display
// set up, then the first frame's samples are created.
TEST_F(SoundFaultTest, SoundtrackSamplesOutOfMemoryStopsWithTheCardStoppedAndTextMode)
{
    struct Case {
        int stereo;
        int successes; // locks of the samples that succeed
    };
    const Case cases[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {0, 0}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stereo " + std::to_string(c.stereo) + ", locks that succeed: " + std::to_string(c.successes));
        const support::ChildResult result = support::run_in_child([&] {
            fault::report_machine_at_exit();
            smpg_start();
            initdisplay(fault::write_vmode(folder, 19, 320, 200, 8, 0).c_str());
            EngineSettings.stereo = c.stereo;
            SmpgOutput.rate = 44100;
            SmpgOutput.code = smpg_code_16bit;
            pc().dpmi.fail_locks_after(c.successes);
            smpg_setup_output();
        });
        const std::string layout = c.stereo ? "\xFE SMPG : STEREO\n"
                                            : "\xFE SMPG : MONO\nmemory required for mono: 26460000\n";
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.console, start_lines + vga_lines + "\xFE SMPG : FREQZ 44100 hz\n\xFE SMPG : 16bits\n" +
                                      layout + out_of_memory + fault::restored);
    }
}

TEST_F(SoundFaultTest, EveryLockOfTheSoundStartUpStopsWithOutOfMemoryAndLeavesTheInterruptsAlone)
{
    constexpr int most_locks = 64;
    int successes = 0;
    for (; successes < most_locks; successes++) {
        SCOPED_TRACE("locks that succeed: " + std::to_string(successes));
        const support::ChildResult result = support::run_in_child([&] {
            fault::report_machine_at_exit();
            pc().dpmi.fail_locks_after(successes);
            smpg_start();
        });
        if (result.returned) // every lock the start-up makes succeeded
            break;
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.console, start_lines + out_of_memory + fault::restored);
    }
    EXPECT_GT(successes, 0) << "the start-up locks memory";
    EXPECT_LT(successes, most_locks) << "the start-up never succeeded";
}

TEST_F(SoundFaultTest, NoConventionalMemoryForTheRingStopsWithOutOfMemory)
{
    const support::ChildResult result = support::run_in_child([&] {
        fault::report_machine_at_exit();
        fault::use_up_conventional_memory();
        smpg_start();
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.console, start_lines + out_of_memory + fault::restored);
}

// Settings that name a port, IRQ line or DMA channel the card cannot have
// stop the start-up with the configuration message before the driver writes
// to any port: /p1B would put the DSP reset (base + 6) on the interrupt
// controller's mask, IRQ 0 would give the card's handler the timer's vector,
// and a port near the top of the int32 range overflowed the port arithmetic.
struct RefusedCase {
    const char* name;
    machine::Card card;
    const char* tail;
    const char* blaster = nullptr;
    const char* ultrasnd = nullptr;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) { return out << c.name; }

class RefusedSettings : public support::MachineTest, public testing::WithParamInterface<RefusedCase> {
protected:
    void configure(machine::Config& config) override
    {
        config.card = GetParam().card;
        config.command_tail = GetParam().tail;
    }
};

TEST_P(RefusedSettings, StopWithTheConfigurationMessageAndTouchNothing)
{
    const RefusedCase& c = GetParam();
    pc().dos.setenv("BLASTER", c.blaster);
    pc().dos.setenv("ULTRASND", c.ultrasnd);
    const support::ChildResult result = support::run_in_child([] {
        fault::report_machine_at_exit();
        smpg_start();
    });
    const char* line = c.ultrasnd ? "\xFE SMPG : Found and using a Gravis Ultrasound\n"
                                  : "\xFE SMPG : Found and using a Sound Blaster 16\n";
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.console, std::string("\xFE SMPG : initializing ...\n") + line +
                                  "\xFE SMPG : Sound configuration incorrect\n" + fault::restored);
}

constexpr const char* sb16_blaster = "A220 I5 D1 H5 T6";
constexpr const char* gus_ultrasnd = "240,1,1,7,7";

INSTANTIATE_TEST_SUITE_P(
    Cards, RefusedSettings,
    testing::Values(RefusedCase{"port_switch_on_the_interrupt_controller", machine::Card::sb16, "/p1B", sb16_blaster},
                    RefusedCase{"port_switch_at_the_top_of_int32", machine::Card::sb16, "/p7FFFFFFF", sb16_blaster},
                    RefusedCase{"irq_switch_of_the_timer", machine::Card::sb16, "/i0", sb16_blaster},
                    RefusedCase{"blaster_port_at_the_top_of_int32", machine::Card::sb16, "", "A7FFFFFFF I5 D1 H5 T6"},
                    RefusedCase{"blaster_irq_of_the_timer", machine::Card::sb16, "", "A220 I0 D1 H5 T6"},
                    RefusedCase{"ultrasound_port_switch_on_the_interrupt_controller", machine::Card::gus, "/p1B",
                                nullptr, gus_ultrasnd},
                    RefusedCase{"ultrasnd_port_at_the_top_of_int32", machine::Card::gus, "", nullptr,
                                "7FFFFFFF,1,1,7,7"},
                    RefusedCase{"ultrasnd_irq_of_the_timer", machine::Card::gus, "", nullptr, "240,1,1,0,0"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

} // namespace

// Settings found by fuzzing the host settings.
#include "machine/config.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include "machine/machine.h"

namespace {

// A stepped clock so slow that a frame's machine time in timer input clocks
// passed 64 bits, or so fast that a frame lasts a timer tick or less (the show
// never ends): refused with a message naming the variable.
TEST(ConfigRegressionTest, SteppedClockOutsideAFramePer1000SecondsToAThousandASecondIsRefused)
{
    struct Case {
        const char* value;
        bool accepted;
    };
    const Case cases[] = {{"step:1e-300", false}, {"step:0.0009", false}, {"step:0.001", true},
                          {"step:1000", true},    {"step:1000.5", false},  {"step:1e9", false},
                          {"step:1e300", false}};
    for (const Case& c : cases) {
        setenv("MACHINE_CLOCK", c.value, 1);
        std::string error;
        auto config = machine::config_from_environment(error, false, false);
        unsetenv("MACHINE_CLOCK");
        EXPECT_EQ(config.has_value(), c.accepted) << c.value;
        if (!c.accepted) {
            EXPECT_EQ(error, std::string("MACHINE_CLOCK: expected real or step:FPS with FPS a number from 0.001 "
                                         "to 1000, got \"") +
                                 c.value + "\"");
        }
    }
}

// The slowest clock accepted keeps machine time exact: each frame 1000 s.
TEST(ConfigRegressionTest, SlowestSteppedClockAdvancesAThousandSecondsAFrame)
{
    machine::Config config;
    config.clock.kind = machine::ClockSetting::Kind::step;
    config.clock.step_fps = 0.001;
    machine::Machine& pc = machine::the_machine();
    pc.boot(config);
    for (int frame = 1; frame <= 3; frame++) {
        pc.frame_completed();
        pc.poll_keyboard();
        EXPECT_NEAR(pc.now_s(), 1000.0 * frame, 1e-6);
    }
}

} // namespace

// The stepped clock ends a program that waits for a key that cannot come:
// after a minute of machine time spent polling with no frame drawn, no key
// script left, no window and standard input at its end, with exit code 3.
#include <fcntl.h>
#include <unistd.h>

#include "machine/machine.h"
#include "platform/platform.h"
#include "support/machine_harness.h"

namespace {

class HopelessWaitTest : public support::MachineTest {
protected:
    void TearDown() override
    {
        int none = open("/dev/null", O_RDONLY);
        pc().dos.standard_input.attach(none);
        pc().dos.standard_input.pump(pc().keyboard);
        close(none);
    }
    // Standard input that has ended (a closed pipe).
    void end_standard_input()
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        close(fds[1]);
        pc().dos.standard_input.attach(fds[0]);
        pc().dos.standard_input.pump(pc().keyboard);
        ASSERT_TRUE(pc().dos.standard_input.ended());
    }
};

struct WaitCase {
    const char* what;
    std::vector<double> keys; // MACHINE_KEYS
    bool standard_input_ended;
    int frame_every;          // a frame completed before every Nth poll (0: none)
    double polled_s;          // machine time the program spends polling
    bool ended;               // the machine ends the run
};

TEST_F(HopelessWaitTest, EndsOnlyAWaitThatCannotEnd)
{
    const WaitCase cases[] = {
        {"a minute of hopeless polling", {}, true, 0, 60.5, true},
        {"just under a minute", {}, true, 0, 59.9, false},
        {"a key script still to come", {200}, true, 0, 70, false},
        {"the key script spent long ago", {1}, true, 0, 62, true},
        {"standard input still open", {}, false, 0, 70, false},
        {"a program drawing its show", {}, true, 1, 70, false},
        {"a frame now and then resets the count", {}, true, 500, 120, false},
    };
    for (const WaitCase& c : cases) {
        machine::Config config = support::stepped_config();
        config.hopeless_wait_s = 60; // as a run from the host's settings has
        config.key_times_s = c.keys;
        support::boot_machine(config);
        int writer = -1;
        if (c.standard_input_ended) {
            end_standard_input();
        } else {
            int fds[2]; // a pipe that stays open: a key may come any time
            ASSERT_EQ(pipe(fds), 0);
            pc().dos.standard_input.attach(fds[0]);
            writer = fds[1];
        }
        auto result = support::run_in_child([&] {
            int polls = 0;
            while (pc().now_s() < c.polled_s) {
                if (c.frame_every && ++polls % c.frame_every == 0)
                    frame_complete();
                while (dos_keywaiting())
                    pc().keyboard.read();
            }
        });
        if (writer >= 0)
            close(writer);
        if (c.ended) {
            EXPECT_TRUE(result.exited) << c.what;
            EXPECT_EQ(result.exit_code, 3) << c.what;
            EXPECT_NE(result.errors.find("waited 60 s of machine time for a key that cannot come"), std::string::npos) << c.what << result.errors;
        } else {
            EXPECT_TRUE(result.returned) << c.what << ": " << result.errors;
        }
    }
}

} // namespace

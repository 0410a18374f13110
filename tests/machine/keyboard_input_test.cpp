// The keyboard's characters and DOS standard input: int 21h 0Bh and 08h fed by
// host presses, the key script and the host's standard input.
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "machine/machine.h"
#include "platform/platform.h"
#include "support/machine_harness.h"

namespace {

// Each test owns a fresh pipe: its read end is the machine's standard input, type() writes to the
// other end, and close_writer() gives the end of input.
class KeyboardInputTest : public support::MachineTest {
protected:
    void SetUp() override
    {
        support::MachineTest::SetUp();
        ASSERT_EQ(pipe(fds_), 0);
        pc().dos.standard_input.attach(fds_[0]);
    }
    void TearDown() override
    {
        close_writer();
        close(fds_[0]);
        // Standard input of the test process, which holds nothing for the tests.
        int none = open("/dev/null", O_RDONLY);
        // Detaches the machine from the test's pipe. The pump has to run while the new descriptor
        // is still open, so it comes before the close.
        pc().dos.standard_input.attach(none);
        pc().dos.standard_input.pump(pc().keyboard);
        close(none);
    }
    void type(const std::string& text) { ASSERT_EQ(write(fds_[1], text.data(), text.size()), ssize_t(text.size())); }
    void close_writer()
    {
        if (fds_[1] >= 0)
            close(fds_[1]);
        // TearDown() calls this again after tests that closed the writer themselves. The -1 stops
        // a second close, which could hit a number reused by then.
        fds_[1] = -1;
    }
    int fds_[2] = {-1, -1};
};

TEST_F(KeyboardInputTest, KeysComeOutInPressOrderWithTheirCharacters)
{
    EXPECT_EQ(pc().keyboard.read(), -1);
    pc().keyboard.press('q');
    pc().keyboard.press(0xE5);
    pc().keyboard.press();
    EXPECT_EQ(dos_readchar(), 'q');
    EXPECT_EQ(dos_readchar(), 0xE5);
    EXPECT_EQ(dos_readchar(), machine::Keyboard::unnamed_key);
    EXPECT_EQ(dos_keywaiting(), 0);
}

TEST_F(KeyboardInputTest, StandardInputBytesAreKeysUntilItEnds)
{
    type("1\n\x9B");
    EXPECT_NE(dos_keywaiting(), 0);
    EXPECT_NE(dos_keywaiting(), 0) << "asking does not take the key";
    EXPECT_EQ(dos_readchar(), '1');
    EXPECT_EQ(dos_readchar(), '\n');
    EXPECT_EQ(dos_readchar(), 0x9B);
    EXPECT_EQ(dos_keywaiting(), 0);
    close_writer();
    EXPECT_EQ(dos_readchar(), -1) << "nothing can come any more: no waiting forever";
    EXPECT_TRUE(pc().dos.standard_input.ended());
}

TEST_F(KeyboardInputTest, InputIsTakenNoFurtherAheadThanTheKeyBuffer)
{
    type(std::string(40, 'k'));
    for (int i = 0; i < 5; i++)
        EXPECT_NE(dos_keywaiting(), 0);
    EXPECT_EQ(pc().keyboard.buffered(), machine::StandardInput::buffer_keys);
    close_writer();
    std::string rest;
    // Ends at -1, which needs the writer closed first: the reads empty the key buffer, then refill
    // it from the pipe until that ends too.
    for (int c; (c = dos_readchar()) >= 0;)
        rest += char(c);
    EXPECT_EQ(rest, std::string(40, 'k')) << "the bytes left in the pipe are read later, none lost";
}

class ScriptedKeyInputTest : public KeyboardInputTest {
protected:
    void configure(machine::Config& config) override { config.key_times_s = {0.25}; }
};

TEST_F(ScriptedKeyInputTest, ReadingWaitsInMachineTimeForAScriptedKey)
{
    // Leaves the script as the only source of keys, so that the second read finds nothing to come
    // and returns -1.
    close_writer();
    EXPECT_EQ(dos_readchar(), machine::Keyboard::unnamed_key);
    EXPECT_GE(pc().now_s(), 0.25);
    // The key due at 0.25 s is found at the latest one poll after it, about 0.251 s.
    EXPECT_LT(pc().now_s(), 0.252) << "1 ms a poll while waiting";
    EXPECT_EQ(dos_readchar(), -1);
}

} // namespace

// DOS services: console bytes and their UTF-8 form, environment, command tail.
#include <cstdlib>
#include <unistd.h>

#include "machine/host/console_writer.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "support/machine_harness.h"

namespace {

// Checks the text side of DOS: code page 865 turned into UTF-8, console output, environment
// variables, the command tail and the exit path. The conversion and the joining of arguments are
// tested as plain functions, without a machine. The environment tests boot a new machine for each
// configuration and then ask through dos_getenv, as a program would. The exit test needs a child
// process, because dos_exit does not return.
TEST(Cp865, UpperHalfMapsToItsCharacters)
{
    struct Case {
        const char* cp865;
        const char* utf8;
    };
    // A hex escape takes in every hex digit that follows it, so text after one must begin with
    // some other character, as the blank after \xFE does.
    const Case cases[] = {
        {"\xFE Loading objects\n", "\u25A0 Loading objects\n"},
        {"\x86\x92\x9B\x91\x8F\x9D", "\u00E5\u00C6\u00F8\u00E6\u00C5\u00D8"}, // the Nordic letters
        {"\xAF\x9C\x9E", "\u00A4\u00A3\u20A7"},
        {"\xB0\xC5\xDB\xE1\xE3\xF8\xFF", "\u2591\u253C\u2588\u00DF\u03C0\u00B0\u00A0"},
        {"plain ASCII\t~", "plain ASCII\t~"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(machine::cp865_to_utf8(c.cp865), c.utf8) << c.cp865;
}

TEST(Cp865, EveryUpperByteBecomesOneCharacter)
{
    for (int b = 0x80; b < 0x100; b++) {
        std::string one(1, static_cast<char>(b));
        std::string utf8 = machine::cp865_to_utf8(one);
        // Guards the access to the first byte below, and also shows that no upper byte turns into
        // plain ASCII.
        ASSERT_GE(utf8.size(), 2u) << b;
        // As a signed char a lead byte such as E2h would be negative and fail the comparison with
        // 0xE0.
        auto lead = static_cast<unsigned char>(utf8[0]);
        // The lead byte gives the length: U+00E5 is C3 A5, two bytes, and U+2591 is E2 96 91,
        // three. A longer result would mean more than one character.
        size_t length = lead >= 0xE0 ? 3 : 2;
        EXPECT_EQ(utf8.size(), length) << b;
    }
}

TEST(ConsoleWriter, RawModePassesBytesAndUtf8ModeTranslates)
{
    for (bool raw : {true, false}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        machine::ConsoleWriter console;
        console.configure(raw, fds[1]);
        console.write("\xFE ok\x9B", 5);
        // With the write end closed, a console that wrote nothing gives end of file here instead
        // of a read that blocks.
        close(fds[1]);
        char buffer[32];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        close(fds[0]);
        // The buffer has no terminator, so the length comes from read: 5 bytes raw, 8 as UTF-8 (3
        // for the square, 3 plain, 2 for the last letter).
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), raw ? "\xFE ok\x9B" : "\u25A0 ok\u00F8");
    }
}

TEST(DosEnvironment, FittedCardSetsItsVariableUnlessOneIsSet)
{
    struct Case {
        machine::Card card;
        const char* blaster;
        const char* ultrasnd;
    };
    const Case cases[] = {
        {machine::Card::sb, "A220 I7 D1 T1", nullptr},
        {machine::Card::sbpro, "A220 I7 D1 T4", nullptr},
        {machine::Card::sb16, "A220 I7 D1 H5 T6", nullptr},
        {machine::Card::gus, nullptr, "240,1,1,7,7"},
        {machine::Card::none, nullptr, nullptr},
    };
    // The tests inherit the host's environment, and a setting found there would take the place of
    // the card's own.
    unsetenv("BLASTER");
    unsetenv("ULTRASND");
    // A string cannot be built from a null pointer, so an unset variable is compared as a text of
    // its own.
    auto text = [](const char* s) { return std::string(s ? s : "(unset)"); };
    for (const Case& c : cases) {
        machine::Config config = support::stepped_config();
        config.card = c.card;
        support::boot_machine(config);
        EXPECT_EQ(text(dos_getenv("BLASTER")), text(c.blaster));
        EXPECT_EQ(text(dos_getenv("ULTRASND")), text(c.ultrasnd));
    }
    // Setting one of the two variables is enough: the check below expects BLASTER to stay unset as
    // well.
    setenv("ULTRASND", "220,3,3,5,5", 1);
    support::boot_machine(support::stepped_config());
    EXPECT_EQ(dos_getenv("BLASTER"), nullptr) << "the user's own setting stands";
    EXPECT_STREQ(dos_getenv("ULTRASND"), "220,3,3,5,5");
    unsetenv("ULTRASND");
}

TEST(DosEnvironment, CommandTailAndHostVariables)
{
    // The value holds an equals sign itself, so the name must end at the first one.
    setenv("VEDA_TEST_VARIABLE", "a=b", 1);
    machine::Config config = support::stepped_config();
    config.command_tail = "/s /p";
    support::boot_machine(config);
    EXPECT_STREQ(dos_command_tail(), "/s /p");
    EXPECT_STREQ(dos_getenv("VEDA_TEST_VARIABLE"), "a=b");
    EXPECT_EQ(dos_getenv("VEDA_NOT_SET"), nullptr);
    unsetenv("VEDA_TEST_VARIABLE");
}

TEST(DosCommandTail, ArgumentsJoinedWithLeadingBlanksRemoved)
{
    struct Case {
        std::vector<const char*> argv;
        const char* tail;
    };
    // The program's name is left out. Blanks go only from the front of an argument, so "x y" keeps
    // its own, and an argument with nothing left adds no separator either.
    const Case cases[] = {
        {{"tarnis"}, ""},
        {{"tarnis", "/s"}, "/s"},
        {{"tarnis", "/s", "/p220", "/i7"}, "/s /p220 /i7"},
        {{"tarnis", "  /f", "x y"}, "/f x y"},
        {{"tarnis", "", "/8"}, "/8"},
        {{"tarnis", " ", " "}, ""},
    };
    // The vector has no null pointer at its end, so the function has to go by the count.
    for (const Case& c : cases)
        EXPECT_EQ(machine::command_tail_from_arguments(static_cast<int>(c.argv.size()), c.argv.data()), c.tail);
}

TEST(DosConsole, CaptureSeesTheProgramsBytes)
{
    support::boot_machine();
    support::ConsoleCapture capture;
    dos_write("Hei\x86\n", 5);
    EXPECT_EQ(capture.bytes(), "Hei\x86\n");
}

TEST(DosExit, ExitHooksRunAndTheCodeReachesTheHost)
{
    support::boot_machine();
    auto result = support::run_in_child([] {
        machine::the_machine().exit_hooks.push_back([] { dos_write("hook\n", 5); });
        dos_write("bye\n", 4);
        dos_exit(7);
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 7);
    // The hook's text comes last, so hooks run inside dos_exit, while the console still takes
    // output.
    EXPECT_EQ(result.console, "bye\nhook\n");
}

} // namespace

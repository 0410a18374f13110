// The option reader: DOS switches beside "--" options, and the messages that
// name an option as it was typed.
#include <gtest/gtest.h>

#include "common/tool_args.h"

namespace {

using pctool::Arguments;
using pctool::Switches;

// The flag says whether an option takes a value. Only mode does, so "/MODE" alone fails for want
// of one and "/Double:1" fails for having one. All the tests here parse against this table.
const std::initializer_list<pctool::OptionSpec> options = {{"help", false}, {"mode", true}, {"double", false}};

struct Case {
    std::vector<std::string> words;
    const char* mode;    // the value read for mode, or nullptr when not given
    bool doubled;
    const char* operand; // the first operand, or nullptr
};

TEST(ToolArgs, DosSwitchesReadAsTheirOptionsInAnyCase)
{
    // A value may be the next word or follow a colon or an equals sign. "/mode:" gives an empty
    // value, which differs from mode not being given.
    const Case cases[] = {
        {{"/mode", "0x112", "/double"}, "0x112", true, nullptr},
        {{"/MODE:0x101"}, "0x101", false, nullptr},
        {{"/Mode", "19", "--double"}, "19", true, nullptr},
        {{"--mode=257", "/DOUBLE"}, "257", true, nullptr},
        {{"/mode:"}, "", false, nullptr},
        {{"C:\\OUT.CFG", "/"}, nullptr, false, "C:\\OUT.CFG"}, // a lone slash is an operand too
    };
    for (const Case& c : cases) {
        Arguments args;
        std::string error;
        ASSERT_TRUE(args.parse(c.words, options, error, Switches::dos)) << c.words[0] << ": " << error;
        // "(none)" stands for an absent value on both sides, so a null pointer is never compared
        // with a string and an empty value still counts as given.
        EXPECT_EQ(args.value("mode").value_or("(none)"), c.mode ? c.mode : "(none)") << c.words[0];
        EXPECT_EQ(args.has("double"), c.doubled) << c.words[0];
        EXPECT_EQ(args.operands().empty() ? "(none)" : args.operands()[0], c.operand ? c.operand : "(none)");
    }
}

TEST(ToolArgs, QuestionMarkIsHelpOnDosOnly)
{
    Arguments dos, native;
    std::string error;
    ASSERT_TRUE(dos.parse({"/?"}, options, error, Switches::dos));
    EXPECT_TRUE(dos.has("help"));
    // Without Switches::dos a slash word is a plain operand, so "/mode" with nothing after it is
    // no error here.
    ASSERT_TRUE(native.parse({"/?", "/mode"}, options, error));
    EXPECT_FALSE(native.has("help"));
    EXPECT_EQ(native.operands(), (std::vector<std::string>{"/?", "/mode"}));
}

TEST(ToolArgs, ErrorsNameTheOptionAsTyped)
{
    // The message keeps the typed prefix and case but drops an attached value: "--fast=2" is
    // reported as "--fast".
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"/FAST"}, "unknown option /FAST"},
        {{"/Double:1"}, "/Double takes no value"},
        {{"/MODE"}, "/MODE needs a value"},
        {{"--fast=2"}, "unknown option --fast"},
        {{"--mode"}, "--mode needs a value"},
    };
    for (const auto& [words, message] : cases) {
        Arguments args;
        std::string error;
        EXPECT_FALSE(args.parse(words, options, error, Switches::dos)) << words[0];
        EXPECT_EQ(error, message);
    }
}

} // namespace

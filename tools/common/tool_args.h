// Command lines of the tools that run on the emulated PC. DOS hands a program
// one command tail; it is split into words at blanks, and a word in double
// quotes may hold blanks. Options are "--name", "--name value" or
// "--name=value"; every other word is an operand. A program for real DOS
// takes DOS switches too: "/NAME" in any case, "/NAME VALUE", "/NAME:VALUE",
// and "/?" for --help.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pctool {

std::vector<std::string> split_command_tail(std::string_view tail);

struct OptionSpec {
    const char* name;  // without the dashes
    bool takes_value;
};

enum class Switches { options, dos };

class Arguments {
public:
    // False with `error` set for an unknown option, a missing value or a value
    // given to an option without one; the message names it as it was typed.
    bool parse(const std::vector<std::string>& words, std::initializer_list<OptionSpec> options, std::string& error,
               Switches switches = Switches::options);

    bool has(const std::string& name) const;
    // The value of an option that takes one, when given (the last one wins).
    std::optional<std::string> value(const std::string& name) const;
    const std::vector<std::string>& operands() const { return operands_; }

private:
    // The value given for a name, made empty when the name is new.
    std::string& entry(const std::string& name);

    // Each option given once, with its last value (a few options: a list,
    // which also keeps the real-DOS build free of the library's tree code).
    std::vector<std::pair<std::string, std::string>> given_;
    std::vector<std::string> operands_;
};

// Whole-word numbers: decimal, or hexadecimal after 0x; false on anything else.
bool parse_int(std::string_view text, int& out);
bool parse_float(std::string_view text, float& out);
// "WxH" with both positive, at most 4096.
bool parse_size(std::string_view text, int& width, int& height);

} // namespace pctool

// Command tail words and options.
#include "common/tool_args.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace pctool {

// Quotes are dropped and only switch blanks on or off as separators, so "a b"c is the one word a
// bc. An unclosed quote runs to the end of the tail.
std::vector<std::string> split_command_tail(std::string_view tail)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : tail) {
        if (c == '"') {
            quoted = !quoted;
            // Makes an empty pair of quotes count as a word, an empty one.
            in_word = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(word);
    return words;
}

bool Arguments::parse(const std::vector<std::string>& words, std::initializer_list<OptionSpec> options,
                      std::string& error, Switches switches)
{
    for (size_t i = 0; i < words.size(); i++) {
        const std::string& word = words[i];
        // The option as typed runs up to its separator, its value (if the
        // word gives one) from after it.
        size_t separator = std::string::npos;
        std::string name;
        // A bare "--" is too short to be an option and becomes an operand, as does a word with a
        // single dash.
        if (word.size() >= 3 && word.compare(0, 2, "--") == 0) {
            separator = word.find('=');
            // For "--size=640x480" the separator is at 6, so the name is the 4 characters from 2.
            name = word.substr(2, separator == std::string::npos ? separator : separator - 2);
        } else if (switches == Switches::dos && word.size() >= 2 && word[0] == '/') {
            separator = word.find(':');
            // Lower-cased to match, so an option's name in the specs must be lower case to be
            // reachable as a DOS switch.
            for (char c : word.substr(1, separator == std::string::npos ? separator : separator - 1))
                name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (name == "?")
                name = "help";
        } else {
            operands_.push_back(word);
            continue;
        }
        const std::string typed = word.substr(0, separator);
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& option : options)
            if (name == option.name)
                spec = &option;
        if (!spec) {
            error = "unknown option " + typed;
            return false;
        }
        if (!spec->takes_value) {
            if (separator != std::string::npos) {
                error = typed + " takes no value";
                return false;
            }
            // A switch is stored with an empty value, so has() finds it and value() gives an empty
            // string, not nullopt.
            entry(name).clear();
        } else if (separator != std::string::npos) {
            entry(name) = word.substr(separator + 1);
        } else if (i + 1 < words.size()) {
            // The next word is taken whatever it looks like, even with leading dashes, and the
            // increment keeps it from being parsed again.
            entry(name) = words[++i];
        } else {
            error = typed + " needs a value";
            return false;
        }
    }
    return true;
}

// The reference holds only until another name is added, since the list may then move its entries.
std::string& Arguments::entry(const std::string& name)
{
    for (auto& [given, value] : given_)
        if (given == name)
            return value;
    return given_.emplace_back(name, std::string()).second;
}

bool Arguments::has(const std::string& name) const
{
    for (const auto& given : given_)
        if (given.first == name)
            return true;
    return false;
}

std::optional<std::string> Arguments::value(const std::string& name) const
{
    for (const auto& [given, value] : given_)
        if (given == name)
            return value;
    return std::nullopt;
}

bool parse_int(std::string_view text, int& out)
{
    std::string copy(text);
    // strtol would skip leading blanks, so they are refused here.
    if (copy.empty() || copy.find_first_of(" \t") != std::string::npos)
        return false;
    // The base is chosen by hand so that a leading zero does not mean octal: "010" is 10. "-0x10"
    // is refused, because base 10 stops at the x.
    const bool hex = copy.size() > 2 && copy[0] == '0' && (copy[1] == 'x' || copy[1] == 'X');
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(copy.c_str(), &end, hex ? 16 : 10);
    // Where long is 32 bits, errno reports the overflow; where it is wider, the two comparisons
    // do.
    if (errno != 0 || end != copy.c_str() + copy.size() || value < -2147483647L - 1 || value > 2147483647L)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool parse_float(std::string_view text, float& out)
{
    std::string copy(text);
    if (copy.empty() || copy.find_first_of(" \t") != std::string::npos)
        return false;
    char* end = nullptr;
    const float value = std::strtof(copy.c_str(), &end);
    // A number too large for a float, such as "1e50", comes back infinite and is refused here, as
    // are "inf" and "nan".
    if (end != copy.c_str() + copy.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool parse_size(std::string_view text, int& width, int& height)
{
    // Splits at the first x, so a hexadecimal width cannot be given: "0x280x480" leaves "280x480"
    // as the height and fails.
    const size_t x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    int w = 0, h = 0;
    if (!parse_int(text.substr(0, x), w) || !parse_int(text.substr(x + 1), h))
        return false;
    if (w < 1 || h < 1 || w > 4096 || h > 4096)
        return false;
    // Written only once both sides have passed, so a failure leaves the caller's values alone.
    width = w;
    height = h;
    return true;
}

} // namespace pctool

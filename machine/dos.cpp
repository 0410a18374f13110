// Environment and command tail.
#include "machine/dos.h"

#include <cstring>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace machine {

std::pair<std::string, std::string> card_environment(Card card)
{
    switch (card) {
    case Card::sb: return {"BLASTER", "A220 I7 D1 T1"};
    case Card::sbpro: return {"BLASTER", "A220 I7 D1 T4"};
    case Card::sb16: return {"BLASTER", "A220 I7 D1 H5 T6"};
    case Card::gus: return {"ULTRASND", "240,1,1,7,7"};
    case Card::none: break;
    }
    return {};
}

std::string command_tail_from_arguments(int argc, const char* const* argv)
{
    std::string tail;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            tail += ' ';
        tail += argv[i];
    }
    // Blanks are trimmed only at the front, after joining: arguments "  /x" and "y" give "/x y". A
    // tail of nothing but blanks becomes empty.
    size_t first = tail.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : tail.substr(first);
}

void Dos::reset(const Config& config)
{
    files.reset();
    std::lock_guard lock(mutex_);
    environment_.clear();
    for (char** entry = environ; entry && *entry; entry++) {
        const char* equals = std::strchr(*entry, '=');
        // The split is at the first '=', so a value may itself contain one; entries without any
        // are skipped.
        if (equals)
            environment_[std::string(*entry, static_cast<size_t>(equals - *entry))] = equals + 1;
    }
    // Checked after the host's variables are copied, so either variable set there keeps the card's
    // default out.
    if (!environment_.count("BLASTER") && !environment_.count("ULTRASND")) {
        auto [name, value] = card_environment(config.card);
        if (!name.empty())
            environment_[name] = value;
    }
    command_tail_ = config.command_tail;
    console.configure(config.console_raw, 1);
}

const char* Dos::getenv(const std::string& name)
{
    std::lock_guard lock(mutex_);
    auto it = environment_.find(name);
    // Map entries do not move, so setting other variables leaves this pointer valid after the lock
    // is released.
    return it == environment_.end() ? nullptr : it->second.c_str();
}

void Dos::setenv(const std::string& name, const char* value)
{
    std::lock_guard lock(mutex_);
    // An empty string still sets the variable; only null removes it.
    if (value)
        environment_[name] = value;
    else
        environment_.erase(name);
}

} // namespace machine

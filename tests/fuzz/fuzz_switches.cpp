// Command tails: smpg_find_switch on every switch of the audio start-up and
// on switch texts taken from the tail itself, then smpg_start with the tail on
// a machine with one of the cards fitted (its BLASTER or ULTRASND set as a
// PC's start-up files would). The first input byte picks the card, the rest
// is the command tail.
#include <cstdint>
#include <cstring>
#include <string>

#include "audio/smpg/smpg.h"
#include "fuzz_harness.h"

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// What a nonzero result promises: the switch starts at result - 1.
void check_found(const std::string& tail, const char* name)
{
    const int found = smpg_find_switch(tail.c_str(), name);
    const size_t length = std::strlen(tail.c_str());
    if (found == 0)
        return;
    if (found < 1 || static_cast<size_t>(found) > length)
        fuzz::finding("smpg_find_switch answered outside the tail");
    const char* at = tail.c_str() + found - 1;
    if (*at != name[0])
        fuzz::finding("smpg_find_switch matched a different first character");
    for (size_t i = 0; name[i]; i++)
        if (fold(at[i]) != fold(name[i]))
            fuzz::finding("smpg_find_switch matched a different switch");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static constexpr machine::Card cards[] = {machine::Card::none, machine::Card::sb, machine::Card::sbpro,
                                              machine::Card::sb16, machine::Card::gus};
    fuzz::RunOptions options;
    options.card = cards[data[0] % 5];
    options.keeps_locks = true;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    options.command_tail = input.substr(0, input.find('\0'));
    const std::string& tail = options.command_tail;

    fuzz::Outcome outcome = fuzz::run([&] {
        for (const char* name : {"/s", "/p", "/i", "/f", "/8", "/m"})
            check_found(tail, name);
        // Switch texts of one to three characters from the tail itself.
        for (size_t at = 0; at + 1 < tail.size() && at < 8; at++)
            check_found(tail, tail.substr(at, 1 + at % 3).c_str());
        smpg_start();
    }, smpg_stop, options);
    fuzz::expect_exit_codes(outcome, {1});
    return 0;
}

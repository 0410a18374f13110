// What every fuzz target shares: a headless machine on the stepped clock whose
// DOS exit comes back to the harness as an outcome instead of ending the
// process; inputs as files on a memory-backed folder; and the clean-up that
// lets millions of runs share one process.
//
// A fatal stop of the engine (its message, then dos_exit) is a normal outcome
// for a hostile input. Findings are crashes and sanitizer reports, exit codes
// a reader does not document, and a machine left changed after a run.
//
// One machine serves every run (booting costs more than most runs). After
// each run the harness checks that the PC is as a fresh boot leaves it, so the
// next input starts from the same machine and a finding reproduces alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "machine/config.h"

namespace fuzz {

struct Outcome {
    bool exited = false; // the program ended through dos_exit
    int code = 0;        // its exit code
    std::string console; // console bytes it wrote (code page 865)
};

struct RunOptions {
    // The machine is booted again when these two change.
    std::string command_tail;
    machine::Card card = machine::Card::none;
    // The run may start the sound system, whose tables and interrupt code
    // stay locked for the rest of the program: locks are not checked.
    bool keeps_locks = false;
};

// Runs `body`, then `cleanup` (the target's undoing of what a run may leave:
// files in memory, scene arrays; it must not end the program), and tells how
// the run ended. Boots the machine first when it has not been booted with
// these options. Files the engine left open are closed. Then the machine must
// be as booted: the BIOS's handlers on every IRQ vector, the interrupt
// controllers' masks and the timer's rate as at boot, text mode, interrupts
// enabled, no DPMI locks, no key waiting; else it is a finding.
Outcome run(const std::function<void()>& body, const std::function<void()>& cleanup = {},
            const RunOptions& options = {});

// Writes `size` bytes as the file `name` in this process's scratch folder on
// /dev/shm and returns its path.
std::string input_file(const char* name, const uint8_t* data, size_t size);

// Reports a finding on standard error and aborts, so that libFuzzer keeps the input.
[[noreturn]] void finding(const std::string& what);

// A finding unless the run returned or exited with one of `codes`.
void expect_exit_codes(const Outcome& outcome, std::initializer_list<int> codes);

} // namespace fuzz

// Test helpers around the emulated PC, for every test suite.
//
//   support/machine_harness.h
//   - stepped_config(fps): a headless machine on the stepped clock with a raw
//     console and no sound card variable forced; tweak the copy and boot it.
//   - boot_machine(config): power-on reset of the process's machine (the
//     engine's timer counts as unhooked again).
//   - MachineTest: a fixture whose every test starts on a fresh stepped machine;
//     override `configure` to change the settings.
//   - ConsoleCapture: the console bytes (raw code page 865) written while it lives.
//   - poll_for(seconds): keyboard polls until that much machine time has passed
//     (1 ms a poll on the stepped clock): lets timer interrupts and devices run.
//   - run_in_child(body): runs `body` in a forked child on the current
//     (stepped) machine and returns how it ended and the console bytes it wrote.
//     Made for fatal paths: the child ends through dos_exit like the program.
//     The child's stderr is kept apart from the test's.
//     Inside `body` use no gtest assertions (they would die with the child);
//     check the result in the parent.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace support {

machine::Config stepped_config(double fps = 60.0);

machine::Machine& boot_machine(const machine::Config& config = stepped_config());

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine::Config config = stepped_config();
        configure(config);
        boot_machine(config);
    }
    virtual void configure(machine::Config&) {}
    machine::Machine& pc() { return machine::the_machine(); }
};

class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    // Everything captured so far; capture goes on.
    std::string bytes();

private:
    std::string taken_;
};

void poll_for(double seconds);

struct ChildResult {
    bool exited = false;   // ended through exit (dos_exit or a return from main)
    int exit_code = -1;    // when exited
    bool returned = false; // `body` returned without exiting
    int signal = 0;        // killed by this signal (a crash)
    std::string console;   // console bytes as the program wrote them
    std::string errors;    // what the child wrote on stderr (the machine's reports)
};

ChildResult run_in_child(const std::function<void()>& body);

} // namespace support

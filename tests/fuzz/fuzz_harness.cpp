// The fuzz harness: machine per input, exits as outcomes, input files, and
// the streams a fatal stop leaves open.
#include "fuzz_harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/settings.h"
#include "machine/machine.h"
#include "machine/video/install.h"

namespace fuzz {

namespace {

// Thrown by the machine's exit trap; caught by run().
struct ProgramExit {
    int code;
};

// Turns video and audio off and steps the clock, so that a run does not depend on the host's
// devices or timing.
machine::Config fuzz_config(const RunOptions& options)
{
    machine::Config config;
    config.video.kind = machine::VideoSetting::Kind::none;
    config.audio.kind = machine::AudioSetting::Kind::none;
    config.clock.kind = machine::ClockSetting::Kind::step;
    config.clock.step_fps = 60.0;
    config.console_raw = true;
    config.card = options.card;
    config.command_tail = options.command_tail;
    return config;
}

// The interrupt controllers' masks as the machine booted.
uint8_t booted_masks[2];

// What a run must leave behind: the machine as booted.
void check_machine_restored(machine::Machine& pc, const Outcome& outcome, const RunOptions& options)
{
    const std::string after = outcome.exited ? "after an exit with code " + std::to_string(outcome.code) + ": "
                                             : "after a run: ";
    for (int irq = 0; irq < 16; irq++) {
        // IRQs 0 to 7 sit at vectors 0x08 to 0x0F, IRQs 8 to 15 at 0x70 to 0x77: IRQ 9 is 0x70 + 9
        // - 8 = 0x71.
        const int vector = irq < 8 ? 0x08 + irq : 0x70 + irq - 8;
        if (!(pc.cpu.vector(vector) == pc.bios.default_vector(vector)))
            finding(after + "IRQ " + std::to_string(irq) + " still has the program's handler");
    }
    for (int chip = 0; chip < 2; chip++)
        if (pc.pic.imr(chip) != booted_masks[chip])
            finding(after + "interrupt controller " + std::to_string(chip) + " has the mask " +
                    std::to_string(pc.pic.imr(chip)) + " instead of " + std::to_string(booted_masks[chip]));
    // 65536 is the timer's full count, the BIOS rate of about 18.2 ticks a second.
    if (pc.pit.divisor() != 65536)
        finding(after + "the timer runs at divisor " + std::to_string(pc.pit.divisor()));
    // Mode 3 is the 80 by 25 colour text mode. With no video system installed there is no display
    // to check.
    if (machine::VideoSystem* video = machine::installed_video(pc))
        if (video->card().vesa_active() || video->card().current_mode() != 3)
            finding(after + "the display is not in text mode");
    if (!pc.cpu.interrupts_enabled())
        finding(after + "interrupts are disabled");
    if (!options.keeps_locks && !pc.dpmi.locked_regions().empty())
        finding(after + std::to_string(pc.dpmi.locked_regions().size()) + " memory regions are still locked");
    if (pc.keyboard.buffered() != 0)
        finding(after + "a key is waiting");
}

machine::Machine& machine_for(const RunOptions& options)
{
    static std::optional<std::pair<std::string, machine::Card>> booted;
    machine::Machine& pc = machine::the_machine();
    if (!booted || booted->first != options.command_tail || booted->second != options.card) {
        pc.boot(fuzz_config(options));
        booted.emplace(options.command_tail, options.card);
        // Taken right after the boot, before a run can change the masks, as the reference for
        // check_machine_restored.
        for (int chip = 0; chip < 2; chip++)
            booted_masks[chip] = pc.pic.imr(chip);
    }
    EngineSettings.timerhooked = 0; // the machine has the BIOS's handler
    // Stands outside the boot branch, so it is repeated for a reused machine too.
    if (options.card == machine::Card::none) {
        pc.dos.setenv("BLASTER", nullptr);
        pc.dos.setenv("ULTRASND", nullptr);
    }
    return pc;
}

const std::string& scratch_folder()
{
    static const std::string folder = [] {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/dev/shm/veda-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            finding("cannot make a scratch folder on /dev/shm");
        return std::string(pattern);
    }();
    // Registered after folder is built: exit handlers and static destructors run in reverse order,
    // so the removal still finds the string alive. The abort in finding skips exit handlers and
    // leaves the folder in place.
    static const bool removed_at_exit = [] {
        std::atexit([] {
            // With an error code remove_all reports file system errors without throwing; an
            // exception leaving an exit handler would terminate the process.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)removed_at_exit;
    return folder;
}

} // namespace

Outcome run(const std::function<void()>& body, const std::function<void()>& cleanup, const RunOptions& options)
{
    machine::Machine& pc = machine_for(options);
    // The exception unwinds from wherever the engine stopped back to the catch below, so an exit
    // ends the body and not the process.
    pc.exit_trap = [](int code) { throw ProgramExit{code}; };
    pc.dos.console.start_capture();

    Outcome outcome;
    try {
        body();
    } catch (const ProgramExit& exit) {
        outcome.exited = true;
        outcome.code = exit.code;
    }
    // Streams a fatal stop left open: the program's files, which the PC's DOS knows.
    pc.dos.files.close_all();
    // Ends before the clean-up, so the outcome holds the body's console bytes alone.
    outcome.console = pc.dos.console.stop_capture();
    if (cleanup) {
        try {
            // The trap is still set here, so an exit in the clean-up arrives as an exception and
            // becomes a finding.
            cleanup();
        } catch (const ProgramExit& exit) {
            finding("the clean-up ended the program with code " + std::to_string(exit.code));
        }
    }
    pc.exit_trap = nullptr;
    check_machine_restored(pc, outcome, options);
    return outcome;
}

std::string input_file(const char* name, const uint8_t* data, size_t size)
{
    std::string path = scratch_folder() + "/" + name;
    // Targets reuse one name for their inputs. Without O_TRUNC a longer earlier input would leave
    // its tail behind a shorter one.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        finding("cannot write " + path);
    for (size_t done = 0; done < size;) {
        // write may take fewer bytes than asked, so each round goes on from where the last one
        // stopped. A size of 0 skips the loop and leaves an empty file.
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            close(fd);
            finding("cannot write " + path);
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    return path;
}

void finding(const std::string& what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    std::abort();
}

void expect_exit_codes(const Outcome& outcome, std::initializer_list<int> codes)
{
    // A run that returned passes whatever the codes are.
    if (!outcome.exited || std::find(codes.begin(), codes.end(), outcome.code) != codes.end())
        return;
    finding("exit code " + std::to_string(outcome.code) + " after console output \"" + outcome.console + "\"");
}

} // namespace fuzz

// Wiring of the video family into the machine.
#include "machine/video/install.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "machine/machine.h"

namespace machine {

// Connects the emulated card and its BIOS to the host output. install_video attaches one
// VideoSystem and hands the machine callbacks into it: int 10h goes to the BIOS, and a completed
// frame is copied from the card and shown. A failed show ends the run with code 1. The exit hook
// finishes the output, and an exit check reports a display left outside text mode.
VideoSystem::VideoSystem(Machine& machine)
    : machine_(machine), card_(machine.memory, machine.ports), bios_(machine.memory, card_)
{
    std::string error;
    const bool real_clock = machine.config().clock.kind == ClockSetting::Kind::real;
    output_ = make_video_output(
        machine.config().video, [&machine](uint8_t character) { machine.keyboard.press(character); }, error,
        real_clock);
    if (!output_) {
        // A bad host setting, as when MACHINE_* cannot be parsed: nothing ran yet.
        std::fprintf(stderr, "%s\n", error.c_str());
        // _Exit flushes no streams and runs no destructors, so buffered output has to be pushed
        // out first.
        std::fflush(nullptr);
        std::_Exit(2);
    }
}

VideoSystem::~VideoSystem() { finish(); }

void VideoSystem::frame_completed()
{
    // Asking first spares the whole-screen copy when the output has no use for this frame.
    if (!output_->wants_frame())
        return;
    card_.snapshot(frame_);
    std::string error;
    if (!output_->show(frame_, error)) {
        std::fprintf(stderr, "machine: %s\n", error.c_str());
        machine_.end_run(1, "");
    }
}

void VideoSystem::finish()
{
    // Both the exit hook and the destructor come through here, so the output can be asked to
    // finish twice.
    std::string error;
    if (!output_->finish(error)) {
        std::fprintf(stderr, "machine: %s\n", error.c_str());
        machine_.output_failed();
    }
}

void install_video(Machine& machine)
{
    VideoSystem& video = machine.attach<VideoSystem>(machine);
    machine.video_bios = [&video](RealModeRegs& regs) { video.bios().int10(regs); };
    machine.frame_listener = [&video] { video.frame_completed(); };
    machine.exit_hooks.push_back([&video] { video.finish(); });
    machine.exit_checks.push_back([&video] {
        uint16_t mode = video.card().current_mode();
        char what[64] = "";
        // An empty string means nothing to report; linear mode 101h would read as 4101h here.
        if (mode != 0x03)
            std::snprintf(what, sizeof what, "the display still in mode %Xh, not text mode 3", mode);
        return std::string(what);
    });
}

VideoSystem* installed_video(Machine& machine) { return machine.attached<VideoSystem>(); }

} // namespace machine

// Shared by the fault tests: a machine set up as a production has it in the
// middle of its start-up, and a report, written at the DOS exit, of whether
// the fatal path gave the PC back as it found it.
#pragma once

#include <cstdint>
#include <string>

#include "core/settings.h"
#include "display/display.h"
#include "machine/machine.h"
#include "machine/video/install.h"
#include "platform/platform.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

namespace fault {

inline constexpr char restored[] = "[machine restored]";

// Appends an exit hook that writes `restored` to the console when the BIOS's
// handlers are back on every IRQ vector, the interrupt controllers' masks and
// the timer rate are as they are now and the display is in text mode; else it
// writes what was left changed.
inline void report_machine_at_exit()
{
    machine::Machine& pc = machine::the_machine();
    const uint8_t masks[2] = {pc.pic.imr(0), pc.pic.imr(1)};
    pc.exit_hooks.push_back([&pc, masks] {
        std::string left;
        for (int irq = 0; irq < 16; irq++) {
            const int vector = irq < 8 ? 0x08 + irq : 0x70 + irq - 8;
            if (!(pc.cpu.vector(vector) == pc.bios.default_vector(vector)))
                left += "[IRQ " + std::to_string(irq) + " hooked]";
        }
        for (int chip = 0; chip < 2; chip++)
            if (pc.pic.imr(chip) != masks[chip])
                left += "[mask " + std::to_string(chip) + " " + std::to_string(pc.pic.imr(chip)) + "]";
        if (pc.pit.divisor() != 65536)
            left += "[divisor " + std::to_string(pc.pit.divisor()) + "]";
        machine::VideoSystem* video = machine::installed_video(pc);
        if (video && (video->card().vesa_active() || video->card().current_mode() != 3))
            left += "[video mode " + std::to_string(video->card().current_mode()) + "]";
        const std::string text = left.empty() ? std::string(restored) : left;
        pc.dos.console.write(text.data(), text.size());
    });
}

// The 17 bytes of a vmode.cfg as a file in `folder`; returns its path.
inline std::string write_vmode(const support::TempDir& folder, int32_t mode, int32_t width, int32_t height,
                               int32_t bpp, uint8_t emulation)
{
    std::string bytes;
    for (int32_t field : {mode, width, height, bpp})
        for (int i = 0; i < 4; i++)
            bytes += static_cast<char>(static_cast<uint32_t>(field) >> (8 * i) & 0xFF);
    bytes += static_cast<char>(emulation);
    const std::string path = folder.file("vmode.cfg");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// Fresh display records, as at program start.
inline void reset_display_records()
{
    DisplayState = DisplayStateRecord{};
    EngineSettings = EngineSettingsRecord{};
}

// Takes every paragraph of conventional memory the DPMI host has, the
// largest block there is each time.
inline void use_up_conventional_memory()
{
    for (;;) {
        DpmiRegs regs;
        regs.eax = 0x0100;
        regs.ebx = 0xFFFF;
        dpmi(regs);
        if (!regs.carry)
            continue;
        if ((regs.ebx & 0xFFFF) == 0) // ebx now holds the largest free block
            break;
        regs.eax = 0x0100;
        dpmi(regs);
        if (regs.carry)
            break;
    }
}

// A production's machine in the middle of its start-up: the Sound Blaster 16
// fitted and named by BLASTER, the display records fresh before and after,
// and a folder for the files a test writes.
class StartUpTest : public support::MachineTest {
protected:
    void configure(machine::Config& config) override { config.card = machine::Card::sb16; }
    void SetUp() override
    {
        support::MachineTest::SetUp();
        pc().dos.setenv("BLASTER", "A220 I5 D1 H5 T6");
        pc().dos.setenv("ULTRASND", nullptr);
        reset_display_records();
    }
    void TearDown() override { reset_display_records(); }

    support::TempDir folder;
};

} // namespace fault

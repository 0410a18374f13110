// The BIOS of the emulated PC: the data area at 400h and the default handlers
// the vectors point at after power-on, among them the timer tick (IRQ 0,
// vector 08h). Hardware notes section 9.
#pragma once

#include <cstdint>

#include "machine/cpu.h"
#include "machine/memory.h"
#include "machine/port_bus.h"

namespace machine {

constexpr uint32_t bios_tick_count = 0x46C;      // dword: ticks since midnight
constexpr uint32_t bios_midnight_flag = 0x470;   // byte: set when the count wraps
constexpr uint32_t bios_video_mode = 0x449;      // byte: current video mode
constexpr uint32_t ticks_per_day = 0x1800B0;

class Bios {
public:
    Bios(Memory& memory, PortBus& ports, Cpu& cpu);

    // Power-on set-up of the data area; the tick count starts at `ticks`
    // (the time of day the real-time clock gives, or 0 for a reproducible run).
    void reset(uint32_t ticks);

    // The vector `intno` gets at power-on.
    FarAddress default_vector(int intno) const;

    // Ticks since midnight for a host time of day in seconds.
    static uint32_t ticks_at(double seconds_since_midnight);

private:
    void timer_tick();

    Memory& memory_;
    PortBus& ports_;
    Cpu& cpu_;
    FarAddress timer_handler_, master_default_, slave_default_, irq9_redirect_, plain_return_;
};

} // namespace machine

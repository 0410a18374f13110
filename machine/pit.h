// The 8254 interval timer: three counters on ports 40h-42h, control word on
// 43h, input clock 1193182 Hz. Counter 0's output edges are IRQ 0. Counters 1
// and 2 keep their registers but drive nothing. Hardware notes section 1.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>

#include "machine/port_bus.h"

namespace machine {

constexpr uint64_t pit_clock_hz = 1193182;
constexpr uint64_t never = std::numeric_limits<uint64_t>::max();

// Fields of the control word written to port 43h, and the counter modes and
// access kinds it selects (Intel 8254 data sheet, "Control Word Format";
// hardware notes section 1).
namespace pit_control {
constexpr int select_shift = 6;      // bits 7-6: counter 0-2, or 3 for read-back
constexpr uint8_t select_readback = 3;
constexpr int access_shift = 4;      // bits 5-4
constexpr int mode_shift = 1;        // bits 3-1
constexpr uint8_t mode_mask = 7;
constexpr uint8_t bcd = 0x01;        // bit 0: four BCD digits instead of 16-bit binary
// Read-back command (select 3): a clear bit latches, bits 3-1 choose the counters.
constexpr uint8_t readback_no_count = 0x20;
constexpr uint8_t readback_no_status = 0x10;
constexpr uint8_t readback_counter(int counter) { return static_cast<uint8_t>(2 << counter); }
// Status byte of a read-back: bit 6 is null count (control word written, no count loaded yet).
constexpr uint8_t status_null_count = 0x40;
} // namespace pit_control

// Bits 5-4 of the control word: how the count is read and written.
enum class PitAccess : uint8_t { latch_command = 0, lsb = 1, msb = 2, lsb_then_msb = 3 };

// Bits 3-1: the counter's mode (110b and 111b alias modes 2 and 3).
enum class PitMode : uint8_t {
    terminal_count = 0,    // one edge when the count runs out
    one_shot = 1,          // hardware-retriggerable one-shot
    rate_generator = 2,    // one edge every N clocks
    square_wave = 3,       // one edge every N clocks, counting down by two
    software_strobe = 4,
    hardware_strobe = 5,
};

class Pit {
public:
    // `now` gives machine time in input clocks; `rescheduled` is told when a
    // port write moved counter 0's next edge (a sleeping clock must wake).
    Pit(PortBus& ports, std::function<uint64_t()> now, std::function<void()> rescheduled = {});

    // The BIOS's programming: counter 0 in mode 3 with count 0 (65536) from `start`.
    void reset(uint64_t start);

    // Machine time (input clocks) of counter 0's next output edge, or `never`.
    uint64_t next_edge();
    // Counter 0's edge due at `next_edge()` has happened: schedule the following one.
    void take_edge();

    // Counter 0's divisor in force (1..65536) and mode number (0-5), for tests.
    uint32_t divisor();
    int mode();

private:
    struct Counter {
        PitMode mode = PitMode::square_wave;
        PitAccess access = PitAccess::lsb_then_msb;
        bool bcd = false;
        uint32_t reload = 65536; // divisor in force
        uint32_t pending = 0;    // count written for the next reload (mode 2/3), 0 = none
        bool waiting = false;    // control word written, no count yet
        bool write_msb = false;  // LSB/MSB toggle of writes
        bool read_msb = false;   // and of reads
        uint16_t partial = 0;    // LSB written so far
        bool latched = false;
        uint16_t latch = 0;
        bool status_latched = false;
        uint8_t status = 0;
        uint64_t start = 0;      // machine time the current period began
        uint64_t edge = never;   // machine time of the next output edge
    };

    uint8_t read(Counter& c, uint64_t now);
    void write(Counter& c, uint8_t value, uint64_t now);
    void control(uint8_t value, uint64_t now);
    void load(Counter& c, uint32_t count, uint64_t now);
    uint16_t current_count(const Counter& c, uint64_t now) const;
    void catch_up(Counter& c, uint64_t now);

    std::function<uint64_t()> now_;
    std::function<void()> rescheduled_;
    std::mutex mutex_;
    Counter counters_[3];
    PortBus::Claim claim_;
};

} // namespace machine

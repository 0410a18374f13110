// The two 8259A interrupt controllers of the AT (master 20h/21h, slave A0h/A1h
// on master input 2), edge-triggered, fully nested. Hardware notes section 2.
#pragma once

#include <cstdint>
#include <mutex>

#include "machine/port_bus.h"

namespace machine {

class Pic {
public:
    explicit Pic(PortBus& ports);

    // Power-on state after the BIOS's programming: bases 08h/70h, slave on IR2,
    // IRQ 0, 1, 2 and 8 unmasked, reads return IRR.
    void reset();

    // An ISA request line rising: marks IRQ `irq` (0-15) requested.
    void raise(int irq);
    // The line falling before acknowledge withdraws a request still pending.
    void lower(int irq);

    // True when an interrupt is pending that the CPU would accept now.
    bool pending();
    // The CPU's acknowledge cycle: the vector of the highest-priority request
    // that is unmasked and not blocked by one in service (its ISR bit set,
    // IRR bit cleared), or -1 when there is none.
    int acknowledge();

    // Register views for tests and the debugger: [0] master, [1] slave.
    uint8_t irr(int chip);
    uint8_t isr(int chip);
    uint8_t imr(int chip);

private:
    struct Chip {
        uint8_t irr = 0, isr = 0, imr = 0;
        uint8_t base = 0;
        bool read_isr = false;
        bool auto_eoi = false;
        bool single = false;
        bool expect_icw4 = false;
        int init_step = 0; // 0 = operating, 2/3/4 = next write to the data port is that ICW
    };

    void write_command(Chip& chip, uint8_t value);
    void write_data(Chip& chip, uint8_t value);
    // Highest-priority requested level that may interrupt, or -1.
    static int eligible(const Chip& chip);
    int eligible_master();

    std::mutex mutex_;
    Chip chips_[2];
    PortBus::Claim master_claim_, slave_claim_;
};

} // namespace machine

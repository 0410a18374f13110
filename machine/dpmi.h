// The DPMI host (int 31h) of the emulated PC: DOS memory blocks, selector
// bases, real-mode interrupt simulation, memory locks and physical mappings.
// Unsupported functions fail with the carry set. Hardware notes section 6.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "machine/memory.h"
#include "machine/real_mode_regs.h"

namespace machine {

// Registers of an int 31h call. `es_edi` is the program's block at ES:EDI.
struct DpmiCall {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
    void* es_edi = nullptr;
    bool carry = false;
};

// DPMI error codes returned in AX with the carry.
constexpr uint16_t dpmi_unsupported = 0x8001;
constexpr uint16_t dpmi_out_of_memory = 0x0008;
constexpr uint16_t dpmi_invalid_selector = 0x8022;
constexpr uint16_t dpmi_invalid_address = 0x8025;

class Dpmi {
public:
    // Runs a simulated real-mode interrupt; false when nothing handles it.
    using RealModeInterrupt = std::function<bool(uint8_t intno, RealModeRegs& regs)>;

    Dpmi(Memory& memory, RealModeInterrupt real_mode_interrupt);

    // No DOS blocks, no locks, no fault injection.
    void reset();

    void call(DpmiCall& regs);

    // 0600h / 0601h on any address the program can name (linear, or a host
    // pointer of the program's own memory). Locks nest: each lock needs its unlock.
    bool lock(uint64_t start, uint64_t size);
    bool unlock(uint64_t start, uint64_t size);

    struct Region {
        uint64_t start;
        uint64_t size;
        friend bool operator==(const Region&, const Region&) = default;
    };
    // Regions locked now, in the order they were locked.
    std::vector<Region> locked_regions();
    // Fault injection: after `successes` more locks succeed, every lock fails.
    // A negative count turns the failure off.
    void fail_locks_after(int successes);

    // DOS memory (0100h) lies between these linear addresses.
    static constexpr uint32_t dos_pool_start = 0x20000;
    static constexpr uint32_t dos_pool_end = 0xA0000;

private:
    struct Block {
        uint16_t segment;
        uint32_t paragraphs;
        uint16_t selector;
    };

    void allocate_dos(DpmiCall& regs);
    void free_dos(DpmiCall& regs);
    void segment_base(DpmiCall& regs);
    void simulate_interrupt(DpmiCall& regs);
    void map_physical(DpmiCall& regs);
    void unmap_physical(DpmiCall& regs);
    static void fail(DpmiCall& regs, uint16_t code);

    Memory& memory_;
    RealModeInterrupt real_mode_interrupt_;
    std::mutex mutex_;
    std::vector<Block> blocks_; // by segment
    uint16_t next_selector_ = 0;
    std::vector<Region> locks_;
    int lock_successes_left_ = -1;
};

} // namespace machine

// DPMI functions 0006h, 0100h/0101h, 0300h, 0600h/0601h, 0800h/0801h.
#include "machine/dpmi.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "machine/cpu.h"

namespace machine {

namespace {
// Block selectors start here and step by 8, so the first three blocks after a reset get 0100h,
// 0108h and 0110h.
constexpr uint16_t first_block_selector = 0x0100;

// Joins two 16-bit register halves, as BX:CX and SI:DI carry them. The upper halves are masked
// off: high 12340001h with low 2000h gives 00012000h.
uint32_t pair(uint32_t high, uint32_t low) { return (high & 0xFFFF) << 16 | (low & 0xFFFF); }
void set_low16(uint32_t& reg, uint32_t value) { reg = (reg & 0xFFFF0000u) | (value & 0xFFFF); }
} // namespace

Dpmi::Dpmi(Memory& memory, RealModeInterrupt real_mode_interrupt)
    : memory_(memory), real_mode_interrupt_(std::move(real_mode_interrupt))
{
    reset();
}

void Dpmi::reset()
{
    std::lock_guard lock(mutex_);
    blocks_.clear();
    next_selector_ = first_block_selector;
    locks_.clear();
    lock_successes_left_ = -1;
}

void Dpmi::fail(DpmiCall& regs, uint16_t code)
{
    set_low16(regs.eax, code);
    regs.carry = true;
}

// The carry is cleared before the dispatch, so a handler that succeeds need not touch it and only
// fail() sets it.
void Dpmi::call(DpmiCall& regs)
{
    regs.carry = false;
    switch (regs.eax & 0xFFFF) {
    case 0x0006: segment_base(regs); break;
    case 0x0100: allocate_dos(regs); break;
    case 0x0101: free_dos(regs); break;
    case 0x0300: simulate_interrupt(regs); break;
    case 0x0600:
        if (!lock(pair(regs.ebx, regs.ecx), pair(regs.esi, regs.edi)))
            fail(regs, dpmi_invalid_address);
        break;
    case 0x0601:
        if (!unlock(pair(regs.ebx, regs.ecx), pair(regs.esi, regs.edi)))
            fail(regs, dpmi_invalid_address);
        break;
    case 0x0800: map_physical(regs); break;
    case 0x0801: unmap_physical(regs); break;
    default: fail(regs, dpmi_unsupported); break;
    }
}

// First fit, counted in paragraphs of 16 bytes. The blocks are walked by segment: cursor is the
// end of the block before, limit the start of the next one or the end of the pool. The empty pool
// is a single gap from 2000h to A000h, 8000h paragraphs.
void Dpmi::allocate_dos(DpmiCall& regs)
{
    std::lock_guard lock(mutex_);
    uint32_t wanted = regs.ebx & 0xFFFF;
    uint32_t cursor = dos_pool_start >> 4;
    uint32_t largest = 0;
    auto place = blocks_.end();
    bool found = false;
    for (auto it = blocks_.begin();; ++it) {
        uint32_t limit = it == blocks_.end() ? dos_pool_end >> 4 : it->segment;
        uint32_t gap = limit - cursor;
        largest = std::max(largest, gap);
        if (!found && gap >= wanted && wanted > 0) {
            place = it;
            found = true;
            break;
        }
        // The end position still had to be looked at, for the gap behind the last block. Leaving
        // here keeps the line below from dereferencing it.
        if (it == blocks_.end())
            break;
        cursor = it->segment + it->paragraphs;
    }
    if (!found) {
        fail(regs, dpmi_out_of_memory);
        // No gap ended the loop early, so largest covers the whole pool. A request for 0
        // paragraphs also ends here and learns the largest gap in BX.
        set_low16(regs.ebx, std::min<uint32_t>(largest, 0xFFFF));
        return;
    }
    Block block{static_cast<uint16_t>(cursor), wanted, next_selector_};
    next_selector_ = static_cast<uint16_t>(next_selector_ + 8);
    // Inserting before the block that bounds the gap keeps the list sorted by segment. Out of
    // order, limit - cursor could wrap to a huge gap.
    blocks_.insert(place, block);
    std::memset(memory_.conventional() + (static_cast<size_t>(block.segment) << 4), 0, static_cast<size_t>(wanted) << 4);
    set_low16(regs.eax, block.segment);
    set_low16(regs.edx, block.selector);
}

void Dpmi::free_dos(DpmiCall& regs)
{
    std::lock_guard lock(mutex_);
    uint16_t selector = static_cast<uint16_t>(regs.edx);
    auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.selector == selector; });
    if (it == blocks_.end()) {
        fail(regs, dpmi_invalid_selector);
        return;
    }
    // Dropping the entry is enough: the next allocation sees the space as part of a gap.
    blocks_.erase(it);
}

// The program's own code and data selectors have base 0; others must belong to a DOS block. A
// block at segment 2010h has base 20100h, returned as CX = 2 and DX = 0100h.
void Dpmi::segment_base(DpmiCall& regs)
{
    uint16_t selector = static_cast<uint16_t>(regs.ebx);
    uint32_t base = 0;
    if (selector != program_code_selector && selector != program_data_selector) {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.selector == selector; });
        if (it == blocks_.end()) {
            fail(regs, dpmi_invalid_selector);
            return;
        }
        base = static_cast<uint32_t>(it->segment) << 4;
    }
    set_low16(regs.ecx, base >> 16);
    set_low16(regs.edx, base);
}

void Dpmi::simulate_interrupt(DpmiCall& regs)
{
    if (!regs.es_edi) {
        fail(regs, dpmi_invalid_address);
        return;
    }
    RealModeRegs call;
    // The handler works on a copy, which goes back only when it succeeds, so a failed call leaves
    // the program's block as it was.
    std::memcpy(&call, regs.es_edi, sizeof call);
    if (!real_mode_interrupt_ || !real_mode_interrupt_(static_cast<uint8_t>(regs.ebx), call)) {
        fail(regs, dpmi_unsupported);
        return;
    }
    std::memcpy(regs.es_edi, &call, sizeof call);
}

void Dpmi::map_physical(DpmiCall& regs)
{
    uint32_t linear = memory_.map_physical(pair(regs.ebx, regs.ecx), pair(regs.esi, regs.edi));
    if (linear == 0) {
        fail(regs, dpmi_invalid_address);
        return;
    }
    set_low16(regs.ebx, linear >> 16);
    set_low16(regs.ecx, linear);
}

void Dpmi::unmap_physical(DpmiCall& regs)
{
    if (!memory_.unmap_physical(pair(regs.ebx, regs.ecx)))
        fail(regs, dpmi_invalid_address);
}

bool Dpmi::lock(uint64_t start, uint64_t size)
{
    std::lock_guard lock(mutex_);
    // The count is negative for no limit and 0 for failing; a positive one runs down. After
    // fail_locks_after(2) two locks succeed and the third fails.
    if (lock_successes_left_ == 0)
        return false;
    if (lock_successes_left_ > 0)
        lock_successes_left_--;
    locks_.push_back({start, size});
    return true;
}

bool Dpmi::unlock(uint64_t start, uint64_t size)
{
    std::lock_guard lock(mutex_);
    // Start and size must both match a recorded lock exactly. Searching from the back removes the
    // newest of equal locks.
    auto it = std::find(locks_.rbegin(), locks_.rend(), Region{start, size});
    if (it == locks_.rend())
        return false;
    // The base of a reverse iterator lies one past the element it names, so it is advanced once
    // before being converted for erase.
    locks_.erase(std::next(it).base());
    return true;
}

std::vector<Dpmi::Region> Dpmi::locked_regions()
{
    std::lock_guard lock(mutex_);
    return locks_;
}

void Dpmi::fail_locks_after(int successes)
{
    std::lock_guard lock(mutex_);
    lock_successes_left_ = successes;
}

} // namespace machine

// Interrupt flag, gate and vectors.
#include "machine/cpu.h"

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

namespace machine {

namespace {
// Counted per thread, so in_handler is true only on the thread that is running a handler, and a
// nested interrupt does not end the outer one's state early.
thread_local int handler_depth = 0;

// Puts the selector above the 32-bit offset so that a vector fits one atomic word and no reader
// sees half of an update: selector 8 with offset 10h becomes 800000010h.
uint64_t pack(FarAddress a) { return static_cast<uint64_t>(a.selector) << 32 | a.offset; }
FarAddress unpack(uint64_t v) { return {static_cast<uint32_t>(v), static_cast<uint16_t>(v >> 32)}; }

[[noreturn]] void bad_address(FarAddress target)
{
    std::fprintf(stderr, "machine: far jump to %04Xh:%08Xh, where no code lies\n", target.selector, target.offset);
    std::abort();
}
} // namespace

Cpu::Cpu() = default;

// In threaded mode a cleared interrupt flag means the gate is held, so it is released before the
// flag is set again. The enable listener is not called.
void Cpu::reset(std::function<FarAddress(int)> default_vector)
{
    if (!interrupt_flag_.load() && threaded_.load())
        gate_.unlock();
    interrupt_flag_.store(true);
    for (int i = 0; i < 256; i++)
        vectors_[i].store(pack(default_vector(i)));
}

// Change this only while interrupts are enabled: the gate is locked on disabling and unlocked on
// enabling according to the value at that moment, and a switch in between would unbalance the two.
void Cpu::set_threaded(bool threaded) { threaded_.store(threaded); }

void Cpu::set_enable_listener(std::function<void()> listener) { enable_listener_ = std::move(listener); }

bool Cpu::in_handler() { return handler_depth > 0; }

// Does nothing inside a handler or when interrupts are already off, so repeated calls lock the
// gate only once.
void Cpu::disable_interrupts()
{
    if (in_handler() || !interrupt_flag_.load(std::memory_order_relaxed))
        return;
    if (threaded_.load(std::memory_order_relaxed)) {
        // Let a waiting delivery go first, so a program that toggles the flag
        // in a tight loop cannot starve interrupts.
        while (gate_wanted_.load(std::memory_order_acquire) > 0)
            std::this_thread::yield();
        gate_.lock();
    }
    interrupt_flag_.store(false, std::memory_order_release);
}

void Cpu::enable_interrupts()
{
    if (in_handler() || interrupt_flag_.load(std::memory_order_relaxed))
        return;
    // The flag is set before the gate opens, so the next thread to take the gate finds interrupts
    // enabled.
    interrupt_flag_.store(true, std::memory_order_release);
    if (threaded_.load(std::memory_order_relaxed))
        gate_.unlock();
    // Runs after the gate has been released, so the listener is not called with it held.
    if (enable_listener_)
        enable_listener_();
}

// Leaves the same state as enable_interrupts but does not notify the listener.
void Cpu::abandon_gate()
{
    if (in_handler() || interrupt_flag_.load(std::memory_order_relaxed))
        return;
    interrupt_flag_.store(true, std::memory_order_release);
    if (threaded_.load(std::memory_order_relaxed))
        gate_.unlock();
}

// Announces itself before blocking, which makes disable_interrupts yield; the count drops only
// once the gate is held.
void Cpu::lock_gate()
{
    gate_wanted_.fetch_add(1, std::memory_order_acq_rel);
    gate_.lock();
    gate_wanted_.fetch_sub(1, std::memory_order_acq_rel);
}

void Cpu::unlock_gate() { gate_.unlock(); }

FarAddress Cpu::vector(int intno) const { return unpack(vectors_[intno & 0xFF].load(std::memory_order_acquire)); }

void Cpu::set_vector(int intno, FarAddress target) { vectors_[intno & 0xFF].store(pack(target), std::memory_order_release); }

// Registers a routine on first use and returns the same address on later calls. Addresses lie
// routine_stride apart, which lets call turn an offset back into an index.
FarAddress Cpu::code_address(ProgramRoutine routine)
{
    size_t count = program_routine_count_.load(std::memory_order_acquire);
    for (size_t i = 0; i < count; i++)
        if (program_routines_[i].load(std::memory_order_relaxed) == routine)
            return {static_cast<uint32_t>(program_code_base + i * routine_stride), program_code_selector};
    if (count == max_program_routines) {
        std::fprintf(stderr, "machine: more than %zu interrupt routines in the program\n", max_program_routines);
        std::abort();
    }
    // The slot is filled before the count is published, so a thread that sees the new count in
    // call also sees the routine.
    program_routines_[count].store(routine, std::memory_order_relaxed);
    program_routine_count_.store(count + 1, std::memory_order_release);
    return {static_cast<uint32_t>(program_code_base + count * routine_stride), program_code_selector};
}

FarAddress Cpu::add_host_routine(std::function<void()> routine)
{
    host_routines_.push_back(std::move(routine));
    return {static_cast<uint32_t>((host_routines_.size() - 1) * routine_stride), host_code_selector};
}

// Reverses the address arithmetic of code_address and add_host_routine. An offset between two
// strides, an index past the registered routines or an unknown selector aborts the program.
void Cpu::call(FarAddress target)
{
    if (target.offset % routine_stride != 0)
        bad_address(target);
    if (target.selector == program_code_selector && target.offset >= program_code_base) {
        size_t index = (target.offset - program_code_base) / routine_stride;
        if (index >= program_routine_count_.load(std::memory_order_acquire))
            bad_address(target);
        program_routines_[index].load(std::memory_order_relaxed)();
        return;
    }
    if (target.selector == host_code_selector) {
        size_t index = target.offset / routine_stride;
        if (index >= host_routines_.size())
            bad_address(target);
        host_routines_[index]();
        return;
    }
    bad_address(target);
}

// Raising the depth makes the handler's own attempts to switch interrupts do nothing. A plain
// call, such as the one Bios::timer_tick makes to vector 1Ch, leaves the depth as it is.
void Cpu::run_interrupt(int intno)
{
    handler_depth++;
    call(vector(intno));
    handler_depth--;
}

} // namespace machine

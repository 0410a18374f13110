// What the emulated PC's processor contributes: the program's interrupt flag,
// the protected-mode interrupt vectors and the far addresses of code that a
// vector or a far jump can name. Program code is plain C++ functions given
// far addresses in the program's code segment; host code (the BIOS's own
// handlers) lives in a segment of its own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace machine {

struct FarAddress {
    uint32_t offset = 0;
    uint16_t selector = 0;
    friend bool operator==(FarAddress, FarAddress) = default;
};

constexpr uint16_t program_code_selector = 0x0008;
constexpr uint16_t program_data_selector = 0x0010;
constexpr uint16_t host_code_selector = 0x0018;

class Cpu {
public:
    using ProgramRoutine = void (*)();

    Cpu();

    // Power-on: interrupts enabled, every vector pointing at `default_vector(intno)`.
    void reset(std::function<FarAddress(int intno)> default_vector);

    // With `threaded` an interrupt may arrive on another thread: disabling
    // interrupts then takes the gate that delivery takes, so no handler runs
    // inside a section the program runs with interrupts disabled.
    void set_threaded(bool threaded);
    // Called on the program thread when it enables interrupts again.
    void set_enable_listener(std::function<void()> listener);

    // cli / sti of the program. Inside a handler they change nothing: the
    // handler's return restores the flag, and handlers never nest.
    void disable_interrupts();
    void enable_interrupts();
    bool interrupts_enabled() const { return interrupt_flag_.load(std::memory_order_acquire); }
    static bool in_handler();

    FarAddress vector(int intno) const;
    void set_vector(int intno, FarAddress target);

    // The far address of a program function (stable for the run).
    FarAddress code_address(ProgramRoutine routine);
    // Host code: registered once when the machine is built.
    FarAddress add_host_routine(std::function<void()> routine);

    // Runs the code at `target` (a far call or the jump of a chaining handler).
    // An address that names no code stops the machine with a message.
    void call(FarAddress target);
    // Runs the handler of `intno` as the CPU does for an accepted interrupt.
    void run_interrupt(int intno);

    // The program ends with interrupts disabled: give the gate up (no delivery follows).
    void abandon_gate();

    // Delivery side of the gate (the machine thread with the real clock).
    void lock_gate();
    void unlock_gate();

private:
    static constexpr uint32_t program_code_base = 0x1000;
    static constexpr uint32_t routine_stride = 0x10;
    static constexpr size_t max_program_routines = 256;

    std::atomic<bool> interrupt_flag_{true};
    std::atomic<bool> threaded_{false};
    std::atomic<int> gate_wanted_{0};
    std::mutex gate_;
    std::function<void()> enable_listener_;

    std::array<std::atomic<uint64_t>, 256> vectors_{};
    std::array<std::atomic<ProgramRoutine>, max_program_routines> program_routines_{};
    std::atomic<size_t> program_routine_count_{0};
    std::vector<std::function<void()>> host_routines_;
};

} // namespace machine

// The emulated PC: memory, port bus, processor interrupt state, the 8259 pair,
// the 8254 timer, keyboard, BIOS, DPMI host and DOS, and the clock that drives
// them. One machine per process (`the_machine()`); `boot` gives a fresh one.
//
// Threads and time. The program runs on its own thread (the process's main
// thread for the productions). With the real clock a machine thread follows
// the host's monotonic clock: it runs the timer, advances the devices and
// delivers interrupts by running the installed protected-mode handlers. With
// the stepped clock there is no machine thread: time moves at the program's
// keyboard polls and everything due runs then, on the program thread, in
// machine-time order. Either way a handler never runs while the program has
// interrupts disabled, and never two at once.
//
// Devices (sound cards, DMA) plug in with `add_device`: the machine calls the
// device's advance function with a machine time, the device consumes exactly
// up to that moment (raising its IRQ where an event falls) and answers when it
// next needs to run. Advance calls hold the port bus lock, so they never
// overlap the device's own port handlers. Device families wire themselves in
// at boot: machine/devices.cpp calls `install_video(Machine&)` (declared in
// machine/video/install.h) and `install_sound(Machine&)` (machine/sound_install.h);
// an install function reads `config()`, creates its devices with `attach`, and
// sets `video_bios`, `frame_listener` and `exit_hooks`.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "machine/bios.h"
#include "machine/config.h"
#include "machine/cpu.h"
#include "machine/dos.h"
#include "machine/dpmi.h"
#include "machine/host/clock.h"
#include "machine/keyboard.h"
#include "machine/memory.h"
#include "machine/pic.h"
#include "machine/pit.h"
#include "machine/port_bus.h"
#include "machine/real_mode_regs.h"

namespace machine {

// A device's advance function: consume up to machine time `until` (timer
// ticks), return the machine time of the device's next event (`no_event` when
// it has none). Whole ticks both ways, so an event falls on the tick it names.
using DeviceAdvance = std::function<uint64_t(uint64_t until)>;
constexpr uint64_t no_event = never;

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Power-on reset with `config`: attached devices and hooks dropped, memory
    // cleared, BIOS data area set up, vectors to the BIOS defaults, interrupt
    // controllers and timer reset, devices installed, clock (and thread) started.
    // Memory never moves: pointers into it stay valid across boots.
    void boot(const Config& config);
    const Config& config() const { return config_; }

    Memory memory;
    PortBus ports;
    Cpu cpu;
    Pic pic;
    Pit pit;
    Keyboard keyboard;
    Bios bios;
    Dpmi dpmi;
    Dos dos;

    // A simulated int 10h (DPMI 0300h with BL = 10h); empty: int 10h does nothing.
    std::function<void(RealModeRegs&)> video_bios;
    // Called on the program thread when the program completes a frame, before
    // the stepped clock accounts for it.
    std::function<void()> frame_listener;
    // Run in order at DOS exit, after the machine thread stopped (finish files,
    // close windows). Cleared at boot.
    std::vector<std::function<void()>> exit_hooks;
    // Asked at DOS exit, before the hooks: each names what its device was left
    // doing that a program must undo before it exits (an empty text: nothing).
    // The machine reports every answer on stderr, as a real PC would misbehave.
    // Cleared at boot.
    std::vector<std::function<std::string()>> exit_checks;
    // Meant for fuzz harnesses, which run many programs in one process: when
    // set, DOS exit calls it with the exit code after the exit hooks, on the
    // program thread, instead of ending the process. It throws (or jumps) back
    // into the harness, which boots the machine again before the next run; if
    // it returns, the exit goes on as usual. Kept across boots.
    std::function<void(int code)> exit_trap;

    // A device's interrupt request line (ISA, edge-triggered: a raise marks the
    // IRQ requested). Delivery follows as soon as interrupts allow.
    void raise_irq(int irq);
    void lower_irq(int irq);

    // Machine time since boot.
    double now_s() const { return static_cast<double>(clock_.now()) / static_cast<double>(pit_clock_hz); }
    uint64_t now_ticks() const { return clock_.now(); }
    bool stepped() const { return clock_.stepped(); }

    // Devices (see above). The id removes the device again; all are dropped at boot.
    int add_device(DeviceAdvance advance);
    void remove_device(int id);
    // A port write changed when a device's next event falls: ask it again. In
    // step mode a device completes what a program busy-waits on at once (it
    // raises its IRQ from the port handler; delivery follows the access).
    void device_changed();

    // Keeps a device object alive until the next boot (destroyed newest first).
    template <class T, class... Args>
    T& attach(Args&&... args)
    {
        auto part = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *part;
        parts_.push_back({std::type_index(typeid(T)), std::move(part)});
        return ref;
    }

    // The newest attached device object of type T, or null.
    template <class T>
    T* attached()
    {
        for (auto it = parts_.rbegin(); it != parts_.rend(); ++it)
            if (it->type == std::type_index(typeid(T)))
                return static_cast<T*>(it->object.get());
        return nullptr;
    }

    // ---- Called by the program through the platform door ----
    // Keyboard poll (int 21h 0Bh): the stepped clock's step; pacing of idle
    // polling with the real clock. True while a key is waiting.
    bool poll_keyboard();
    // The program completed a frame.
    void frame_completed();
    // After a port access: interrupts that it raised are taken now (stepped clock).
    void after_io();
    // DOS exit: stop the machine, run the exit hooks, flush, end the process.
    [[noreturn]] void exit(int code);
    // The host ends the run (a failed output, a wait that cannot end, a
    // signal): says why on stderr (unless `why` is empty), then exits as DOS
    // exit does, but without reporting what the program left set up (it did
    // not choose to stop there).
    [[noreturn]] void end_run(int code, const std::string& why);
    // An output (a capture file, the frame log) failed and has said why; any
    // thread, any lock held. The run ends at the program's next keyboard poll
    // or frame (or, at exit, with exit code 1 where the program's was 0).
    void output_failed() { output_failed_.store(true); }
    // Simulated real-mode interrupt of DPMI 0300h.
    bool real_mode_interrupt(uint8_t intno, RealModeRegs& regs);

private:
    struct Device {
        int id;
        DeviceAdvance advance;
        uint64_t next; // machine time of its next event
    };

    void stop_thread();
    void start_thread();
    void thread_main();
    // Runs everything due up to `until` in machine-time order.
    void run_until(uint64_t until);
    // Asks every device for its state at `at`; returns the earliest next event.
    uint64_t advance_devices(uint64_t at);
    uint64_t next_event();
    // Runs handlers while the controllers let interrupts through.
    void deliver();
    // At exit: reports on stderr what the program left set up (exit_checks).
    void report_left_over();
    bool may_deliver_on_program_thread() const;
    // Stepped clock: a key can still come (a script, a window, standard input).
    bool key_may_come();
    // Stepped clock, after a poll that moved time from `before` without a
    // frame: ends a wait for a key that cannot come once it lasted a minute.
    void count_hopeless_wait(uint64_t before, bool frame);
    void pace_idle_polls();
    // Opens (truncates) the MACHINE_FRAMELOG file; ends the process when it cannot.
    void open_frame_log();

    Config config_;
    Clock clock_;

    std::mutex devices_mutex_;
    std::vector<Device> devices_;
    int next_device_id_ = 1;

    std::thread thread_;
    std::mutex wake_mutex_;
    std::condition_variable wake_;
    bool wake_pending_ = false;
    bool stopping_ = false;

    std::atomic<bool> frame_pending_{false};
    bool delivering_ = false;
    std::chrono::steady_clock::time_point last_poll_end_{};
    int quick_polls_ = 0;
    uint64_t hopeless_wait_ = 0; // machine time spent polling for a key that cannot come
    std::atomic<bool> ended_by_host_{false};
    std::atomic<bool> output_failed_{false};
    // Program thread: ends the run when an output failed or a signal came.
    void end_run_if_asked();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> frame_log_{nullptr, &std::fclose}; // MACHINE_FRAMELOG

    struct Part {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    std::vector<Part> parts_; // last: dies before the bus
};

// The process's machine, built on first use (headless, real clock). Not to be
// called from static initialisers: the devices it installs have statics of their own.
Machine& the_machine();

// The PC's conventional memory (Memory::conventional_size bytes). It exists
// before the machine is built, so static initialisers may take pointers into it.
uint8_t* conventional_memory_block();

} // namespace machine

// The machine: boot, the event loop of machine time, interrupt delivery, exit.
#include "machine/machine.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sys/prctl.h>

#include "machine/devices.h"

namespace machine {

namespace {
// Polls closer together than this, many times in a row, are a program that
// does nothing but wait for a key; with the real clock it then sleeps.
constexpr auto idle_poll_gap = std::chrono::microseconds(5);
constexpr int idle_poll_run = 64;
constexpr auto idle_sleep = std::chrono::milliseconds(1);

thread_local bool on_machine_thread = false;

// SIGINT or SIGTERM received (0: none). The first one asks the machine to end
// the run with its outputs complete; a second one ends the process at once.
std::atomic<int> ending_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void on_ending_signal(int signal)
{
    ending_signal.store(signal);
    std::signal(signal, SIG_DFL);
}

// With the real clock, how long a signal waits for the program's next poll or
// frame before the machine thread ends the run itself.
constexpr auto signal_grace = std::chrono::seconds(1);

std::string ended_by(int signal)
{
    return std::string("ended by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + "; the outputs are complete";
}

void catch_ending_signals()
{
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        sigaction(signal, nullptr, &old);
        if (old.sa_handler != SIG_IGN) // a shell's background job keeps ignoring Ctrl-C
            sigaction(signal, &action, nullptr);
    }
}

double seconds_since_local_midnight()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
}
} // namespace

uint8_t* conventional_memory_block()
{
    alignas(4096) static uint8_t block[Memory::conventional_size];
    return block;
}

Machine::Machine()
    : memory(conventional_memory_block()),
      pic(ports),
      pit(ports, [this] { return clock_.now(); }, [this] { device_changed(); }),
      bios(memory, ports, cpu),
      dpmi(memory, [this](uint8_t intno, RealModeRegs& regs) { return real_mode_interrupt(intno, regs); })
{
    cpu.set_enable_listener([this] {
        if (clock_.stepped())
            deliver();
    });
}

Machine::~Machine() { stop_thread(); }

void Machine::boot(const Config& config)
{
    cpu.abandon_gate(); // a caller with interrupts disabled would hold the thread at the gate
    stop_thread();
    cpu.set_threaded(false);
    while (!parts_.empty())
        parts_.pop_back();
    {
        std::lock_guard lock(devices_mutex_);
        devices_.clear();
    }
    video_bios = {};
    frame_listener = {};
    exit_hooks.clear();
    exit_checks.clear();

    config_ = config;
    ports.debug = config.debug;
    open_frame_log();
    memory.reset();
    bool stepped = config.clock.kind == ClockSetting::Kind::step;
    bios.reset(stepped ? 0 : Bios::ticks_at(seconds_since_local_midnight()));
    cpu.reset([this](int intno) { return bios.default_vector(intno); });
    pic.reset();
    keyboard.reset(config.key_times_s);
    dpmi.reset();
    dos.reset(config);
    frame_pending_.store(false);
    quick_polls_ = 0;
    hopeless_wait_ = 0;
    ended_by_host_ = false;
    output_failed_ = false;
    catch_ending_signals();
    if (stepped)
        clock_.start_stepped(config.clock.step_fps);
    else
        clock_.start_real();
    pit.reset(0);

    install_devices(*this);

    if (!stepped) {
        cpu.set_threaded(true);
        start_thread();
    }
}

void Machine::open_frame_log()
{
    frame_log_.reset();
    if (config_.frame_log.empty())
        return;
    frame_log_.reset(host_fopen(config_.frame_log.c_str(), "w"));
    if (!frame_log_) {
        // A bad host setting, like a malformed MACHINE_* value: nothing ran yet.
        std::fprintf(stderr, "MACHINE_FRAMELOG: cannot create \"%s\": %s\n", config_.frame_log.c_str(),
                     std::strerror(errno));
        std::fflush(nullptr);
        std::_Exit(2);
    }
}

void Machine::raise_irq(int irq)
{
    pic.raise(irq);
    if (!clock_.stepped())
        device_changed();
}

void Machine::lower_irq(int irq) { pic.lower(irq); }

int Machine::add_device(DeviceAdvance advance)
{
    int id;
    {
        std::lock_guard lock(devices_mutex_);
        id = next_device_id_++;
        devices_.push_back({id, std::move(advance), 0});
    }
    device_changed();
    return id;
}

void Machine::remove_device(int id)
{
    std::lock_guard lock(devices_mutex_);
    std::erase_if(devices_, [&](const Device& d) { return d.id == id; });
}

void Machine::device_changed()
{
    if (clock_.stepped())
        return; // asked again at every step
    {
        std::lock_guard lock(wake_mutex_);
        wake_pending_ = true;
    }
    wake_.notify_one();
}

uint64_t Machine::advance_devices(uint64_t at)
{
    auto bus = ports.hold();
    std::lock_guard lock(devices_mutex_);
    uint64_t earliest = never;
    for (auto& device : devices_) {
        device.next = std::max(device.advance(at), at + 1);
        earliest = std::min(earliest, device.next);
    }
    return earliest;
}

uint64_t Machine::next_event()
{
    uint64_t next = pit.next_edge();
    std::lock_guard lock(devices_mutex_);
    for (const auto& device : devices_)
        next = std::min(next, device.next);
    return next;
}

void Machine::run_until(uint64_t until)
{
    uint64_t devices_next = advance_devices(std::min(clock_.now(), until));
    for (;;) {
        uint64_t edge = pit.next_edge();
        uint64_t at = std::min(edge, devices_next);
        if (at > until)
            break;
        if (clock_.stepped())
            clock_.set(at);
        if (devices_next <= at)
            devices_next = advance_devices(at);
        if (edge == at) {
            pit.take_edge();
            pic.raise(0);
        }
        deliver();
    }
    if (clock_.stepped())
        clock_.set(until);
    advance_devices(until);
}

bool Machine::may_deliver_on_program_thread() const { return cpu.interrupts_enabled() && !Cpu::in_handler(); }

void Machine::deliver()
{
    if (clock_.stepped() && !may_deliver_on_program_thread())
        return;
    if (delivering_)
        return;
    delivering_ = true;
    for (int intno; (intno = pic.acknowledge()) >= 0;)
        cpu.run_interrupt(intno);
    delivering_ = false;
}

void Machine::start_thread()
{
    {
        std::lock_guard lock(wake_mutex_);
        stopping_ = false;
        wake_pending_ = false;
    }
    thread_ = std::thread([this] { thread_main(); });
}

void Machine::stop_thread()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(wake_mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void Machine::thread_main()
{
    // Interrupts should arrive on time even when every core is busy: a
    // real-time priority where the host allows it, tight timer slack always.
    on_machine_thread = true;
    prctl(PR_SET_TIMERSLACK, 1UL);
    sched_param param{};
    param.sched_priority = 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

    std::chrono::steady_clock::time_point signal_seen{};
    for (;;) {
        // A program that neither polls nor draws does not see a signal: after
        // a grace the run ends from here (the program thread is left as it is).
        if (int signal = ending_signal.load()) {
            const auto now = std::chrono::steady_clock::now();
            if (signal_seen == std::chrono::steady_clock::time_point{})
                signal_seen = now;
            else if (now - signal_seen >= signal_grace && ending_signal.exchange(0) == signal)
                end_run(128 + signal, ended_by(signal) + " (the program was not polling)");
        }
        // Awake at least every 100 ms, to see a signal the program does not.
        const uint64_t next = std::min(next_event(), clock_.now() + pit_clock_hz / 10);
        {
            std::unique_lock lock(wake_mutex_);
            wake_.wait_until(lock, clock_.host_time(next), [this] { return stopping_ || wake_pending_; });
            if (stopping_)
                return;
            wake_pending_ = false;
        }
        cpu.lock_gate();
        run_until(clock_.now());
        deliver();
        cpu.unlock_gate();
    }
}

void Machine::end_run_if_asked()
{
    if (int signal = ending_signal.exchange(0))
        end_run(128 + signal, ended_by(signal));
    if (output_failed_.load())
        end_run(1, ""); // the output said why
}

bool Machine::poll_keyboard()
{
    end_run_if_asked();
    if (!clock_.stepped()) {
        pace_idle_polls();
        keyboard.advance(now_s());
        return keyboard.waiting();
    }
    const uint64_t before = clock_.now();
    const bool frame = frame_pending_.exchange(false);
    run_until(clock_.next_step(frame));
    keyboard.advance(now_s());
    count_hopeless_wait(before, frame);
    return keyboard.waiting();
}

bool Machine::key_may_come()
{
    return config_.video.kind == VideoSetting::Kind::window || keyboard.waiting() ||
           keyboard.scripted_keys_left() || !dos.standard_input.ended();
}

void Machine::count_hopeless_wait(uint64_t before, bool frame)
{
    // A program that draws frames is running its show, not waiting.
    if (config_.hopeless_wait_s <= 0 || frame || key_may_come()) {
        hopeless_wait_ = 0;
        return;
    }
    hopeless_wait_ += clock_.now() - before;
    if (static_cast<double>(hopeless_wait_) >= config_.hopeless_wait_s * static_cast<double>(pit_clock_hz)) {
        char why[200];
        std::snprintf(why, sizeof why,
                      "the program waited %g s of machine time for a key that cannot come (no MACHINE_KEYS left, "
                      "no window, standard input at its end)",
                      config_.hopeless_wait_s);
        end_run(3, why);
    }
}

void Machine::pace_idle_polls()
{
    auto now = std::chrono::steady_clock::now();
    if (now - last_poll_end_ < idle_poll_gap)
        quick_polls_++;
    else
        quick_polls_ = 0;
    if (quick_polls_ >= idle_poll_run)
        keyboard.wait_for_key(idle_sleep);
    last_poll_end_ = std::chrono::steady_clock::now();
}

void Machine::frame_completed()
{
    end_run_if_asked();
    if (frame_log_) {
        // Flushed per line: a capture watches the file grow.
        if (std::fprintf(frame_log_.get(), "%.6f\n", now_s()) < 0 || std::fflush(frame_log_.get()) != 0) {
            std::fprintf(stderr, "machine: MACHINE_FRAMELOG: cannot write \"%s\": %s\n", config_.frame_log.c_str(),
                         std::strerror(errno));
            frame_log_.reset();
            end_run(1, "");
        }
    }
    if (frame_listener)
        frame_listener();
    frame_pending_.store(true);
}

void Machine::after_io()
{
    if (clock_.stepped() && pic.pending())
        deliver();
}

bool Machine::real_mode_interrupt(uint8_t intno, RealModeRegs& regs)
{
    if (intno == 0x10) {
        if (video_bios)
            video_bios(regs);
        return true;
    }
    return false;
}

void Machine::exit(int code)
{
    if (!on_machine_thread) {
        cpu.abandon_gate(); // the machine thread may wait at it
        stop_thread();
    }
    // What a failing host output left set up is no fault of the program.
    if (!ended_by_host_ && !output_failed_)
        report_left_over();
    if (!exit_trap) // a harness running many programs has no use for it
        dos.files.report(MACHINE_BUILD_CONTENT_DIR);
    auto hooks = std::move(exit_hooks);
    exit_hooks.clear();
    for (auto& hook : hooks)
        hook();
    if (output_failed_ && code == 0)
        code = 1; // an output could not be completed
    if (!on_machine_thread)
        dos.files.close_all(); // the program thread, still running, may be reading one
    if (exit_trap && !on_machine_thread)
        exit_trap(code);
    std::fflush(nullptr);
    if (on_machine_thread)
        std::_Exit(code); // the program thread still runs: no static destructors
    std::exit(code);
}

void Machine::end_run(int code, const std::string& why)
{
    if (!why.empty())
        std::fprintf(stderr, "machine: %s\n", why.c_str());
    ended_by_host_ = true;
    exit(code);
}

void Machine::report_left_over()
{
    std::vector<std::string> left;
    if (cpu.vector(8) != bios.default_vector(8))
        left.push_back("the timer interrupt (vector 8) still pointing into the program");
    if (pit.divisor() != 65536)
        left.push_back("the timer still programmed with divisor " + std::to_string(pit.divisor()));
    for (auto& check : exit_checks)
        if (std::string what = check(); !what.empty())
            left.push_back(std::move(what));
    for (const auto& what : left)
        std::fprintf(stderr, "machine: the program exited with %s\n", what.c_str());
}

Machine& the_machine()
{
    static Machine machine;
    static bool booted = [] {
        machine.boot(Config{});
        return true;
    }();
    (void)booted;
    return machine;
}

} // namespace machine

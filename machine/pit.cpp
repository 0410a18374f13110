// 8254 counters. A counter keeps the start of its current period and derives
// its count from machine time, so stepped and real clocks drive it alike.
#include "machine/pit.h"

#include <utility>

namespace machine {

namespace {
// Derives 8254 counter values from machine time instead of ticking. load records a start, a
// divisor and the next edge, and current_count works out the count from the time since that start.
// Counter 0 passes from period to period through take_edge, while catch_up moves the other two
// forward when they are read or latched. The port handlers and the public calls share one mutex,
// which the private helpers expect to be held.
uint32_t from_bcd(uint32_t count)
{
    return (count >> 12 & 0xF) * 1000 + (count >> 8 & 0xF) * 100 + (count >> 4 & 0xF) * 10 + (count & 0xF);
}

// Modes 2 and 3 reload the count at every period's end; the others count once.
bool periodic(PitMode mode) { return mode == PitMode::rate_generator || mode == PitMode::square_wave; }

// Each decimal digit takes four bits, so 1234 becomes 1234h. The modulo turns the full BCD count
// of 10000 into 0, which is how it reads on the port.
uint16_t to_bcd(uint32_t value)
{
    value %= 10000;
    return static_cast<uint16_t>(value / 1000 << 12 | value / 100 % 10 << 8 | value / 10 % 10 << 4 | value % 10);
}
} // namespace

Pit::Pit(PortBus& ports, std::function<uint64_t()> now, std::function<void()> rescheduled)
    : now_(std::move(now)), rescheduled_(std::move(rescheduled))
{
    reset(0);
    claim_ = ports.claim(
        0x40, 4,
        [this](uint16_t port) -> uint8_t {
            std::lock_guard lock(mutex_);
            if (port == 0x43)
                return 0xFF;
            return read(counters_[port - 0x40], now_());
        },
        [this](uint16_t port, uint8_t value) {
            uint64_t edge_before, edge_after;
            {
                std::lock_guard lock(mutex_);
                uint64_t now = now_();
                edge_before = counters_[0].edge;
                if (port == 0x43)
                    control(value, now);
                else
                    write(counters_[port - 0x40], value, now);
                edge_after = counters_[0].edge;
            }
            // The callback runs after the mutex is released, so it may call next_edge without
            // locking against itself.
            if (edge_after != edge_before && rescheduled_)
                rescheduled_();
        });
}

void Pit::reset(uint64_t start)
{
    std::lock_guard lock(mutex_);
    for (auto& c : counters_) {
        c = Counter{};
        c.start = start;
    }
    // Counter 0 gets an edge at once; the other two stay at `never` until a count is loaded.
    counters_[0].edge = start + 65536;
}

void Pit::catch_up(Counter& c, uint64_t now)
{
    // Periods that ended before `now` without being taken (counters 1 and 2,
    // or a read between edges) move the period start forward.
    if (periodic(c.mode)) {
        // Counter 0 is left out because take_edge has to see its edges, and skipping one here
        // would lose an interrupt. For the others, a divisor of 1000 started at 0 and read at 2500
        // moves the start to 2000 and the edge to 3000.
        while (c.edge != never && c.edge <= now && &c != &counters_[0]) {
            c.start = c.edge;
            if (c.pending) {
                c.reload = c.pending;
                c.pending = 0;
            }
            c.edge = c.start + c.reload;
        }
    }
}

uint16_t Pit::current_count(const Counter& c, uint64_t now) const
{
    if (c.waiting)
        return static_cast<uint16_t>(c.reload);
    // A time before the start counts as nothing elapsed, which keeps the unsigned difference from
    // wrapping.
    uint64_t elapsed = now >= c.start ? now - c.start : 0;
    uint32_t value;
    if (!periodic(c.mode)) {
        // These modes run on through zero and wrap at 16 bits: a binary count of 100 reads 65535
        // after 101 clocks.
        value = static_cast<uint32_t>((c.reload - elapsed % 65536 + 65536) % 65536);
    } else {
        // With a divisor of 1000 and 1200 clocks elapsed the count is 800. At the start of a
        // period it is the full divisor, and 65536 then reads as 0 after the cast.
        value = c.reload - static_cast<uint32_t>(elapsed % c.reload);
        if (c.mode == PitMode::square_wave)
            value &= ~1u; // mode 3 counts down by two
    }
    return static_cast<uint16_t>(c.bcd ? to_bcd(value) : value);
}

uint8_t Pit::read(Counter& c, uint64_t now)
{
    // A latched status comes out ahead of the count and leaves the byte toggle as it was.
    if (c.status_latched) {
        c.status_latched = false;
        return c.status;
    }
    catch_up(c, now);
    uint16_t value = c.latched ? c.latch : current_count(c, now);
    uint8_t byte;
    switch (c.access) {
    case PitAccess::lsb:
        byte = static_cast<uint8_t>(value);
        c.latched = false;
        break;
    case PitAccess::msb:
        byte = static_cast<uint8_t>(value >> 8);
        c.latched = false;
        break;
    default:
        byte = static_cast<uint8_t>(c.read_msb ? value >> 8 : value);
        // The latch is held until the high byte has gone out, so both halves come from the same
        // count.
        if (c.read_msb)
            c.latched = false;
        c.read_msb = !c.read_msb;
    }
    return byte;
}

void Pit::control(uint8_t value, uint64_t now)
{
    using namespace pit_control;
    int select = value >> select_shift;
    if (select == select_readback) {
        for (int i = 0; i < 3; i++) {
            if (!(value & readback_counter(i)))
                continue;
            Counter& c = counters_[i];
            catch_up(c, now);
            if (!(value & readback_no_count) && !c.latched) {
                c.latched = true;
                c.latch = current_count(c, now);
            }
            if (!(value & readback_no_status) && !c.status_latched) {
                c.status_latched = true;
                // Two-byte access, mode 3 and binary counting give 36h, or 76h while the count is
                // still awaited.
                c.status = static_cast<uint8_t>((c.waiting ? status_null_count : 0) |
                                                static_cast<int>(c.access) << access_shift |
                                                static_cast<int>(c.mode) << mode_shift | (c.bcd ? bcd : 0));
            }
        }
        return;
    }
    Counter& c = counters_[select];
    auto access = static_cast<PitAccess>(value >> access_shift & 3);
    if (access == PitAccess::latch_command) { // ignored while a latch is unread
        catch_up(c, now);
        if (!c.latched) {
            c.latched = true;
            c.latch = current_count(c, now);
        }
        return;
    }
    int mode = value >> mode_shift & mode_mask;
    if (mode > 5)
        mode -= 4; // 110b and 111b alias modes 2 and 3
    c.mode = static_cast<PitMode>(mode);
    c.access = access;
    c.bcd = value & bcd;
    c.waiting = true;
    c.write_msb = false;
    c.read_msb = false;
    c.latched = false;
    // A count still waiting for the next reload belonged to the old programming and is dropped.
    c.pending = 0;
    if (select == 0)
        c.edge = never; // the counter waits for its new count
}

void Pit::load(Counter& c, uint32_t count, uint64_t now)
{
    if (c.bcd)
        count = from_bcd(count);
    // A written zero stands for the largest count. The divisor can thus not be 0, which
    // current_count relies on when it takes the remainder, and a pending value of 0 is free to
    // mean none.
    if (count == 0)
        count = c.bcd ? 10000 : 65536;
    // A running periodic counter finishes its period on the old divisor; after a control word the
    // count is loaded at once.
    if (periodic(c.mode) && !c.waiting) {
        c.pending = count; // takes effect at the next reload
        return;
    }
    c.waiting = false;
    c.reload = count;
    c.start = now;
    c.edge = now + count; // mode 0: one edge at terminal count; 2/3: every `count` clocks
}

void Pit::write(Counter& c, uint8_t value, uint64_t now)
{
    switch (c.access) {
    case PitAccess::lsb:
        load(c, value, now);
        break;
    case PitAccess::msb:
        load(c, static_cast<uint32_t>(value) << 8, now);
        break;
    default:
        if (!c.write_msb) {
            // The first byte is just kept, and the counter changes when the second arrives: 34h
            // and then 12h load 1234h.
            c.partial = value;
            c.write_msb = true;
        } else {
            c.write_msb = false;
            load(c, static_cast<uint32_t>(c.partial | value << 8), now);
        }
    }
}

uint64_t Pit::next_edge()
{
    std::lock_guard lock(mutex_);
    return counters_[0].edge;
}

void Pit::take_edge()
{
    std::lock_guard lock(mutex_);
    Counter& c = counters_[0];
    if (c.edge == never)
        return;
    if (periodic(c.mode)) {
        // The next period starts at the edge itself and not at the time of the call, so late calls
        // add no drift.
        c.start = c.edge;
        if (c.pending) {
            c.reload = c.pending;
            c.pending = 0;
        }
        c.edge = c.start + c.reload;
    } else {
        c.edge = never; // one-shot modes
    }
}

uint32_t Pit::divisor()
{
    std::lock_guard lock(mutex_);
    return counters_[0].reload;
}

int Pit::mode()
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(counters_[0].mode);
}

} // namespace machine

// BIOS data area and default interrupt handlers.
#include "machine/bios.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace machine {

namespace {
constexpr double ticks_per_second = 1193182.0 / 65536.0; // 18.2065 Hz, divisor 65536
}

Bios::Bios(Memory& memory, PortBus& ports, Cpu& cpu) : memory_(memory), ports_(ports), cpu_(cpu)
{
    timer_handler_ = cpu_.add_host_routine([this] { timer_tick(); });
    // IRQs nobody hooked are acknowledged and otherwise ignored.
    master_default_ = cpu_.add_host_routine([this] { ports_.out8(0x20, 0x20); });
    slave_default_ = cpu_.add_host_routine([this] {
        ports_.out8(0xA0, 0x20);
        ports_.out8(0x20, 0x20);
    });
    // IRQ 9 is where the AT's second controller brings the PC's IRQ 2 line:
    // the BIOS acknowledges the slave and runs the IRQ 2 vector (int 0Ah).
    irq9_redirect_ = cpu_.add_host_routine([this] {
        ports_.out8(0xA0, 0x20);
        cpu_.call(cpu_.vector(0x0A));
    });
    plain_return_ = cpu_.add_host_routine([] {});
}

void Bios::reset(uint32_t ticks)
{
    uint8_t* bda = memory_.conventional() + 0x400;
    std::memset(bda, 0, 0x100);
    auto put16 = [&](uint32_t address, uint16_t value) {
        memory_.conventional()[address] = static_cast<uint8_t>(value);
        memory_.conventional()[address + 1] = static_cast<uint8_t>(value >> 8);
    };
    put16(0x410, 0x0027);       // equipment: FPU, colour 80x25, one floppy
    put16(0x413, 640);          // conventional memory in KB
    put16(0x41A, 0x001E);       // keyboard buffer head
    put16(0x41C, 0x001E);       // and tail: empty
    put16(0x480, 0x001E);       // keyboard buffer start
    put16(0x482, 0x003E);       // and end
    memory_.conventional()[bios_video_mode] = 3;
    put16(0x44A, 80);           // text columns
    memory_.conventional()[0x484] = 24; // text rows - 1
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(memory_.conventional() + bios_tick_count)).store(ticks);
}

FarAddress Bios::default_vector(int intno) const
{
    if (intno == 0x08)
        return timer_handler_;
    if (intno > 0x08 && intno <= 0x0F)
        return master_default_;
    if (intno == 0x71)
        return irq9_redirect_;
    if (intno >= 0x70 && intno <= 0x77)
        return slave_default_;
    return plain_return_;
}

uint32_t Bios::ticks_at(double seconds_since_midnight)
{
    auto ticks = static_cast<uint32_t>(seconds_since_midnight * ticks_per_second);
    return ticks % ticks_per_day;
}

void Bios::timer_tick()
{
    // The program reads and resets the count with single 32-bit accesses.
    std::atomic_ref<uint32_t> count(*reinterpret_cast<uint32_t*>(memory_.conventional() + bios_tick_count));
    uint32_t old = count.load();
    uint32_t next;
    do {
        next = old + 1 >= ticks_per_day ? 0 : old + 1;
    } while (!count.compare_exchange_weak(old, next));
    if (next == 0)
        std::atomic_ref<uint8_t>(memory_.conventional()[bios_midnight_flag]).store(1);
    if (!(cpu_.vector(0x1C) == plain_return_))
        cpu_.call(cpu_.vector(0x1C)); // user timer tick, before the EOI
    ports_.out8(0x20, 0x20);
}

} // namespace machine

// The real-time clock's periodic interrupt as a seconds counter: register A
// rate 6 (1024 Hz), register B bit 6 enables it, reading register C
// acknowledges it; IRQ 8 is vector 70h, behind the slave PIC's input 0.
#include "platform/dos_clock.h"

#include <cstdlib>

#include "platform/platform.h"

namespace {
// Counts timer interrupts and turns the count into seconds. dos_clock_start hooks periodic_tick
// and registers stop to run at exit; dos_clock_seconds reads 0 until ticks arrive.
constexpr uint16_t cmos_index = 0x70, cmos_data = 0x71;
constexpr uint8_t register_a = 0x0A, register_b = 0x0B, register_c = 0x0C;
constexpr uint8_t periodic_enable = 0x40;
constexpr int rtc_vector = 0x70;
constexpr double rate_hz = 1024.0;

volatile uint32_t periodic_count = 0;
FarPtr old_vector;
uint8_t old_register_b = 0;
uint8_t old_slave_mask = 0;
bool running = false;

uint8_t read_cmos(uint8_t reg)
{
    outp8(cmos_index, reg);
    return inp8(cmos_data);
}

void write_cmos(uint8_t reg, uint8_t value)
{
    outp8(cmos_index, reg);
    outp8(cmos_data, value);
}

void periodic_tick()
{
    periodic_count = periodic_count + 1;
    read_cmos(register_c);
    // The slave and then the master PIC need an end of interrupt, or further ones stay blocked.
    outp8(0xA0, 0x20);
    outp8(0x20, 0x20);
}

void stop()
{
    if (!running)
        return;
    // A tick between a CMOS index write and its data access would change the index, as
    // periodic_tick selects register C itself.
    disable_interrupts();
    write_cmos(register_b, old_register_b);
    outp8(0xA1, old_slave_mask);
    set_vector(rtc_vector, old_vector);
    enable_interrupts();
    dpmi_unlock(reinterpret_cast<const void*>(&periodic_tick), 256);
    running = false;
}
} // namespace

void dos_clock_start()
{
    if (running)
        return;
    // Locked before the vector is set, so the handler's code is not paged out when an interrupt
    // arrives.
    dpmi_lock(reinterpret_cast<const void*>(&periodic_tick), 256);
    disable_interrupts();
    old_vector = get_vector(rtc_vector);
    set_vector(rtc_vector, code_address(periodic_tick));
    write_cmos(register_a, static_cast<uint8_t>((read_cmos(register_a) & 0xF0) | 0x06));
    old_register_b = read_cmos(register_b);
    write_cmos(register_b, static_cast<uint8_t>(old_register_b | periodic_enable));
    // A flag still pending in register C would hold back new interrupts.
    read_cmos(register_c);
    old_slave_mask = inp8(0xA1);
    outp8(0xA1, static_cast<uint8_t>(old_slave_mask & ~0x01));
    outp8(0x21, static_cast<uint8_t>(inp8(0x21) & ~0x04)); // the cascade input
    running = true;
    enable_interrupts();
    std::atexit(stop);
}

// 1536 ticks give 1.5 seconds.
double dos_clock_seconds() { return periodic_count / rate_hz; }

// The door on the emulated PC: each operation is the machine's device or
// service that a real DOS program would reach with the same instruction.
#include "platform/platform.h"

#include <cstddef>
#include <cstring>

#include "machine/machine.h"

namespace {
machine::Machine& pc() { return machine::the_machine(); }

machine::FarAddress to_machine(FarPtr p) { return {p.offset, p.selector}; }
FarPtr to_door(machine::FarAddress a) { return {a.offset, a.selector}; }

// The program's real-mode call structure is handed to the machine's as bytes:
// both must lay out every field alike.
static_assert(sizeof(RealModeRegs) == sizeof(machine::RealModeRegs), "same real-mode call structure");
#define SAME_FIELD(field)                                                                                              \
    static_assert(offsetof(RealModeRegs, field) == offsetof(machine::RealModeRegs, field) &&                         \
                      sizeof(RealModeRegs::field) == sizeof(machine::RealModeRegs::field),                             \
                  "real-mode call structure field " #field)
SAME_FIELD(edi);
SAME_FIELD(esi);
SAME_FIELD(ebp);
SAME_FIELD(reserved);
SAME_FIELD(ebx);
SAME_FIELD(edx);
SAME_FIELD(ecx);
SAME_FIELD(eax);
SAME_FIELD(flags);
SAME_FIELD(es);
SAME_FIELD(ds);
SAME_FIELD(fs);
SAME_FIELD(gs);
SAME_FIELD(ip);
SAME_FIELD(cs);
SAME_FIELD(sp);
SAME_FIELD(ss);
#undef SAME_FIELD
} // namespace

uint8_t inp8(uint16_t port)
{
    uint8_t value = pc().ports.in8(port);
    pc().after_io();
    return value;
}

void outp8(uint16_t port, uint8_t value)
{
    pc().ports.out8(port, value);
    pc().after_io();
}

uint16_t inp16(uint16_t port)
{
    uint16_t value = pc().ports.in16(port);
    pc().after_io();
    return value;
}

void outp16(uint16_t port, uint16_t value)
{
    pc().ports.out16(port, value);
    pc().after_io();
}

void disable_interrupts() { pc().cpu.disable_interrupts(); }

void enable_interrupts() { pc().cpu.enable_interrupts(); }

FarPtr get_vector(int intno) { return to_door(pc().cpu.vector(intno)); }

void set_vector(int intno, FarPtr handler) { pc().cpu.set_vector(intno, to_machine(handler)); }

FarPtr code_address(InterruptHandler handler) { return to_door(pc().cpu.code_address(handler)); }

void chain_to(FarPtr handler) { pc().cpu.call(to_machine(handler)); }

uint16_t data_selector() { return machine::program_data_selector; }

void dpmi(DpmiRegs& regs)
{
    machine::DpmiCall call;
    call.eax = regs.eax;
    call.ebx = regs.ebx;
    call.ecx = regs.ecx;
    call.edx = regs.edx;
    call.esi = regs.esi;
    call.edi = regs.edi;
    call.es_edi = regs.es_edi;
    pc().dpmi.call(call);
    regs.eax = call.eax;
    regs.ebx = call.ebx;
    regs.ecx = call.ecx;
    regs.edx = call.edx;
    regs.esi = call.esi;
    regs.edi = call.edi;
    regs.carry = call.carry;
}

bool dpmi_lock(const void* start, size_t bytes) { return pc().dpmi.lock(reinterpret_cast<uintptr_t>(start), bytes); }

void dpmi_unlock(const void* start, size_t bytes) { pc().dpmi.unlock(reinterpret_cast<uintptr_t>(start), bytes); }

void* linear_pointer(uint32_t linear, size_t bytes)
{
    // Conventional memory needs no machine yet: static initialisers point into it.
    if (static_cast<uint64_t>(linear) + bytes <= machine::Memory::conventional_size)
        return machine::conventional_memory_block() + linear;
    return pc().memory.pointer(linear, bytes);
}

void dos_write(const char* bytes, size_t count) { pc().dos.console.write(bytes, count); }

int dos_keywaiting()
{
    pc().dos.standard_input.pump(pc().keyboard);
    return pc().poll_keyboard() ? 0xFF : 0;
}

int dos_readchar()
{
    // DOS waits in its keyboard loop: every turn is a poll, so machine time runs
    // (the stepped clock steps) while the program waits.
    for (;;) {
        if (dos_keywaiting())
            return pc().keyboard.read();
        if (pc().dos.standard_input.ended() && !pc().keyboard.scripted_keys_left())
            return -1;
    }
}

void dos_exit(int code) { pc().exit(code); }

const char* dos_getenv(const char* name) { return pc().dos.getenv(name); }

const char* dos_command_tail() { return pc().dos.command_tail(); }

void frame_complete() { pc().frame_completed(); }

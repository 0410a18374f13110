// The door on real DOS, inside the project's extender: ports and the
// interrupt flag by instruction; vectors, memory and the linear base through
// DPMI (int 31h); console, keyboard, PSP and exit through DOS (int 21h).
// Code and data selectors share the base B: a pointer p is linear p + B.
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/fatal.h"
#include "platform/dos_clock.h"

namespace {

// The register block of dos_int31/dos_int21 (dos_calls.asm).
struct DosRegs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
    uint32_t flags = 0;
    bool carry() const { return flags & 1; }
};

} // namespace

extern "C" {
void dos_int31(DosRegs* regs);
void dos_int21(DosRegs* regs);
void dos_chain(const void* far_pointer);
extern const uint32_t dos_thunk_entries[];
extern InterruptHandler dos_thunk_handlers[];
extern uint16_t dos_data_selector;
}

namespace {

constexpr int thunk_count = 8; // as many as dos_calls.asm assembles

uint16_t code_selector()
{
    uint16_t cs;
    __asm__("mov %%cs, %0" : "=r"(cs));
    return cs;
}

uint16_t data_segment()
{
    uint16_t ds;
    __asm__("mov %%ds, %0" : "=r"(ds));
    return ds;
}

// The linear address of pointer 0 (DPMI 0006h on DS), asked once.
uint32_t linear_base()
{
    static uint32_t base = [] {
        DosRegs r;
        r.eax = 0x0006;
        r.ebx = data_segment();
        dos_int31(&r);
        return (r.ecx & 0xFFFF) << 16 | (r.edx & 0xFFFF);
    }();
    return base;
}

uint32_t linear_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)) + linear_base(); }

// The PSP's linear address (int 21h 62h: its real-mode segment).
uint32_t psp_linear()
{
    DosRegs r;
    r.eax = 0x6200;
    dos_int21(&r);
    return (r.ebx & 0xFFFF) << 4;
}

} // namespace

uint8_t inp8(uint16_t port)
{
    uint8_t value;
    __asm__ volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void outp8(uint16_t port, uint8_t value) { __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }

uint16_t inp16(uint16_t port)
{
    uint16_t value;
    __asm__ volatile("inw %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void outp16(uint16_t port, uint16_t value) { __asm__ volatile("outw %0, %1" : : "a"(value), "Nd"(port)); }

void disable_interrupts() { __asm__ volatile("cli" ::: "memory"); }

void enable_interrupts() { __asm__ volatile("sti" ::: "memory"); }

FarPtr get_vector(int intno)
{
    DosRegs r;
    r.eax = 0x0204;
    r.ebx = static_cast<uint32_t>(intno) & 0xFF;
    dos_int31(&r);
    return {r.edx, static_cast<uint16_t>(r.ecx)};
}

void set_vector(int intno, FarPtr handler)
{
    DosRegs r;
    r.eax = 0x0205;
    r.ebx = static_cast<uint32_t>(intno) & 0xFF;
    r.ecx = handler.selector;
    r.edx = handler.offset;
    dos_int31(&r);
}

// A handler is entered through one of the entry thunks, which saves the
// interrupted state and loads the data selector; each handler keeps its thunk.
FarPtr code_address(InterruptHandler handler)
{
    dos_data_selector = data_segment();
    int slot = 0;
    while (slot < thunk_count && dos_thunk_handlers[slot] && dos_thunk_handlers[slot] != handler)
        slot++;
    if (slot == thunk_count) {
        static const char message[] = "Too many interrupt handlers\r\n";
        dos_write(message, sizeof message - 1);
        fatalexit(1);
    }
    dos_thunk_handlers[slot] = handler;
    return {dos_thunk_entries[slot], code_selector()};
}

void chain_to(FarPtr handler)
{
    // The far pointer as the processor reads it: offset dword, selector word.
    struct [[gnu::packed]] {
        uint32_t offset;
        uint16_t selector;
    } target{handler.offset, handler.selector};
    dos_chain(&target);
}

uint16_t data_selector() { return data_segment(); }

void dpmi(DpmiRegs& regs)
{
    DosRegs r;
    r.eax = regs.eax;
    r.ebx = regs.ebx;
    r.ecx = regs.ecx;
    r.edx = regs.edx;
    r.esi = regs.esi;
    r.edi = regs.es_edi ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(regs.es_edi)) : regs.edi;
    dos_int31(&r);
    regs.eax = r.eax;
    regs.ebx = r.ebx;
    regs.ecx = r.ecx;
    regs.edx = r.edx;
    regs.esi = r.esi;
    regs.edi = r.edi;
    regs.carry = r.carry();
}

namespace {
// DPMI 0600h/0601h: BX:CX linear start, SI:DI length.
bool lock_call(uint32_t function, const void* start, size_t bytes)
{
    uint32_t linear = linear_of(start);
    DosRegs r;
    r.eax = function;
    r.ebx = linear >> 16;
    r.ecx = linear & 0xFFFF;
    r.esi = static_cast<uint32_t>(bytes) >> 16;
    r.edi = static_cast<uint32_t>(bytes) & 0xFFFF;
    dos_int31(&r);
    return !r.carry();
}
} // namespace

bool dpmi_lock(const void* start, size_t bytes) { return lock_call(0x0600, start, bytes); }

void dpmi_unlock(const void* start, size_t bytes) { lock_call(0x0601, start, bytes); }

void* linear_pointer(uint32_t linear, size_t /*bytes*/)
{
    // Physical = linear (no paging): below 1 MB and mapped frame buffers alike.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(linear - linear_base()));
}

void dos_write(const char* bytes, size_t count)
{
    while (count > 0) {
        DosRegs r;
        r.eax = 0x4000;
        r.ebx = 1;
        r.ecx = static_cast<uint32_t>(count);
        r.edx = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytes));
        dos_int21(&r);
        if (r.carry() || r.eax == 0)
            return; // disk full or a closed handle: nothing more can go out
        bytes += r.eax;
        count -= r.eax;
    }
}

int dos_keywaiting()
{
    DosRegs r;
    r.eax = 0x0B00;
    dos_int21(&r);
    return (r.eax & 0xFF) ? 0xFF : 0;
}

int dos_readchar()
{
    // Standard input redirected from a file that has ended: no key can come.
    DosRegs device;
    device.eax = 0x4400;
    device.ebx = 0;
    dos_int21(&device);
    bool console = !device.carry() && (device.edx & 0x80);
    if (!console && !dos_keywaiting())
        return -1;
    DosRegs r;
    r.eax = 0x0800;
    dos_int21(&r);
    return static_cast<int>(r.eax & 0xFF);
}

void dos_exit(int code) { std::exit(code); }

const char* dos_getenv(const char* name) { return std::getenv(name); }

const char* dos_command_tail()
{
    // PSP:80h holds the tail's length, 81h the tail ended by CR.
    static char tail[128];
    static bool read = false;
    if (!read) {
        const auto* psp = static_cast<const uint8_t*>(linear_pointer(psp_linear(), 256));
        size_t length = psp[0x80] < 127 ? psp[0x80] : 127;
        const char* text = reinterpret_cast<const char*>(psp + 0x81);
        while (length > 0 && (*text == ' ' || *text == '\t')) {
            text++;
            length--;
        }
        while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\r'))
            length--;
        std::memcpy(tail, text, length);
        tail[length] = '\0';
        read = true;
    }
    return tail;
}

// With VEDA_FRAMELOG=FILE (opened at the start, dos_main.cpp), the time of
// every completed frame since the start in seconds, one line each, as the
// emulated PC's MACHINE_FRAMELOG writes it, then the BIOS tick count (which
// tarnis resets at every scene start, so the log can be cut into scenes).
FILE* dos_frame_log = nullptr;

void frame_complete()
{
    if (!dos_frame_log)
        return;
    const double seconds = dos_clock_seconds();
    const uint32_t ticks = *static_cast<volatile const uint32_t*>(linear_pointer(0x46C, 4));
    std::fprintf(dos_frame_log, "%.6f %u\n", seconds, static_cast<unsigned>(ticks));
    std::fflush(dos_frame_log);
}

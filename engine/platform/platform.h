// The engine's only door to the PC: ports, the interrupt flag, protected-mode
// vectors, DPMI, linear memory, the BIOS tick count and the DOS services.
// Everything the engine does to hardware goes through these calls; a port to
// real DOS replaces their implementation and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- I/O ports --------------------------------------------------------------
uint8_t inp8(uint16_t port);
void outp8(uint16_t port, uint8_t value);
uint16_t inp16(uint16_t port);
void outp16(uint16_t port, uint16_t value);

// ---- Interrupt flag (cli / sti) --------------------------------------------
// While disabled, no interrupt handler runs; handlers run one at a time.
void disable_interrupts();
void enable_interrupts();

// ---- Protected-mode interrupt vectors (DOS 35h / 25h through the extender) --
struct FarPtr {
    uint32_t offset = 0;
    uint16_t selector = 0;
};
inline bool operator==(FarPtr a, FarPtr b) { return a.offset == b.offset && a.selector == b.selector; }

using InterruptHandler = void (*)();

FarPtr get_vector(int intno);
void set_vector(int intno, FarPtr handler);
// The far address of a handler function of the program (its offset in the code segment).
FarPtr code_address(InterruptHandler handler);
// Far jump to a handler that was found in a vector (chaining); returns when it has run.
void chain_to(FarPtr handler);
// The program's data selector, loaded by handlers before touching their variables.
uint16_t data_selector();

// ---- DPMI host (int 31h) ----------------------------------------------------
// Registers of a DPMI call. `es_edi` stands for ES:EDI when a call passes a
// block of the program's memory (0300h: the real-mode register image).
struct DpmiRegs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
    void* es_edi = nullptr;
    bool carry = false; // set by the host on failure
};
void dpmi(DpmiRegs& regs);

// Real-mode register image of DPMI 0300h (the standard 50-byte layout).
#pragma pack(push, 1)
struct RealModeRegs {
    uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
#pragma pack(pop)
static_assert(sizeof(RealModeRegs) == 50, "DPMI real-mode call structure is 50 bytes");

// Locking of program memory (DPMI 0600h/0601h take a linear region; in this
// flat model a region of the program's own memory is named by its pointer).
bool dpmi_lock(const void* start, size_t bytes);
void dpmi_unlock(const void* start, size_t bytes);

// ---- Linear memory ----------------------------------------------------------
// A pointer to `bytes` bytes at a linear address (below 1 MB, or a region
// mapped by DPMI 0800h). An unmapped address stops the machine loudly.
void* linear_pointer(uint32_t linear, size_t bytes);

// ---- DOS services -----------------------------------------------------------
// Console output (int 21h, handle 1): bytes in code page 865.
void dos_write(const char* bytes, size_t count);
// Keyboard status (int 21h 0Bh): nonzero while a key is waiting; never reads it.
int dos_keywaiting();
// Character input without echo (int 21h 08h): waits for a key, takes it out of
// the buffer and returns its character (0 to 255). Returns -1 instead of
// waiting forever when no key waits and none can come from standard input or
// the key script; keys of a window are not waited for, so a program fed from a
// window asks dos_keywaiting first.
int dos_readchar();
// Program exit (int 21h 4Ch).
[[noreturn]] void dos_exit(int code);
// Environment lookup; null when the variable is not set.
const char* dos_getenv(const char* name);
// Command tail: the program's command line after its name, leading blanks removed.
const char* dos_command_tail();

// ---- Presentation -----------------------------------------------------------
// Presentation tells the platform that a complete frame is in video memory.
// On real DOS this does nothing; here it drives capture and the stepped clock.
void frame_complete();

// ---- Program entry ----------------------------------------------------------
// The production's main sequence. The platform starts the machine, runs it and
// exits with its result.
int program_main();

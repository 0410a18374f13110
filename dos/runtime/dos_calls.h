// int 21h (DOS through the extender) and int 31h (DPMI) from the 32-bit
// program: the general registers in and out, the carry flag as the result.
#ifndef DOSRT_DOS_CALLS_H
#define DOSRT_DOS_CALLS_H

#include <stdint.h>

typedef struct DosRegs {
    uint32_t eax, ebx, ecx, edx, esi, edi;
} DosRegs;

#define DOSRT_INT(vector)                                                                                             \
    unsigned char carry;                                                                                             \
    __asm__ volatile("push %%ebp\n\t"                                                                                \
                     "int $" #vector "\n\t"                                                                          \
                     "pop %%ebp\n\t"                                                                                 \
                     "setc %6"                                                                                       \
                     : "+a"(r->eax), "+b"(r->ebx), "+c"(r->ecx), "+d"(r->edx), "+S"(r->esi), "+D"(r->edi),           \
                       "=m"(carry)                                                                                   \
                     :                                                                                               \
                     : "memory", "cc");                                                                              \
    return carry

// 1 when DOS reports an error (carry set); the error code is then in eax.
static inline int dos_int21(DosRegs* r) { DOSRT_INT(0x21); }
static inline int dpmi_int31(DosRegs* r) { DOSRT_INT(0x31); }

#undef DOSRT_INT

// The linear address of pointer 0 (the base of DS), and conversions.
uint32_t dosrt_linear_base(void);
static inline void* dosrt_pointer(uint32_t linear) { return (void*)(uintptr_t)(linear - dosrt_linear_base()); }

#endif

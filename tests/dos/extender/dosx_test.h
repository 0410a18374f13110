/* Helpers of the extender's DOSBox test programs: int 21h and int 31h calls,
   output to standard output, the program's view of linear memory. */
#ifndef DOSX_TEST_H
#define DOSX_TEST_H

/* Wraps software interrupts in functions that take and return a register set, and builds text
   output and access to linear memory on them. The program's pointers are relative to its data
   segment, so linear addresses must pass through linear() before use. */
typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;

/* The int 31h 0300h service finds these fields by offset, eax at 1Ch and flags at 20h, so their
   order and sizes are fixed. */
typedef struct {
  u32 edi, esi, ebp, reserved, ebx, edx, ecx, eax;
  u16 flags, es, ds, fs, gs, ip, cs, sp, ss;
} RealRegs;

typedef struct { u32 eax, ebx, ecx, edx, esi, edi; int cf; } Regs;

static inline Regs int21(Regs r) {
  u8 cf;
  __asm__ volatile("int $0x21; setc %6"
                   : "+a"(r.eax), "+b"(r.ebx), "+c"(r.ecx), "+d"(r.edx), "+S"(r.esi), "+D"(r.edi), "=qm"(cf)
                   :
                   : "memory", "cc");
  r.cf = cf;
  return r;
}

static inline Regs int31(Regs r) {
  u8 cf;
  __asm__ volatile("int $0x31; setc %6"
                   : "+a"(r.eax), "+b"(r.ebx), "+c"(r.ecx), "+d"(r.edx), "+S"(r.esi), "+D"(r.edi), "=qm"(cf)
                   :
                   : "memory", "cc");
  r.cf = cf;
  return r;
}

static inline u32 str_len(const char* s) {
  u32 n = 0;
  while (s[n]) n++;
  return n;
}

static inline void put(const char* s) {
  Regs r = {0};
  r.eax = 0x4000;
  r.ebx = 1;
  r.ecx = str_len(s);
  r.edx = (u32)s;
  int21(r);
}

/* Takes at most 8 digits, the room in b; 1A3h with 4 digits prints 01A3. */
static inline void put_hex(u32 v, int digits) {
  char b[9];
  for (int i = 0; i < digits; i++) {
    u32 d = (v >> (4 * (digits - 1 - i))) & 15;
    b[i] = (char)(d < 10 ? '0' + d : 'A' + d - 10);
  }
  b[digits] = 0;
  put(b);
}

static inline void put_dec(u32 v) {
  /* Ten digits hold 4294967295, plus the ending zero. */
  char b[11];
  int i = 10;
  b[i] = 0;
  do {
    b[--i] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  put(b + i);
}

/* Base of the program's data segment: pointer p is linear p + base. */
static inline u32 image_base(void) {
  u16 ds;
  __asm__ volatile("mov %%ds, %0" : "=r"(ds));
  Regs r = {0};
  r.eax = 0x0006;
  r.ebx = ds;
  r = int31(r);
  return (r.ecx << 16) | (r.edx & 0xFFFF);
}

/* The subtraction may wrap: with base 400000h, address 46Ch becomes FFC0046Ch, and the segment
   base brings it back. */
static inline void* linear(u32 address) { return (void*)(address - image_base()); }

static inline void outb(u16 port, u8 v) { __asm__ volatile("outb %0, %1" : : "a"(v), "Nd"(port)); }
static inline u8 inb(u16 port) {
  u8 v;
  __asm__ volatile("inb %1, %0" : "=a"(v) : "Nd"(port));
  return v;
}

/* The BIOS tick count at 0040:006Ch. */
static inline u32 bios_ticks(void) { return *(volatile u32*)linear(0x46C); }

#endif

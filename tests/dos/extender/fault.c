/* Faults on purpose: the command tail picks the exception (ud2, gp, de) or
   an interrupt vector nobody owns (int); "vga" and "vesa" fault with ud2 in
   mode 13h or VESA mode 101h (linear frame buffer). */
#include "dosx_test.h"

int dosrt_start(void) {
  Regs r = {0};
  r.eax = 0x6200;
  r = int21(r);
  const char* tail = linear(((r.ebx & 0xFFFF) << 4) + 0x81);
  while (*tail == ' ') tail++;
  u32 esp;
  __asm__ volatile("mov %%esp, %0" : "=r"(esp));
  put("faulting, ESP ");
  put_hex(esp, 8);
  put("\r\n");
  if (tail[0] == 'g') __asm__ volatile("mov $0x1234, %%ax; mov %%ax, %%es" : : : "eax");
  if (tail[0] == 'i') __asm__ volatile("int $0x60");
  if (tail[0] == 'v') {
    RealRegs rr = {0};
    rr.eax = tail[2] == 'e' ? 0x4F02 : 0x0013;
    rr.ebx = 0x4101;
    r = (Regs){0};
    r.eax = 0x0300;
    r.ebx = 0x10;
    r.edi = (u32)&rr;
    __asm__ volatile("push %%es; push %%ds; pop %%es; int $0x31; pop %%es"
                     : "+a"(r.eax), "+b"(r.ebx), "+D"(r.edi), "+c"(r.ecx) : : "memory", "cc");
  }
  if (tail[0] == 'd') {
    volatile u32 zero = 0;
    volatile u32 q = 7 / zero;
    (void)q;
  }
  __asm__ volatile("mov $0x11111111, %%eax; mov $0x22222222, %%ebx; ud2" : : : "eax", "ebx");
  return 0;
}

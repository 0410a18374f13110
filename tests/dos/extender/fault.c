/* Faults on purpose: the command tail picks the exception (ud2, gp, de) or
   an interrupt vector nobody owns (int). */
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
  if (tail[0] == 'd') {
    volatile u32 zero = 0;
    volatile u32 q = 7 / zero;
    (void)q;
  }
  __asm__ volatile("mov $0x11111111, %%eax; mov $0x22222222, %%ebx; ud2" : : : "eax", "ebx");
  return 0;
}

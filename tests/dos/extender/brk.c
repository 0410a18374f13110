/* Ctrl-C as DOS reports it, a real-mode int 23h during a call, or Ctrl-Break
   as the BIOS reports it, int 1Bh ("bios" on the command line), both raised
   through 0300h (DOSBox's DOS never checks for a break, and no key can be
   typed headless). With "handler" the program's vector-23h handler (set with
   25h) runs after the call and ends the program with code 42; without, the
   extender ends it with code 1. */
#include "dosx_test.h"

void break_handler(void);
void break_handler(void) {
  put("break handler called\r\n");
  Regs r = {0};
  r.eax = 0x4C2A;
  int21(r);
}

int dosrt_start(void) {
  Regs r = {0};
  r.eax = 0x6200;
  r = int21(r);
  const char* tail = linear(((r.ebx & 0xFFFF) << 4) + 0x81);
  while (*tail == ' ') tail++;
  u32 vector = 0x23;
  if (tail[0] == 'b') {
    vector = 0x1B;
    tail += 4;
    while (*tail == ' ') tail++;
  }
  if (tail[0] == 'h') {
    r = (Regs){0};
    r.eax = 0x2523;
    r.edx = (u32)break_handler; /* DS:EDX, DS = the program's */
    int21(r);
  }
  RealRegs rr = {0};
  r = (Regs){0};
  r.eax = 0x0300;
  r.ebx = vector;
  r.edi = (u32)&rr;
  put("break\r\n");
  __asm__ volatile("push %%es; push %%ds; pop %%es; int $0x31; pop %%es"
                   : "+a"(r.eax), "+b"(r.ebx), "+D"(r.edi), "+c"(r.ecx) : : "memory", "cc");
  put("not ended by the break\r\n");
  return 0;
}

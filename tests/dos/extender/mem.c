/* The heap pool: 1 MB blocks until 0501h refuses, the total, then all freed
   (every other one first, so freeing must join neighbours on both sides) and
   the largest free block must again be the whole pool. */
#include "dosx_test.h"

static u32 handles[1024];

static u32 largest(void) {
  u8 info[48];
  u32 eax = 0x0500, edi = (u32)info;
  __asm__ volatile("push %%es; push %%ds; pop %%es; int $0x31; pop %%es" : "+a"(eax), "+D"(edi) : : "memory", "cc");
  return *(u32*)info;
}

int dosrt_start(void) {
  u32 before = largest(), n = 0;
  while (n < 1024) {
    Regs r = {0};
    r.eax = 0x0501;
    r.ebx = 0x10;
    r = int31(r);
    if (r.cf) break;
    handles[n++] = (r.esi << 16) | (r.edi & 0xFFFF);
    *(volatile u32*)linear((r.ebx << 16) | (r.ecx & 0xFFFF)) = n; /* the block is memory */
  }
  put("allocated ");
  put_dec(n);
  put(" MB\r\n");
  for (int pass = 0; pass < 2; pass++)
    for (u32 i = pass; i < n; i += 2) {
      Regs r = {0};
      r.eax = 0x0502;
      r.esi = handles[i] >> 16;
      r.edi = handles[i] & 0xFFFF;
      r = int31(r);
      if (r.cf) {
        put("FAIL free\r\n");
        return 1;
      }
    }
  u32 after = largest();
  put(after == before ? "ok   the pool is whole again\r\n" : "FAIL the pool is fragmented\r\n");
  return after == before ? 0 : 1;
}

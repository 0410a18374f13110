/* Interrupts and memory under the extender: DOS and linear memory, IRQ 0
   hooked in protected mode with the PIT at 1 kHz while the program keeps
   calling DOS, so most ticks arrive in real mode. The handler chains to the
   previous one, so the BIOS tick at 0040:006Ch advances once per tick.
   Ends with the PIT still fast and IRQ 0 still hooked: the extender restores. */
#include "dosx_test.h"

static volatile u32 ticks, ticks_from_rm;
struct { u32 off; u16 sel; } __attribute__((packed)) old; /* far pointer for lcall (named in asm) */

/* The handler: counts, notes where the tick came from, chains. */
void irq0_count(u32 frame_cs);
void irq0_count(u32 frame_cs) {
  ticks++;
  u16 cs;
  __asm__ volatile("mov %%cs, %0" : "=r"(cs));
  if (frame_cs != cs) ticks_from_rm++; /* returned to the extender's switch code */
}

__asm__(".text\n"
        ".globl irq0_entry\n"
        "irq0_entry:\n"
        "  pushal\n"
        "  push %ds\n"
        "  push %es\n"
        "  mov %ss, %ax\n"            /* SS is the program's data selector */
        "  mov %ax, %ds\n"
        "  mov %ax, %es\n"
        "  cld\n"
        "  push 44(%esp)\n"           /* the interrupted CS */
        "  call irq0_count\n"
        "  add $4, %esp\n"
        "  pushfl\n"
        "  lcall *old\n"          /* the previous handler: reflection to the BIOS */
        "  pop %es\n"
        "  pop %ds\n"
        "  popal\n"
        "  iretl\n");
extern void irq0_entry(void);

static int check(int ok, const char* what) {
  put(ok ? "ok   " : "FAIL ");
  put(what);
  put("\r\n");
  return ok;
}

int dosrt_start(void) {
  int ok = 1;
  Regs r = {0};

  /* DOS memory: 1000h paragraphs, written through its linear address. */
  r.eax = 0x0100;
  r.ebx = 0x1000;
  r = int31(r);
  ok &= check(!r.cf && r.eax != 0, "0100h allocates DOS memory");
  u32 seg = r.eax & 0xFFFF, sel = r.edx & 0xFFFF;
  volatile u8* dos = linear(seg << 4);
  for (u32 i = 0; i < 0x10000; i++) dos[i] = (u8)(i * 7);
  u8 b;
  __asm__ volatile("push %%fs; mov %1, %%fs; movb %%fs:0xFFFF, %0; pop %%fs" : "=q"(b) : "r"(sel));
  ok &= check(b == (u8)(0xFFFF * 7), "its selector reaches the same memory");
  r = (Regs){0};
  r.eax = 0x0101;
  r.edx = sel;
  r = int31(r);
  ok &= check(!r.cf, "0101h frees it");

  /* Linear memory: 8 MB, touched at both ends, then freed. */
  r = (Regs){0};
  r.eax = 0x0501;
  r.ebx = 0x80;
  r.ecx = 0;
  r = int31(r);
  ok &= check(!r.cf, "0501h allocates 8 MB");
  u32 lin = (r.ebx << 16) | (r.ecx & 0xFFFF), handle = (r.esi << 16) | (r.edi & 0xFFFF);
  volatile u32* big = linear(lin);
  big[0] = 0x12345678;
  big[0x1FFFFF] = 0x9ABCDEF0;
  ok &= check(big[0] == 0x12345678 && big[0x1FFFFF] == 0x9ABCDEF0, "the block holds what was written");
  u8 info[48];
  r = (Regs){0};
  r.eax = 0x0500;
  r.edi = (u32)info;
  __asm__ volatile("push %%es; push %%ds; pop %%es; int $0x31; pop %%es" : "+a"(r.eax), "+D"(r.edi) : : "memory", "cc");
  u32 peak = *(u32*)(info + 0x24);
  ok &= check(peak >= 0x800000, "0500h reports the peak use");
  r = (Regs){0};
  r.eax = 0x0502;
  r.esi = handle >> 16;
  r.edi = handle & 0xFFFF;
  r = int31(r);
  ok &= check(!r.cf, "0502h frees it");
  r.eax = 0x0502;
  r.esi = handle >> 16;
  r.edi = handle & 0xFFFF;
  r = int31(r);
  ok &= check(r.cf, "0502h refuses a freed handle");

  /* IRQ 0: the old vector, 35h agrees with 0204h, hook it. */
  r = (Regs){0};
  r.eax = 0x0204;
  r.ebx = 0x08;
  r = int31(r);
  old.off = r.edx;
  old.sel = (u16)r.ecx;
  r = (Regs){0};
  r.eax = 0x3508;
  u16 es;
  __asm__ volatile("push %%es; int $0x21; mov %%es, %1; pop %%es" : "+a"(r.eax), "=r"(es), "+b"(r.ebx) : : "memory", "cc");
  ok &= check(r.ebx == old.off && es == old.sel, "35h gives the vector 0204h gives");
  u16 cs;
  __asm__ volatile("mov %%cs, %0" : "=r"(cs));
  r = (Regs){0};
  r.eax = 0x0205;
  r.ebx = 0x08;
  r.ecx = cs;
  r.edx = (u32)irq0_entry;
  r = int31(r);
  ok &= check(!r.cf, "0205h hooks IRQ 0");

  __asm__ volatile("cli");
  u32 bios0 = bios_ticks(), count0 = ticks;
  outb(0x43, 0x36); /* PIT channel 0 at 1 kHz */
  outb(0x40, 1193 & 0xFF);
  outb(0x40, 1193 >> 8);
  __asm__ volatile("sti");
  u32 calls = 0;
  while (ticks - count0 < 2000) {
    r = (Regs){0};
    r.eax = 0x2C00; /* get time: a real-mode round trip */
    int21(r);
    calls++;
  }
  __asm__ volatile("cli");
  u32 bios1 = bios_ticks(), count1 = ticks;
  __asm__ volatile("sti");
  ok &= check(ticks_from_rm > 0, "ticks arrive from real mode (during DOS calls)");
  ok &= check(bios1 - bios0 == count1 - count0, "every tick chained to the BIOS (0040:006Ch)");
  put("ticks ");
  put_dec(count1 - count0);
  put(", from real mode ");
  put_dec(ticks_from_rm);
  put(", DOS calls ");
  put_dec(calls);
  put("\r\n");
  return ok ? 0 : 1;
}

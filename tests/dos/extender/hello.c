/* The smallest program: prints through int 21h 40h and 09h, exits with 3. */
#include "dosx_test.h"

static const char dollar[] = "and through 09h$ not this";

int dosrt_start(void) {
  put("hello from protected mode\r\n");
  Regs r = {0};
  r.eax = 0x0900;
  r.edx = (u32)dollar;
  int21(r);
  put("\r\n");
  return 3;
}

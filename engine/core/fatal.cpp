// Fatal exit: undo steps, text mode, DOS exit.
#include "core/fatal.h"

#include <cstring>

#include "platform/platform.h"

namespace {
constexpr int max_restore_steps = 8;
void (*restore_steps[max_restore_steps])();
int restore_count = 0;
} // namespace

void onfatal(void (*restore)())
{
    for (int i = 0; i < restore_count; i++)
        if (restore_steps[i] == restore)
            return;
    if (restore_count < max_restore_steps)
        restore_steps[restore_count++] = restore;
}

void textmode()
{
    RealModeRegs call;
    std::memset(&call, 0, sizeof call);
    call.eax = 0x0003;
    DpmiRegs regs;
    regs.eax = 0x0300;
    regs.ebx = 0x10;
    regs.es_edi = &call;
    dpmi(regs);
}

void fatalexit(int code)
{
    while (restore_count > 0)
        restore_steps[--restore_count]();
    textmode();
    dos_exit(code);
}

// Fatal exit: undo steps, text mode, DOS exit.
#include "core/fatal.h"


#include "core/videomode.h"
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

void textmode() { biosvideomode(0x03); }

void fatalexit(int code)
{
    // The count drops before each step runs, so a step that itself ends in fatalexit is not run
    // again and the nested call goes on with the older ones.
    while (restore_count > 0)
        restore_steps[--restore_count]();
    textmode();
    dos_exit(code);
}

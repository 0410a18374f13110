// The tools' text console on real DOS (text_console.h): there is no host
// window to keep closed, and DOS character input (21h/08h) does not echo,
// so a line typed at the keyboard is echoed here; one read from a
// redirected file is not.
#include "common/text_console.h"

#include "dos_calls.h"
#include "platform/platform.h"

namespace pctool {

namespace {

bool input_is_console()
{
    static const bool console = [] {
        DosRegs r{};
        r.eax = 0x4400; // IOCTL: device information of handle 0
        r.ebx = 0;
        return !dos_int21(&r) && (r.edx & 0x80);
    }();
    return console;
}

} // namespace

bool text_console_defaults() { return true; }

std::optional<std::string> LineInput::next()
{
    const bool echo = input_is_console();
    std::string line;
    for (;;) {
        const int c = dos_readchar();
        if (c < 0)
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        const bool lf_after_cr = c == '\n' && after_cr_ && line.empty();
        after_cr_ = c == '\r';
        if (lf_after_cr)
            continue;
        if (c == '\r' || c == '\n') {
            if (echo)
                dos_write("\r\n", 2);
            return line;
        }
        if (c == '\b' || c == 0x7F) {
            if (!line.empty()) {
                line.pop_back();
                if (echo)
                    dos_write("\b \b", 3);
            }
        } else {
            line += static_cast<char>(c);
            if (echo)
                dos_write(&line.back(), 1);
        }
    }
}

} // namespace pctool

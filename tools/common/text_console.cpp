// Console input of the PC tools.
#include "common/text_console.h"

#include <cstdlib>

#include "platform/platform.h"

namespace pctool {

bool text_console_defaults()
{
    // The last argument 0 keeps a value the user has already set.
    setenv("MACHINE_VIDEO", "none", 0);
    setenv("MACHINE_AUDIO", "none", 0);
    return true;
}

std::optional<std::string> LineInput::next()
{
    std::string line;
    for (;;) {
        const int c = dos_readchar();
        if (c < 0)
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        // A CR returns its line at once, so its LF is first seen by the next call; after_cr_ lasts
        // between calls to drop it. CR LF LF gives a line and then an empty one.
        const bool lf_after_cr = c == '\n' && after_cr_ && line.empty();
        after_cr_ = c == '\r';
        if (lf_after_cr)
            continue;
        if (c == '\r' || c == '\n')
            return line;
        if (c == '\b' || c == 0x7F) {
            if (!line.empty())
                line.pop_back();
        } else {
            line += static_cast<char>(c);
        }
    }
}

} // namespace pctool

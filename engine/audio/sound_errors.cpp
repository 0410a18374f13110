// Error code texts of the sound system.
#include "audio/sound_errors.h"

// Holds the last error code and turns codes into texts. The table is indexed by the code itself,
// so its order must follow SoundError.
int32_t sound_error = sound_ok;

namespace {
const char* const error_texts[] = {
    "Everything OK",
    "Couldn't open file",
    "Couldn't read file",
    "Incorrect file format",
    "Out of memory",
    "Soundcard initialization failure",
    "Sound configuration incorrect",
    "Out of channels",
};
} // namespace

const char* sound_error_text(int32_t code)
{
    // The bound comes from the table's size.
    if (code < 0 || code >= static_cast<int32_t>(sizeof error_texts / sizeof error_texts[0]))
        return nullptr;
    return error_texts[code];
}

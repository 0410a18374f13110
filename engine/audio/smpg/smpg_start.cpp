// Audio start-up: the sound configuration from the environment and the
// command-line switches, the device line, and the sound system's start.
#include <cstdlib>
#include <cstring>

#include "audio/cards/sound_driver.h"
#include "audio/smpg/smpg.h"
#include "audio/sound_config.h"
#include "audio/sound_errors.h"
#include "core/console.h"
#include "core/fatal.h"
#include "platform/platform.h"

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool matches_at(const char* at, const char* name)
{
    for (; *name; at++, name++)
        if (fold(*at) != fold(*name))
            return false; // also at the tail's end, where *at is 0
    return true;
}

// The number after a switch, strtol-style in `base` (0: decimal, 0x hex,
// leading 0 octal); false when no digits follow.
bool read_number(const char* text, int base, long& value)
{
    char* end = nullptr;
    long read = std::strtol(text, &end, base);
    if (end == text)
        return false;
    value = read;
    return true;
}

// Reads the switch's number into `field` when the switch is there and its
// value is readable; the field keeps its value otherwise.
void read_switch(const char* tail, const char* name, int base, int32_t& field)
{
    int found = smpg_find_switch(tail, name);
    long value = 0;
    if (found && read_number(tail + found + 1, base, value))
        field = static_cast<int32_t>(value);
}

const char* device_line(DeviceType type)
{
    switch (type) {
    case DeviceType::none: return "\xFE SMPG : .. i'd say, no sound found!\n";
    case DeviceType::sound_blaster: return "\xFE SMPG : Found and using a bad Sound Blaster\n";
    case DeviceType::sound_blaster_pro: return "\xFE SMPG : Found and using a Sound Blaster Pro\n";
    case DeviceType::sound_blaster_16: return "\xFE SMPG : Found and using a Sound Blaster 16\n";
    case DeviceType::ultrasound: return "\xFE SMPG : Found and using a Gravis Ultrasound\n";
    }
    return nullptr;
}

} // namespace

int smpg_find_switch(const char* tail, const char* name)
{
    if (!tail || !name || !name[0] || std::strlen(tail) < 2)
        return 0;
    for (const char* at = tail; *at; at++)
        if (*at == name[0] && matches_at(at, name))
            return static_cast<int>(at - tail) + 1;
    return 0;
}

void smpg_start()
{
    long rate = mixer_max_rate;
    const char* tail = dos_command_tail();
    sound_config_from_env();
    conprintf("\xFE SMPG : initializing ...\n");

    int32_t type = static_cast<int32_t>(sound_config.device_type);
    read_switch(tail, "/s", 0, type);
    sound_config.device_type = static_cast<DeviceType>(type);
    read_switch(tail, "/p", 16, sound_config.port);
    read_switch(tail, "/i", 0, sound_config.irq);

    if (const char* line = device_line(sound_config.device_type))
        conprintf("%s", line);

    int found = smpg_find_switch(tail, "/f");
    long asked = 0;
    if (found && read_number(tail + found + 1, 0, asked))
        rate = asked < static_cast<long>(mixer_min_rate)   ? mixer_min_rate
               : asked > static_cast<long>(mixer_max_rate) ? mixer_max_rate
                                                             : asked;

    uint32_t mode = mix_16bit_stereo;
    if (smpg_find_switch(tail, "/8"))
        mode ^= mix_16bit;
    if (smpg_find_switch(tail, "/m"))
        mode ^= mix_stereo;
    MixQuality quality = smpg_find_switch(tail, "/i") ? MixQuality::normal : MixQuality::interpolated;

    if (!sound_init(static_cast<uint32_t>(rate), mode, static_cast<int>(quality)))
        smpg_fatal();
}

void smpg_fatal()
{
    const char* text = sound_error_text(sound_error);
    if (text)
        conprintf("\xFE SMPG : %s\n", text);
    else
        conprintf("\xFE SMPG : sound error %d\n", static_cast<int>(sound_error));
    fatalexit(1);
}

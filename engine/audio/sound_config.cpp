// Reading the sound card's whereabouts from the environment.
#include "audio/sound_config.h"

#include "platform/platform.h"

SoundConfig sound_config;

namespace {

const char* const mode_names[] = {
    "8-bit mono", "8-bit stereo", "16-bit mono", "16-bit stereo",
};
const char* const quality_names[] = {"normal", "interpolated"};

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digit_value(char c, int base)
{
    int value = 99;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

// One scanf-style conversion: "%d" (base 10) or "%x" (base 16). Skips blanks,
// takes a sign, for hexadecimal an optional 0x, then digits. Returns the text
// after the number, or null when no digit was found (the field is left alone).
// Overlong numbers wrap modulo 2^32.
const char* scan_number(const char* text, int base, int32_t& field)
{
    while (is_space(*text))
        text++;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (base == 16 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && digit_value(text[2], 16) >= 0)
        text += 2;
    if (digit_value(*text, base) < 0)
        return nullptr;
    uint32_t value = 0;
    for (int digit; (digit = digit_value(*text, base)) >= 0; text++)
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    field = static_cast<int32_t>(negative ? 0u - value : value);
    return text;
}

// BLASTER: every character position is examined, the values' own characters
// included, so a letter inside a value starts an entry of its own.
void read_blaster(const char* value)
{
    sound_config.device_type = DeviceType::sound_blaster;
    int32_t card_type = 0;
    for (const char* at = value; *at; at++) {
        const char* number = at + 1;
        switch (*at | 0x20) {
        case 'a':
            scan_number(number, 16, sound_config.port);
            break;
        case 'i':
            scan_number(number, 10, sound_config.irq);
            break;
        case 'd':
            scan_number(number, 10, sound_config.dma);
            break;
        case 't':
            // An unreadable number leaves the card type of an earlier T entry.
            scan_number(number, 10, card_type);
            if (card_type == 2 || card_type == 4)
                sound_config.device_type = DeviceType::sound_blaster_pro;
            break;
        case 'h':
            scan_number(number, 10, sound_config.high_dma);
            sound_config.device_type = DeviceType::sound_blaster_16;
            break;
        default:
            break;
        }
    }
}

// ULTRASND: "port,DMA,high DMA,IRQ,second IRQ" (port hexadecimal), read as far
// as it matches; the lower of the two IRQs is used.
void read_ultrasnd(const char* value)
{
    sound_config.device_type = DeviceType::ultrasound;
    int32_t second_irq = -1;
    int32_t* fields[] = {&sound_config.port, &sound_config.dma, &sound_config.high_dma, &sound_config.irq,
                         &second_irq};
    int read = 0;
    const char* at = value;
    for (int32_t* field : fields) {
        if (read > 0) {
            if (*at != ',')
                break;
            at++;
        }
        at = scan_number(at, read == 0 ? 16 : 10, *field);
        if (!at)
            break;
        read++;
    }
    if (read == 5 && static_cast<uint32_t>(second_irq) < static_cast<uint32_t>(sound_config.irq))
        sound_config.irq = second_irq;
}

} // namespace

const char* mix_mode_name(uint32_t mode) { return mode < 4 ? mode_names[mode] : nullptr; }

const char* mix_quality_name(MixQuality quality)
{
    auto index = static_cast<uint32_t>(quality);
    return index < 2 ? quality_names[index] : nullptr;
}

void sound_config_from_env()
{
    sound_config.device_type = DeviceType::none;
    if (const char* blaster = dos_getenv("BLASTER"))
        read_blaster(blaster);
    if (const char* ultrasnd = dos_getenv("ULTRASND"))
        read_ultrasnd(ultrasnd);
}

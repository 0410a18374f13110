// The drivers' rate and format rules for each card.
#include "setup/card_output.h"

#include <algorithm>

namespace vedasetup {

namespace {

// The rate of a Sound Blaster time constant: clock / (256 - constant), the
// constant taken from the rate asked and held to `highest`.
int time_constant_rate(int rate, int clock, int highest)
{
    // With a 1000000 clock and a limit of 210, a rate of 44100 gives 256 - 22 = 234, held to 210,
    // and so 1000000 / 46 = 21739 Hz. A rate of 5000 gives 56 and comes back as exactly 5000.
    const int constant = std::min(256 - clock / rate, highest);
    return clock / (256 - constant);
}

} // namespace

CardOutput card_output(const SoundChoice& choice)
{
    // The clamp also keeps time_constant_rate from dividing by zero.
    const int rate = std::clamp(choice.rate, 5000, 44100); // the mixer's range
    switch (choice.card) {
    case DeviceType::sound_blaster: return {mix_8bit_mono, time_constant_rate(rate, 1000000, 210)};
    case DeviceType::sound_blaster_pro: {
        // Stereo halves the clock, so the limit of 233 gives 500000 / 23 = 21739 Hz instead of
        // 43478. Masking the mix drops a 16-bit request and keeps only stereo.
        const bool stereo = choice.mix & mix_stereo;
        return {uint8_t(choice.mix & mix_stereo), time_constant_rate(rate, stereo ? 500000 : 1000000, 233)};
    }
    case DeviceType::sound_blaster_16: return {choice.mix, rate};
    // The integer division rounds down to a whole step: 22000 * 512 / 44100 is 255, and 255 *
    // 44100 / 512 gives 21963 Hz.
    case DeviceType::ultrasound: return {choice.mix, int((uint32_t(std::max(rate, 5100)) * 512 / 44100 * 44100) >> 9)};
    case DeviceType::none: break;
    }
    return {};
}

std::vector<uint8_t> card_formats(DeviceType card)
{
    // The setup dialogue takes the first and last entries as the range of valid answers, so the
    // order matters.
    switch (card) {
    case DeviceType::none: return {};
    case DeviceType::sound_blaster: return {mix_8bit_mono};
    case DeviceType::sound_blaster_pro: return {mix_8bit_mono, mix_8bit_stereo};
    default: return {mix_8bit_mono, mix_8bit_stereo, mix_16bit_mono, mix_16bit_stereo};
    }
}

int card_default_rate(DeviceType card, uint8_t mix)
{
    // These cases top out at 21739 Hz, so 22050 is offered; card_output brings it down to the real
    // rate.
    if (card == DeviceType::sound_blaster || (card == DeviceType::sound_blaster_pro && (mix & mix_stereo)))
        return 22050;
    return 44100;
}

const char* card_summary(DeviceType card)
{
    switch (card) {
    case DeviceType::none: break;
    case DeviceType::sound_blaster: return " - plays 8-bit mono at up to about 22 kHz (21739 Hz)";
    case DeviceType::sound_blaster_pro:
        return " - plays 8-bit, mono at up to about 43 kHz (43478 Hz) or stereo at up to about 22 kHz (21739 Hz)";
    case DeviceType::sound_blaster_16: return " - plays 8 or 16-bit, mono or stereo, at 5000 to 44100 Hz";
    case DeviceType::ultrasound:
        return " - plays 8 or 16-bit, mono or stereo, at 5100 to 44100 Hz in steps of 44100/512 Hz";
    }
    return "";
}

} // namespace vedasetup

// What a sound card really plays for a choice, as the engine's drivers set
// the card up: the Sound Blaster plays 8-bit mono through a time constant of
// at most 210 (about 22 kHz), the Pro 8-bit mono or stereo through a time
// constant of at most 233 (about 43 kHz mono, 22 kHz a channel in stereo),
// the 16 every format at the rate asked, and the UltraSound every format at
// a rate in steps of 44100/512 Hz, at least 5100 Hz.
#pragma once

#include <cstdint>
#include <vector>

#include "setup/sound_lines.h"

namespace vedasetup {

struct CardOutput {
    uint8_t mix = 0; // mix mode played
    int rate = 0;    // Hz
};

CardOutput card_output(const SoundChoice& choice);

// The mix modes the card plays, lowest first.
std::vector<uint8_t> card_formats(DeviceType card);

// The best rate the card plays in `mix`: the one to offer first.
int card_default_rate(DeviceType card, uint8_t mix);

// " - plays 8-bit mono at up to about 22 kHz" and the like; empty for no card.
const char* card_summary(DeviceType card);

} // namespace vedasetup

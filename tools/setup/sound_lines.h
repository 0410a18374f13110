// What a user sets for the productions' sound: the card's environment line
// (BLASTER or ULTRASND, with the resources the emulated PC's cards use) and
// the command-line switches of the audio start-up for the mix mode and rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_config.h"

namespace vedasetup {

struct SoundChoice {
    DeviceType card = DeviceType::sound_blaster_16;
    uint8_t mix = mix_16bit_stereo;
    int rate = 44100; // 5000 to 44100
};

// Card names as the host settings (MACHINE_CARD) spell them, by device type
// (the emulated PC's build only).
const char* machine_card_name(DeviceType card);

// What differs between the PCs the set-up runs on, defined once per build
// (sound_lines_machine.cpp for the emulated PC, dos_sound_lines.cpp for DOS):
// "SET BLASTER=A220 I7 D1 H5 T6", or empty for no card;
std::string environment_line(const SoundChoice& choice);
// and the command that runs tarnis there with `switches`.
std::string run_line(const SoundChoice& choice, const std::string& switches);
// The switches, e.g. "/f22050 /8 /m"; empty for the start-up's defaults.
std::string switches(const SoundChoice& choice);
// The report: card and mix mode, the environment line, the switches and the
// command that runs a production so on this PC.
std::vector<std::string> sound_report(const SoundChoice& choice);

} // namespace vedasetup

// The DOS PC's side of the sound report: the environment line the drivers
// read for the chosen card, and the DOS command that runs tarnis.
#include "setup/sound_lines.h"

#include "platform/platform.h"

namespace vedasetup {

namespace {

// A card's resources as shipped, which DOSBox also sets up by default.
const char* usual_settings(DeviceType card)
{
    switch (card) {
    case DeviceType::sound_blaster: return "A220 I7 D1 T1";
    case DeviceType::sound_blaster_pro: return "A220 I7 D1 T4";
    case DeviceType::sound_blaster_16: return "A220 I7 D1 H5 T6";
    case DeviceType::ultrasound: return "240,3,3,5,5";
    case DeviceType::none: break;
    }
    return "";
}

} // namespace

std::string environment_line(const SoundChoice& choice)
{
    if (choice.card == DeviceType::none)
        return {};
    const char* name = choice.card == DeviceType::ultrasound ? "ULTRASND" : "BLASTER";
    // The line this PC already has where the drivers read that card from it
    // (the card's own installer set its resources), else the usual one.
    sound_config_from_env();
    const char* set = sound_config.device_type == choice.card ? dos_getenv(name) : nullptr;
    return std::string("SET ") + name + "=" + (set ? set : usual_settings(choice.card));
}

std::string run_line(const SoundChoice&, const std::string& switches)
{
    return "TARNIS" + (switches.empty() ? std::string() : " " + switches);
}

} // namespace vedasetup

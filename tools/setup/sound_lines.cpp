// Environment line and switches for a sound choice.
#include "setup/sound_lines.h"

#include "machine/dos.h"
#include "setup/card_output.h"

namespace vedasetup {

namespace {

machine::Card machine_card(DeviceType card)
{
    switch (card) {
    case DeviceType::sound_blaster: return machine::Card::sb;
    case DeviceType::sound_blaster_pro: return machine::Card::sbpro;
    case DeviceType::sound_blaster_16: return machine::Card::sb16;
    case DeviceType::ultrasound: return machine::Card::gus;
    case DeviceType::none: break;
    }
    return machine::Card::none;
}

} // namespace

const char* machine_card_name(DeviceType card)
{
    switch (machine_card(card)) {
    case machine::Card::sb: return "sb";
    case machine::Card::sbpro: return "sbpro";
    case machine::Card::sb16: return "sb16";
    case machine::Card::gus: return "gus";
    case machine::Card::none: break;
    }
    return "none";
}

std::string environment_line(const SoundChoice& choice)
{
    const auto [name, value] = machine::card_environment(machine_card(choice.card));
    return name.empty() ? std::string() : "SET " + name + "=" + value;
}

std::string switches(const SoundChoice& choice)
{
    std::string out;
    auto add = [&out](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
    if (choice.card == DeviceType::none)
        return "/s0"; // silent even where BLASTER or ULTRASND is set
    if (choice.rate != 44100)
        add("/f" + std::to_string(choice.rate));
    if (!(choice.mix & mix_16bit))
        add("/8");
    if (!(choice.mix & mix_stereo))
        add("/m");
    return out;
}

std::vector<std::string> sound_report(const SoundChoice& choice)
{
    std::vector<std::string> lines;
    std::string heading = std::string("Sound: ") + device_type_name(choice.card);
    if (choice.card != DeviceType::none) {
        const CardOutput played = card_output(choice);
        heading += std::string(", plays ") + mix_mode_name(played.mix) + " at " + std::to_string(played.rate) +
                   " Hz";
        if (played.mix != choice.mix || played.rate != choice.rate)
            heading += std::string(" (asked: ") + mix_mode_name(choice.mix) + " at " + std::to_string(choice.rate) +
                       " Hz)";
    }
    lines.push_back(heading);
    const std::string environment = environment_line(choice);
    if (!environment.empty())
        lines.push_back("  " + environment);
    const std::string s = switches(choice);
    lines.push_back("  switches: " + (s.empty() ? std::string("none") : s));
    lines.push_back(std::string("  on this PC: MACHINE_CARD=") + machine_card_name(choice.card) + " tarnis" +
                    (s.empty() ? "" : " " + s));
    return lines;
}

} // namespace vedasetup

// The emulated PC's side of the sound report: its cards' environment lines
// and the host setting that picks the card.
#include "setup/sound_lines.h"

#include "machine/dos.h"

namespace vedasetup {

namespace {

// Maps the chosen card to the emulated PC's own card value, and derives both the environment line
// and the MACHINE_CARD name from that one mapping. A device type without a case of its own falls
// through to none.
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
    // An empty name means there is no variable to set; the empty result makes sound_report drop
    // the line.
    const auto [name, value] = machine::card_environment(machine_card(choice.card));
    return name.empty() ? std::string() : "SET " + name + "=" + value;
}

std::string run_line(const SoundChoice& choice, const std::string& switches)
{
    // MACHINE_CARD is written for no card too: with "/s0" the line reads "MACHINE_CARD=none tarnis
    // /s0".
    return std::string("MACHINE_CARD=") + machine_card_name(choice.card) + " tarnis" +
           (switches.empty() ? "" : " " + switches);
}

} // namespace vedasetup

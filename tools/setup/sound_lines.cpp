// The switches and the report of a sound choice.
#include "setup/sound_lines.h"

#include "setup/card_output.h"

namespace vedasetup {

// Turns a sound choice into text. switches gives the command-line options, leaving out whatever
// equals 44100 Hz, 16 bit or stereo, so 22050 Hz in 8-bit mono becomes "/f22050 /8 /m".
// sound_report calls it once and hands the same string to run_line, so the listed switches and the
// printed command agree.
std::string switches(const SoundChoice& choice)
{
    std::string out;
    auto add = [&out](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
    // No card returns before rate and mix are looked at, so "/s0" stands alone.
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
        // The request is repeated only where card_output settled on another mix or rate.
        if (played.mix != choice.mix || played.rate != choice.rate)
            heading += std::string(" (asked: ") + mix_mode_name(choice.mix) + " at " + std::to_string(choice.rate) +
                       " Hz)";
    }
    lines.push_back(heading);
    const std::string environment = environment_line(choice);
    // An empty environment line is left out rather than printed as a blank one.
    if (!environment.empty())
        lines.push_back("  " + environment);
    const std::string s = switches(choice);
    lines.push_back("  switches: " + (s.empty() ? std::string("none") : s));
    lines.push_back("  on this PC: " + run_line(choice, s));
    return lines;
}

} // namespace vedasetup

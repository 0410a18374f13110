// The setup dialogue.
#include "setup/interactive.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/console.h"
#include "setup/card_output.h"
#include "common/text_console.h"
#include "common/tool_args.h"

namespace vedasetup {

namespace {

// Questions asked until a valid answer comes; empty when the user cancels or
// the input ends.
class Dialogue {
public:
    // A number from `first` to `last`; Enter takes `shown`.
    std::optional<int> choose(const char* question, int first, int last, int shown)
    {
        // An empty result means cancelled, while Enter gives `shown`, which is returned without a
        // range check: the caller must pass a default that lies within `first` to `last`.
        for (;;) {
            conprintf("%s (%d-%d, Enter for %d, q to quit): ", question, first, last, shown);
            auto line = lines_.next();
            // The end of input counts as a cancel; otherwise a redirected file that runs out would
            // repeat the question forever.
            if (!line || cancelled(*line))
                return std::nullopt;
            const std::string answer = trimmed(*line);
            if (answer.empty())
                return shown;
            int n = 0;
            if (pctool::parse_int(answer, n) && n >= first && n <= last)
                return n;
            conprintf("Please answer a number from %d to %d.\n", first, last);
        }
    }

    // The result has three states, so callers must test whether it holds a value before reading
    // it: an answer of "n" is a value of false, not a cancel.
    std::optional<bool> yes_no(const char* question, bool shown)
    {
        for (;;) {
            conprintf("%s (y/n, Enter for %c, q to quit): ", question, shown ? 'y' : 'n');
            auto line = lines_.next();
            if (!line || cancelled(*line))
                return std::nullopt;
            const std::string answer = trimmed(*line);
            if (answer.empty())
                return shown;
            if (answer == "y" || answer == "Y")
                return true;
            if (answer == "n" || answer == "N")
                return false;
            conprintf("Please answer y or n.\n");
        }
    }

    // Takes the same range that card_output clamps to, so an accepted rate reaches the card's own
    // rules unchanged.
    std::optional<int> rate(int shown)
    {
        for (;;) {
            conprintf("Mixing rate in Hz (5000-44100, Enter for %d, q to quit): ", shown);
            auto line = lines_.next();
            if (!line || cancelled(*line))
                return std::nullopt;
            const std::string answer = trimmed(*line);
            if (answer.empty())
                return shown;
            int hz = 0;
            if (pctool::parse_int(answer, hz) && hz >= 5000 && hz <= 44100)
                return hz;
            conprintf("Please give a rate from 5000 to 44100.\n");
        }
    }

private:
    // Strips spaces and tabs at both ends: for " 640 " the first kept position is 1 and the last
    // 3, giving 3 characters. A line of blanks alone becomes empty and so counts as Enter.
    static std::string trimmed(const std::string& s)
    {
        const size_t first = s.find_first_not_of(" \t");
        if (first == std::string::npos)
            return {};
        return s.substr(first, s.find_last_not_of(" \t") - first + 1);
    }
    static bool cancelled(const std::string& line)
    {
        const std::string answer = trimmed(line);
        // q must stand alone, but an Escape character cancels wherever it is in the line.
        return answer == "q" || answer == "Q" || line.find('\x1B') != std::string::npos;
    }

    // One reader serves every question, because it can carry state from line to line: on DOS it
    // remembers a CR, so that the LF after it is not taken as an empty answer to the next
    // question.
    pctool::LineInput lines_;
};

using Size = std::pair<int, int>;

// Lists each size once, however many depths it has. Pairs sort by width and then height, so
// 640x400 comes before 640x480.
std::vector<Size> sizes_of(const std::vector<pctool::DisplayMode>& modes)
{
    std::vector<Size> sizes;
    for (const auto& mode : modes)
        if (std::find(sizes.begin(), sizes.end(), Size{mode.width, mode.height}) == sizes.end())
            sizes.push_back({mode.width, mode.height});
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// Whether a size is drawn with pixel doubling: the productions draw every
// size one way at most, so the question comes only where both would do.
std::optional<bool> doubling_for(Dialogue& dialogue, const Size& size)
{
    // The mode number and depth are not chosen yet and stay 0; the two trial choices differ only
    // in doubling.
    const DisplayChoice plain{0, size.first, size.second, 0, false};
    const DisplayChoice doubled{0, size.first, size.second, 0, true};
    const bool plain_ok = refusal(plain).empty(), doubled_ok = refusal(doubled).empty();
    if (plain_ok && doubled_ok)
        return dialogue.yes_no("Pixel doubling (render at half size, show every pixel as 2x2)", false);
    if (doubled_ok)
        conprintf("%dx%d is shown with pixel doubling: the show renders %dx%d.\n", size.first, size.second,
                  render_width(doubled), render_height(doubled));
    // False here can also mean that neither way works. ask_display finds that out when it passes
    // the finished choice to refusal().
    return doubled_ok;
}

std::optional<DisplayChoice> ask_display(Dialogue& dialogue, const std::vector<pctool::DisplayMode>& modes)
{
    // `modes` must not be empty: with no sizes, Enter would still return 1 and index past the end
    // of the list.
    const std::vector<Size> sizes = sizes_of(modes);
    // The content pack's display, 640x480 with pixel doubling, is offered first.
    int shown = 1;
    conprintf("\nDisplay sizes:\n");
    for (size_t i = 0; i < sizes.size(); i++) {
        DisplayChoice plain{0, sizes[i].first, sizes[i].second, 0, false}, doubled = plain;
        doubled.doubling = true;
        // The plain form is tried first, so a size that can be drawn both ways gets no note.
        const char* note = refusal(plain).empty() ? "" : refusal(doubled).empty() ? "  (with pixel doubling)"
                                                                                   : "  (too large to draw)";
        conprintf("  %2zu) %dx%d%s\n", i + 1, sizes[i].first, sizes[i].second, note);
        // Menu numbers start at 1: a 640x480 at index 2 makes 3 the default. If that size is not
        // offered, the first entry stays the default.
        if (sizes[i] == Size{640, 480})
            shown = int(i + 1);
    }
    for (;;) {
        auto size = dialogue.choose("Display size", 1, int(sizes.size()), shown);
        if (!size)
            return std::nullopt;
        DisplayChoice choice;
        choice.width = sizes[size_t(*size - 1)].first;
        choice.height = sizes[size_t(*size - 1)].second;
        auto doubling = doubling_for(dialogue, sizes[size_t(*size - 1)]);
        if (!doubling)
            return std::nullopt;
        choice.doubling = *doubling;
        // Tested before the depth question, so a refused size leads straight back to the size
        // question without a wasted answer.
        if (const std::string why = refusal(choice); !why.empty()) {
            conprintf("Refused: %s.\n", why.c_str());
            continue;
        }
        // Points into `modes` instead of copying. At least one entry matches, since the size
        // itself was taken from that list.
        std::vector<const pctool::DisplayMode*> depths;
        for (const auto& mode : modes)
            if (mode.width == choice.width && mode.height == choice.height)
                depths.push_back(&mode);
        conprintf("Depths at %dx%d:\n", choice.width, choice.height);
        int deepest = 1;
        for (size_t i = 0; i < depths.size(); i++) {
            const char* grey = depths[i]->bpp == 8 ? " (grey: 8-bit modes show the show in shades of grey)" : "";
            if (depths[i]->number == pctool::vga_mode)
                conprintf("  %2zu) %d bits per pixel, VGA mode 13h%s\n", i + 1, depths[i]->bpp, grey);
            else
                conprintf("  %2zu) %d bits per pixel, VESA mode 0x%X%s\n", i + 1, depths[i]->bpp,
                          unsigned(depths[i]->number), grey);
            // The strict comparison keeps the first of equal depths: 8, 16, 24, 24 makes entry 3
            // the default.
            if (depths[i]->bpp > depths[size_t(deepest - 1)]->bpp)
                deepest = int(i + 1);
        }
        auto depth = dialogue.choose("Depth", 1, int(depths.size()), deepest);
        if (!depth)
            return std::nullopt;
        // Mode number and depth come from the same entry, so the two cannot disagree.
        choice.mode = depths[size_t(*depth - 1)]->number;
        choice.bpp = depths[size_t(*depth - 1)]->bpp;
        return choice;
    }
}

std::optional<SoundChoice> ask_sound(Dialogue& dialogue)
{
    conprintf("\nSound cards:\n");
    // The numbers shown are the DeviceType values themselves, and the answer is cast straight
    // back, so this range and the one in the question below must match the enumeration.
    for (int type = 0; type <= 4; type++)
        conprintf("  %d) %s%s\n", type, device_type_name(DeviceType(type)), card_summary(DeviceType(type)));
    SoundChoice choice;
    auto card = dialogue.choose("Sound card", 0, 4, int(choice.card));
    if (!card)
        return std::nullopt;
    choice.card = DeviceType(*card);
    // Without a card there is nothing more to ask; mix and rate keep SoundChoice's defaults.
    if (choice.card == DeviceType::none)
        return choice;
    const std::vector<uint8_t> formats = card_formats(choice.card);
    // Already settles the mix for a card with a single format, which skips the question.
    choice.mix = formats.back();
    if (formats.size() > 1) {
        conprintf("Output formats of the %s:\n", device_type_name(choice.card));
        for (uint8_t mix : formats)
            conprintf("  %d) %s\n", mix, mix_mode_name(mix));
        // Unlike the size and depth menus, this one is numbered by mix value, not by position.
        // Everything between the first and last value is accepted, so a card's formats must have
        // consecutive values.
        auto mix = dialogue.choose("Output format", formats.front(), formats.back(), formats.back());
        if (!mix)
            return std::nullopt;
        choice.mix = uint8_t(*mix);
    } else {
        conprintf("The %s plays %s only.\n", device_type_name(choice.card), mix_mode_name(formats.front()));
    }
    // Asked last because the default depends on both earlier answers: a Sound Blaster Pro is
    // offered 22050 in stereo but 44100 in mono.
    auto hz = dialogue.rate(card_default_rate(choice.card, choice.mix));
    if (!hz)
        return std::nullopt;
    choice.rate = *hz;
    return choice;
}

} // namespace

std::optional<Answers> ask(const std::vector<pctool::DisplayMode>& modes)
{
    // Shared by both halves, so the line reader's state carries over from the display questions to
    // the sound ones.
    Dialogue dialogue;
    Answers answers;
    auto display = ask_display(dialogue, modes);
    if (!display)
        return std::nullopt;
    answers.display = *display;
    auto sound = ask_sound(dialogue);
    if (!sound)
        return std::nullopt;
    answers.sound = *sound;
    return answers;
}

} // namespace vedasetup

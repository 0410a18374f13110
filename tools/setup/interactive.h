// The setup dialogue on the text console: the video BIOS's information and
// mode list, then questions for the display (size, depth; pixel doubling only
// where a size could be drawn either way) and the sound (card, the formats it
// plays, rate). Enter takes the default each question shows. Choices the
// productions cannot draw are refused and asked again; nothing is written
// until every answer is in.
#pragma once

#include <optional>
#include <vector>

#include "setup/sound_lines.h"
#include "common/vesa_modes.h"
#include "setup/vmode_file.h"

namespace vedasetup {

struct Answers {
    DisplayChoice display;
    SoundChoice sound;
};

// Empty when the user cancels (q or Escape) or the input ends first.
std::optional<Answers> ask(const std::vector<pctool::DisplayMode>& modes);

} // namespace vedasetup

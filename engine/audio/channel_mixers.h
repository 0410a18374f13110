// The two channel loops, one per mixing quality. Each runs the channel mixer
// of its quality on channels 0 to 31 in order, adding every playing channel's
// contribution for `frames` output frames to the mix buffer (from its start)
// and moving the channel's position on.
#pragma once

#include <cstdint>

void mix_channels_normal(uint32_t frames);
void mix_channels_interpolated(uint32_t frames);

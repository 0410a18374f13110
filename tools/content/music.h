// The two soundtracks, composed here and rendered by the synthesiser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "synth.h"

namespace content {

// song1: about 100 s in D minor. Bars last 4/3 s (16 steps of 1/12 s), so
// the sections change on bar lines where the scenes of tarnis change: the
// chapel until bar 33 (44.0 s), the road until bar 41 (54.7 s), the boxes
// until bar 49 (65.3 s), the figure until bar 60 (80.0 s), then a coda
// that fades out at bar 75 (100.0 s).
inline constexpr int song_bars = 75;
inline constexpr int section_bars[] = {0, 33, 41, 49, 60, song_bars};
Stereo render_song1();

// thx: 15 s, a slow swelling D major chord for velloc's crossfade.
Stereo render_thx();

// Interleaved 16-bit PCM scaled so that the loudest sample is `peak` of
// full scale (rounded to nearest).
std::vector<int16_t> to_pcm16(const Stereo& audio, float peak);

} // namespace content

// The soundtracks' synthesiser: band-limited oscillators, filters,
// envelopes, a handful of instruments that render one note each into a
// stereo buffer, and a reverb. Every note starts and ends at silence, so
// notes never click.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "random.h"

namespace content {

inline constexpr int sample_rate_hz = 44100;

struct Stereo {
    explicit Stereo(size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    size_t frames() const { return left.size(); }
    void add(size_t frame, float l, float r)
    {
        if (frame < left.size()) {
            left[frame] += l;
            right[frame] += r;
        }
    }
    // Adds `other` times `gain` (other may be shorter).
    void mix_in(const Stereo& other, float gain);

    std::vector<float> left, right;
};

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
float note_hz(float midi);

// One note of an instrument: start frame, length of the held part in frames
// (the release follows), MIDI pitch, velocity 0..1 and pan -1 (left) .. 1.
struct Note {
    size_t start_frame = 0;
    size_t held_frames = 0;
    float midi = 60;
    float velocity = 1;
    float pan = 0;
};

enum class Instrument {
    organ,   // additive pipe organ
    pad,     // detuned saws through a slowly opening low-pass
    bell,    // FM bell
    pluck,   // saw through a fast-closing low-pass
    bass,    // saw and sub sine through a two-pole low-pass with an envelope
    lead,    // two detuned pulses with delayed vibrato
    kick,    // falling sine with a soft click
    snare,   // tone and band-passed noise
    hat,     // high-passed noise, closed (short held part) or open
    crash,   // long high-passed noise
    riser,   // noise through a rising band-pass
    swell,   // the companion's chord voice: many saws, filter opening over seconds
};

// Frames a note of this instrument sounds after its held part.
size_t release_frames(Instrument instrument);

// Renders the note into `out`, adding to what is there. `rng` feeds the
// noise of percussive instruments.
void render_note(Instrument instrument, const Note& note, Stereo& out, Rng& rng);

// A stereo room reverb: parallel damped combs and series all-passes per
// channel. Returns the wet signal only.
Stereo reverb(const Stereo& dry, float room, float damping);

} // namespace content

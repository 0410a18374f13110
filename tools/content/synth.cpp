// Oscillators, filters and the instruments.
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace content {
namespace {

constexpr float pi = 3.14159265f;
constexpr float two_pi = 6.2831853f;
constexpr float rate = static_cast<float>(sample_rate_hz);

float seconds(size_t frames) { return static_cast<float>(frames) / rate; }
// Drops any fraction of a frame; release_frames adds one to make up for it.
size_t frames_of(float s) { return static_cast<size_t>(s * rate); }

// Correction of a naive step at phase wrap (polynomial band-limited step).
float blep(float t, float dt)
{
    // Just after the wrap the correction climbs from -1 at t = 0 to 0 at t = dt; halfway through
    // it is -0.25.
    if (t < dt) {
        const float x = t / dt;
        return x + x - x * x - 1.0f;
    }
    // Just before the wrap it climbs from 0 to 1; half a sample ahead x is -0.5 and the result is
    // 0.25.
    if (t > 1.0f - dt) {
        const float x = (t - 1.0f) / dt;
        return x * x + x + x + 1.0f;
    }
    return 0.0f;
}

// A rising ramp from -1 to 1 whose drop is softened by blep. At phase 0 the output is -1 - (-1) =
// 0, the middle of the jump.
struct Saw {
    float phase = 0;
    float next(float hz)
    {
        const float dt = hz / rate;
        const float out = 2.0f * phase - 1.0f - blep(phase, dt);
        phase += dt;
        // One subtraction is enough as long as hz stays below the sample rate.
        if (phase >= 1.0f)
            phase -= 1.0f;
        return out;
    }
};

struct Pulse {
    float phase = 0;
    float next(float hz, float width)
    {
        const float dt = hz / rate;
        float out = phase < width ? 1.0f : -1.0f;
        // The rising edge sits at phase 0, where 1 + (-1) gives the midpoint 0.
        out += blep(phase, dt);
        // Phase measured from the falling edge, so the same blep serves both edges with the
        // opposite sign. With width 0.42, phase 0.10 becomes 0.68.
        float shifted = phase - width;
        if (shifted < 0)
            shifted += 1.0f;
        out -= blep(shifted, dt);
        phase += dt;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return out;
    }
};

struct Sine {
    float phase = 0;
    float next(float hz)
    {
        // Output is taken before the phase advances, so a fresh oscillator starts at exactly 0 and
        // adds no click.
        const float out = std::sin(two_pi * phase);
        phase += hz / rate;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return out;
    }
};

// State-variable filter (trapezoidal integration); stable for any cutoff
// below Nyquist, so cutoffs may move every sample.
struct Svf {
    float ic1 = 0, ic2 = 0;
    // These stay zero until set() is called, and the low and band outputs are then silent, so
    // every user must call set() before the first run().
    float a1 = 0, a2 = 0, a3 = 0, k = 1;
    void set(float hz, float q)
    {
        // The tangent grows without bound towards half the sample rate; the cap at 0.45 of the
        // rate keeps g finite.
        const float g = std::tan(pi * std::min(hz, rate * 0.45f) / rate);
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    struct Out {
        float low, band, high;
    };
    Out run(float v0)
    {
        // One step yields all three outputs: v1 is the band, v2 the low, and the high is what
        // remains of the input. The states must be updated after v1 and v2, which both read the
        // old values.
        const float v3 = v0 - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        return {v2, v1, v0 - k * v1 - v2};
    }
};

// Attack-decay-sustain over the held part, then a linear release from the
// level reached to exactly 0.
struct Envelope {
    // decay_s is a time constant, not a duration: after that long, about 37% of the distance to
    // the sustain level is left.
    float attack_s, decay_s, sustain, release_s;
    float at(size_t frame, size_t held) const
    {
        auto level = [&](float t) {
            if (t < attack_s)
                return t / attack_s;
            return sustain + (1.0f - sustain) * std::exp(-(t - attack_s) / decay_s);
        };
        const float t = seconds(frame);
        if (frame < held)
            return level(t);
        // The release starts from the level at the end of the hold, even in mid-attack: a swell
        // held for 3 s of its 6 s attack has reached 0.5 and fades from there.
        const float r = (t - seconds(held)) / release_s;
        return r >= 1.0f ? 0.0f : level(seconds(held)) * (1.0f - r);
    }
};

// 0 below edge0, 1 above edge1, a smooth cubic between.
float ramp(float edge0, float edge1, float v)
{
    const float t = std::clamp((v - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Equal-power pan gains.
std::array<float, 2> pan_gains(float pan)
{
    // Maps pan -1..1 to an angle of 0..pi/2. The squares of the gains sum to 1, and the centre
    // gives about 0.707 on each side.
    const float a = (pan + 1.0f) * 0.25f * pi;
    return {std::cos(a), std::sin(a)};
}

// Values are attack, decay, sustain, release. A sustain of 0 lets a sound die away even while it
// is held.
Envelope envelope_of(Instrument instrument)
{
    switch (instrument) {
    case Instrument::organ: return {0.06f, 0.4f, 0.85f, 0.35f};
    case Instrument::pad: return {0.7f, 1.5f, 0.8f, 1.4f};
    case Instrument::bell: return {0.003f, 0.9f, 0.0f, 0.4f};
    case Instrument::pluck: return {0.002f, 0.25f, 0.0f, 0.12f};
    case Instrument::bass: return {0.004f, 0.3f, 0.6f, 0.06f};
    case Instrument::lead: return {0.015f, 0.5f, 0.75f, 0.22f};
    case Instrument::kick: return {0.001f, 0.32f, 0.0f, 0.05f};
    case Instrument::snare: return {0.001f, 0.13f, 0.0f, 0.05f};
    case Instrument::hat: return {0.001f, 0.035f, 0.0f, 0.02f};
    case Instrument::crash: return {0.002f, 1.1f, 0.0f, 0.4f};
    // With sustain at 1 the decay term is multiplied by zero, so the 100 s here and in the swell
    // has no effect.
    case Instrument::riser: return {0.05f, 100.0f, 1.0f, 0.05f};
    case Instrument::swell: return {6.0f, 100.0f, 1.0f, 3.0f};
    }
    return {0.01f, 1.0f, 1.0f, 0.1f};
}

} // namespace

void Stereo::mix_in(const Stereo& other, float gain)
{
    // Only the frames both buffers have are mixed; a longer source is cut and this buffer does not
    // grow.
    const size_t n = std::min(frames(), other.frames());
    for (size_t i = 0; i < n; i++) {
        left[i] += other.left[i] * gain;
        right[i] += other.right[i] * gain;
    }
}

// Fractional notes are valid, which detuning and glides rely on. Note 69 is 440 Hz and 81 is 880
// Hz.
float note_hz(float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); }

// The extra frame makes the note run to the end of its release, so that it isn't cut off while
// still audible.
size_t release_frames(Instrument instrument) { return frames_of(envelope_of(instrument).release_s) + 1; }

// Adds one note to what is already in out. Each instrument produces a raw signal from fresh
// oscillators and filters, and emit shapes it. Several instruments draw from rng, so notes sharing
// a generator must be rendered in a fixed order to give the same samples.
void render_note(Instrument instrument, const Note& note, Stereo& out, Rng& rng)
{
    const Envelope env = envelope_of(instrument);
    const size_t total = note.held_frames + release_frames(instrument);
    const float hz = note_hz(note.midi);
    const auto gains = pan_gains(note.pan);
    const float gl = gains[0], gr = gains[1];
    const float v = note.velocity;
    // The index counts from the start of the note; envelope, velocity and pan are applied here and
    // nowhere else.
    auto emit = [&](size_t i, float l, float r) {
        const float e = env.at(i, note.held_frames) * v;
        out.add(note.start_frame + i, l * e * gl, r * e * gr);
    };
    switch (instrument) {
    case Instrument::organ: {
        constexpr std::array<float, 6> ratio = {1, 2, 3, 4, 6, 8};
        constexpr std::array<float, 6> weight = {1.0f, 0.55f, 0.3f, 0.25f, 0.12f, 0.08f};
        std::array<Sine, 6> osc{};
        Sine tremolo;
        for (size_t i = 0; i < total; i++) {
            float s = 0;
            // Higher partials are tuned slightly sharp, up to 0.35% for the last, so they drift
            // against each other instead of locking into one fixed waveform.
            for (size_t h = 0; h < ratio.size(); h++)
                s += osc[h].next(hz * ratio[h] * (1.0f + 0.0007f * static_cast<float>(h))) * weight[h];
            // The weights add up to 2.3, so the peak stays below 2.3 * 0.4 * 1.06, about 0.98.
            s *= 0.4f * (1.0f + 0.06f * tremolo.next(5.2f));
            emit(i, s, s);
        }
        break;
    }
    case Instrument::pad: {
        std::array<Saw, 3> saw{};
        // Random starting phases keep the three saws from lining up at the start of each note.
        for (Saw& osc : saw)
            osc.phase = rng.uniform();
        Svf lpl, lpr;
        for (size_t i = 0; i < total; i++) {
            // Updating every 32 frames saves a tangent per sample, and frame 0 is included, so the
            // filters are set before their first run.
            if (i % 32 == 0) {
                const float cutoff = 900.0f + 1500.0f * (1.0f - std::exp(-seconds(i) / 1.2f));
                lpl.set(cutoff, 0.8f);
                lpr.set(cutoff * 1.03f, 0.8f);
            }
            // One saw 0.4% flat goes left, one 0.4% sharp goes right, and the third is shared,
            // which gives width around a stable centre.
            const float a = saw[0].next(hz * 0.9960f), b = saw[1].next(hz * 1.0040f), c = saw[2].next(hz);
            emit(i, lpl.run(a + 0.6f * c).low * 0.35f, lpr.run(b + 0.6f * c).low * 0.35f);
        }
        break;
    }
    case Instrument::bell: {
        Sine carrier, modulator;
        for (size_t i = 0; i < total; i++) {
            const float t = seconds(i);
            // Modulation depth falls from 3.9 to 0.4, so a bright strike settles into a nearly
            // pure tone. The 3.5 frequency ratio puts partials off the harmonic series.
            const float index = 0.4f + 3.5f * std::exp(-t / 0.35f);
            // Called only to advance the phase; the next line reads that phase and scales its
            // sine.
            modulator.next(hz * 3.5f);
            const float m = std::sin(two_pi * modulator.phase) * index;
            carrier.phase += hz / rate;
            if (carrier.phase >= 1.0f)
                carrier.phase -= 1.0f;
            const float s = std::sin(two_pi * carrier.phase + m) * 0.5f;
            emit(i, s, s);
        }
        break;
    }
    case Instrument::pluck: {
        Saw saw;
        Svf lp;
        for (size_t i = 0; i < total; i++) {
            // The cutoff drops from 5300 Hz towards 300 Hz and is near 2140 Hz after 0.08 s, which
            // makes the plucked attack.
            if (i % 16 == 0)
                lp.set(300.0f + 5000.0f * std::exp(-seconds(i) / 0.08f), 1.2f);
            const float s = lp.run(saw.next(hz)).low * 0.5f;
            emit(i, s, s);
        }
        break;
    }
    case Instrument::bass: {
        Saw saw;
        Sine sub;
        Svf a, b;
        for (size_t i = 0; i < total; i++) {
            if (i % 16 == 0) {
                const float cutoff = 180.0f + 1600.0f * std::exp(-seconds(i) / 0.09f);
                a.set(cutoff, 0.9f);
                b.set(cutoff, 0.7f);
            }
            // Two low-passes in series cut more steeply than one. The sine an octave below
            // bypasses them, so the bottom stays as the filters close.
            const float s = b.run(a.run(saw.next(hz)).low).low * 0.6f + sub.next(hz * 0.5f) * 0.5f;
            emit(i, s, s);
        }
        break;
    }
    case Instrument::lead: {
        Pulse p1, p2;
        Sine vibrato;
        Svf lp;
        lp.set(3200.0f, 0.9f);
        for (size_t i = 0; i < total; i++) {
            // Vibrato waits 0.25 s, then deepens over half a second to 0.6% of the pitch; at 0.5 s
            // it is at 0.3%.
            const float depth = std::min(1.0f, std::max(0.0f, seconds(i) - 0.25f) * 2.0f) * 0.006f;
            const float f = hz * (1.0f + depth * vibrato.next(5.5f));
            // The pulses lie 0.6% apart, which beats about 2.6 times a second at 440 Hz.
            const float s = lp.run(p1.next(f * 1.003f, 0.42f) + p2.next(f * 0.997f, 0.5f)).low * 0.22f;
            emit(i, s, s);
        }
        break;
    }
    case Instrument::kick: {
        float phase = 0;
        Svf click;
        click.set(3000.0f, 0.7f);
        for (size_t i = 0; i < total; i++) {
            const float t = seconds(i);
            // The pitch falls from 165 Hz towards 45 Hz whatever the note number. Adding up the
            // phase keeps the wave continuous while the frequency moves.
            phase += (45.0f + 120.0f * std::exp(-t / 0.035f)) / rate;
            float s = std::sin(two_pi * phase);
            // A noise click covers the first 4 ms and fades to zero by their end; random numbers
            // are drawn only in those frames.
            if (t < 0.004f)
                s += click.run(rng.range(-1, 1)).low * (1.0f - t / 0.004f) * 0.6f;
            emit(i, s * 0.9f, s * 0.9f);
        }
        break;
    }
    case Instrument::snare: {
        Sine tone;
        Svf bp;
        bp.set(2200.0f, 0.9f);
        for (size_t i = 0; i < total; i++) {
            const float t = seconds(i);
            // The drum body drops from about 240 Hz to 185 Hz and fades quickly, leaving mostly
            // noise. The note number is not used.
            const float body = tone.next(185.0f * (1.0f + 0.3f * std::exp(-t / 0.01f))) * std::exp(-t / 0.05f);
            const float noise = bp.run(rng.range(-1, 1)).band;
            const float s = body * 0.5f + noise * 0.9f;
            emit(i, s, s);
        }
        break;
    }
    case Instrument::hat: {
        Svf hp;
        hp.set(7500.0f, 0.8f);
        for (size_t i = 0; i < total; i++) {
            const float s = hp.run(rng.range(-1, 1)).high * 0.35f;
            emit(i, s, s);
        }
        break;
    }
    case Instrument::crash: {
        // Each side filters its own noise, so the two channels are unrelated and the crash sounds
        // wide.
        Svf hpl, hpr;
        hpl.set(4500.0f, 0.7f);
        hpr.set(4700.0f, 0.7f);
        for (size_t i = 0; i < total; i++)
            emit(i, hpl.run(rng.range(-1, 1)).high * 0.4f, hpr.run(rng.range(-1, 1)).high * 0.4f);
        break;
    }
    case Instrument::riser: {
        Svf bl, br;
        // The floor of 0.1 s prevents a division by zero for a note with no held frames.
        const float length = std::max(seconds(note.held_frames), 0.1f);
        for (size_t i = 0; i < total; i++) {
            const float u = std::min(seconds(i) / length, 1.0f);
            if (i % 32 == 0) {
                // The band climbs four octaves over the hold, from 400 Hz through 1600 Hz halfway
                // to 6400 Hz, then stays there during the release.
                bl.set(400.0f * std::exp2(u * 4.0f), 2.5f);
                br.set(420.0f * std::exp2(u * 4.0f), 2.5f);
            }
            const float g = u * u * 0.5f;
            emit(i, bl.run(rng.range(-1, 1)).band * g, br.run(rng.range(-1, 1)).band * g);
        }
        break;
    }
    case Instrument::swell: {
        // Saws start on a scattered pitch and glide onto the note over the
        // first seconds while the low-pass opens.
        std::array<Saw, 4> saw{};
        std::array<float, 4> from{}, detune{};
        for (size_t k = 0; k < saw.size(); k++) {
            saw[k].phase = rng.uniform();
            // Offsets are in semitones: the start pitch lies up to 7 away and glides home, while
            // the small detune remains for the whole note.
            from[k] = rng.range(-7.0f, 7.0f);
            detune[k] = rng.range(-0.12f, 0.12f);
        }
        Svf l, r;
        for (size_t i = 0; i < total; i++) {
            const float t = seconds(i);
            const float glide = std::exp(-t / 1.4f);
            if (i % 32 == 0) {
                // Opens from 250 Hz to 6250 Hz over nine seconds, passing 3250 Hz at 4.5 s.
                const float cutoff = 250.0f + 6000.0f * ramp(0.0f, 9.0f, t);
                l.set(cutoff, 0.9f);
                r.set(cutoff * 1.05f, 0.9f);
            }
            float a = 0, b = 0;
            for (size_t k = 0; k < saw.size(); k++) {
                // An offset of 7 semitones has shrunk to about 2.6 after 1.4 s. Even-numbered saws
                // feed the left side and odd ones the right.
                const float s = saw[k].next(note_hz(note.midi + from[k] * glide + detune[k]));
                (k % 2 ? b : a) += s;
            }
            emit(i, l.run(a).low * 0.3f, r.run(b).low * 0.3f);
        }
        break;
    }
    }
}

// Six feedback delays run side by side on the dry signal and are averaged, then three short delays
// in series thicken the echoes. Only the wet signal is returned, for the caller to mix.
Stereo reverb(const Stereo& dry, float room, float damping)
{
    // Delay lengths in frames. All are different primes, so their echoes seldom coincide and ring
    // at one pitch.
    constexpr std::array<size_t, 6> combs = {1433, 1559, 1667, 1789, 1907, 2029};
    constexpr std::array<size_t, 3> allpasses = {347, 227, 113};
    // Lengthens the right side's delays so that the sides differ: 1433 becomes 1470, and 347
    // becomes 365 because the half is rounded down.
    constexpr size_t spread = 37;
    // The result is as long as the input, so a tail needs silence at the end of dry to ring into.
    Stereo wet(dry.frames());
    for (int side = 0; side < 2; side++) {
        const std::vector<float>& in = side ? dry.right : dry.left;
        std::vector<float>& out = side ? wet.right : wet.left;
        for (size_t length : combs) {
            std::vector<float> line(length + side * spread, 0.0f);
            size_t pos = 0;
            float low = 0;
            for (size_t i = 0; i < in.size(); i++) {
                // Read before the slot is overwritten, so the delay equals the line's full length.
                const float delayed = line[pos];
                // A one-pole low-pass inside the loop: damping 0 leaves the echo unchanged, and
                // values nearer 1 dull each repeat more.
                low = delayed + (low - delayed) * damping;
                // The feedback must stay below 1 or the echoes would not die away.
                line[pos] = in[i] + low * room;
                out[i] += delayed * (1.0f / combs.size());
                if (++pos == line.size())
                    pos = 0;
            }
        }
        // These work in place, each on the output of the one before. A single 1 comes out as -0.5
        // at once, 1 after one delay, then 0.5 after two.
        for (size_t length : allpasses) {
            std::vector<float> line(length + side * spread / 2, 0.0f);
            size_t pos = 0;
            for (size_t i = 0; i < out.size(); i++) {
                const float delayed = line[pos];
                const float input = out[i];
                line[pos] = input + delayed * 0.5f;
                out[i] = delayed - input * 0.5f;
                if (++pos == line.size())
                    pos = 0;
            }
        }
    }
    return wet;
}

} // namespace content

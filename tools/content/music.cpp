// The scores of the two soundtracks and their mixdown.
#include "music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>

namespace content {
namespace {

constexpr size_t step_frames = sample_rate_hz / 12; // 3675: a sixteenth at 180 beats a minute
// 58800 frames, exactly 4/3 s. Both divisions are exact, so bar lines pick up no rounding drift
// over the song.
constexpr size_t bar_frames = step_frames * 16;

// Bars and steps count from 0, and `step` may be fractional but not negative. at(1, 6) is 58800 +
// 22050 = frame 80850.
size_t at(int bar, float step) { return static_cast<size_t>(bar) * bar_frames + static_cast<size_t>(step * step_frames); }
// Fractions of a frame are cut off: steps(0.5f) is 1837, not 1837.5.
size_t steps(float count) { return static_cast<size_t>(count * step_frames); }

// A chord as its three tones (MIDI numbers near the fourth octave).
struct Chord {
    // The root must come first, since root() and through it bass_root() read element 0.
    std::array<int, 3> tones;
    int root() const { return tones[0]; }
};

constexpr Chord Dm{{50, 53, 57}}, Bb{{46, 50, 53}}, F{{53, 57, 60}}, C{{48, 52, 55}};
constexpr Chord Gm{{43, 46, 50}}, Am{{45, 48, 52}}, A{{45, 49, 52}};

// One instrument's notes with its level and reverb send.
struct Part {
    Instrument instrument;
    float gain;
    // Applied on top of `gain` in mix_parts, so the organ feeds the reverb at 0.30 * 0.45 = 0.135.
    float send;
    // Starts the part's own random generator, so its sound does not depend on the other parts or
    // on thread timing.
    uint64_t seed;
    // Rendered in this order with one generator passed from note to note, so the order of the
    // play() calls belongs to the result.
    std::vector<Note> notes;

    void play(size_t start, size_t held, float midi, float velocity, float pan = 0)
    {
        notes.push_back({start, held, midi, velocity, pan});
    }
};

// Chord tones voiced between MIDI 55 and 67, lowest first.
std::array<int, 3> voiced(const Chord& chord)
{
    std::array<int, 3> v{};
    for (size_t i = 0; i < 3; i++) {
        int t = chord.tones[i];
        // The window is exactly 12 semitones wide with 67 itself excluded, so each tone has one
        // place in it and neighbouring chords stay close together.
        while (t < 55)
            t += 12;
        while (t >= 67)
            t -= 12;
        v[i] = t;
    }
    // Moving tones by octaves can change their order: Dm 50, 53, 57 becomes 62, 65, 57 and is
    // sorted to 57, 62, 65. Callers take v[0] as the lowest tone.
    std::sort(v.begin(), v.end());
    return v;
}

// Bass register: the root between MIDI 36 and 47.
int bass_root(const Chord& chord)
{
    // Dm's root 50 drops to 38, while Gm's 43 is in range already and stays.
    int r = chord.root();
    while (r >= 48)
        r -= 12;
    while (r < 36)
        r += 12;
    return r;
}

// The score of the whole song, one Part per instrument. The section functions append notes at
// absolute bar numbers, so sections may overlap and share parts, and render_song1 hands parts() to
// mix_parts once all of them have run.
struct Song {
    Part organ{Instrument::organ, 0.30f, 0.45f, 11, {}};
    Part pedal{Instrument::organ, 0.30f, 0.3f, 12, {}};
    Part pad{Instrument::pad, 0.32f, 0.4f, 13, {}};
    Part bell{Instrument::bell, 0.45f, 0.5f, 14, {}};
    Part pluck{Instrument::pluck, 0.40f, 0.3f, 15, {}};
    Part bass{Instrument::bass, 0.32f, 0.05f, 16, {}};
    Part lead{Instrument::lead, 0.52f, 0.35f, 17, {}};
    Part kick{Instrument::kick, 0.55f, 0.05f, 18, {}};
    Part snare{Instrument::snare, 0.75f, 0.25f, 19, {}};
    Part hat{Instrument::hat, 0.85f, 0.1f, 20, {}};
    Part crash{Instrument::crash, 0.25f, 0.3f, 21, {}};
    Part riser{Instrument::riser, 0.30f, 0.4f, 22, {}};

    std::vector<Part*> parts()
    {
        // The pointers lead into this Song, which must outlive their use. Their order is also the
        // order of summing in mix_parts, and float sums depend on it.
        return {&organ, &pedal, &pad, &bell, &pluck, &bass, &lead, &kick, &snare, &hat, &crash, &riser};
    }

    void chord(Part& part, const Chord& c, int bar, float bars, float velocity, int octave = 0)
    {
        // The lowest tone sits left, the middle one in the centre and the highest right. Each is
        // held half a step short of the full length to part it from the next chord, so two bars
        // give 31.5 steps.
        const std::array<int, 3> v = voiced(c);
        const float pans[3] = {-0.35f, 0.0f, 0.35f};
        for (size_t i = 0; i < 3; i++)
            part.play(at(bar, 0), steps(bars * 16 - 0.5f), static_cast<float>(v[i] + 12 * octave), velocity, pans[i]);
    }

    void snare_roll(int bar, float from_step, float velocity_from, float velocity_to)
    {
        for (float s = from_step; s < 16; s += 1) {
            // `t` starts at 0 and stops one hit short of 1, so `velocity_to` is approached but not
            // reached. From step 8 with 0.3 to 0.8, the last hit at step 15 has t = 7/8 and
            // velocity 0.7375.
            const float t = (s - from_step) / (16 - from_step);
            snare.play(at(bar, s), steps(0.5f), 60, velocity_from + (velocity_to - velocity_from) * t);
        }
    }
};

// The chapel: an organ alone, then bells, a slow beat and a bass join.
void chapel(Song& song)
{
    const std::array<Chord, 4> progression = {Dm, Bb, F, C};
    // Chords change on odd bars and last two bars each: bars 1 and 2 give Dm, 3 and 4 Bb, 9 and 10
    // Dm again. Bars 31 and 32 land on C, which leads into the road's Dm.
    auto chord_of = [&](int bar) { return bar == 0 ? Dm : progression[static_cast<size_t>((bar - 1) / 2 % 4)]; };
    // The opening chord fills bars 0 to 2, which is why the loop below starts at bar 3.
    song.chord(song.organ, Dm, 0, 3, 0.55f);
    song.pedal.play(at(0, 0), steps(47.5f), 38, 0.5f);
    for (int bar = 3; bar < 33; bar += 2) {
        // Grows from 0.66 at bar 3 to 0.82 at bar 11, then the cap holds it at 0.85 from bar 13
        // on.
        const float velocity = std::min(0.6f + 0.02f * static_cast<float>(bar), 0.85f);
        song.chord(song.organ, chord_of(bar), bar, 2, velocity);
        song.pedal.play(at(bar, 0), steps(31.5f), static_cast<float>(bass_root(chord_of(bar))), 0.55f);
    }
    for (int bar = 9; bar < 33; bar++) {
        const std::array<int, 3> v = voiced(chord_of(bar));
        // Eight eighth notes that climb to the lowest tone two octaves up and come back down, all
        // at least an octave above the organ's voicing.
        const std::array<int, 8> pattern = {v[0] + 12, v[1] + 12, v[2] + 12, v[0] + 24, v[2] + 12, v[1] + 12, v[0] + 12, v[1] + 12};
        const float velocity = bar < 17 ? 0.3f : 0.38f;
        for (int i = 0; i < 8; i++)
            song.bell.play(at(bar, static_cast<float>(i * 2)), steps(1.5f), static_cast<float>(pattern[static_cast<size_t>(i)]),
                           velocity * (i % 2 ? 0.8f : 1.0f), i % 2 ? 0.45f : -0.45f);
    }
    // Stops before bar 32, which is kept free for the single kick and the snare roll below.
    for (int bar = 17; bar < 32; bar++) {
        song.kick.play(at(bar, 0), steps(1), 36, 0.8f);
        song.kick.play(at(bar, 10), steps(1), 36, 0.6f);
        song.snare.play(at(bar, 8), steps(1), 60, 0.55f);
        // The hat plays every fourth step up to bar 24 and every second step from bar 25. The
        // added hits fall between the beats and are softer.
        for (int s = 0; s < 16; s += bar < 25 ? 4 : 2)
            song.hat.play(at(bar, static_cast<float>(s)), steps(0.3f), 90, s % 4 ? 0.18f : 0.3f, 0.3f);
        if (bar >= 25) {
            song.kick.play(at(bar, 6), steps(1), 36, 0.45f);
            song.snare.play(at(bar, 14), steps(0.5f), 60, 0.18f);
            const float root = static_cast<float>(bass_root(chord_of(bar)));
            // The bass notes fall on the same steps as the three kicks of these bars: 0, 6 and 10.
            for (float s : {0.0f, 6.0f, 10.0f})
                song.bass.play(at(bar, s), steps(4.5f), root, 0.7f);
        }
    }
    song.kick.play(at(32, 0), steps(1), 36, 0.8f);
    song.snare_roll(32, 0, 0.15f, 0.75f);
    // Two bars long from bar 31, so it ends on bar 33, where the road's crash comes in.
    song.riser.play(at(31, 0), steps(32), 60, 0.9f);
}

// The road: a driving two-step beat, eighth-note bass and pad chords.
void road(Song& song)
{
    const std::array<Chord, 4> progression = {Dm, Bb, C, A};
    song.crash.play(at(33, 0), steps(4), 60, 0.9f);
    for (int bar = 33; bar < 41; bar++) {
        // Eight bars play the four chords twice, so the section closes on A in bar 40.
        const Chord c = progression[static_cast<size_t>((bar - 33) % 4)];
        song.chord(song.pad, c, bar, 1, 0.55f);
        const float root = static_cast<float>(bass_root(c));
        // Eighth notes on the root, with steps 6 and 14 an octave higher.
        for (int s = 0; s < 16; s += 2)
            song.bass.play(at(bar, static_cast<float>(s)), steps(1.6f), root + (s == 6 || s == 14 ? 12.0f : 0.0f), 0.75f);
        song.kick.play(at(bar, 0), steps(1), 36, 0.9f);
        song.kick.play(at(bar, 10), steps(1), 36, 0.75f);
        song.snare.play(at(bar, 4), steps(1), 60, 0.75f);
        song.snare.play(at(bar, 12), steps(1), 60, 0.75f);
        // A quiet extra hit between the two main snares.
        song.snare.play(at(bar, 7), steps(0.5f), 60, 0.2f);
        // The hat at step 14 rings for two steps, up to the bar line; the others are cut short.
        // Even steps are accented.
        for (int s = 0; s < 16; s++)
            song.hat.play(at(bar, static_cast<float>(s)), steps(s == 14 ? 2.0f : 0.3f), 90, s % 2 ? 0.14f : 0.26f, 0.25f);
        const std::array<int, 3> v = voiced(c);
        for (float s : {3.0f, 11.0f})
            for (int t : v)
                song.pluck.play(at(bar, s), steps(1), static_cast<float>(t + 12), 0.28f, 0.3f);
    }
    // Laid over the last half of bar 40, on top of that bar's normal beat.
    song.snare_roll(40, 8, 0.3f, 0.8f);
}

// The boxes: syncopated bass, a sixteenth-note arpeggio and bell calls.
void boxes(Song& song)
{
    const std::array<Chord, 4> progression = {Bb, C, Am, Dm};
    song.crash.play(at(41, 0), steps(4), 60, 0.8f);
    for (int bar = 41; bar < 49; bar++) {
        const Chord c = progression[static_cast<size_t>((bar - 41) % 4)];
        song.chord(song.pad, c, bar, 1, 0.4f);
        const float root = static_cast<float>(bass_root(c));
        // Pairs of step and semitones above the root: 7 is the fifth and 12 the octave.
        const std::array<std::pair<float, float>, 5> line = {{{0, 0}, {3, 7}, {6, 12}, {10, 0}, {12, 7}}};
        for (const auto& [s, interval] : line)
            song.bass.play(at(bar, s), steps(2.2f), root + interval, 0.75f);
        for (float s : {0.0f, 8.0f, 11.0f})
            song.kick.play(at(bar, s), steps(1), 36, s == 0 ? 0.9f : 0.7f);
        song.snare.play(at(bar, 4), steps(1), 60, 0.7f);
        song.snare.play(at(bar, 12), steps(1), 60, 0.7f);
        for (int s = 2; s < 16; s += 4)
            song.hat.play(at(bar, static_cast<float>(s)), steps(1.5f), 90, 0.3f, -0.2f);
        const std::array<int, 3> v = voiced(c);
        // Six notes against sixteen steps, started afresh in each bar. The top note therefore
        // falls on steps 3, 9 and 15 and moves against the beat.
        const std::array<int, 6> up_down = {v[0] + 12, v[1] + 12, v[2] + 12, v[0] + 24, v[2] + 12, v[1] + 12};
        for (int s = 0; s < 16; s++) {
            // The phase counts steps from the start of the song, so the pan runs on smoothly over
            // bar lines. At 0.4 radians a step one sweep takes about 15.7 steps, a little under a
            // bar.
            const float pan = 0.6f * std::sin(static_cast<float>(bar * 16 + s) * 0.4f);
            song.pluck.play(at(bar, static_cast<float>(s)), steps(0.7f), static_cast<float>(up_down[static_cast<size_t>(s % 6)]), 0.32f, pan);
        }
        // Bars 41, 43, 45 and 47. Twenty steps let each call ring four steps into the following
        // bar.
        if ((bar - 41) % 2 == 0)
            song.bell.play(at(bar, 0), steps(20), static_cast<float>(v[2] + 12), 0.3f, 0.2f);
    }
    // Spans bars 47 and 48 and ends with the crash on bar 49; the roll joins for the last half
    // bar.
    song.riser.play(at(47, 0), steps(32), 60, 0.8f);
    song.snare_roll(48, 8, 0.3f, 0.85f);
}

// The figure: the full band and the lead melody, building to an A major
// chord that resolves into the coda.
void figure(Song& song)
{
    // One chord for each of the bars 49 to 59. The loop indexes it without a modulus, so the bar
    // range and the number of chords must change together.
    const std::array<Chord, 11> progression = {Gm, Bb, F, C, Gm, Bb, F, C, Bb, C, A};
    song.crash.play(at(49, 0), steps(4), 60, 1.0f);
    // Marks bar 57, where the four-chord pattern has been played twice and the closing Bb, C, A
    // begins.
    song.crash.play(at(57, 0), steps(4), 60, 0.8f);
    for (int bar = 49; bar < 60; bar++) {
        const Chord c = progression[static_cast<size_t>(bar - 49)];
        song.chord(song.pad, c, bar, 1, 0.55f);
        song.chord(song.organ, c, bar, 1, 0.4f);
        const float root = static_cast<float>(bass_root(c));
        for (int s = 0; s < 16; s += 2)
            song.bass.play(at(bar, static_cast<float>(s)), steps(1.6f), root + (s == 6 || s == 14 ? 12.0f : 0.0f), 0.75f);
        song.kick.play(at(bar, 0), steps(1), 36, 0.95f);
        song.kick.play(at(bar, 10), steps(1), 36, 0.8f);
        // An extra kick on odd bars makes the beat a two-bar pattern.
        if (bar % 2)
            song.kick.play(at(bar, 7), steps(1), 36, 0.6f);
        song.snare.play(at(bar, 4), steps(1), 60, 0.8f);
        song.snare.play(at(bar, 12), steps(1), 60, 0.8f);
        for (int s = 0; s < 16; s++)
            song.hat.play(at(bar, static_cast<float>(s)), steps(0.3f), 90, s % 2 ? 0.14f : 0.28f, 0.25f);
    }
    // (bar offset, step, length in steps, MIDI note)
    struct MelodyNote {
        int bar;
        float step, length;
        int midi;
    };
    // The notes of a bar add up to 16 steps, except at offset 7, which leaves its last four steps
    // empty. The last bar holds 73 and 76, the third and fifth of the A major chord under it.
    const std::vector<MelodyNote> melody = {
        {0, 0, 6, 74}, {0, 6, 2, 72}, {0, 8, 4, 70}, {0, 12, 4, 69},
        {1, 0, 4, 70}, {1, 4, 4, 72}, {1, 8, 8, 74},
        {2, 0, 6, 72}, {2, 6, 2, 69}, {2, 8, 4, 65}, {2, 12, 4, 69},
        {3, 0, 8, 67}, {3, 8, 4, 64}, {3, 12, 4, 67},
        {4, 0, 6, 74}, {4, 6, 2, 77}, {4, 8, 8, 79},
        {5, 0, 4, 77}, {5, 4, 4, 74}, {5, 8, 8, 70},
        {6, 0, 6, 72}, {6, 6, 2, 74}, {6, 8, 4, 72}, {6, 12, 4, 69},
        {7, 0, 12, 67},
        {8, 0, 16, 74}, {9, 0, 16, 76}, {10, 0, 8, 73}, {10, 8, 8, 76},
    };
    // Ending 0.4 steps early separates one note from the next.
    for (const MelodyNote& n : melody)
        song.lead.play(at(49 + n.bar, n.step), steps(n.length - 0.4f), static_cast<float>(n.midi), 0.8f, 0.1f);
    // Ends on bar 60, where the coda's crash and kick fall.
    song.riser.play(at(58, 0), steps(32), 60, 0.9f);
    song.snare_roll(59, 0, 0.2f, 0.9f);
}

// The coda: the chapel's organ returns over slow bells and fades out.
void coda(Song& song)
{
    const std::array<Chord, 5> progression = {Dm, Bb, F, C, Dm};
    song.crash.play(at(60, 0), steps(6), 60, 1.0f);
    song.kick.play(at(60, 0), steps(1), 36, 1.0f);
    for (size_t i = 0; i < progression.size(); i++) {
        const int bar = 60 + static_cast<int>(i) * 2;
        // Four chords of two bars reach bar 68 and the last one holds for seven, which ends at bar
        // 75, the value of song_bars. The fade in render_song1 also starts at bar 68.
        const float bars = i + 1 < progression.size() ? 2.0f : 7.0f;
        song.chord(song.organ, progression[i], bar, bars, 0.8f);
        song.chord(song.pad, progression[i], bar, bars, 0.45f);
        song.pedal.play(at(bar, 0), steps(bars * 16 - 0.5f), static_cast<float>(bass_root(progression[i])), 0.6f);
    }
    for (int bar = 60; bar < 72; bar++) {
        // The cap keeps the final Dm from bar 68 on; bars 70 and 71 would otherwise index past the
        // five chords.
        const Chord c = progression[static_cast<size_t>(std::min((bar - 60) / 2, 4))];
        const std::array<int, 3> v = voiced(c);
        // Falls from 0.36 at bar 60 to about 0.08 at bar 71. Dividing by 14 rather than 12 keeps
        // the last bells audible.
        const float velocity = 0.36f * (1.0f - static_cast<float>(bar - 60) / 14.0f);
        // Three rising tones, then i = 3 wraps round to the lowest tone and lifts it by a further
        // octave.
        for (int i = 0; i < 4; i++)
            song.bell.play(at(bar, static_cast<float>(i * 4)), steps(3), static_cast<float>(v[static_cast<size_t>(i % 3)] + 12 + (i == 3 ? 12 : 0)),
                           velocity, i % 2 ? 0.4f : -0.4f);
    }
}

Stereo render_part(const Part& part, size_t frames)
{
    Stereo out(frames);
    // A fresh generator for each call makes the audio a function of the part and the length alone.
    // Gain is left to mix_parts.
    Rng rng(part.seed);
    for (const Note& note : part.notes)
        render_note(part.instrument, note, out, rng);
    return out;
}

// Renders the parts on their own threads and sums them in a fixed order,
// with a shared reverb on the sends.
Stereo mix_parts(const std::vector<Part*>& parts, size_t frames, float room, float damping, float wet_gain)
{
    // If a get() below throws, destroying these futures waits for the tasks still running, so none
    // of them outlives the parts it reads.
    std::vector<std::future<Stereo>> rendered;
    // std::async copies its arguments, so std::cref keeps the part's note list from being
    // duplicated. The async policy forces a thread of its own instead of a deferred call.
    for (const Part* part : parts)
        rendered.push_back(std::async(std::launch::async, render_part, std::cref(*part), frames));
    Stereo dry(frames), send(frames);
    for (size_t i = 0; i < parts.size(); i++) {
        // Waits in list order, whichever part finishes first. Float addition is not associative,
        // so adding in order of completion could change the output from run to run.
        const Stereo audio = rendered[i].get();
        dry.mix_in(audio, parts[i]->gain);
        send.mix_in(audio, parts[i]->gain * parts[i]->send);
    }
    // One reverb serves the summed sends, so the instruments share a room and the costly step runs
    // once.
    dry.mix_in(reverb(send, room, damping), wet_gain);
    return dry;
}

// Fade from full level at `from` to silence at the last frame.
void fade_out(Stereo& audio, size_t from)
{
    const size_t n = audio.frames();
    for (size_t i = from; i < n; i++) {
        // `from` has to lie before the last frame, as the divisor is n - 1 - from.
        const float t = static_cast<float>(n - 1 - i) / static_cast<float>(n - 1 - from);
        // Squaring makes the level drop faster at first: halfway through, the gain is 0.25.
        const float g = t * t;
        audio.left[i] *= g;
        audio.right[i] *= g;
    }
}

} // namespace

Stereo render_song1()
{
    Song song;
    chapel(song);
    road(song);
    boxes(song);
    figure(song);
    coda(song);
    // 75 bars of 58800 frames make 4410000 frames, exactly 100 s.
    Stereo audio = mix_parts(song.parts(), static_cast<size_t>(song_bars) * bar_frames, 0.86f, 0.35f, 0.9f);
    fade_out(audio, at(68, 0));
    return audio;
}

Stereo render_thx()
{
    constexpr size_t frames = 15 * sample_rate_hz;
    Part swell{Instrument::swell, 0.22f, 0.6f, 31, {}};
    Part low{Instrument::organ, 0.35f, 0.4f, 32, {}};
    // Takes the release off the 12 s, the moment at which the fade below begins.
    const size_t held = 12 * sample_rate_hz - release_frames(Instrument::swell);
    // Pairs of MIDI note and velocity, softer towards the top.
    const std::array<std::pair<int, float>, 9> chord = {
        {{38, 1.0f}, {45, 0.9f}, {50, 0.9f}, {57, 0.8f}, {62, 0.75f}, {66, 0.7f}, {69, 0.65f}, {74, 0.55f}, {76, 0.45f}}};
    for (size_t i = 0; i < chord.size(); i++) {
        // Even notes go left and odd ones right, wider as they rise: -0.2 for the first, 0.26 for
        // the second, -0.68 for the last. The low notes stay near the centre.
        const float pan = (static_cast<float>(i % 2) * 2 - 1) * (0.2f + 0.06f * static_cast<float>(i));
        swell.play(0, held, static_cast<float>(chord[i].first), chord[i].second, pan);
    }
    // An octave below the swell's lowest note, from 3 s to 11.5 s.
    low.play(static_cast<size_t>(3 * sample_rate_hz), static_cast<size_t>(8.5 * sample_rate_hz), 26, 0.8f);
    Stereo audio = mix_parts({&swell, &low}, frames, 0.9f, 0.3f, 1.0f);
    fade_out(audio, static_cast<size_t>(12 * sample_rate_hz));
    return audio;
}

std::vector<int16_t> to_pcm16(const Stereo& audio, float peak)
{
    // One maximum over both channels, so a single scale keeps the stereo balance.
    float loudest = 0;
    for (size_t i = 0; i < audio.frames(); i++)
        loudest = std::max({loudest, std::fabs(audio.left[i]), std::fabs(audio.right[i])});
    // Silence gets scale 0 instead of a division by zero. `peak` must not exceed 1, or the loudest
    // sample would not fit 16 bits; 0.84 puts it at 27524.
    const float scale = loudest > 0 ? peak * 32767.0f / loudest : 0.0f;
    std::vector<int16_t> pcm(audio.frames() * 2);
    for (size_t i = 0; i < audio.frames(); i++) {
        pcm[2 * i] = static_cast<int16_t>(std::lrintf(audio.left[i] * scale));
        pcm[2 * i + 1] = static_cast<int16_t>(std::lrintf(audio.right[i] * scale));
    }
    return pcm;
}

} // namespace content

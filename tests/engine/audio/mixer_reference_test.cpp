// The mixers against a reference model: a plain frame-by-frame rendering of
// the same arithmetic, written from the formulas with positions as sample
// indices from the data start and every shift spelled as a floor division.
// Random samples, rates, volumes and pannings; all twenty channel mixers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "audio/mixer.h"
#include "test_device.h"

namespace {

// Plays the same channels through the engine's mixer and through a slow model in 64-bit integers,
// and requires equal ring bytes, channel modes, positions and fractions after each update. In the
// model, update finds the ring region to fill, mix_region sums the channels and converts the
// result, and mix_channel or advance_silently moves a channel on. One seeded generator drives both
// sides. The model repeats the mixer's rounding, wrapping and end checks, so a deliberate change
// to that arithmetic has to be made here too.
int64_t floor_div(int64_t a, int64_t b)
{
    int64_t q = a / b;
    // Division in C++ truncates towards zero, while an arithmetic right shift rounds down: -5 / 4
    // is -1 with a remainder, so the result becomes -2.
    if (a % b != 0 && (a < 0) != (b < 0))
        q--;
    return q;
}

struct RefSample {
    bool wide = false;
    int64_t end = 0;  // bytes
    int64_t loop = -1; // loop start in bytes, -1 for a one-shot sample
    // The tail is needed because mixing can read past the end: the end is checked only once per
    // block, and interpolation looks one sample ahead.
    std::vector<uint8_t> bytes; // data and tail
    test_device::SamplePtr real;

    // Takes a sample index, not a byte offset. at() throws if a read goes beyond the tail.
    int64_t value(int64_t index) const
    {
        if (!wide)
            return static_cast<int8_t>(bytes.at(static_cast<size_t>(index)));
        size_t at = static_cast<size_t>(2 * index);
        return static_cast<int16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
    }
};

struct RefChannel {
    // Points into the test's samples vector, which must not grow once channels have started.
    const RefSample* sample = nullptr;
    int64_t position = 0; // bytes from the data start
    int64_t fraction = 0;
    int64_t frequency = 0;
    int64_t volume = 0, master = 64, panning = 128;
    uint8_t mode = 0;
};

struct Reference {
    bool interpolated = false;
    bool stereo = false, wide_out = false;
    int64_t rate = 44100;
    RefChannel channels[sound_channel_count];
    std::vector<uint8_t> ring;
    uint32_t ring_size = 0;
    uint32_t last_write = 0;

    // Moves a channel on in one go, without output. It counts bytes, so 16-bit data takes two
    // steps per frame and an odd byte is dropped: one frame at half a sample per frame reaches
    // byte 1, which becomes 0 with fraction 0. The frequency is not capped here, unlike in
    // mix_channel.
    void advance_silently(RefChannel& c, int64_t frames)
    {
        const RefSample& s = *c.sample;
        int64_t steps = s.wide ? 2 * frames : frames;
        int64_t total = c.position * 65536 + c.fraction + (c.frequency * 65536 / rate) * steps;
        c.fraction = total % 65536;
        int64_t position = total / 65536;
        if (s.wide)
            position -= position % 2;
        if (c.mode & sample_loop) {
            while (position >= s.end)
                position -= s.end - s.loop;
            c.position = position;
        } else if (position >= s.end) {
            // The old position stays, though the fraction has already moved on; the test compares
            // both.
            c.mode = 0;
        } else {
            c.position = position;
        }
    }

    void mix_channel(RefChannel& c, int64_t frames, std::vector<int64_t>& acc)
    {
        const RefSample& s = *c.sample;
        // Volumes above 64 count as 64. The product can round to nothing, as volume 1 with master
        // 32 does, and the channel then advances silently.
        int64_t e = std::min<int64_t>(c.volume, 64) * c.master / 64;
        if (e == 0)
            return advance_silently(c, frames);
        int64_t step = std::min<int64_t>(c.frequency, 535232) * 65536 / rate;
        int64_t left = 0, right = 0; // rows
        if (!stereo) {
            left = e;
        } else if (c.panning == 0) {
            left = std::min<int64_t>(2 * e, 255);
        } else if (c.panning == 255) {
            // For e = 64 the general formula would give 64 * 255 / 128 = 127, not the 128 expected
            // here, so hard right needs its own case.
            right = std::min<int64_t>(2 * e, 255);
        } else if (c.panning == 128) {
            left = right = e;
        } else {
            // With e = 64 and panning 64 this gives 96 on the left and 32 on the right.
            left = std::min<int64_t>(e * (256 - c.panning) / 128, 255);
            right = std::min<int64_t>(e * c.panning / 128, 255);
        }
        int64_t unit = s.wide ? 2 : 1;
        int64_t index = c.position / unit, end = s.end / unit, loop_length = (s.end - s.loop) / unit;
        int64_t fraction = c.fraction;
        for (int64_t f = 0; f < frames; f++) {
            int64_t v = s.value(index);
            // Only the top 8 bits of the fraction weigh in: from 10 to 20 at fraction 32768 the
            // weight is 128 and the result 15.
            if (interpolated)
                v += floor_div((s.value(index + 1) - v) * (fraction / 256), 256);
            auto scaled = [&](int64_t row) { return s.wide ? floor_div(v * row, 1024) : floor_div(row * v, 4); };
            if (stereo) {
                acc[2 * f] += scaled(left);
                acc[2 * f + 1] += scaled(right);
            } else {
                acc[f] += scaled(left);
            }
            fraction += step % 65536;
            index += step / 65536 + fraction / 65536;
            fraction %= 65536;
            // The odd-sized block comes first: 20 frames are checked after frame 3 and again after
            // frame 19. Between checks the index may run into the tail.
            bool block_ends = (frames - 1 - f) % 16 == 0;
            if (block_ends && index >= end) {
                if (!(c.mode & sample_loop)) {
                    c.mode = 0;
                    // Leaves before the write-back, so a finished one-shot keeps the position and
                    // fraction it had when the region began.
                    return;
                }
                // A loop can be shorter than the overshoot, so one subtraction may not be enough.
                while (index >= end)
                    index -= loop_length;
            }
        }
        c.position = index * unit;
        c.fraction = fraction;
    }

    void mix_region(uint32_t from, uint32_t bytes)
    {
        if (bytes == 0)
            return;
        int64_t samples = wide_out ? bytes / 2 : bytes;
        int64_t frames = stereo ? samples / 2 : samples;
        std::vector<int64_t> acc(static_cast<size_t>(samples), 0);
        for (RefChannel& c : channels)
            if (c.mode & sample_on)
                mix_channel(c, frames, acc);
        for (int64_t i = 0; i < samples; i++) {
            // The sum wraps to a signed 16-bit value before it is scaled and clamped: 32768 turns
            // into -32768 and ends at the lower limit, while 8192 * 4 = 32768 is clamped to 32767.
            int64_t low = ((acc[i] % 65536) + 65536) % 65536;
            int64_t v = low >= 32768 ? low - 65536 : low;
            int64_t a = std::clamp<int64_t>(4 * v, -32768, 32767);
            if (wide_out) {
                uint16_t word = static_cast<uint16_t>(a);
                ring.at(from + 2 * i) = static_cast<uint8_t>(word);
                ring.at(from + 2 * i + 1) = static_cast<uint8_t>(word >> 8);
            } else {
                ring.at(from + i) = static_cast<uint8_t>(floor_div(a, 256) + 128);
            }
        }
    }

    void update(uint32_t played)
    {
        uint32_t p = played & static_cast<uint32_t>(MixerState.alignment_mask);
        if (p > last_write) {
            mix_region(last_write, p - last_write);
        } else if (p < last_write) {
            // The play position has wrapped, so the end of the ring is mixed before its start;
            // channels advance in that order. Equal positions mix nothing.
            mix_region(last_write, ring_size - last_write);
            mix_region(0, p);
        }
        last_write = p;
    }
};

// A random sample, made through sample_alloc and mirrored with the tail the
// finish rule gives.
RefSample random_sample(std::mt19937& rng, bool wide)
{
    RefSample s;
    s.wide = wide;
    int length = rng() % 2 ? std::uniform_int_distribution<int>(1, 3000)(rng)
                         : std::uniform_int_distribution<int>(3000, 40000)(rng);
    int unit = wide ? 2 : 1;
    s.end = length * unit;
    // The loop start is at most length - 1, so a loop has at least one sample and the wrapping
    // loops end.
    if (rng() % 2)
        s.loop = std::uniform_int_distribution<int>(0, length - 1)(rng) * unit;
    int64_t tail = wide ? sample_tail_bytes : sample_tail_samples;
    s.bytes.resize(static_cast<size_t>(s.end + tail));
    int style = static_cast<int>(rng() % 3);
    for (int64_t i = 0; i < s.end; i++)
        s.bytes[i] = style == 0 ? static_cast<uint8_t>(rng()) : style == 1 ? (i / unit % 7 < 3 ? 0x80 : 0x7F)
                                                                           : static_cast<uint8_t>(i * 37 / unit);
    // A one-shot gets silence, and a loop repeats from its start as often as needed: a loop over
    // bytes 10 and 11 continues 10, 11, 10, 11.
    for (int64_t k = 0; k < tail; k++)
        s.bytes[s.end + k] = s.loop < 0 ? 0 : s.bytes[s.loop + k % (s.end - s.loop)];

    s.real.reset(sample_alloc(static_cast<int>(s.end)));
    // Only the data is copied. The engine's tail comes from sample_finish, so the comparison tests
    // that too.
    std::memcpy(s.real->data, s.bytes.data(), static_cast<size_t>(s.end));
    s.real->end = s.real->data + s.end;
    s.real->mode = sample_on | (wide ? sample_16bit : 0);
    if (s.loop >= 0) {
        s.real->mode |= sample_loop;
        s.real->loop_start = s.real->data + s.loop;
    }
    sample_finish(s.real.get());
    return s;
}

struct MixRun {
    MixQuality quality;
    uint8_t mode;
    unsigned seed;
};

void PrintTo(const MixRun& run, std::ostream* out)
{
    *out << mix_quality_name(run.quality) << ", mode " << int(run.mode) << ", seed " << run.seed;
}

class MixerReference : public MixerTest, public testing::WithParamInterface<MixRun> {};

TEST_P(MixerReference, AgreesSampleForSample)
{
    const MixRun run = GetParam();
    std::mt19937 rng(run.seed);
    uint32_t rate = std::uniform_int_distribution<uint32_t>(mixer_min_rate, mixer_max_rate)(rng);
    test_device::start(rate, run.mode, run.quality);

    Reference ref;
    ref.interpolated = run.quality == MixQuality::interpolated;
    ref.stereo = run.mode & mix_stereo;
    ref.wide_out = run.mode & mix_16bit;
    ref.rate = rate;
    ref.ring = test_device::ring();
    ref.ring_size = MixerState.ring_size;

    std::vector<RefSample> samples;
    for (int i = 0; i < 40; i++)
        samples.push_back(random_sample(rng, i % 2));

    // Channel i plays 16-bit data when i is odd and, in stereo, cycles through
    // hard left, centre, hard right and two other pannings: every routine runs.
    auto start_channel = [&](uint32_t ch, const RefSample& s, bool cycle) {
        uint32_t f = 0;
        switch (rng() % 6) {
        case 0: f = rate; break;
        case 1: f = rate / 2; break;
        case 2: f = 2 * rate; break;
        // This range straddles the 535232 cap in mix_channel.
        case 3: f = std::uniform_int_distribution<uint32_t>(500000, 700000)(rng); break;
        case 4: f = 0; break;
        default: f = std::uniform_int_distribution<uint32_t>(100, 60000)(rng); break;
        }
        const uint8_t pans[] = {0, 128, 255};
        // Channels go in pairs, one 8-bit and one 16-bit, so both widths get each of the five
        // choices.
        uint32_t pick = cycle ? ch / 2 % 5 : static_cast<uint32_t>(rng() % 5);
        uint8_t pan = pick < 3 ? pans[pick] : static_cast<uint8_t>(rng());
        uint8_t volume = rng() % 10 == 0 ? 0 : static_cast<uint8_t>(rng() % 2 ? rng() % 65 : rng());
        uint8_t master = rng() % 2 ? 64 : static_cast<uint8_t>(rng());
        channel_play(s.real.get(), ch, f, volume, pan);
        sound_channels[ch].master_volume = master;
        RefChannel& c = ref.channels[ch];
        c = RefChannel{&s, 0, 0, f, volume, master, pan, s.real->mode};
    };
    for (uint32_t ch = 0; ch < sound_channel_count; ch++)
        start_channel(ch, samples[ch], true);

    uint32_t ring_frames = MixerState.ring_size / MixerState.bytes_per_frame;
    for (int step = 0; step < 40; step++) {
        for (uint32_t restarts = step > 0 ? rng() % 4 : 0; restarts > 0; restarts--) {
            uint32_t ch = static_cast<uint32_t>(rng() % sound_channel_count);
            // Keeps the parity of the channel, so odd channels stay on 16-bit samples.
            start_channel(ch, samples[(rng() % 20) * 2 + ch % 2], false);
        }
        // Stays below a full lap, which would look the same as no movement.
        test_device::play_frames(std::uniform_int_distribution<uint32_t>(0, ring_frames - 1)(rng));
        uint32_t played = MixerState.play_position();
        sound_update();
        ref.update(played);
        ASSERT_EQ(test_device::ring(), ref.ring) << "update " << step;
        for (uint32_t ch = 0; ch < sound_channel_count; ch++) {
            const SoundChannel& real = sound_channels[ch];
            const RefChannel& model = ref.channels[ch];
            ASSERT_EQ(real.mode.load(), model.mode) << "channel " << ch << ", update " << step;
            ASSERT_EQ(real.position - real.sample->data, model.position) << "channel " << ch << ", update " << step;
            ASSERT_EQ(real.fraction, model.fraction) << "channel " << ch << ", update " << step;
        }
    }
}

// Two rounds of two qualities and four modes make 16 runs with seeds 1 to 16, which also keeps the
// test names unique.
std::vector<MixRun> runs()
{
    std::vector<MixRun> all;
    unsigned seed = 1;
    for (int round = 0; round < 2; round++)
        for (MixQuality quality : {MixQuality::normal, MixQuality::interpolated})
            for (uint8_t mode = 0; mode < 4; mode++)
                all.push_back({quality, mode, seed++});
    return all;
}

std::string run_name(const testing::TestParamInfo<MixRun>& info)
{
    return std::string(mix_quality_name(info.param.quality)) + "_mode" + std::to_string(info.param.mode) + "_seed" +
           std::to_string(info.param.seed);
}

INSTANTIATE_TEST_SUITE_P(Random, MixerReference, testing::ValuesIn(runs()), run_name);

} // namespace

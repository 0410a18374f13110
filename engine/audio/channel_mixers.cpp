// The channel mixers: one template instantiated for both qualities, both
// sample widths and the five output cases (mono; stereo hard left, centre,
// hard right, anywhere else) - twenty routines - and the two channel loops.
//
// Positions are held in sample units: the byte address for 8-bit data, the
// address / 2 for 16-bit data. The end is tested once per 16-frame block; the
// sample tail makes the overrun within a block safe to read.
#include <algorithm>
#include <cstring>

#include "audio/mixer.h"

namespace {

constexpr uint32_t block_frames = 16;

enum class Output { mono, left, centre, right, split };

// What a routine needs besides the channel: its step per frame (16.16) and
// its volume table rows.
struct ChannelSetup {
    uint32_t step_whole;
    uint32_t step_fraction;
    uint32_t row;       // the only row, or the left one when panned in between
    uint32_t right_row; // the right row when panned in between
};

// Subtracting the loop length while position >= end, in one step.
uintptr_t wrap_into_loop(uintptr_t position, uintptr_t end, uintptr_t loop_length)
{
    if (position >= end)
        position -= ((position - end) / loop_length + 1) * loop_length;
    return position;
}

template <bool Wide>
int32_t sample_at(uintptr_t position)
{
    if constexpr (Wide) {
        int16_t value;
        std::memcpy(&value, reinterpret_cast<const void*>(position << 1), sizeof value);
        return value;
    } else {
        return *reinterpret_cast<const int8_t*>(position);
    }
}

// The sample value at the position: the sample itself, or for interpolation
// s0 + ((s1 - s0) * f >> 8) with f the top 8 bits of the fraction.
template <bool Interpolated, bool Wide>
int32_t value_at(uintptr_t position, uint32_t fraction)
{
    int32_t s0 = sample_at<Wide>(position);
    if constexpr (!Interpolated) {
        return s0;
    } else {
        int32_t s1 = sample_at<Wide>(position + 1);
        return s0 + (((s1 - s0) * static_cast<int32_t>(fraction >> 8)) >> 8);
    }
}

// One volume row: a table lookup per 8-bit value, a multiply and shift per
// 16-bit value.
template <bool Wide>
struct VolumeRow {
    explicit VolumeRow(uint32_t row) : level(static_cast<int32_t>(row)), entries(MixerState.volume_table[row]) {}
    int32_t operator()(int32_t value) const
    {
        if constexpr (Wide)
            return (value * level) >> 10;
        else
            return entries[static_cast<uint8_t>(value)];
    }
    int32_t level;
    const int32_t* entries;
};

// Effective volume 0: the position moves on without mixing, in bytes, with the
// frequency unlimited. Computed relative to the position (exactly the 48-bit
// sum of position * 65536 + fraction, as 16-bit positions are always even).
void advance_silently(SoundChannel& channel, uint32_t frames, uint8_t mode)
{
    uint64_t steps = (mode & sample_16bit) ? 2ull * frames : frames;
    uint64_t step = (static_cast<uint64_t>(channel.frequency) << 16) / MixerState.mixing_rate;
    uint64_t moved = channel.fraction + step * steps;
    channel.fraction = static_cast<uint16_t>(moved);
    uintptr_t position = reinterpret_cast<uintptr_t>(channel.position) + static_cast<uintptr_t>(moved >> 16);
    if (mode & sample_16bit)
        position &= ~uintptr_t{1};
    auto end = reinterpret_cast<uintptr_t>(channel.end);
    if (mode & sample_loop) {
        position = wrap_into_loop(position, end, end - reinterpret_cast<uintptr_t>(channel.loop_start));
    } else if (position >= end) {
        channel.mode.store(0);
        return;
    }
    channel.position = reinterpret_cast<uint8_t*>(position);
}

// A channel mixer. Adds the channel's contribution for `frames` frames to the
// mix buffer in blocks of 16 (the first holding frames mod 16 when that is not
// 0) and writes the position back; a one-shot sample that has passed its end
// at a block boundary is switched off instead.
template <bool Interpolated, bool Wide, Output Out>
void mix_channel(SoundChannel& channel, uint32_t frames, uint8_t mode, const ChannelSetup& setup)
{
    constexpr int shift = Wide ? 1 : 0;
    constexpr int stride = Out == Output::mono ? 1 : 2;
    uintptr_t position = reinterpret_cast<uintptr_t>(channel.position) >> shift;
    uint32_t fraction = channel.fraction;
    const uintptr_t end = reinterpret_cast<uintptr_t>(channel.end) >> shift;
    const uintptr_t loop_length =
        (reinterpret_cast<uintptr_t>(channel.end) - reinterpret_cast<uintptr_t>(channel.loop_start)) >> shift;
    const bool looping = mode & sample_loop;
    int32_t* accumulator = MixerState.mix_buffer;
    const VolumeRow<Wide> row(setup.row);
    const VolumeRow<Wide> right_row(setup.right_row);

    uint32_t block = frames % block_frames ? frames % block_frames : block_frames;
    for (uint32_t remaining = frames; remaining > 0; remaining -= block, block = block_frames) {
        for (uint32_t i = 0; i < block; i++) {
            int32_t value = value_at<Interpolated, Wide>(position, fraction);
            if constexpr (Out == Output::mono || Out == Output::left) {
                accumulator[0] += row(value);
            } else if constexpr (Out == Output::right) {
                accumulator[1] += row(value);
            } else if constexpr (Out == Output::centre) {
                int32_t both = row(value);
                accumulator[0] += both;
                accumulator[1] += both;
            } else {
                accumulator[0] += row(value);
                accumulator[1] += right_row(value);
            }
            accumulator += stride;
            fraction += setup.step_fraction;
            position += setup.step_whole + (fraction >> 16);
            fraction &= 0xFFFF;
        }
        if (position >= end) {
            if (!looping) {
                channel.mode.store(0);
                return;
            }
            position = wrap_into_loop(position, end, loop_length);
        }
    }
    channel.position = reinterpret_cast<uint8_t*>(position << shift);
    channel.fraction = static_cast<uint16_t>(fraction);
}

using ChannelMixer = void (*)(SoundChannel&, uint32_t, uint8_t, const ChannelSetup&);

template <bool Interpolated, bool Wide>
constexpr ChannelMixer mixers_of_width[] = {
    mix_channel<Interpolated, Wide, Output::mono>,   mix_channel<Interpolated, Wide, Output::left>,
    mix_channel<Interpolated, Wide, Output::centre>, mix_channel<Interpolated, Wide, Output::right>,
    mix_channel<Interpolated, Wide, Output::split>,
};

// Common set-up of every channel mixer: step, effective volume, the silent
// advance, and the output case with its rows (chosen once per channel).
template <bool Interpolated>
void mix_channels(uint32_t frames)
{
    const bool stereo = MixerState.mix_mode & mix_stereo;
    for (SoundChannel& channel : sound_channels) {
        uint8_t mode = channel.mode.load();
        if (!(mode & sample_on))
            continue;
        uint32_t effective = (std::min<uint32_t>(channel.volume, 64) * channel.master_volume) >> 6;
        if (effective == 0) {
            advance_silently(channel, frames, mode);
            continue;
        }
        uint64_t step =
            (static_cast<uint64_t>(std::min(channel.frequency, mixer_max_frequency)) << 16) / MixerState.mixing_rate;
        ChannelSetup setup{static_cast<uint32_t>(step >> 16), static_cast<uint32_t>(step & 0xFFFF), effective, 0};
        Output out = Output::mono;
        if (stereo) {
            uint32_t pan = channel.panning;
            if (pan == 0 || pan == 255) {
                out = pan == 0 ? Output::left : Output::right;
                setup.row = std::min<uint32_t>(2 * effective, 255);
            } else if (pan == 128) {
                out = Output::centre;
            } else {
                out = Output::split;
                setup.row = std::min<uint32_t>((effective * (256 - pan)) >> 7, 255);
                setup.right_row = std::min<uint32_t>((effective * pan) >> 7, 255);
            }
        }
        ChannelMixer mixer = (mode & sample_16bit) ? mixers_of_width<Interpolated, true>[static_cast<int>(out)]
                                                   : mixers_of_width<Interpolated, false>[static_cast<int>(out)];
        mixer(channel, frames, mode, setup);
    }
}

} // namespace

void mix_channels_normal(uint32_t frames) { mix_channels<false>(frames); }

void mix_channels_interpolated(uint32_t frames) { mix_channels<true>(frames); }

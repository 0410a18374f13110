// Sample records and starting a sample on a channel.
#include <cstring>

#include "audio/locked_alloc.h"
#include "audio/mixer.h"
#include "audio/sound_errors.h"

namespace {

// A loop the mixer can wrap in: inside the data and at least one sample long.
bool loop_is_playable(const SoundSample& sample)
{
    if (!sample.loop_start || !sample.end || sample.loop_start < sample.data || sample.loop_start >= sample.end)
        return false;
    return !(sample.mode & sample_16bit) || sample.end - sample.loop_start >= 2;
}

// Takes a channel away from the mixer: its mode is cleared, then an update
// that may already be mixing it is let finish, so the caller owns the record.
// (Under DOS the interrupt runs to completion before the program goes on; here
// it may run on another thread.)
void claim_channel(SoundChannel& channel)
{
    channel.mode.store(0);
    while (MixerState.in_update.load() != 0) {
    }
}

} // namespace

SoundSample* sample_alloc(int length)
{
    sound_error = sound_error_memory;
    if (length < 0)
        return nullptr;
    auto* sample = static_cast<SoundSample*>(locked_alloc(sizeof(SoundSample)));
    if (!sample)
        return nullptr;
    sample->data = static_cast<uint8_t*>(locked_alloc(static_cast<size_t>(length) + sample_tail_bytes));
    if (!sample->data) {
        locked_free(sample);
        return nullptr;
    }
    sample->loop_start = nullptr;
    sample->end = nullptr;
    sound_error = sound_ok;
    return sample;
}

void sample_free(SoundSample* sample)
{
    if (!sample)
        return;
    for (SoundChannel& channel : sound_channels) {
        if (channel.sample == sample) {
            claim_channel(channel);
            channel.sample = nullptr;
        }
    }
    locked_free(sample->data);
    locked_free(sample);
}

void sample_finish(SoundSample* sample)
{
    if (!sample || !sample->end)
        return;
    size_t tail = (sample->mode & sample_16bit) ? sample_tail_bytes : sample_tail_samples;
    uint8_t* out = sample->end;
    if (!(sample->mode & sample_loop)) {
        std::memset(out, 0, tail);
        return;
    }
    if (!loop_is_playable(*sample)) {
        // channel_play plays it without looping, so it ends in silence.
        std::memset(out, 0, tail);
        return;
    }
    const uint8_t* from = sample->loop_start;
    for (size_t i = 0; i < tail; i++) {
        out[i] = *from++;
        if (from == sample->end)
            from = sample->loop_start;
    }
}

void sample_trim(SoundSample* sample)
{
    if (!sample || !sample->end)
        return;
    const ptrdiff_t end = sample->end - sample->data;
    const ptrdiff_t loop = sample->loop_start ? sample->loop_start - sample->data : -1;
    auto* data = static_cast<uint8_t*>(locked_shrink(sample->data, static_cast<size_t>(end) + sample_tail_bytes));
    sample->data = data;
    sample->end = data + end;
    if (loop >= 0)
        sample->loop_start = data + loop;
}

void channel_play(SoundSample* sample, uint32_t channel_number, uint32_t frequency, uint8_t volume, uint8_t panning)
{
    if (!sample || channel_number >= sound_channel_count)
        return;
    SoundChannel& channel = sound_channels[channel_number];
    claim_channel(channel);
    channel.position = sample->data;
    channel.loop_start = sample->loop_start;
    channel.end = sample->end;
    channel.sample = sample;
    channel.fraction = 0;
    channel.frequency = frequency;
    channel.volume = volume;
    channel.panning = panning;
    uint8_t mode = sample->mode;
    if ((mode & sample_loop) && !loop_is_playable(*sample))
        mode &= static_cast<uint8_t>(~sample_loop);
    channel.mode.store(mode, std::memory_order_release);
}

// The software mixer: sample and channel records, the mixer state shared with
// the card driver, the tables every channel mixer uses, and the refill of the
// output ring that the timer interrupt runs.
//
// Threads: sound_update runs on the interrupt path; channel_play and
// sample_free run in the program. A channel's mode byte is the publication
// point: the program clears it before touching a channel, lets an update that
// is mixing it finish, and writes it last. So those two must never be called
// from the interrupt path itself.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/channel_mixers.h"
#include "audio/sound_config.h"
#include "platform/platform.h"

// Mode flags of a sample and of the channel that plays it.
constexpr uint8_t sample_on = 1;    // the channel is mixed; cleared when a one-shot sample ends
constexpr uint8_t sample_loop = 2;  // at the end, playback continues at the loop start
constexpr uint8_t sample_16bit = 4; // signed little-endian 16-bit data, else signed bytes

constexpr int sound_channel_count = 32;

// Samples behind `end` that a channel mixer may read: 16 frames of the largest
// step (535232 Hz at 5000 Hz is 107.05 samples a frame) rounded up to 108.
constexpr uint32_t sample_tail_samples = 16 * 108;
constexpr uint32_t sample_tail_bytes = 2 * sample_tail_samples; // room for either width

// Channel frequencies above this are stepped as this (Hz).
constexpr uint32_t mixer_max_frequency = 535232;
constexpr uint32_t mixer_min_rate = 5000;
constexpr uint32_t mixer_max_rate = 44100;

// Buffer sizes: the mix buffer holds one ring's worth of stereo frames at the
// highest rate; the volume table gets 1024 bytes of slack for its alignment.
constexpr uint32_t mix_buffer_frames = mixer_max_rate / 20;
constexpr uint32_t mix_buffer_bytes = mix_buffer_frames * 2 * 4;
constexpr uint32_t volume_table_bytes = 256 * 256 * 4;
constexpr uint32_t volume_table_alloc_bytes = volume_table_bytes + 1024;
constexpr uint32_t clip_table_bytes = 65536 * 2;
constexpr uint32_t ring_min_bytes = 512;
constexpr uint32_t ring_max_bytes = 0xFFC0;

// One mono sample in locked memory. The data block is the length asked for
// plus sample_tail_bytes; sample_finish fills the tail behind `end`.
struct SoundSample {
    uint8_t* data;
    uint8_t* loop_start; // first byte of the loop; null until set
    uint8_t* end;        // one past the last byte of sample data; null until set
    uint8_t mode;        // sample_on | sample_loop | sample_16bit, set by the owner
};

// One of the 32 mixer channels. It keeps its own loop start and end, so the
// sample record may change while it plays.
struct SoundChannel {
    uint8_t* position;      // byte address of the current sample
    uint8_t* loop_start;
    uint8_t* end;
    SoundSample* sample;    // the sample being played, or null
    uint32_t frequency;     // playback rate of the sample (Hz)
    uint16_t fraction;      // fractional position, 1/65536 of a sample
    uint8_t volume;         // 0..64; more acts as 64
    uint8_t master_volume;  // 64 = unity
    uint8_t panning;        // 0 left, 128 centre, 255 right, linear between
    std::atomic<uint8_t> mode; // 0 = silent and skipped
};

extern SoundChannel sound_channels[sound_channel_count];

// The mixer's entry for the device: how far the card has played, in bytes
// from the ring start.
using PlayPositionRead = uint32_t (*)();
// A device that replaces the ring bookkeeping of sound_update with its own.
using DeviceUpdate = void (*)();
using ChannelLoop = void (*)(uint32_t frames);

struct MixerStateRecord {
    // Mixer fields.
    DeviceType device_type = DeviceType::none; // none: the update does nothing
    uint32_t mixing_rate = 0;                  // Hz, 5000..44100 once the device adjusted it
    uint8_t mix_mode = 0;                      // MixMode bits
    uint8_t bytes_per_frame = 1;               // 1, 2 or 4
    uint8_t* ring = nullptr;                   // the output ring the card plays
    uint32_t ring_size = 0;                    // bytes
    int32_t alignment_mask = -8;               // positions are rounded down to 8 frames (-64 UltraSound)
    uint32_t last_write = 0;                   // ring offset up to which mixed data was written
    ChannelLoop channel_loop = mix_channels_normal;
    int32_t (*volume_table)[256] = nullptr;    // [level][sample byte] = level * byte >> 2; 1024-aligned
    void* clip_table = nullptr;                // 65536 int16 or uint8 entries for the output width
    int32_t* mix_buffer = nullptr;             // accumulators, left/right interleaved in stereo
    bool tables_built = false;
    std::atomic<bool> initialised{false};
    std::atomic<uint8_t> in_update{0};

    // Device hooks, set by sound_init for the chosen card.
    PlayPositionRead play_position = nullptr;
    DeviceUpdate ultrasound_update = nullptr; // the UltraSound's own update; null otherwise

    // Device fields, kept by the card drivers.
    int32_t port = -1;
    int32_t irq = -1;
    int32_t dma = -1;
    int32_t high_dma = -1;
    uint16_t dsp_version = 0;             // major * 256 + minor
    uint8_t time_constant = 0;            // Sound Blaster (Pro) rate divisor
    int32_t interrupt_number = 0;         // IRQ + 8, or IRQ + 0x68 on the slave controller
    FarPtr old_handler;                   // vector found at installation
    InterruptHandler handler = nullptr;   // installed for the device
    uint8_t saved_masks[2] = {0, 0};      // interrupt controller masks at installation
    std::atomic<uint32_t> interrupt_count{0}; // end-of-interrupts sent by the handlers
};

extern MixerStateRecord MixerState;

// A new sample of `length` bytes (plus the tail); loop start and end null, mode
// unset. Null with sound_error 4 when memory (or its lock) cannot be had.
SoundSample* sample_alloc(int length);
// Stops every channel playing the sample, then frees it; null is ignored.
void sample_free(SoundSample* sample);
// Fills the tail behind `end`: the loop repeated for a looping sample, else
// silence. Call once data and end are final, before playing; null is ignored.
void sample_finish(SoundSample* sample);
// Gives back the data block beyond `end` and its tail, for a complete sample
// that will not grow again (the soundtrack's samples are made for 300
// seconds). Channels must not be playing it; null is ignored.
void sample_trim(SoundSample* sample);
// Starts the sample on a channel (0..31) at `frequency` Hz; a null sample or a
// channel number of 32 or more is ignored.
void channel_play(SoundSample* sample, uint32_t channel, uint32_t frequency, uint8_t volume, uint8_t panning);

// Bytes per frame, alignment mask and ring size for MixerState's mixing rate,
// mix mode and device type: rate / 20 frames, 512..65472 bytes, aligned.
void sound_ring_format();
// Allocates the tables on the first call (channels reset, master volumes 64),
// then fills the clip table for the current output width. False when memory
// cannot be had.
bool sound_build_tables();

// The timer interrupt's refill: mixes into the part of the ring the card has
// played since the last call. A nested call returns at once.
void sound_update();
// Mixes all channels into `bytes` bytes of the ring at `destination`
// (at most one ring). On the UltraSound in stereo the right samples go to
// destination + ring_size / 2 + 32.
void mix_region(uint8_t* destination, uint32_t bytes);

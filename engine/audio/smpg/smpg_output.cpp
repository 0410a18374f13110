// The soundtrack samples: created for the first frame's output rate and
// width, filled block by block in the stereo or the mono layout.
#include <cstring>

#include "audio/smpg/smpg.h"
#include "core/console.h"
#include "core/settings.h"

// Turns decoded PCM blocks into the one or two samples that playback uses. The set-up allocates
// them from the rate and code in this record, the writer appends each block at the frame count
// kept in EngineSettings.streamframes, and the trim lowers the capacity to what was written.
// Set-up has to come first: without samples the writer returns and leaves the count alone.
SmpgOutputRecord SmpgOutput;

namespace {

SoundSample* soundtrack_sample(int bytes, uint8_t mode)
{
    SoundSample* sample = sample_alloc(bytes);
    if (!sample)
        smpg_fatal(); // sound_error 4: "Out of memory"
    // An empty sample has end equal to data; the writer moves end by the bytes it stores, so end
    // minus data is the filled length.
    sample->end = sample->data;
    sample->mode = mode;
    return sample;
}

int16_t word_at(const uint8_t* bytes)
{
    // Copied with memcpy because a byte pointer need not be aligned for int16_t.
    int16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void store_word(uint8_t* at, int16_t value) { std::memcpy(at, &value, sizeof value); }

} // namespace

void smpg_setup_output()
{
    uint32_t rate = SmpgOutput.rate;
    bool wide = SmpgOutput.code == smpg_code_16bit;
    conprintf("\xFE SMPG : FREQZ %i hz\n", static_cast<int>(rate));
    SmpgOutput.capacity = rate * smpg_capacity_seconds;
    // The capacity counts frames while size counts the bytes of one sample, hence the doubling for
    // 16-bit. In stereo each channel gets a sample of this size.
    int size = static_cast<int>(SmpgOutput.capacity);
    if (wide) {
        conprintf("\xFE SMPG : 16bits\n");
        size *= 2;
    }
    uint8_t mode = wide ? sample_on | sample_16bit : sample_on;
    if (EngineSettings.stereo) {
        conprintf("\xFE SMPG : STEREO\n");
        SmpgOutput.left = soundtrack_sample(size, mode);
        SmpgOutput.right = soundtrack_sample(size, mode);
    } else {
        conprintf("\xFE SMPG : MONO\n");
        conprintf("memory required for mono: %i\n", size);
        SmpgOutput.mono = soundtrack_sample(size, mode);
    }
}

void smpg_write_pcm(const PcmBlock* block, int bytes)
{
    if (!block || bytes <= 0)
        return;
    if (bytes > static_cast<int>(pcm_block_alloc_bytes))
        bytes = static_cast<int>(pcm_block_alloc_bytes);
    bool wide = SmpgOutput.code == smpg_code_16bit;
    uint32_t w = static_cast<uint32_t>(EngineSettings.streamframes);
    // The block is interleaved left and right even when the output is mono, so 4608 bytes make
    // 1152 wide frames or 2304 narrow ones. An incomplete frame at the end is dropped.
    uint32_t frames = static_cast<uint32_t>(bytes) / (wide ? 4 : 2);
    // Frames beyond the capacity are dropped, never written past the data.
    uint32_t room = SmpgOutput.capacity > w ? SmpgOutput.capacity - w : 0;
    if (frames > room)
        frames = room;
    const uint8_t* __restrict in = block->bytes;
    SoundSample* left = SmpgOutput.left;
    SoundSample* right = SmpgOutput.right;
    SoundSample* mono = SmpgOutput.mono;

    // The block and the samples never overlap; saying so lets the loops vectorise.
    if (left && right && wide) {
        uint8_t* __restrict l = left->data + 2 * w;
        uint8_t* __restrict r = right->data + 2 * w;
        for (uint32_t i = 0; i < frames; i++) {
            store_word(l + 2 * i, word_at(in + 4 * i));
            store_word(r + 2 * i, word_at(in + 4 * i + 2));
        }
        left->end += 2 * frames;
        right->end += 2 * frames;
    } else if (left && right) {
        uint8_t* __restrict l = left->data + w;
        uint8_t* __restrict r = right->data + w;
        for (uint32_t i = 0; i < frames; i++) {
            l[i] = in[2 * i];
            r[i] = in[2 * i + 1];
        }
        left->end += frames;
        right->end += frames;
    } else if (mono && wide) {
        uint8_t* __restrict m = mono->data + 2 * w;
        // The two words add up as int, so 32767 + 32767 gives 65534 without overflow and the shift
        // brings it back to 32767.
        for (uint32_t i = 0; i < frames; i++)
            store_word(m + 2 * i, static_cast<int16_t>((word_at(in + 4 * i) + word_at(in + 4 * i + 2)) >> 1));
        mono->end += 2 * frames;
    } else if (mono) {
        uint8_t* __restrict m = mono->data + w;
        for (uint32_t i = 0; i < frames; i++) {
            // The bytes are signed: 0xFE and 0x05 are -2 and 5, their sum 3 is stored as 1.
            int sum = static_cast<int8_t>(in[2 * i]) + static_cast<int8_t>(in[2 * i + 1]);
            m[i] = static_cast<uint8_t>(static_cast<int8_t>(sum >> 1));
        }
        mono->end += frames;
    } else {
        return;
    }
    // Counts the frames stored, not those offered, so the next block continues exactly where this
    // one ended.
    EngineSettings.streamframes = static_cast<int32_t>(w + frames);
}

void smpg_trim_output()
{
    sample_trim(SmpgOutput.left);
    sample_trim(SmpgOutput.right);
    sample_trim(SmpgOutput.mono);
    // With the capacity equal to the frames written, a further write finds no room.
    SmpgOutput.capacity = static_cast<uint32_t>(EngineSettings.streamframes);
}

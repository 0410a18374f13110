// The soundtrack decoder: libmpg123 reading SmpgStream through smpg_read, its
// PCM collected into 16384-byte blocks for smpg_write_pcm.
//
// libmpg123 does the work the decoder parameters ask for: MPG123_DOWN_SAMPLE
// halves or quarters the rate, MPG123_MONO_LEFT / MPG123_MONO_RIGHT select one
// channel, MPG123_FORCE_STEREO puts mono streams and a selected channel into
// both halves of each frame, and the one allowed output encoding gives 16-bit
// or the chosen 8-bit samples.
//
// Bad frames are libmpg123's business: headers with a reserved sampling-rate
// or layer code are not frame headers to it, so it skips them and searches on
// for the next frame (through the whole stream: the resync limit is lifted);
// free-format streams it decodes. A file that ends inside a frame ends the
// soundtrack there. An output format it cannot produce (a down-sampled rate
// outside its rate table) is a decoder set-up failure; any other error it
// reports ends the program with "Stream error".
#include <sys/types.h>

#include <mpg123.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/smpg/smpg.h"
#include "core/console.h"
#include "core/fatal.h"
#include "core/settings.h"

namespace {

mpg123_handle* decoder = nullptr;
bool stream_open = false;
bool silent_output = false; // code 16: 8-bit output of silence
PcmBlock* block = nullptr;  // allocated once, on the first set-up
uint32_t block_fill = 0;

mpg123_ssize_t stream_read(void*, void* destination, size_t bytes)
{
    return static_cast<mpg123_ssize_t>(smpg_read(destination, 1, bytes));
}

// The stream is read front to back only.
off_t stream_seek(void*, off_t, int) { return -1; }

// Returns when a result of mpg123_decode_frame other than a frame or a new
// format means that the stream has ended; ends the program otherwise.
void expect_stream_end(int result)
{
    if (result == MPG123_DONE || result == MPG123_NEED_MORE)
        return;
    int error = mpg123_errcode(decoder);
    if (error == MPG123_ERR_READER) // a short read inside a frame: the file ends there
        return;
    if (error == MPG123_BAD_OUTFORMAT)
        smpg_decoder_fatal();
    std::fputs("Stream error\n", stderr);
    fatalexit(1);
}

// The 8-bit code's output encoding; 0 for a code outside the set its width allows.
int output_encoding(int32_t eightbit, int32_t code)
{
    if (eightbit != 1)
        return code == smpg_code_16bit ? MPG123_ENC_SIGNED_16 : 0;
    switch (code) {
    case smpg_code_unsigned8: return MPG123_ENC_UNSIGNED_8;
    case smpg_code_signed8: return MPG123_ENC_SIGNED_8;
    case smpg_code_ulaw8: return MPG123_ENC_ULAW_8;
    case smpg_code_silent8: return MPG123_ENC_SIGNED_8;
    default: return 0;
    }
}

long decoder_flags(int32_t channels)
{
    // The seek buffer lets libmpg123 look ahead to confirm a frame header
    // before it trusts it, which a stream read front to back needs.
    long flags = MPG123_QUIET | MPG123_FORCE_STEREO | MPG123_SEEKBUFFER;
    if (channels == 0)
        flags |= MPG123_MONO_LEFT;
    else if (channels == 1)
        flags |= MPG123_MONO_RIGHT;
    return flags;
}

void delete_decoder()
{
    smpg_close_stream();
    mpg123_delete(decoder);
    decoder = nullptr;
}

// Appends decoded PCM to the block, passing every full block on. Only full
// blocks are passed on: what is left in the block at the end is never heard.
void collect(const unsigned char* pcm, size_t bytes)
{
    while (bytes > 0) {
        size_t take = pcm_block_bytes - block_fill;
        if (take > bytes)
            take = bytes;
        if (silent_output)
            std::memset(block->bytes + block_fill, 0, take);
        else
            std::memcpy(block->bytes + block_fill, pcm, take);
        block_fill += static_cast<uint32_t>(take);
        pcm += take;
        bytes -= take;
        if (block_fill == pcm_block_bytes) {
            smpg_write_pcm(block, static_cast<int>(pcm_block_bytes));
            block_fill = 0;
        }
    }
}

bool soundtrack_full()
{
    return SmpgOutput.capacity > 0 && static_cast<uint32_t>(EngineSettings.streamframes) >= SmpgOutput.capacity;
}

} // namespace

int smpg_init_decoder(int32_t channels, int32_t downsample, int32_t eightbit, int32_t code)
{
    int encoding = output_encoding(eightbit, code);
    if (channels < -1 || channels > 1 || downsample < 0 || downsample > 2 || encoding == 0)
        return 0;
    if (!block) {
        block = static_cast<PcmBlock*>(std::malloc(sizeof(PcmBlock)));
        if (!block) {
            std::perror("malloc()");
            fatalexit(1);
        }
    }
    delete_decoder();
    int error = MPG123_OK;
    decoder = mpg123_new(nullptr, &error);
    if (!decoder)
        return 0;
    bool ready = mpg123_param(decoder, MPG123_ADD_FLAGS, decoder_flags(channels), 0.0) == MPG123_OK &&
                 mpg123_param(decoder, MPG123_DOWN_SAMPLE, downsample, 0.0) == MPG123_OK &&
                 mpg123_param(decoder, MPG123_RESYNC_LIMIT, -1, 0.0) == MPG123_OK &&
                 mpg123_format_none(decoder) == MPG123_OK &&
                 mpg123_format2(decoder, 0, MPG123_STEREO, encoding) == MPG123_OK &&
                 mpg123_replace_reader_handle(decoder, stream_read, stream_seek, nullptr) == MPG123_OK;
    if (!ready) {
        delete_decoder();
        return 0;
    }
    SmpgOutput.code = code;
    silent_output = code == smpg_code_silent8;
    block_fill = 0;
    return 1;
}

void smpg_open_stream()
{
    smpg_close_stream();
    // A fresh open: no frame header has been seen, nothing is buffered.
    stream_open = decoder && mpg123_open_handle(decoder, &SmpgStream) == MPG123_OK;
    block_fill = 0;
}

int smpg_read_first_frame()
{
    if (!stream_open)
        return 0;
    off_t frame = 0;
    unsigned char* pcm = nullptr;
    size_t bytes = 0;
    int result = mpg123_decode_frame(decoder, &frame, &pcm, &bytes);
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
        expect_stream_end(result);
        return 0;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK || rate <= 0)
        smpg_decoder_fatal();
    SmpgOutput.rate = static_cast<uint32_t>(rate);
    // One frame is less than a block, so nothing reaches the samples before they exist.
    if (result == MPG123_OK)
        collect(pcm, bytes);
    return 1;
}

void smpg_decode_step()
{
    if (!stream_open) {
        EngineSettings.decoded = 1;
        return;
    }
    off_t frame = 0;
    unsigned char* pcm = nullptr;
    size_t bytes = 0;
    int result = mpg123_decode_frame(decoder, &frame, &pcm, &bytes);
    switch (result) {
    case MPG123_OK:
        collect(pcm, bytes);
        // Once the samples are full the rest would be dropped: stop here.
        if (soundtrack_full())
            EngineSettings.decoded = 1;
        return;
    case MPG123_NEW_FORMAT:
        return; // a later frame at another rate plays at the first frame's rate
    default:
        expect_stream_end(result);
        EngineSettings.decoded = 1;
        return;
    }
}

void smpg_decoder_fatal()
{
    conprintf("unable to init decoder.. make sure all parameters are correct\n");
    fatalexit(1);
}

void smpg_close_stream()
{
    if (stream_open)
        mpg123_close(decoder);
    stream_open = false;
}

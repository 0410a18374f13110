// LAME encoder set-up and the encode loop.
#include "mp3.h"

#include <memory>
#include <stdexcept>

#include <lame.h>

#include "synth.h"

namespace content {

// Settings go in first, lame_init_params fixes them, chunks are encoded, and a flush ends the
// stream. An odd trailing sample in `pcm` is dropped, because frames are counted as size / 2.
std::vector<uint8_t> encode_mp3(const std::vector<int16_t>& pcm, int kbps)
{
    // The deleter closes the encoder on the throwing paths too.
    const std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
    if (!lame)
        throw std::runtime_error("cannot start the MP3 encoder");
    lame_set_in_samplerate(lame.get(), sample_rate_hz);
    lame_set_out_samplerate(lame.get(), sample_rate_hz);
    lame_set_num_channels(lame.get(), 2);
    lame_set_mode(lame.get(), JOINT_STEREO);
    lame_set_brate(lame.get(), kbps);
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_quality(lame.get(), 3);
    lame_set_bWriteVbrTag(lame.get(), 0);
    lame_set_write_id3tag_automatic(lame.get(), 0);
    lame_set_error_protection(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0)
        throw std::runtime_error("the MP3 encoder refused its settings");

    const size_t frames = pcm.size() / 2;
    constexpr size_t chunk_frames = 8192;
    std::vector<uint8_t> out;
    // LAME's documented worst case is 1.25 bytes per frame plus 7200, here 17440 bytes. The 7200
    // also covers what the flush may write.
    std::vector<uint8_t> buffer(chunk_frames * 5 / 4 + 7200);
    std::vector<short> left(chunk_frames), right(chunk_frames);
    for (size_t start = 0; start < frames; start += chunk_frames) {
        // The last chunk may be short: 20000 frames go in as 8192, 8192 and 3616.
        const size_t n = std::min(chunk_frames, frames - start);
        for (size_t i = 0; i < n; i++) {
            left[i] = pcm[2 * (start + i)];
            right[i] = pcm[2 * (start + i) + 1];
        }
        const int bytes = lame_encode_buffer(lame.get(), left.data(), right.data(), static_cast<int>(n), buffer.data(),
                                             static_cast<int>(buffer.size()));
        // Zero bytes is a normal result, as LAME holds samples back until it can complete a frame.
        if (bytes < 0)
            throw std::runtime_error("the MP3 encoder failed");
        out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
    }
    // Without the flush the samples still held inside the encoder would be missing from the end.
    const int bytes = lame_encode_flush(lame.get(), buffer.data(), static_cast<int>(buffer.size()));
    if (bytes < 0)
        throw std::runtime_error("the MP3 encoder failed to flush");
    out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
    return out;
}

} // namespace content

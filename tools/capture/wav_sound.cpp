/*
 * Walks the chunks of a WAV file to find its format and samples, then searches the samples from
 * the end for the last one that is not silent. read_wav_info must succeed first: sound_end_s
 * divides by the rate and frame size, which are checked there to be above zero.
 */
#include "capture/wav_sound.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace capture {

namespace {

// The top byte is widened before the shift, as a value of 128 or more would not fit a signed int.
// The bytes 44 AC 00 00 (hex) give 44100.
uint32_t little32(const unsigned char* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24; }
uint16_t little16(const unsigned char* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

constexpr uint64_t chunk_frames = 1 << 16;

} // namespace

bool read_wav_info(const std::string& path, WavInfo& info, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        error = "\"" + path + "\" is no WAV file";
        return false;
    }
    in.seekg(0, std::ios::end);
    const uint64_t file_size = static_cast<uint64_t>(in.tellg());
    in.seekg(12);
    bool have_format = false;
    for (unsigned char chunk[8]; in.read(reinterpret_cast<char*>(chunk), sizeof chunk);) {
        const uint32_t size = little32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            unsigned char format[16];
            if (!in.read(reinterpret_cast<char*>(format), sizeof format))
                break;
            // Sixteen bytes are already read, and chunks are padded to an even length: a size of
            // 18 skips 2 more, a size of 17 skips 1 and the pad byte.
            in.seekg(size - 16 + (size & 1), std::ios::cur);
            info.channels = little16(format + 2);
            info.rate = little32(format + 4);
            info.bits = little16(format + 14);
            have_format = little16(format) == 1 && info.rate > 0 && info.channels > 0 &&
                          (info.bits == 8 || info.bits == 16);
        } else if (std::memcmp(chunk, "data", 4) == 0 && have_format) {
            info.data_offset = static_cast<uint64_t>(in.tellg());
            // The chunk may claim more than the file holds, so the smaller count is used. A
            // cut-off last frame is dropped: 10 bytes of 16-bit stereo make 2 frames.
            const uint64_t held = std::min<uint64_t>(size, file_size - info.data_offset);
            info.frames = held / (info.channels * info.bits / 8u);
            return true;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    error = "\"" + path + "\" holds no PCM sound";
    return false;
}

bool sound_end_s(const std::string& path, const WavInfo& info, double& end_s, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    const size_t frame_bytes = size_t(info.channels) * info.bits / 8;
    // Testing single bytes is enough, since a silent 16-bit sample is two zero bytes.
    const uint8_t silent = info.bits == 8 ? 0x80 : 0;
    std::vector<uint8_t> block;
    // From the end back: the silence after the soundtrack is usually the
    // shorter part.
    for (uint64_t end = info.frames; end > 0;) {
        // With 150000 frames the blocks begin at 84464, 18928 and 0.
        const uint64_t begin = end > chunk_frames ? end - chunk_frames : 0;
        block.resize((end - begin) * frame_bytes);
        in.seekg(static_cast<std::streamoff>(info.data_offset + begin * frame_bytes));
        if (!in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()))) {
            error = "cannot read \"" + path + "\"";
            return false;
        }
        const auto loud = std::find_if(block.rbegin(), block.rend(), [&](uint8_t byte) { return byte != silent; });
        if (loud != block.rend()) {
            // Turns the reverse position into a byte index, then into its frame. With 4-byte
            // frames, byte 9 lies in frame 2, so the sound ends after begin + 3 frames.
            const size_t byte = block.size() - 1 - static_cast<size_t>(loud - block.rbegin());
            end_s = static_cast<double>(begin + byte / frame_bytes + 1) / info.rate;
            return true;
        }
        end = begin;
    }
    end_s = 0;
    return true;
}

} // namespace capture

// The soundtrack player: the in-memory stream, the decoder parameters, the
// soundtrack samples and their layouts, the capacity bound, and the whole
// sequence on missing, short, hostile and interrupted input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/sound_errors.h"
#include "smpg_fixture.h"
#include "smpg_media.h"

namespace {

// The format lines for the default settings and a 44.1 kHz file. The space behind each \xFE also
// ends the hex escape, so the S is not at risk of being read into it.
const char* const stereo16_lines = "\xFE SMPG : FREQZ 44100 hz\n\xFE SMPG : 16bits\n\xFE SMPG : STEREO\n";

// The content is written by its length, so it may hold zero bytes. An empty path means the file
// could not be opened.
std::string write_file(const std::string& name, const std::string& bytes)
{
    std::string path = smpg_media::scratch_dir() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return "";
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

std::string file_bytes(const std::string& path) { return smpg_media::run_command("cat '" + path + "'"); }

// The 3-second 44.1 kHz stereo piece of the reference tests; "" without lame.
std::string stereo44_mp3()
{
    if (!smpg_media::tools_available())
        return "";
    // The name is shared by all callers, so the piece is encoded once and later tests get the same
    // file.
    return smpg_media::make_mp3("stereo44", 44100, 2, 3.0, "-b 128 -m j");
}

// Copying the two bytes avoids any demand on the alignment of the address.
int16_t word(const uint8_t* at)
{
    int16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

// Fresh soundtrack samples, stereo or mono, for `rate` frames a second
// (300 seconds of them), made without their console lines; the samples made.
std::vector<SoundSample*> quietoutput(bool stereo, uint32_t rate)
{
    // The reset frees the samples of an earlier call, so pointers returned by that call are no
    // longer valid. It also restores the defaults, so stereo and rate have to be set after it.
    reset_soundtrack_player();
    EngineSettings.stereo = stereo;
    SmpgOutput.rate = rate;
    {
        // The capture lives in its own block, so console output is back to normal before the
        // caller goes on.
        support::ConsoleCapture quiet;
        smpg_setup_output();
    }
    return stereo ? std::vector{SmpgOutput.left, SmpgOutput.right} : std::vector{SmpgOutput.mono};
}

using SmpgStreamTest = SmpgTest;

TEST_F(SmpgStreamTest, LoadHoldsTheWholeFileAndFreeForgetsIt)
{
    std::string content = "ID3 and then some frames\x00\xFF\xFB";
    // The content ends in a zero byte, so the size has to come from the file's length and not from
    // a string length.
    content.push_back('\0');
    std::string path = write_file("load.bin", content);
    uint8_t* buffer = smpg_load_file(path.c_str());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(SmpgStream.buffer, buffer);
    EXPECT_EQ(SmpgStream.size, content.size());
    EXPECT_EQ(SmpgStream.position, 0u);
    EXPECT_EQ(SmpgStream.loaded, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), content.size()), content);

    smpg_free_file();
    EXPECT_EQ(SmpgStream.buffer, nullptr);
    EXPECT_EQ(SmpgStream.size, 0u);
    EXPECT_EQ(SmpgStream.position, 0u);
    EXPECT_EQ(SmpgStream.loaded, 0);

    std::string empty = write_file("empty.bin", "");
    // An empty file still counts as loaded: the buffer is not null and the size is 0. A null
    // return is kept for files that cannot be read.
    EXPECT_NE(smpg_load_file(empty.c_str()), nullptr);
    EXPECT_EQ(SmpgStream.size, 0u);
    char byte;
    EXPECT_EQ(smpg_read(&byte, 1, 1), 0u);
    smpg_free_file();

    // The second path is a directory, which some systems let a program open for reading although
    // the read then fails. Both have to leave the stream unloaded and reads returning 0.
    for (std::string unreadable : {smpg_media::scratch_dir() + "/no-such-file.mp3", smpg_media::scratch_dir()}) {
        SCOPED_TRACE(unreadable);
        EXPECT_EQ(smpg_load_file(unreadable.c_str()), nullptr);
        EXPECT_EQ(SmpgStream.loaded, 0);
        EXPECT_EQ(smpg_read(&byte, 1, 1), 0u);
    }
}

TEST_F(SmpgStreamTest, ReadCopiesWholeItemsAndStopsAtTheEnd)
{
    std::string path = write_file("ten.bin", "0123456789");
    ASSERT_NE(smpg_load_file(path.c_str()), nullptr);
    struct Read {
        size_t size, count;
        size_t result;
        const char* copied;
        uint32_t position_after;
    };
    // The reads run in order on one stream, each going on from position_after of the one before.
    // The fourth asks for 4 bytes with 3 left: all 3 are copied and 3 / 2 = 1 whole item is
    // reported.
    const Read reads[] = {
        {1, 4, 4, "0123", 4},
        {3, 1, 1, "456", 7},
        {0, 5, 0, "", 7},   // item size 0
        {2, 2, 1, "789", 10}, // three bytes left: all copied, one whole item
        {1, 5, 0, "", 10},    // at the end
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(testing::Message() << r.size << " x " << r.count << " at " << SmpgStream.position);
        char out[16];
        // The buffer is filled with a marker, so the byte just behind the copied ones shows
        // whether a read wrote too far.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(smpg_read(out, r.size, r.count), r.result);
        size_t copied = std::strlen(r.copied);
        EXPECT_EQ(std::string(out, copied), r.copied);
        EXPECT_EQ(out[copied], '#');
        EXPECT_EQ(SmpgStream.position, r.position_after);
    }
    // A count whose byte total overflows reads what there is.
    SmpgStream.position = 0;
    char out[16];
    // Ten bytes from the start make five whole items of two.
    EXPECT_EQ(smpg_read(out, 2, SIZE_MAX), 5u);
    EXPECT_EQ(SmpgStream.position, 10u);
}

struct ParameterCase {
    int32_t channels, downsample, eightbit, code;
    int valid;
};

TEST_F(SmpgTest, InitDecoderAcceptsOnlyTheAllowedParameterSets)
{
    // Channels may be -1, 0 or 1 and down-sampling 0, 1 or 2. An 8-bit flag of exactly 1 needs
    // code 2, 4, 8 or 16; with another flag the code has to be 1. That is why flag 2 with code 4,
    // the last case, is refused.
    const ParameterCase cases[] = {
        {-1, 0, 0, 1, 1},  {0, 1, 0, 1, 1},  {1, 2, 0, 1, 1},   {-1, 0, 1, 2, 1},  {-1, 0, 1, 4, 1},
        {-1, 0, 1, 8, 1},  {-1, 0, 1, 16, 1}, {-1, 0, 7, 1, 1}, {-1, 0, -1, 1, 1}, // any other flag: 16-bit
        {2, 0, 0, 1, 0},   {-2, 0, 0, 1, 0}, {-1, 3, 0, 1, 0},  {-1, -1, 0, 1, 0}, {-1, 0, 0, 2, 0},
        {-1, 0, 0, 4, 0},  {-1, 0, 1, 1, 0}, {-1, 0, 1, 3, 0},  {-1, 0, 1, 32, 0}, {-1, 0, 1, 0, 0},
        {-1, 0, 2, 4, 0},
    };
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "channels " << c.channels << ", down-sampling " << c.downsample
                                        << ", 8-bit flag " << c.eightbit << ", code " << c.code);
        // No case uses -99, so finding it afterwards proves that a refused set left the recorded
        // code alone.
        SmpgOutput.code = -99;
        EXPECT_EQ(smpg_init_decoder(c.channels, c.downsample, c.eightbit, c.code), c.valid);
        EXPECT_EQ(SmpgOutput.code, c.valid ? c.code : -99); // recorded only when accepted
    }
}

TEST_F(SmpgTest, InvalidParametersEndTheProgram)
{
    // An empty file with valid parameters would run through and print "done", so the exit seen
    // here comes from the parameters.
    std::string mp3 = write_file("not-read.mp3", "");
    // Each case breaks one rule: the channels, the down-sampling, code 1 with the 8-bit flag, and
    // an 8-bit code without it.
    const ParameterCase cases[] = {{2, 0, 0, 1, 0}, {-1, 3, 0, 1, 0}, {-1, 0, 1, 1, 0}, {-1, 0, 0, 4, 0}};
    for (const ParameterCase& c : cases) {
        // The player exits the process on bad parameters, so it runs in a child whose exit code
        // and console text can be examined.
        auto result = support::run_in_child([&] {
            EngineSettings.mp3channels = c.channels;
            EngineSettings.mp3downsample = c.downsample;
            EngineSettings.mp3eightbit = c.eightbit;
            EngineSettings.mp3code = c.code;
            smpg_loadsoundtrack(mp3.c_str(), 0);
        });
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.console, "unable to init decoder.. make sure all parameters are correct\n");
    }
}

// 8 kHz at a quarter is 2000 Hz, a rate libmpg123 does not produce.
TEST_F(SmpgTest, AnOutputRateTheDecoderCannotProduceEndsTheProgram)
{
    if (!smpg_media::tools_available())
        GTEST_SKIP() << "the lame and mpg123 commands are not installed";
    std::string mp3 = smpg_media::make_mp3("stereo8", 8000, 2, 6.0, "-b 24 -m j");
    ASSERT_FALSE(mp3.empty());
    auto result = support::run_in_child([&] {
        // Down-sampling 2 is an allowed setting in itself. The exit therefore comes from the
        // resulting rate, and it gives the same message as bad parameters.
        EngineSettings.mp3downsample = 2;
        smpg_loadsoundtrack(mp3.c_str(), 0);
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.console, "unable to init decoder.. make sure all parameters are correct\n");
}

struct SetupCase {
    uint32_t rate;
    int32_t code;
    int32_t stereo;
    const char* console;
    int sample_bytes; // capacity of each sample
};

TEST_F(SmpgTest, SetupOutputCreatesTheSamplesAndDescribesThem)
{
    // Each capacity is 300 seconds of one channel: 44100 * 300 * 2 = 26460000 bytes for 16-bit,
    // 22050 * 300 = 6615000 for 8-bit. The "16bits" line appears for code 1 alone, and the memory
    // line for mono alone.
    const SetupCase cases[] = {
        {44100, 1, 1, "\xFE SMPG : FREQZ 44100 hz\n\xFE SMPG : 16bits\n\xFE SMPG : STEREO\n", 26460000},
        {44100, 1, 0,
         "\xFE SMPG : FREQZ 44100 hz\n\xFE SMPG : 16bits\n\xFE SMPG : MONO\nmemory required for mono: 26460000\n",
         26460000},
        {22050, 4, 0, "\xFE SMPG : FREQZ 22050 hz\n\xFE SMPG : MONO\nmemory required for mono: 6615000\n", 6615000},
        {24000, 2, 1, "\xFE SMPG : FREQZ 24000 hz\n\xFE SMPG : STEREO\n", 7200000},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, code " << c.code << (c.stereo ? ", stereo" : ", mono"));
        // This frees the samples of the case before and clears the pointers, so the null checks on
        // the unused layout mean something.
        reset_soundtrack_player();
        SmpgOutput.rate = c.rate;
        SmpgOutput.code = c.code;
        EngineSettings.stereo = c.stereo;
        support::ConsoleCapture console;
        smpg_setup_output();
        EXPECT_EQ(console.bytes(), c.console);
        EXPECT_EQ(SmpgOutput.capacity, c.rate * 300);
        uint8_t mode = c.code == 1 ? sample_on | sample_16bit : sample_on;
        std::vector<SoundSample*> made;
        if (c.stereo) {
            EXPECT_EQ(SmpgOutput.mono, nullptr);
            made = {SmpgOutput.left, SmpgOutput.right};
        } else {
            EXPECT_EQ(SmpgOutput.left, nullptr);
            EXPECT_EQ(SmpgOutput.right, nullptr);
            made = {SmpgOutput.mono};
        }
        for (SoundSample* s : made) {
            ASSERT_NE(s, nullptr);
            // A new sample is empty: its end starts at its data and moves on as PCM is stored.
            EXPECT_EQ(s->end, s->data);
            EXPECT_EQ(s->mode, mode);
            // The whole capacity and the tail behind it are the sample's own.
            std::memset(s->data, 0x5A, static_cast<size_t>(c.sample_bytes) + sample_tail_bytes);
        }
    }
}

// A block of frames whose left and right words are given by two functions of the frame index.
template <typename Left, typename Right>
PcmBlock block16(Left left, Right right)
{
    PcmBlock block{};
    // A frame is four bytes, the left word and then the right, so one block holds 4096 frames.
    for (uint32_t f = 0; f < pcm_block_bytes / 4; f++) {
        int16_t l = left(f), r = right(f);
        std::memcpy(block.bytes + 4 * f, &l, 2);
        std::memcpy(block.bytes + 4 * f + 2, &r, 2);
    }
    return block;
}

TEST_F(SmpgTest, EachFullBlockAddsItsFramesInTheStereoLayout)
{
    support::ConsoleCapture quiet;
    SmpgOutput.rate = 44100;
    SmpgOutput.code = smpg_code_16bit;
    smpg_setup_output();
    // The block number is mixed into the words, so a second block that was stored over the first,
    // or was the first one again, would be noticed.
    for (int n = 0; n < 2; n++) {
        PcmBlock block = block16([n](uint32_t f) { return static_cast<int16_t>(f * 7 + n); },
                                 [n](uint32_t f) { return static_cast<int16_t>(-static_cast<int>(f) - n * 3); });
        smpg_write_pcm(&block, static_cast<int>(pcm_block_bytes));
        EXPECT_EQ(EngineSettings.streamframes, 4096 * (n + 1));
    }
    const SoundSample* left = SmpgOutput.left;
    const SoundSample* right = SmpgOutput.right;
    // Two blocks give 8192 frames, and each side keeps one 2-byte word of every frame.
    EXPECT_EQ(left->end - left->data, 2 * 8192);
    EXPECT_EQ(right->end - right->data, 2 * 8192);
    // The first and last words of both blocks are looked at, where an offset error would show.
    // Word 4096 is frame 0 of block 1, so left must be 1 and right -3.
    for (uint32_t w : {0u, 1u, 4095u, 4096u, 8191u}) {
        uint32_t f = w % 4096, n = w / 4096;
        EXPECT_EQ(word(left->data + 2 * w), static_cast<int16_t>(f * 7 + n)) << w;
        EXPECT_EQ(word(right->data + 2 * w), static_cast<int16_t>(-static_cast<int>(f) - n * 3)) << w;
    }

    // 8-bit: 8192 frames of two bytes to a block.
    reset_soundtrack_player();
    SmpgOutput.rate = 22050;
    SmpgOutput.code = smpg_code_signed8;
    smpg_setup_output();
    PcmBlock block{};
    for (uint32_t i = 0; i < pcm_block_bytes; i++)
        block.bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    smpg_write_pcm(&block, static_cast<int>(pcm_block_bytes));
    // The same block size now holds twice the frames, as an 8-bit stereo frame takes two bytes.
    EXPECT_EQ(EngineSettings.streamframes, 8192);
    EXPECT_EQ(SmpgOutput.left->end - SmpgOutput.left->data, 8192);
    // The bytes of a block alternate, left at even offsets and right at odd ones.
    for (uint32_t w : {0u, 1u, 8191u}) {
        EXPECT_EQ(SmpgOutput.left->data[w], block.bytes[2 * w]);
        EXPECT_EQ(SmpgOutput.right->data[w], block.bytes[2 * w + 1]);
    }
}

TEST_F(SmpgTest, TheMonoLayoutStoresTheArithmeticMeanRoundedDown)
{
    struct Pair {
        int left, right, mono;
    };
    // The pairs tell rounding down from cutting off: -3 and 0 give -1.5, which must become -2 and
    // not -1. The extreme pairs need a sum wider than the sample type, as 32767 + 32767 does not
    // fit in 16 bits.
    const Pair words[] = {{-3, 0, -2}, {3, 0, 1}, {-1, 0, -1}, {1, -2, -1}, {32767, 32767, 32767},
                          {-32768, -32768, -32768}, {32767, -32768, -1}, {100, 201, 150}};
    const Pair bytes[] = {{-3, 0, -2}, {-1, 0, -1}, {127, 127, 127}, {-128, -128, -128}, {127, -128, -1}, {5, 8, 6}};
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "16-bit" : "8-bit");
        reset_soundtrack_player();
        // The layout is chosen when the samples are set up, so this has to come after the reset
        // and before smpg_setup_output.
        EngineSettings.stereo = 0;
        SmpgOutput.rate = 11025;
        SmpgOutput.code = wide ? smpg_code_16bit : smpg_code_signed8;
        {
            support::ConsoleCapture quiet;
            smpg_setup_output();
        }
        // Frames behind the listed pairs stay zero. A full block is still passed, since the player
        // takes PCM by the block.
        PcmBlock block{};
        size_t count = wide ? std::size(words) : std::size(bytes);
        for (size_t i = 0; i < count; i++) {
            if (wide) {
                int16_t l = static_cast<int16_t>(words[i].left), r = static_cast<int16_t>(words[i].right);
                std::memcpy(block.bytes + 4 * i, &l, 2);
                std::memcpy(block.bytes + 4 * i + 2, &r, 2);
            } else {
                // The cast keeps the bit pattern of a negative value, and the check below reads it
                // back as signed.
                block.bytes[2 * i] = static_cast<uint8_t>(bytes[i].left);
                block.bytes[2 * i + 1] = static_cast<uint8_t>(bytes[i].right);
            }
        }
        smpg_write_pcm(&block, static_cast<int>(pcm_block_bytes));
        const SoundSample* mono = SmpgOutput.mono;
        ASSERT_NE(mono, nullptr);
        EXPECT_EQ(EngineSettings.streamframes, wide ? 4096 : 8192);
        // The byte count is equal for both widths: 4096 frames of two bytes, or 8192 frames of
        // one.
        EXPECT_EQ(mono->end - mono->data, 8192);
        for (size_t i = 0; i < count; i++) {
            if (wide)
                EXPECT_EQ(word(mono->data + 2 * i), words[i].mono) << words[i].left << ", " << words[i].right;
            else
                EXPECT_EQ(static_cast<int8_t>(mono->data[i]), bytes[i].mono) << bytes[i].left << ", " << bytes[i].right;
        }
    }
}

// Frames beyond the capacity are dropped: the samples end at it and nothing
// behind it (the tail) is written.
TEST_F(SmpgTest, WritesStopAtTheCapacity)
{
    for (bool stereo : {true, false}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        // At 16 bits the 3000 frames take 6000 bytes in each sample. The tail lies directly behind
        // them.
        const std::vector<SoundSample*> made = quietoutput(stereo, 10); // 3000 frames
        for (SoundSample* s : made)
            std::memset(s->data, 0x77, 6000 + sample_tail_bytes);
        // Both sides carry the same value, so their mean is 1000 as well and one check serves both
        // layouts.
        PcmBlock block = block16([](uint32_t) { return int16_t{1000}; }, [](uint32_t) { return int16_t{1000}; });
        smpg_write_pcm(&block, static_cast<int>(pcm_block_bytes));
        // The first block already has 4096 frames for 3000 places and is cut short. The second
        // arrives when nothing is left and must change nothing.
        smpg_write_pcm(&block, static_cast<int>(pcm_block_bytes));
        EXPECT_EQ(EngineSettings.streamframes, 3000);
        for (SoundSample* s : made) {
            EXPECT_EQ(s->end - s->data, 6000);
            // Byte 5998 holds the last frame that fits, number 2999.
            EXPECT_EQ(word(s->data + 5998), 1000);
            std::vector<uint8_t> tail(s->end, s->end + sample_tail_bytes);
            EXPECT_EQ(tail, std::vector<uint8_t>(sample_tail_bytes, 0x77));
        }
    }
}

// After the decode the samples keep what was stored (and their tail), and
// the capacity says so: later PCM is dropped, not written past them.
TEST_F(SmpgTest, TrimKeepsTheStoredFramesAndTakesNoMore)
{
    for (bool stereo : {true, false}) {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        const std::vector<SoundSample*> made = quietoutput(stereo, 100); // 30000 frames
        // Left counts up and right counts down, so the mono mean is 0 for every frame and each of
        // the three samples has its own expected value.
        PcmBlock block = block16([](uint32_t i) { return int16_t(i); }, [](uint32_t i) { return int16_t(-i); });
        smpg_write_pcm(&block, static_cast<int>(pcm_block_bytes));
        const int32_t stored = EngineSettings.streamframes;
        // The vector holds pointers to the sample records, which stay in use after the trim. The
        // data pointer is read again from the record each time.
        smpg_trim_output();
        EXPECT_EQ(SmpgOutput.capacity, static_cast<uint32_t>(stored));
        // Without the lowered capacity this block would be written behind the shortened data.
        smpg_write_pcm(&block, static_cast<int>(pcm_block_bytes));
        EXPECT_EQ(EngineSettings.streamframes, stored);
        for (SoundSample* s : made) {
            EXPECT_EQ(s->end - s->data, 2 * stored);
            // Frame 100 is at byte 200: 100 on the left, -100 on the right and 0 in mono.
            EXPECT_EQ(word(s->data + 2 * 100), stereo && s == SmpgOutput.right ? -100 : (stereo ? 100 : 0));
        }
    }
}

TEST_F(SmpgTest, DecodingStopsOnceTheSamplesAreFull)
{
    std::string mp3 = stereo44_mp3();
    if (mp3.empty())
        GTEST_SKIP() << "the lame and mpg123 commands are not installed";
    // The reference is 16-bit interleaved stereo, four bytes a frame, decoded from the whole file.
    std::string reference = smpg_media::mpg123_output("", mp3);
    smpg_load_file(mp3.c_str());
    ASSERT_EQ(smpg_init_decoder(-1, 0, 0, 1), 1);
    // The steps are called one by one here, so that the rate can be changed between reading the
    // first frame and setting up the output.
    smpg_open_stream();
    ASSERT_EQ(smpg_read_first_frame(), 1);
    // The capacity is derived from the rate, 20 * 300 = 6000 frames, so a small rate gives small
    // samples. The stream itself is still decoded at its own rate.
    SmpgOutput.rate = 20; // room for 6000 frames: one block and part of the next
    {
        support::ConsoleCapture quiet;
        smpg_setup_output();
    }
    int steps = 0;
    // The limit on steps turns a decoder that does not report its end into a failed test instead
    // of a hang.
    while (!EngineSettings.decoded && steps < 100000) {
        smpg_decode_step();
        steps++;
    }
    EXPECT_EQ(EngineSettings.decoded, 1);
    // One full block of 4096 frames and the first 1904 of the next.
    EXPECT_EQ(EngineSettings.streamframes, 6000);
    EXPECT_LT(SmpgStream.position, SmpgStream.size); // the rest was not decoded
    ASSERT_GE(reference.size(), 6000u * 4);
    // The stored frames must match the reference word for word, including those on both sides of
    // the block boundary at frame 4096.
    for (uint32_t f = 0; f < 6000; f++) {
        ASSERT_EQ(word(SmpgOutput.left->data + 2 * f), word(reinterpret_cast<const uint8_t*>(reference.data()) + 4 * f)) << f;
        ASSERT_EQ(word(SmpgOutput.right->data + 2 * f), word(reinterpret_cast<const uint8_t*>(reference.data()) + 4 * f + 2)) << f;
    }
}

// The sequence on input that yields no frame: the show runs silent.
TEST_F(SmpgTest, AMissingOrFramelessFileRunsSilent)
{
    std::string dir = smpg_media::scratch_dir();
    const char* const decompiling =
        "\xFE SMPG : Decompiling Mpeg 3 to memory, hold on this may take a few minutes!\n\n";
    struct Case {
        std::string file;
        int announce;
        std::string console;
    };
    // No format lines are expected in any case: without a first frame there is no rate to describe
    // and no sample is made. The announcement depends on its flag alone, even when the file is
    // missing.
    const Case cases[] = {
        {dir + "/no-such-song.mp3", 0, "done\n"},
        {dir + "/no-such-song.mp3", 1, std::string(decompiling) + "done\n"},
        {dir, 0, "done\n"}, // a directory
        {write_file("empty.mp3", ""), 0, "done\n"},
        {write_file("text.mp3", std::string(5000, 'x')), 0, "done\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        reset_soundtrack_player();
        support::ConsoleCapture console;
        smpg_loadsoundtrack(c.file.c_str(), c.announce);
        EXPECT_EQ(console.bytes(), c.console);
        // The decode counts as complete although nothing was stored, so code that waits for its
        // end is not held up.
        EXPECT_EQ(EngineSettings.decoded, 1);
        EXPECT_EQ(EngineSettings.streamframes, 0);
        EXPECT_EQ(SmpgOutput.left, nullptr);
        EXPECT_EQ(SmpgOutput.right, nullptr);
        EXPECT_EQ(SmpgOutput.mono, nullptr);
        EXPECT_EQ(SmpgStream.loaded, 0);
    }
}

TEST_F(SmpgTest, AStreamShorterThanOneBlockGivesNoPcm)
{
    if (!smpg_media::tools_available())
        GTEST_SKIP() << "the lame and mpg123 commands are not installed";
    // 0.05 seconds are 2205 frames, less than the 4096 that fill one block.
    std::string mp3 = smpg_media::make_mp3("short44", 44100, 2, 0.05, "-b 128");
    ASSERT_FALSE(mp3.empty());
    // The reference decoder does get sound from this file, so the empty result below comes from
    // the unfilled block and not from a bad file.
    ASSERT_GT(smpg_media::mpg123_output("", mp3).size(), 0u);
    support::ConsoleCapture console;
    smpg_loadsoundtrack(mp3.c_str(), 0);
    EXPECT_EQ(console.bytes(), std::string(stereo16_lines) + "done\n");
    // The first frame was enough to print the format and make the samples; they exist but stay
    // empty.
    ASSERT_NE(SmpgOutput.left, nullptr);
    EXPECT_EQ(SmpgOutput.left->end, SmpgOutput.left->data);
    EXPECT_EQ(SmpgOutput.right->end, SmpgOutput.right->data);
    EXPECT_EQ(EngineSettings.streamframes, 0);
}

// Code 16 is accepted and decodes to silence of the same length.
TEST_F(SmpgTest, TheSilentCodeDecodesSilence)
{
    std::string mp3 = stereo44_mp3();
    if (mp3.empty())
        GTEST_SKIP() << "the lame and mpg123 commands are not installed";
    // Signed 8-bit stereo takes two bytes a frame.
    size_t reference_frames = smpg_media::mpg123_output("-e s8", mp3).size() / 2;
    // Code 16 is accepted only together with the 8-bit flag, so both settings are made.
    EngineSettings.mp3eightbit = 1;
    EngineSettings.mp3code = smpg_code_silent8;
    support::ConsoleCapture console;
    smpg_loadsoundtrack(mp3.c_str(), 0);
    EXPECT_EQ(console.bytes(), "\xFE SMPG : FREQZ 44100 hz\n\xFE SMPG : STEREO\ndone\n");
    // The division drops an unfilled last block. For 132300 frames, 264600 / 16384 gives 16 blocks
    // of 8192 frames, which is 131072.
    size_t frames = reference_frames * 2 / pcm_block_bytes * (pcm_block_bytes / 2);
    ASSERT_EQ(static_cast<size_t>(EngineSettings.streamframes), frames);
    for (const SoundSample* s : {SmpgOutput.left, SmpgOutput.right}) {
        EXPECT_EQ(s->mode, sample_on);
        EXPECT_EQ(std::vector<uint8_t>(s->data, s->end), std::vector<uint8_t>(frames, 0));
    }
}

// Bytes that only look like MPEG audio in places: whatever frames libmpg123
// finds in them are decoded, nothing is written out of bounds, the sequence
// ends normally.
TEST_F(SmpgTest, HostileBytesEndTheSequenceNormally)
{
    std::vector<std::string> files;
    // Fixed seeds give the same bytes on each run, so a failure can be repeated.
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::string bytes;
        uint32_t state = seed;
        for (int i = 0; i < 200000; i++) {
            state = state * 1103515245u + 12345u;
            bytes.push_back(static_cast<char>(state >> 23));
            // About two hundred markers are spread through the noise. Seed 3 inserts four bytes at
            // a time and the other seeds two, so the decoder is led astray in different ways.
            if (i % 997 == 0) // plenty of sync words
                bytes += seed == 3 ? "\xFF\xFB\x90\x64" : "\xFF\xF3";
        }
        files.push_back(write_file("hostile" + std::to_string(seed) + ".mp3", bytes));
    }
    // Without the encoder this file is left out and the three generated ones are still tested.
    if (std::string mp3 = stereo44_mp3(); !mp3.empty()) {
        std::string valid = file_bytes(mp3);
        // The first 400 bytes stay intact, so the damage comes after the start of the stream. From
        // there one byte in 211 has four of its bits flipped.
        for (size_t i = 400; i < valid.size(); i += 211) // frames with flipped bits
            valid[i] = static_cast<char>(valid[i] ^ 0x5A);
        files.push_back(write_file("flipped.mp3", valid));
    }
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        reset_soundtrack_player();
        support::ConsoleCapture console;
        smpg_loadsoundtrack(file.c_str(), 0);
        std::string text = console.bytes();
        // Whether format lines come first depends on what the decoder finds in the bytes, so only
        // the ending is fixed.
        EXPECT_EQ(text.substr(text.size() - 5), "done\n");
        EXPECT_EQ(EngineSettings.decoded, 1);
        // The cast also catches a negative count, which would turn into a huge unsigned number.
        EXPECT_LE(static_cast<uint32_t>(EngineSettings.streamframes), SmpgOutput.capacity);
    }
}

// A key waiting ends decoding (the key stays unread); the soundtrack ends where decoding stopped.
class SmpgKeyTest : public SmpgTest {
protected:
    // The key is set for 0.02 seconds, early enough to arrive while the three-second piece is
    // still being decoded.
    void configure(machine::Config& config) override { config.key_times_s = {0.02}; }
};

TEST_F(SmpgKeyTest, AWaitingKeyStopsDecoding)
{
    std::string mp3 = stereo44_mp3();
    if (mp3.empty())
        GTEST_SKIP() << "the lame and mpg123 commands are not installed";
    support::ConsoleCapture console;
    smpg_loadsoundtrack(mp3.c_str(), 0);
    EXPECT_EQ(console.bytes(), std::string(stereo16_lines) + "done\n");
    // The flag stays 0 here, which tells an interrupted decode from one that reached the end of
    // its stream or filled the samples.
    EXPECT_EQ(EngineSettings.decoded, 0);
    EXPECT_GT(EngineSettings.streamframes, 0);
    // The piece has 3 * 44100 = 132300 frames, and a full decode stores 32 blocks, 131072 frames.
    // Staying under 128204 means at least one whole block was not decoded.
    EXPECT_LT(EngineSettings.streamframes, 132300 - 4096);
    // Frames are stored a block at a time, so the interrupted soundtrack ends on a block boundary.
    EXPECT_EQ(EngineSettings.streamframes % 4096, 0);
    EXPECT_EQ(SmpgStream.loaded, 0);
    EXPECT_NE(keywaiting(), 0);
}

TEST_F(SmpgTest, AFailedSampleAllocationEndsWithOutOfMemory)
{
    struct Case {
        int32_t stereo;
        int locks_that_succeed; // each sample takes two
        const char* console;
    };
    // With no lock allowed, the first sample already fails. With two allowed, the first stereo
    // sample is complete and the second fails, which must end the program in the same way.
    const Case cases[] = {
        {1, 0, "\xFE SMPG : FREQZ 44100 hz\n\xFE SMPG : 16bits\n\xFE SMPG : STEREO\n\xFE SMPG : Out of memory\n"},
        {1, 2, "\xFE SMPG : FREQZ 44100 hz\n\xFE SMPG : 16bits\n\xFE SMPG : STEREO\n\xFE SMPG : Out of memory\n"},
        {0, 0,
         "\xFE SMPG : FREQZ 44100 hz\n\xFE SMPG : 16bits\n\xFE SMPG : MONO\nmemory required for mono: 26460000\n"
         "\xFE SMPG : Out of memory\n"},
    };
    for (const Case& c : cases) {
        auto result = support::run_in_child([&] {
            EngineSettings.stereo = c.stereo;
            SmpgOutput.rate = 44100;
            // The limit is set right before the setup, so the locks it counts are those of the
            // soundtrack samples.
            pc().dpmi.fail_locks_after(c.locks_that_succeed);
            smpg_setup_output();
        });
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exit_code, 1);
        // The format lines are printed before the samples are allocated, so they come ahead of the
        // error text.
        EXPECT_EQ(result.console, c.console);
    }
}

} // namespace

// Sample records: allocation in locked memory, the tail, freeing, and starting
// a sample on a channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/mixer.h"
#include "audio/sound_errors.h"
#include "test_device.h"

namespace {

using test_device::make_sample16;
using test_device::make_sample8;
using Regions = std::vector<machine::Dpmi::Region>;

// Most tests here take the list of locked regions before and after a call and compare the two
// whole, so a leaked lock or a wrong size shows up as a difference.
class Samples : public MixerTest {
protected:
    Regions locked() { return pc().dpmi.locked_regions(); }
};

TEST_F(Samples, AllocLocksRecordAndDataWithTheirSizes)
{
    Regions before = locked();
    // A stale error is planted first, so the check for sound_ok below proves that a successful
    // allocation clears it.
    sound_error = sound_error_card;
    SoundSample* sample = sample_alloc(1000);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sound_error, sound_ok);
    EXPECT_EQ(sample->loop_start, nullptr);
    EXPECT_EQ(sample->end, nullptr);
    std::memset(sample->data, 0x11, 1000 + sample_tail_bytes); // the whole block is ours

    Regions now = locked();
    ASSERT_EQ(now.size(), before.size() + 2);
    // True when a single locked region holds the whole range. A range split over two regions would
    // not count.
    auto covers = [&](const void* p, size_t bytes) {
        auto at = reinterpret_cast<uintptr_t>(p);
        return std::any_of(now.begin(), now.end(),
                           [&](const auto& r) { return r.start <= at && at + bytes <= r.start + r.size; });
    };
    EXPECT_TRUE(covers(sample, sizeof *sample));
    EXPECT_TRUE(covers(sample->data, 1000 + sample_tail_bytes));
    sample_free(sample);
    EXPECT_EQ(locked(), before); // every lock undone exactly
}

TEST_F(Samples, AllocFailureLeavesOutOfMemoryAndNothingLocked)
{
    Regions before = locked();
    // With 0 the first lock fails. With 1 the first succeeds and the second fails, so the lock
    // already taken has to be undone before the null return.
    for (int locks_that_succeed : {0, 1}) {
        SCOPED_TRACE(locks_that_succeed);
        pc().dpmi.fail_locks_after(locks_that_succeed);
        EXPECT_EQ(sample_alloc(100), nullptr);
        EXPECT_EQ(sound_error, sound_error_memory);
        EXPECT_EQ(locked(), before);
    }
    pc().dpmi.fail_locks_after(-1);
    // A negative length is refused with the same result as a failed lock: a null pointer and the
    // out-of-memory error.
    EXPECT_EQ(sample_alloc(-1), nullptr);
    EXPECT_EQ(sound_error, sound_error_memory);
}

// The tail behind `end`: 1728 samples of the loop repeated, or of silence.
TEST_F(Samples, FinishFillsTheTail)
{
    struct Case {
        bool sixteen_bit;
        int length_bytes;
        int loop_start_bytes; // -1: one-shot
    };
    // The loops differ in how they fit the tail: 100 - 97 = 3 bytes repeats many times, 100 - 94 =
    // 6 bytes is three 16-bit samples, and 2000 - 1 = 1999 bytes is longer than the 1728-byte
    // 8-bit tail, which then holds just its beginning.
    const Case cases[] = {
        {false, 100, -1}, {true, 100, -1}, {false, 100, 97}, {false, 100, 0}, {true, 100, 94}, {false, 2000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.sixteen_bit ? 16 : 8) << "-bit, loop from " << c.loop_start_bytes);
        SoundSample* sample = sample_alloc(c.length_bytes);
        ASSERT_NE(sample, nullptr);
        size_t block = static_cast<size_t>(c.length_bytes) + sample_tail_bytes;
        for (size_t i = 0; i < block; i++)
            sample->data[i] = static_cast<uint8_t>(i * 7 + 3);
        // The copy includes the room behind the data, so bytes that sample_finish must leave alone
        // can be checked as well.
        std::vector<uint8_t> original(sample->data, sample->data + block);
        sample->end = sample->data + c.length_bytes;
        sample->mode = sample_on | (c.sixteen_bit ? sample_16bit : 0);
        if (c.loop_start_bytes >= 0) {
            sample->mode |= sample_loop;
            sample->loop_start = sample->data + c.loop_start_bytes;
        }
        sample_finish(sample);
        // The tail is counted in samples, while its room is sized for 16-bit ones. An 8-bit sample
        // therefore fills the first part of that room, and the rest must keep its old bytes.
        size_t tail = c.sixteen_bit ? sample_tail_bytes : sample_tail_samples;
        for (size_t i = 0; i < block; i++) {
            uint8_t expected = original[i];
            if (i >= static_cast<size_t>(c.length_bytes) && i < c.length_bytes + tail) {
                size_t from = i - c.length_bytes;
                if (c.loop_start_bytes < 0) {
                    expected = 0;
                } else {
                    size_t loop = c.length_bytes - c.loop_start_bytes;
                    // With length 100 and loop start 97, byte 104 is 4 into the tail; 4 % 3 = 1,
                    // so it must equal original byte 98.
                    expected = original[c.loop_start_bytes + from % loop];
                }
            }
            ASSERT_EQ(sample->data[i], expected) << "byte " << i;
        }
        sample_free(sample);
    }
    // A null sample is accepted and ignored.
    sample_finish(nullptr);
    SoundSample* unset = sample_alloc(16);
    unset->mode = sample_on;
    sample_finish(unset); // no end yet: nothing to do
    sample_free(unset);
}

// A complete sample gives back its block beyond the tail; its bytes, end,
// loop and lock stay, and freeing it undoes every lock.
TEST_F(Samples, TrimKeepsTheDataTailAndLock)
{
    Regions before = locked();
    // The block is about a thousand times larger than the data, so a trim that gave nothing back
    // would fail the size check below.
    constexpr size_t capacity = 1 << 20, length = 1000;
    SoundSample* sample = sample_alloc(static_cast<int>(capacity));
    ASSERT_NE(sample, nullptr);
    for (size_t i = 0; i < length; i++)
        sample->data[i] = static_cast<uint8_t>(i * 13 + 5);
    sample->end = sample->data + length;
    sample->loop_start = sample->data + 400;
    sample->mode = sample_on | sample_loop;
    // Trimming comes before finishing, so the tail is written into the block that is left. This
    // shows that the trim kept room for it.
    sample_trim(sample);
    sample_finish(sample);
    for (size_t i = 0; i < length; i++)
        ASSERT_EQ(sample->data[i], static_cast<uint8_t>(i * 13 + 5)) << "byte " << i;
    // Both pointers are compared with the data pointer as it is now. If the trim moves the block,
    // end and loop_start have to move with it.
    EXPECT_EQ(sample->end, sample->data + length);
    EXPECT_EQ(sample->loop_start, sample->data + 400);
    EXPECT_EQ(sample->data[length], sample->data[400]); // the tail is the loop

    Regions now = locked();
    ASSERT_EQ(now.size(), before.size() + 2);
    auto data = std::find_if(now.begin(), now.end(), [&](const auto& r) {
        const auto at = reinterpret_cast<uintptr_t>(sample->data);
        return r.start <= at && at < r.start + r.size;
    });
    ASSERT_NE(data, now.end());
    // The region must reach past the data and the full tail, and may exceed that by less than 64
    // bytes of rounding.
    const auto kept = reinterpret_cast<uintptr_t>(sample->data) + length + sample_tail_bytes;
    EXPECT_GE(data->start + data->size, kept);
    EXPECT_LT(data->start + data->size, kept + 64); // the rest is no longer the sample's
    sample_trim(sample); // already trimmed: nothing changes
    EXPECT_EQ(locked(), now);
    sample_free(sample);
    EXPECT_EQ(locked(), before);
    sample_trim(nullptr);
}

// The same sample plays on two channels that are far apart, with another sample between them, so
// freeing has to search the channels and stop just the matching ones.
TEST_F(Samples, FreeStopsTheChannelsPlayingIt)
{
    auto kept = make_sample8(std::vector<int8_t>(100, 1));
    SoundSample* freed = sample_alloc(100);
    freed->end = freed->data + 100;
    freed->mode = sample_on;
    sample_finish(freed);
    channel_play(freed, 2, 22050, 64, 128);
    channel_play(kept.get(), 3, 22050, 64, 128);
    channel_play(freed, 30, 22050, 64, 128);
    sample_free(freed);
    for (uint32_t ch : {2u, 30u}) {
        EXPECT_EQ(sound_channels[ch].sample, nullptr);
        EXPECT_EQ(sound_channels[ch].mode.load(), 0);
    }
    EXPECT_EQ(sound_channels[3].sample, kept.get());
    EXPECT_EQ(sound_channels[3].mode.load(), sample_on);
    sample_free(nullptr);
}

TEST_F(Samples, PlayCopiesTheSampleIntoTheChannel)
{
    auto sample = make_sample16(std::vector<int16_t>(50, 7), 10);
    SoundChannel& channel = sound_channels[17];
    // A leftover fraction from an earlier sample would start the new one between two samples, so
    // channel_play has to clear it.
    channel.fraction = 1234;
    channel_play(sample.get(), 17, 32000, 48, 200);
    EXPECT_EQ(channel.position, sample->data);
    // The loop start was given as sample 10, which is byte 20 in 16-bit data. In the same way 50
    // samples end at byte 100.
    EXPECT_EQ(channel.loop_start, sample->data + 20);
    EXPECT_EQ(channel.end, sample->data + 100);
    EXPECT_EQ(channel.sample, sample.get());
    EXPECT_EQ(channel.fraction, 0);
    EXPECT_EQ(channel.frequency, 32000u);
    EXPECT_EQ(channel.volume, 48);
    EXPECT_EQ(channel.panning, 200);
    // The master volume is not an argument of channel_play; 64 is what the channel holds when
    // nothing else has set it.
    EXPECT_EQ(channel.master_volume, 64);
    EXPECT_EQ(channel.mode.load(), sample_on | sample_loop | sample_16bit);
    // The channel keeps its copies while the sample record changes.
    sample->end = sample->data + 60;
    sample->loop_start = nullptr;
    EXPECT_EQ(channel.end, sample->data + 100);
    EXPECT_EQ(channel.loop_start, sample->data + 20);
}

TEST_F(Samples, PlayIgnoresNullSampleAndChannel32)
{
    auto sample = make_sample8(std::vector<int8_t>(50, 7));
    channel_play(sample.get(), 0, 22050, 64, 128);
    // Positions are recorded after the valid call, so any channel touched by the three ignored
    // calls below would differ.
    std::vector<uint8_t*> positions;
    for (const SoundChannel& channel : sound_channels)
        positions.push_back(channel.position);
    channel_play(nullptr, 0, 11025, 10, 0);
    channel_play(sample.get(), 32, 11025, 10, 0);
    // The largest unsigned value is what -1 becomes as a channel number; it must fail the range
    // check like 32 does.
    channel_play(sample.get(), 0xFFFFFFFF, 11025, 10, 0);
    EXPECT_EQ(sound_channels[0].frequency, 22050u);
    EXPECT_EQ(sound_channels[0].volume, 64);
    EXPECT_EQ(sound_channels[0].mode.load(), sample_on);
    for (int ch = 0; ch < sound_channel_count; ch++) {
        EXPECT_EQ(sound_channels[ch].position, positions[ch]);
        if (ch > 0) {
            EXPECT_EQ(sound_channels[ch].mode.load(), 0);
        }
    }
}

// A loop the mixer could not wrap in (outside the data, or shorter than one
// sample) is played once and ends in silence instead of hanging the update.
TEST_F(Samples, UnplayableLoopPlaysOnce)
{
    struct Case {
        bool sixteen_bit;
        int loop_start_bytes;
        bool null_loop;
    };
    // In a 40-byte sample, start 40 leaves an empty loop, 41 lies behind the end, and 39 leaves
    // one byte, half a 16-bit sample. The last case has no loop pointer at all, so its offset is
    // not used.
    const Case cases[] = {{false, 40, false}, {false, 41, false}, {true, 39, false}, {false, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.sixteen_bit ? 16 : 8) << "-bit, loop start " << c.loop_start_bytes);
        SoundSample* sample = sample_alloc(40);
        // The tail room is filled with non-zero bytes too, so the zero found at end[0] must have
        // been written by sample_finish.
        std::memset(sample->data, 0x10, 40 + sample_tail_bytes);
        sample->end = sample->data + 40;
        sample->loop_start = c.null_loop ? nullptr : sample->data + c.loop_start_bytes;
        sample->mode = sample_on | sample_loop | (c.sixteen_bit ? sample_16bit : 0);
        sample_finish(sample);
        EXPECT_EQ(sample->end[0], 0);
        channel_play(sample, 4, 44100, 64, 128);
        // The channel gets the sample's flags without the loop flag, so the mixer stops at the end
        // instead of trying to wrap.
        EXPECT_EQ(sound_channels[4].mode.load(), sample->mode & ~sample_loop);
        test_device::play_frames(64);
        sound_update();
        EXPECT_EQ(sound_channels[4].mode.load(), 0);
        sample_free(sample);
        // The mixer's write position and the device position go back to zero together, so that
        // each case starts from the same point.
        MixerState.last_write = 0;
        test_device::set_position(0);
    }
}

} // namespace

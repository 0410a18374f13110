// The update on its own thread (as the interrupt path runs it with the real
// clock) while the program starts and frees samples: no channel is ever mixed
// half-written or after its sample is gone. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/mixer.h"
#include "test_device.h"

namespace {

using MixerThreads = MixerTest;

TEST_F(MixerThreads, PlayAndFreeWhileTheUpdateRuns)
{
    test_device::start(44100, mix_16bit_stereo, MixQuality::interpolated);
    std::atomic<bool> done{false};
    std::atomic<uint32_t> updates{0};
    std::thread interrupt([&] {
        while (!done.load()) {
            test_device::play_frames(97);
            sound_update();
            updates.fetch_add(1);
            std::this_thread::yield();
        }
    });

    // The rounds start once the update is running, so the two overlap even
    // when a loaded machine is slow to schedule the other thread.
    while (updates.load() == 0)
        std::this_thread::yield();
    std::vector<SoundSample*> playing;
    for (int round = 0; round < 3000; round++) {
        bool wide = round % 2;
        int length = 200 + round % 500;
        SoundSample* sample = sample_alloc(length);
        ASSERT_NE(sample, nullptr);
        for (int i = 0; i < length; i++)
            sample->data[i] = static_cast<uint8_t>(i * 13);
        sample->end = sample->data + length;
        sample->mode = sample_on | (wide ? sample_16bit : 0);
        if (round % 3 == 0) {
            sample->mode |= sample_loop;
            sample->loop_start = sample->data + 2 * (round % 50);
        }
        sample_finish(sample);
        uint32_t channel = static_cast<uint32_t>(round % 7);
        channel_play(sample, channel, 11025 + 1000 * (round % 40), static_cast<uint8_t>(round % 70),
                     static_cast<uint8_t>(round * 37));
        playing.push_back(sample);
        if (playing.size() > 5) {
            sample_free(playing.front());
            playing.erase(playing.begin());
        }
    }
    for (SoundSample* sample : playing)
        sample_free(sample);
    done.store(true);
    interrupt.join();

    EXPECT_GT(updates.load(), 0u);
    for (const SoundChannel& channel : sound_channels) {
        EXPECT_EQ(channel.sample, nullptr);
        EXPECT_EQ(channel.mode.load(), 0);
    }
}

} // namespace

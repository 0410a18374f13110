// Where the card's sound goes: the WAV file (header, format changes, the
// gaps the stream fills with silence so the file keeps machine time), a bad
// MACHINE_AUDIO path, and the machine's exit hook completing the file.
#include "machine/host/audio_output.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/pit.h"
#include "machine/sound/sound_stream.h"
#include "sound_wav.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

namespace {

using machine::AudioFormat;

// Builds a WAV output for a path, the entry point through which these tests play frames, call
// finish and read the file back with read_wav. A failed open is recorded here with its error text.
// The check is EXPECT_TRUE because the ASSERT macros work only in functions that return void.
std::unique_ptr<machine::AudioOutput> open_wav(const std::string& path)
{
    machine::AudioSetting setting;
    setting.kind = machine::AudioSetting::Kind::wav;
    setting.wav_file = path;
    std::string error;
    auto output = machine::make_audio_output(setting, error);
    EXPECT_TRUE(output) << error;
    return output;
}

TEST(WavOutput, HeaderAndDataInTheCardsFormat)
{
    const support::TempDir dir;
    const std::string path = dir.file("wav_output_header.wav");
    auto wav = open_wav(path);
    const uint8_t frames[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    // The last argument counts frames, not bytes: 2 frames of 2 channels at 2 bytes each take up
    // the 8 bytes. They must reach the file unchanged.
    wav->play(AudioFormat{21739, 2, 16}, frames, 2);
    std::string error;
    EXPECT_TRUE(wav->finish(error)) << error;
    EXPECT_TRUE(wav->finish(error)); // later calls do nothing
    sound_wav::Wav read = sound_wav::read_wav(path);
    // read_wav sets valid only when the RIFF size, data size, block size and byte rate agree with
    // each other, so this also checks the totals finish leaves in the header.
    ASSERT_TRUE(read.valid);
    EXPECT_EQ(read.rate, 21739u);
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.bits, 16);
    EXPECT_EQ(read.data, std::vector<uint8_t>(frames, frames + 8));
}

TEST(WavOutput, LaterFormatsAreConvertedToTheFirst)
{
    const support::TempDir dir;
    const std::string path = dir.file("wav_output_convert.wav");
    auto wav = open_wav(path);
    const uint8_t mono8[] = {0x80, 0xC0};
    // The first play fixes the file's format at 22050 Hz, mono, 8 bits. The calls below name
    // another format and must not change the header.
    wav->play(AudioFormat{22050, 1, 8}, mono8, 2);
    // 16-bit stereo frames: (16384, -16384) averages to 0, (32767, 32767) to 7Fh + 80h.
    const uint8_t stereo16[] = {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0xFF, 0x7F};
    // Width and channels are converted but the frame count is kept: two stereo frames become two
    // bytes, 80h and FFh, although the rate named here is twice the file's.
    wav->play(AudioFormat{44100, 2, 16}, stereo16, 2);
    wav->silence(AudioFormat{44100, 2, 16}, 3);
    std::string error;
    ASSERT_TRUE(wav->finish(error));
    sound_wav::Wav read = sound_wav::read_wav(path);
    ASSERT_TRUE(read.valid);
    EXPECT_EQ(read.rate, 22050u);
    // In order: two bytes stored as they came, two converted frames, then three frames of silence,
    // which is 80h in unsigned 8-bit samples.
    EXPECT_EQ(read.data, (std::vector<uint8_t>{0x80, 0xC0, 0x80, 0xFF, 0x80, 0x80, 0x80}));
}

TEST(WavOutput, UnwritablePathNamesTheVariable)
{
    machine::AudioSetting setting;
    setting.kind = machine::AudioSetting::Kind::wav;
    setting.wav_file = "/nonexistent-directory/out.wav";
    std::string error;
    // The directory does not exist, so the failure has to show when the output is made, as a null
    // result, and not at the first play.
    EXPECT_FALSE(machine::make_audio_output(setting, error));
    EXPECT_NE(error.find("MACHINE_AUDIO"), std::string::npos) << error;
    EXPECT_NE(error.find("/nonexistent-directory/out.wav"), std::string::npos) << error;
}

// The stream fills a late start and a pause with silence at the card's rate,
// so frame n of the file lies at machine time n / rate.
TEST(SoundStream, GapsBecomeSilence)
{
    const support::TempDir dir;
    const std::string path = dir.file("sound_stream_gaps.wav");
    auto wav = open_wav(path);
    machine::SoundStream stream(*wav);
    const AudioFormat format{10000, 1, 8};
    const uint64_t hz = machine::pit_clock_hz;
    const uint8_t block[] = {1, 2, 3, 4};
    // Times are in PIT ticks, and integer division rounds them down. At about 1.193 MHz, start is
    // 11931 ticks, just short of 100 frames at 10000 Hz, hence a lead of 99. The pause runs from
    // the end of the second block to resume: 100 frames less the 8 played leaves 92.
    const uint64_t start = hz / 100, step = 4 * hz / 10000, resume = hz / 50;
    stream.play(format, block, 4, start, start + step); // starts at 10 ms
    // This block starts on the tick where the first one ended, so no silence may come between
    // them.
    stream.play(format, block, 4, start + step, start + 2 * step);
    stream.play(format, block, 4, resume, resume + step); // a pause until 20 ms
    std::string error;
    ASSERT_TRUE(wav->finish(error));
    sound_wav::Wav read = sound_wav::read_wav(path);
    ASSERT_TRUE(read.valid);
    const size_t lead = start * 10000 / hz, gap = (resume - start - 2 * step) * 10000 / hz;
    EXPECT_EQ(lead, 99u);
    EXPECT_EQ(gap, 92u);
    // One byte a frame: 99 + 8 + 92 + 4 = 203. The size is asserted first because the checks below
    // index into the data.
    ASSERT_EQ(read.data.size(), lead + 8 + gap + 4);
    for (size_t i = 0; i < lead; i++)
        ASSERT_EQ(read.data[i], 0x80) << i;
    EXPECT_EQ(read.data[lead], 1);
    EXPECT_EQ(read.data[lead + 7], 4);
    // These two checks pin the edges of the pause: silence right after the eighth played byte, and
    // the third block's first byte right after the 92 silent ones.
    EXPECT_EQ(read.data[lead + 8], 0x80);
    EXPECT_EQ(read.data[lead + 8 + gap], 1);
}

TEST(WavOutput, MachineExitCompletesTheFile)
{
    const support::TempDir dir;
    const std::string path = dir.file("wav_output_exit.wav");
    machine::Config config = support::stepped_config();
    config.card = machine::Card::sb16;
    config.audio.kind = machine::AudioSetting::Kind::wav;
    config.audio.wav_file = path;
    support::boot_machine(config);
    // The exit runs in a child process, so the test itself lives on to read the file.
    support::ChildResult result = support::run_in_child([] { machine::the_machine().exit(0); });
    EXPECT_TRUE(result.exited);
    // No sound was played by the test, and none is needed: read_wav accepts a data size of 0 as
    // long as the header's sizes match the file's length.
    sound_wav::Wav read = sound_wav::read_wav(path);
    EXPECT_TRUE(read.valid) << "the header was not completed at exit";
}

} // namespace

// MACHINE_AUDIO=wav:FILE while it grows: a reader that looks at any moment
// finds a header that claims no more sound than the file holds, and one
// that follows the file as it grows.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

#include "machine/host/audio_output.h"
#include "support/temp_dir.h"

namespace {

uint32_t le32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; i--)
        value = value << 8 | static_cast<uint8_t>(bytes[at + size_t(i)]);
    return value;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WavFile, HeaderIsTruthfulWhileTheFileGrows)
{
    support::TempDir dir;
    machine::AudioSetting setting;
    setting.kind = machine::AudioSetting::Kind::wav;
    setting.wav_file = dir.file("show.wav");
    std::string error;
    auto wav = machine::make_audio_output(setting, error);
    ASSERT_TRUE(wav) << error;
    const machine::AudioFormat format{22050, 1, 8};
    std::vector<uint8_t> sound(4410, 0x90); // 0.2 s
    uint32_t most_claimed = 0;
    for (int chunk = 0; chunk < 50; chunk++) {
        wav->play(format, sound.data(), sound.size());
        const std::string file = read_file(setting.wav_file);
        if (file.size() < 44)
            continue; // nothing reached the file yet: no header to mislead
        const uint32_t claimed = le32(file, 40);
        EXPECT_LE(claimed, file.size() - 44) << "chunk " << chunk;
        EXPECT_EQ(le32(file, 4), claimed + 36);
        EXPECT_GE(claimed, most_claimed);
        most_claimed = claimed;
        if (claimed > 0) {
            EXPECT_EQ(le32(file, 24), 22050u) << "the card's format once it is known";
            EXPECT_EQ(file[22], 1);
        }
    }
    EXPECT_GT(most_claimed, 0u) << "the header followed the file before the end";
    ASSERT_TRUE(wav->finish(error)) << error;
    const std::string file = read_file(setting.wav_file);
    EXPECT_EQ(le32(file, 40), 50u * 4410u);
    EXPECT_EQ(file.size(), 44u + 50u * 4410u);
}

} // namespace

// The sound configuration from BLASTER and ULTRASND, and the vocabulary of
// names and error texts.
#include <gtest/gtest.h>

#include "audio/sound_config.h"
#include "audio/sound_errors.h"
#include "support/machine_harness.h"

namespace {

// Checks how the BLASTER and ULTRASND variables turn into the global sound_config, and which name
// or text belongs to each code. A table row holds the two variable values and the five fields they
// must give, with -1 for a number that was not found. The parameterised test writes a row into the
// emulated machine's DOS environment, runs sound_config_from_env and compares the fields. A
// separate test needs no machine and covers the lookups, including codes outside their range,
// which give nullptr.
struct EnvCase {
    const char* blaster;  // null: not set
    const char* ultrasnd; // null: not set
    DeviceType type;
    int32_t port;
    int32_t irq;
    int32_t dma;
    int32_t high_dma;
};

// gtest prints a failing row through this. A null pointer is replaced by a text because streaming
// a null char pointer is undefined.
std::ostream& operator<<(std::ostream& out, const EnvCase& c)
{
    return out << "BLASTER=" << (c.blaster ? c.blaster : "(unset)") << " ULTRASND=" << (c.ultrasnd ? c.ultrasnd : "(unset)");
}

using DT = DeviceType;

// Port digits are hexadecimal, the other numbers decimal: A240 I10 gives 0x240 and 10. T and H
// both set the type as they are met, so "T4 H5" ends as a Sound Blaster 16 while "H5 T4" ends as a
// Pro. ULTRASND lists port, DMA, high DMA and two IRQs. It is applied over BLASTER: in the last
// row "250" replaces the port and type, and IRQ 5, DMA 1 and high DMA 5 remain.
const EnvCase env_cases[] = {
    {nullptr, nullptr, DT::none, -1, -1, -1, -1},
    {"A240 I10 D3 H7 T6", nullptr, DT::sound_blaster_16, 0x240, 10, 3, 7},
    {"A220 I5 D1 H5 T6", nullptr, DT::sound_blaster_16, 0x220, 5, 1, 5},
    {"A220 I7 D1 T4", nullptr, DT::sound_blaster_pro, 0x220, 7, 1, -1},
    {"A220 I7 D1 T2", nullptr, DT::sound_blaster_pro, 0x220, 7, 1, -1},
    {"A220 I7 D1 T3", nullptr, DT::sound_blaster, 0x220, 7, 1, -1},
    {"A220 I7 D1 T1", nullptr, DT::sound_blaster, 0x220, 7, 1, -1},
    {"A220 D1 T4", nullptr, DT::sound_blaster_pro, 0x220, -1, 1, -1}, // no I entry: IRQ unset
    {"a330 i9 d0 h6", nullptr, DT::sound_blaster_16, 0x330, 9, 0, 6}, // either case
    {"A220 H5 T4", nullptr, DT::sound_blaster_pro, 0x220, -1, -1, 5}, // later letters win
    {"T4 H5", nullptr, DT::sound_blaster_16, -1, -1, -1, 5},
    {"T4 H5 Tx", nullptr, DT::sound_blaster_pro, -1, -1, -1, 5},      // unreadable T keeps 4
    {"A2D0 I7", nullptr, DT::sound_blaster, 0x2D0, 7, 0, -1},         // the D inside the port
    {"A0x330 I5", nullptr, DT::sound_blaster, 0x330, 5, -1, -1},
    {"Ax I D1", nullptr, DT::sound_blaster, -1, -1, 1, -1},           // unreadable numbers
    {"I 5", nullptr, DT::sound_blaster, -1, 5, -1, -1},               // blanks before a number
    {"", nullptr, DT::sound_blaster, -1, -1, -1, -1},
    {nullptr, "240,1,1,11,7", DT::ultrasound, 0x240, 7, 1, 1},        // the lower IRQ
    {nullptr, "240,5,6,5,11", DT::ultrasound, 0x240, 5, 5, 6},
    {nullptr, "240,1,1,11", DT::ultrasound, 0x240, 11, 1, 1},         // no second IRQ
    {nullptr, "240,1,1,7,-1", DT::ultrasound, 0x240, 7, 1, 1},        // compared unsigned
    {nullptr, "240,1", DT::ultrasound, 0x240, -1, 1, -1},
    {nullptr, "240;1,1,11,7", DT::ultrasound, 0x240, -1, -1, -1},     // stops where it stops matching
    {nullptr, "x", DT::ultrasound, -1, -1, -1, -1},
    {"A220 I5 D1 H5 T6", "240,1,1,11,7", DT::ultrasound, 0x240, 7, 1, 1}, // ULTRASND wins
    {"A220 I5 D1 H5 T6", "250", DT::ultrasound, 0x250, 5, 1, 5},
};

class SoundConfigFromEnv : public support::MachineTest, public testing::WithParamInterface<EnvCase> {};

TEST_P(SoundConfigFromEnv, ReadsTheCard)
{
    const EnvCase& c = GetParam();
    // Null and the empty string are different inputs: an unset BLASTER gives no device, an empty
    // one a plain Sound Blaster.
    pc().dos.setenv("BLASTER", c.blaster);
    pc().dos.setenv("ULTRASND", c.ultrasnd);
    // The configuration is a global, so values from an earlier row must not reach this one.
    sound_config = SoundConfig{};
    sound_config.device_type = DT::sound_blaster_16; // reset to 0 by the read
    sound_config_from_env();
    EXPECT_EQ(sound_config.device_type, c.type);
    EXPECT_EQ(sound_config.port, c.port);
    EXPECT_EQ(sound_config.irq, c.irq);
    EXPECT_EQ(sound_config.dma, c.dma);
    EXPECT_EQ(sound_config.high_dma, c.high_dma);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundConfigFromEnv, testing::ValuesIn(env_cases));

TEST(SoundVocabulary, NamesAndErrorTexts)
{
    EXPECT_STREQ(device_type_name(DT::none), "No Sound");
    EXPECT_STREQ(device_type_name(DT::sound_blaster), "Sound Blaster");
    EXPECT_STREQ(device_type_name(DT::sound_blaster_pro), "Sound Blaster Pro");
    EXPECT_STREQ(device_type_name(DT::sound_blaster_16), "Sound Blaster 16");
    EXPECT_STREQ(device_type_name(DT::ultrasound), "UltraSound");
    // Codes without a name give nullptr, not an empty string, so callers have to check before
    // printing.
    EXPECT_EQ(device_type_name(static_cast<DT>(5)), nullptr);
    EXPECT_EQ(device_type_name(static_cast<DT>(-1)), nullptr);
    EXPECT_STREQ(mix_mode_name(mix_8bit_mono), "8-bit mono");
    EXPECT_STREQ(mix_mode_name(mix_8bit_stereo), "8-bit stereo");
    EXPECT_STREQ(mix_mode_name(mix_16bit_mono), "16-bit mono");
    EXPECT_STREQ(mix_mode_name(mix_16bit_stereo), "16-bit stereo");
    EXPECT_EQ(mix_mode_name(4), nullptr);
    EXPECT_STREQ(mix_quality_name(MixQuality::normal), "normal");
    EXPECT_STREQ(mix_quality_name(MixQuality::interpolated), "interpolated");
    EXPECT_EQ(mix_quality_name(static_cast<MixQuality>(2)), nullptr);

    const char* texts[] = {"Everything OK",         "Couldn't open file",
                           "Couldn't read file",    "Incorrect file format",
                           "Out of memory",         "Soundcard initialization failure",
                           "Sound configuration incorrect", "Out of channels"};
    // The index in texts is the error code, so the order of the array is part of the check. Code 0
    // is success.
    for (int32_t code = 0; code < 8; code++)
        EXPECT_STREQ(sound_error_text(code), texts[code]) << code;
    EXPECT_EQ(sound_error_text(8), nullptr);
    EXPECT_EQ(sound_error_text(-1), nullptr);
}

} // namespace

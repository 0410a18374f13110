// MACHINE_* settings: accepted forms, defaults, and errors that name the variable.
#include "machine/config.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The variables that are cleared around each test. A setting missing here would let the caller's
// environment, or an earlier test, change the results.
const char* const variables[] = {"MACHINE_VIDEO", "MACHINE_AUDIO", "MACHINE_CLOCK", "MACHINE_CARD",
                                 "MACHINE_KEYS",  "MACHINE_CONSOLE", "MACHINE_DEBUG"};

// Gives each test an environment without the MACHINE_* settings, before and after it runs. LC_ALL
// is not covered, so a test that sets it has to remove it itself.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : variables)
            unsetenv(name);
    }
    void TearDown() override { SetUp(); }

    // Reads the settings as on a host with or without a display and sound. The message is cleared
    // first, so what error holds afterwards belongs to this call.
    std::optional<machine::Config> read(bool display = false, bool audio = false)
    {
        error.clear();
        return machine::config_from_environment(error, display, audio);
    }
    std::string error;
};

TEST_F(ConfigTest, DefaultsFollowTheHost)
{
    // LC_ALL takes precedence over LC_CTYPE and LANG, so this one variable settles the locale
    // whatever the host has set.
    setenv("LC_ALL", "C", 1);
    auto headless = read(false, false);
    // An ASSERT, because the lines below dereference the optional and must not run when it is
    // empty.
    ASSERT_TRUE(headless);
    EXPECT_EQ(headless->video.kind, machine::VideoSetting::Kind::none);
    EXPECT_EQ(headless->audio.kind, machine::AudioSetting::Kind::none);
    EXPECT_EQ(headless->clock.kind, machine::ClockSetting::Kind::real);
    EXPECT_EQ(headless->card, machine::Card::sb16);
    EXPECT_TRUE(headless->key_times_s.empty());
    EXPECT_TRUE(headless->console_raw) << "not a UTF-8 locale";
    setenv("LC_ALL", "nb_NO.UTF-8", 1);
    auto desktop = read(true, true);
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->video.kind, machine::VideoSetting::Kind::window);
    EXPECT_EQ(desktop->audio.kind, machine::AudioSetting::Kind::host);
    EXPECT_FALSE(desktop->console_raw);
    // Not in the list that TearDown clears.
    unsetenv("LC_ALL");
}

TEST_F(ConfigTest, AcceptedForms)
{
    setenv("MACHINE_VIDEO", "png:out/frames", 1);
    setenv("MACHINE_AUDIO", "wav:show.wav", 1);
    setenv("MACHINE_CLOCK", "step:70.5", 1);
    setenv("MACHINE_CARD", "gus", 1);
    // Deliberately out of order: the times are expected back as written, not sorted.
    setenv("MACHINE_KEYS", "12.5,30,0", 1);
    setenv("MACHINE_CONSOLE", "raw", 1);
    setenv("MACHINE_DEBUG", "1", 1);
    // With a display and sound present the defaults would be window and host, so png and wav below
    // can come from the variables alone.
    auto config = read(true, true);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->video.kind, machine::VideoSetting::Kind::png);
    EXPECT_EQ(config->video.png_dir, "out/frames");
    EXPECT_EQ(config->audio.kind, machine::AudioSetting::Kind::wav);
    EXPECT_EQ(config->audio.wav_file, "show.wav");
    EXPECT_EQ(config->clock.kind, machine::ClockSetting::Kind::step);
    // 70.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(config->clock.step_fps, 70.5);
    EXPECT_EQ(config->card, machine::Card::gus);
    EXPECT_EQ(config->key_times_s, (std::vector<double>{12.5, 30, 0}));
    EXPECT_TRUE(config->console_raw);
    EXPECT_TRUE(config->debug);
}

TEST_F(ConfigTest, MalformedValuesAreRejectedByName)
{
    struct Case {
        const char* name;
        const char* value;
    };
    // Besides unknown words, the cases cover a missing argument (png:, wav), text after a number
    // (60x), inf and nan, which C number parsing accepts, values out of range, empty list items,
    // and the wrong case: SB16 is refused where sb16 is a card.
    const Case cases[] = {
        {"MACHINE_VIDEO", "png:"},      {"MACHINE_VIDEO", "sdl"},     {"MACHINE_AUDIO", "wav"},
        {"MACHINE_AUDIO", "alsa"},      {"MACHINE_CLOCK", "step:0"},  {"MACHINE_CLOCK", "step:-5"},
        {"MACHINE_CLOCK", "step:60x"},  {"MACHINE_CLOCK", "step:inf"}, {"MACHINE_CLOCK", "fast"},
        {"MACHINE_CARD", "awe32"},      {"MACHINE_CARD", "SB16"},     {"MACHINE_KEYS", "1,,2"},
        {"MACHINE_KEYS", "-1"},         {"MACHINE_KEYS", "3,"},       {"MACHINE_KEYS", "nan"},
        {"MACHINE_CONSOLE", "latin1"},  {"MACHINE_DEBUG", "yes"},
    };
    for (const Case& c : cases) {
        // Clears the previous case's variable; left set, it would be refused too and the message
        // could name it instead.
        SetUp();
        setenv(c.name, c.value, 1);
        EXPECT_FALSE(read()) << c.name << "=" << c.value;
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        // The message has to quote the offending value as well as the variable's name.
        EXPECT_NE(error.find(c.value), std::string::npos) << error;
    }
}

TEST_F(ConfigTest, EmptyValueMeansUnset)
{
    // An empty text is neither real nor step:FPS, so without this rule it would be refused as
    // malformed.
    setenv("MACHINE_CLOCK", "", 1);
    setenv("MACHINE_KEYS", "", 1);
    auto config = read();
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->clock.kind, machine::ClockSetting::Kind::real);
    EXPECT_TRUE(config->key_times_s.empty());
}

} // namespace

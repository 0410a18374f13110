// The MACHINE_* variables. Each is documented in the README's settings table.
#include "machine/config.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace machine {

namespace {
// A variable set to the empty string counts as unset, so the readers below need only a null test
// before falling back to their defaults.
const char* variable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Builds the one message form the readers share, for example: MACHINE_DEBUG: expected 0 or 1, got
// "yes".
std::string complaint(const char* name, const char* expected, const char* value)
{
    return std::string(name) + ": expected " + expected + ", got \"" + value + "\"";
}

// A whole string as a finite number.
bool parse_number(std::string_view text, double& out)
{
    // strtod needs a terminated string, while the view may be a piece of a longer value, such as
    // the 12.5 in "12.5,30".
    std::string copy(text);
    // strtod would skip leading blanks by itself, so they are refused here; an empty piece is
    // refused too.
    if (copy.empty() || copy.find_first_of(" \t") != std::string::npos)
        return false;
    char* end = nullptr;
    out = std::strtod(copy.c_str(), &end);
    // Stopping short of the end rejects "12x". The finite test rejects "inf", "nan" and
    // overflowing input such as "1e999". The caller's variable has been written even when the
    // result is false.
    return end == copy.c_str() + copy.size() && std::isfinite(out);
}

// The first of the three variables that is set decides alone: LC_ALL=C gives false even when LANG
// is en_US.UTF-8.
bool locale_is_utf8()
{
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* value = variable(name);
        if (!value)
            continue;
        std::string lower;
        // Lowercasing only A to Z by hand keeps the result independent of the C locale;
        // "en_US.UTF-8" becomes "en_us.utf-8" and matches.
        for (const char* p = value; *p; p++)
            lower += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
        return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    }
    return false;
}

// Like the other readers that return bool, gives false only after filling error; an unset variable
// is not an error and selects the default.
bool read_video(Config& config, std::string& error, bool display_available)
{
    const char* value = variable("MACHINE_VIDEO");
    if (!value) {
        config.video.kind = display_available ? VideoSetting::Kind::window : VideoSetting::Kind::none;
        return true;
    }
    // The prefixes are four characters long, so "png:out" yields the directory "out", while a bare
    // "png:" fails the size test and ends in the complaint.
    std::string_view v(value);
    if (v == "window") {
        config.video.kind = VideoSetting::Kind::window;
    } else if (v == "none") {
        config.video.kind = VideoSetting::Kind::none;
    } else if (v.starts_with("png:") && v.size() > 4) {
        config.video.kind = VideoSetting::Kind::png;
        config.video.png_dir = std::string(v.substr(4));
    } else if (v.starts_with("ppm:") && v.size() > 4) {
        config.video.kind = VideoSetting::Kind::ppm;
        config.video.ppm_file = std::string(v.substr(4));
    } else {
        error = complaint("MACHINE_VIDEO", "window, none, png:DIR or ppm:FILE", value);
        return false;
    }
    return true;
}

// An explicit "host" is accepted even when audio_available is false; that argument only picks the
// default.
bool read_audio(Config& config, std::string& error, bool audio_available)
{
    const char* value = variable("MACHINE_AUDIO");
    if (!value) {
        config.audio.kind = audio_available ? AudioSetting::Kind::host : AudioSetting::Kind::none;
        return true;
    }
    std::string_view v(value);
    if (v == "host") {
        config.audio.kind = AudioSetting::Kind::host;
    } else if (v == "none") {
        config.audio.kind = AudioSetting::Kind::none;
    } else if (v.starts_with("wav:") && v.size() > 4) {
        config.audio.kind = AudioSetting::Kind::wav;
        config.audio.wav_file = std::string(v.substr(4));
    } else {
        error = complaint("MACHINE_AUDIO", "host, none or wav:FILE", value);
        return false;
    }
    return true;
}

// The slowest stepped clock: with frames of at most 1000 s, machine time in
// timer input clocks stays within 64 bits for any number of frames. The
// fastest: a frame no shorter than the millisecond of an idle poll; beyond it
// a frame lasts a timer tick or less and a show never reaches its end.
constexpr double slowest_step_fps = 0.001;
constexpr double fastest_step_fps = 1000;

bool read_clock(Config& config, std::string& error)
{
    const char* value = variable("MACHINE_CLOCK");
    if (!value)
        return true;
    std::string_view v(value);
    // The number is parsed before the range test reads it. "step:25" gives 25 frames per second,
    // or 0.04 s of machine time per frame; "step:0" parses but lies below the lower limit and is
    // refused.
    double fps = 0;
    if (v == "real") {
        config.clock.kind = ClockSetting::Kind::real;
    } else if (v.starts_with("step:") && parse_number(v.substr(5), fps) && fps >= slowest_step_fps &&
               fps <= fastest_step_fps) {
        config.clock.kind = ClockSetting::Kind::step;
        config.clock.step_fps = fps;
    } else {
        error = complaint("MACHINE_CLOCK", "real or step:FPS with FPS a number from 0.001 to 1000", value);
        return false;
    }
    return true;
}

// An unset variable keeps the Card::sb16 default from Config. Names must match exactly, including
// case, so "SB16" is refused.
bool read_card(Config& config, std::string& error)
{
    const char* value = variable("MACHINE_CARD");
    if (!value)
        return true;
    // A name added here must also go into the complaint text below, which lists the choices
    // separately.
    static constexpr std::pair<const char*, Card> cards[] = {
        {"sb", Card::sb}, {"sbpro", Card::sbpro}, {"sb16", Card::sb16}, {"gus", Card::gus}, {"none", Card::none}};
    for (auto [name, card] : cards) {
        if (std::strcmp(value, name) == 0) {
            config.card = card;
            return true;
        }
    }
    error = complaint("MACHINE_CARD", "sb, sbpro, sb16, gus or none", value);
    return false;
}

// Times are stored in the order written, without sorting or removing duplicates.
bool read_keys(Config& config, std::string& error)
{
    const char* value = variable("MACHINE_KEYS");
    if (!value)
        return true;
    std::string_view rest(value);
    // For "12.5,30" the first pass finds the comma at 4, stores 12.5 and leaves "30"; the second
    // finds no comma, takes the whole rest and returns. A trailing comma leaves an empty piece,
    // which parse_number refuses.
    for (;;) {
        size_t comma = rest.find(',');
        double seconds = 0;
        if (!parse_number(rest.substr(0, comma), seconds) || seconds < 0) {
            error = complaint("MACHINE_KEYS", "comma-separated times in seconds, e.g. 12.5,30", value);
            return false;
        }
        config.key_times_s.push_back(seconds);
        if (comma == std::string_view::npos)
            return true;
        rest.remove_prefix(comma + 1);
    }
}

// Any file name; whether it can be written shows at boot.
void read_frame_log(Config& config)
{
    if (const char* value = variable("MACHINE_FRAMELOG"))
        config.frame_log = value;
}

bool read_console(Config& config, std::string& error)
{
    const char* value = variable("MACHINE_CONSOLE");
    if (!value) {
        // Without a setting, bytes go out untranslated unless the locale names UTF-8.
        config.console_raw = !locale_is_utf8();
        return true;
    }
    if (std::strcmp(value, "utf8") == 0) {
        config.console_raw = false;
    } else if (std::strcmp(value, "raw") == 0) {
        config.console_raw = true;
    } else {
        error = complaint("MACHINE_CONSOLE", "utf8 or raw", value);
        return false;
    }
    return true;
}

bool read_debug(Config& config, std::string& error)
{
    const char* value = variable("MACHINE_DEBUG");
    if (!value)
        return true;
    if (std::strcmp(value, "0") == 0 || std::strcmp(value, "1") == 0) {
        config.debug = value[0] == '1';
        return true;
    }
    error = complaint("MACHINE_DEBUG", "0 or 1", value);
    return false;
}
} // namespace

// Starts from the defaults in Config and lets each reader overwrite its own part. A failure
// discards the whole object, including key times already stored.
std::optional<Config> config_from_environment(std::string& error, bool display_available, bool audio_available)
{
    Config config;
    config.hopeless_wait_s = 60;
    read_frame_log(config);
    // The chain stops at the first reader that fails, so error describes one variable even when
    // several are malformed. read_frame_log cannot fail and stays outside it.
    if (!read_video(config, error, display_available) || !read_audio(config, error, audio_available) ||
        !read_clock(config, error) || !read_card(config, error) || !read_keys(config, error) ||
        !read_console(config, error) || !read_debug(config, error))
        return std::nullopt;
    return config;
}

} // namespace machine

// Test media for the soundtrack player.
#include "smpg_media.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "support/temp_dir.h"

namespace smpg_media {

namespace {

// The shell's own lookup decides: `command -v` exits with 0 when the name can be run. The name
// goes into the shell line unquoted, so it has to be a plain word.
bool command_exists(const char* name)
{
    std::string probe = std::string("command -v ") + name + " > /dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// Shifts give little-endian order on any host: 0x1234 becomes 34 12. put_u32 builds on this by
// writing the low half first.
void put_u16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put_u32(std::string& out, uint32_t v)
{
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

} // namespace

bool tools_available()
{
    // The static keeps the answer, so the shell is asked once per program.
    static const bool available = command_exists("lame") && command_exists("mpg123");
    return available;
}

const std::string& scratch_dir()
{
    static const support::TempDir dir;
    return dir.path();
}

std::vector<int16_t> synthesize(uint32_t rate, int channels, uint32_t frames)
{
    const double pi = 3.14159265358979323846;
    const double left_chord[] = {220.0, 277.18, 329.63, 440.0};
    const double right_chord[] = {196.0, 246.94, 293.66, 587.33};
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    // The fixed seed makes the noise, and so the whole piece, the same on each run.
    uint32_t noise = 12345;
    // A burst starts four times a second, which is every 11025 frames at 44100 Hz.
    const uint32_t beat = rate / 4;
    for (uint32_t i = 0; i < frames; i++) {
        double t = static_cast<double>(i) / rate;
        double left = 0, right = 0;
        for (int k = 0; k < 4; k++) {
            left += std::sin(2 * pi * left_chord[k] * t) * (0.18 - 0.03 * k);
            right += std::sin(2 * pi * right_chord[k] * t) * (0.16 - 0.02 * k);
        }
        // The swell moves between 0.2 and 1.0 over two seconds. The right side uses 1.6 - swell,
        // so it gets louder while the left gets quieter and the channels stay distinct.
        double swell = 0.6 + 0.4 * std::sin(2 * pi * 0.5 * t);
        noise = noise * 1103515245u + 12345u;
        // Fifteen bits of the state, shifted to lie from -1 to just under 1.
        double burst = (static_cast<int>((noise >> 16) & 0x7FFF) - 16384) / 16384.0;
        // The envelope restarts on each beat and falls to about 2 % within a tenth of a second.
        double decay = std::exp(-40.0 * static_cast<double>(i % beat) / rate);
        left = left * swell + 0.3 * burst * decay;
        right = right * (1.6 - swell) + 0.25 * burst * decay;
        // Clamping before scaling keeps the result within 26000 either way, so the conversion to
        // 16 bits cannot overflow.
        auto pcm = [](double v) { return static_cast<int16_t>(std::lrint(std::fmax(-1.0, std::fmin(1.0, v)) * 26000)); };
        if (channels == 1) {
            out.push_back(pcm(0.5 * (left + right)));
        } else {
            out.push_back(pcm(left));
            out.push_back(pcm(right));
        }
    }
    return out;
}

bool write_wav(const std::string& path, uint32_t rate, int channels, const std::vector<int16_t>& samples)
{
    uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::string header = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36, plus the
    // data.
    put_u32(header, 36 + data_bytes);
    header += "WAVEfmt ";
    put_u32(header, 16);
    put_u16(header, 1);
    put_u16(header, static_cast<uint32_t>(channels));
    put_u32(header, rate);
    put_u32(header, rate * static_cast<uint32_t>(channels) * 2);
    put_u16(header, static_cast<uint32_t>(channels) * 2);
    put_u16(header, 16);
    header += "data";
    put_u32(header, data_bytes);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
              std::fwrite(samples.data(), 2, samples.size(), file) == samples.size();
    // The close runs first, so the file is closed even after a failed write, and an error while
    // flushing also gives false.
    return std::fclose(file) == 0 && ok;
}

std::string make_mp3(const std::string& name, uint32_t rate, int channels, double seconds,
                     const std::string& lame_options)
{
    // The name alone is the key: a second call with other settings but the same name returns the
    // first file. Failures are not stored, so a later call tries again.
    static std::map<std::string, std::string> made;
    if (auto it = made.find(name); it != made.end())
        return it->second;
    std::string wav = scratch_dir() + "/" + name + ".wav";
    std::string mp3 = scratch_dir() + "/" + name + ".mp3";
    auto frames = static_cast<uint32_t>(std::lround(seconds * rate));
    if (!write_wav(wav, rate, channels, synthesize(rate, channels, frames)))
        return "";
    // The paths are quoted, so a name must not contain a single quote. The options are left
    // unquoted for the shell to split.
    std::string command = "lame --quiet " + lame_options + " '" + wav + "' '" + mp3 + "'";
    if (std::system(command.c_str()) != 0)
        return "";
    std::filesystem::remove(wav);
    made[name] = mp3;
    return mp3;
}

// The exit status is dropped: a command that cannot run gives an empty string, like one that
// prints nothing.
std::string run_command(const std::string& command)
{
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string mpg123_output(const std::string& options, const std::string& file)
{
    return run_command("mpg123 -q -s " + options + " '" + file + "' 2>/dev/null");
}

} // namespace smpg_media

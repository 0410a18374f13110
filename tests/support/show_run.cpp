// Whole-program runs of the productions on the content pack.
#include "support/show_run.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace show_test {

namespace {
// A file that cannot be opened comes back as an empty string, with no error, so callers must cope
// with empty bytes.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

ShowRun ShowRunner::run(const ShowOptions& options)
{
    std::string work = dir_.file("run" + std::to_string(runs_++));
    // The frames folder is made even when no frames are captured, because the listing after the
    // run throws on a folder that does not exist.
    fs::create_directories(work + "/frames");
    for (const auto& entry : fs::directory_iterator(support::content_path())) {
        std::string name = entry.path().filename().string();
        // A FIFO takes precedence over the other two sets. Names in `files` get no link here: the
        // write below would follow it and overwrite the pack's own file.
        if (options.fifos.count(name))
            mkfifo((work + "/" + name).c_str(), 0600);
        else if (!options.missing.count(name) && !options.files.count(name))
            fs::create_symlink(entry.path(), work + "/" + name);
    }
    for (const auto& [name, bytes] : options.files)
        std::ofstream(work + "/" + name, std::ios::binary) << bytes;

    support::ProcessOptions process;
    process.cwd = work;
    std::ostringstream clock;
    clock << "step:" << options.fps;
    process.env["MACHINE_CLOCK"] = clock.str();
    process.env["MACHINE_VIDEO"] = options.frames ? "png:" + work + "/frames" : "none";
    process.env["MACHINE_AUDIO"] = options.sound ? "wav:" + work + "/sound.wav" : "none";
    process.env["MACHINE_CARD"] = options.card;
    process.env["MACHINE_CONSOLE"] = "raw";
    std::string keys;
    // Times are joined with commas at six decimals: 2 and 3.5 give "2.000000,3.500000".
    for (double k : options.keys_s)
        keys += (keys.empty() ? "" : ",") + std::to_string(k);
    process.env["MACHINE_KEYS"] = keys;
    process.unset = {"BLASTER", "ULTRASND", "MACHINE_DEBUG"};
    // Applied last, so that a test's own setting replaces one made above.
    for (const auto& [name, value] : options.env)
        process.env[name] = value;
    process.signal_at_output = options.signal_at_output;
    process.signal = options.signal;

    ShowRun run;
    run.dir = work;
    run.result = support::run_process(support::built_program(options.program), options.args, process);
    for (const auto& entry : fs::directory_iterator(work + "/frames"))
        if (entry.path().extension() == ".png")
            run.frame_files.push_back(entry.path().string());
        else
            run.other_files.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; the zero-padded frame names sort into the order of
    // the show.
    std::sort(run.frame_files.begin(), run.frame_files.end());
    if (options.sound)
        run.wav = read_file(work + "/sound.wav");
    return run;
}

std::string display_lines()
{
    // Four little-endian 32-bit fields, then a flag byte at offset 16. Bytes 13 00 00 00 (hex)
    // read as 19. With fewer than 16 bytes the fields stay 0.
    std::string cfg = read_file(support::content_path("vmode.cfg"));
    int32_t field[4] = {};
    for (int i = 0; i < 4 && cfg.size() >= 16; i++)
        for (int b = 0; b < 4; b++)
            field[i] |= static_cast<int32_t>(static_cast<uint8_t>(cfg[i * 4 + b])) << (8 * b);
    bool emulation = cfg.size() >= 17 && cfg[16] == 1;
    // Emulation halves both sides, so a stored 640x400 is printed as 320x200.
    int32_t w = emulation ? field[1] / 2 : field[1], h = emulation ? field[2] / 2 : field[2];
    char line[128];
    if (field[0] == 19) {
        std::snprintf(line, sizeof line, "\xFE Initializing VEDA engine 32 (software emulation)\n\xFE VGA mode: %i %ix%ix%i \n",
                      field[0], w, h, field[3]);
        return line;
    }
    std::snprintf(line, sizeof line, "\xFE Initializing VESA engine 3.0 (hardware support)\n\xFE VESA mode: %i %ix%ix%i \n",
                  field[0], w, h, field[3]);
    return std::string(line) + (emulation ? "\xFE 1 to 4 pixel software Emulation\n" : "");
}

uint64_t file_hash(const std::string& path)
{
    uint64_t hash = 1469598103934665603ull;
    // The unsigned loop variable keeps bytes above 127 from sign-extending into the hash's upper
    // bits.
    for (unsigned char c : read_file(path))
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

} // namespace show_test

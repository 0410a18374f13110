// makecontent: writes the content pack of the two productions into a folder.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "pack.h"

namespace {

constexpr const char* usage =
    "usage: makecontent [--threads N] FOLDER\n"
    "       makecontent --list\n"
    "\n"
    "Writes every file that tarnis and velloc read (textures, pictures, scenes,\n"
    "camera tracks, soundtracks and vmode.cfg) into FOLDER, creating it if\n"
    "needed. The output is the same on every run. A vmode.cfg already in FOLDER\n"
    "is kept: it is the display vedasetup chose.\n"
    "\n"
    "  --threads N  make independent pieces on N threads (default: all cores)\n"
    "  --list       print the names of the files and exit\n"
    "  --help       show this text\n";

// Writes through a temporary name and renames, so that a failed run never
// leaves a half-written file under a pack name.
void write_atomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path temp = path;
    // The temporary file sits beside its target, so the rename stays within one folder and needs
    // no copy. A leftover .part from an earlier run is simply truncated.
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so an error such as a full disk may show only now. The
        // stream also keeps earlier failures of opening and writing, so the one test below covers
        // all three steps.
        out.close();
        if (!out) {
            // With an error code a failed removal cannot throw and hide the write error.
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            throw std::runtime_error("cannot write " + temp.string());
        }
    }
    std::error_code error;
    // The error code form does not throw, which leaves room to remove the temporary file before
    // reporting.
    std::filesystem::rename(temp, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw std::runtime_error("cannot write " + path.string() + ": " + error.message());
    }
}

// Takes the number only if it fills the whole argument: "8x" stops at the x, "" reads no digits,
// and 0, 257 and -1 (which strtoul wraps to a huge value) fall outside the range. On failure
// `threads` keeps its value.
bool parse_threads(const char* text, unsigned& threads)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 256)
        return false;
    threads = static_cast<unsigned>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // hardware_concurrency() may return 0 when the count is unknown, hence the lower bound of 1.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const char* folder = nullptr;
    for (int i = 1; i < argc; i++) {
        // Arguments are taken from left to right, so --help and --list end the run at once, but an
        // error in an earlier argument is reported first.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--list") == 0) {
            for (const std::string& name : content::pack_file_names())
                std::puts(name.c_str());
            return 0;
        }
        if (std::strcmp(argv[i], "--threads") == 0) {
            if (i + 1 >= argc || !parse_threads(argv[i + 1], threads)) {
                std::fprintf(stderr, "makecontent: --threads needs a number from 1 to 256\n");
                return 2;
            }
            // Steps over the number, which would otherwise be taken for the folder.
            i++;
            continue;
        }
        // Catches unknown options and a second folder. Options may still follow the folder.
        if (argv[i][0] == '-' || folder) {
            std::fprintf(stderr, "makecontent: unexpected argument '%s'\n%s", argv[i], usage);
            return 2;
        }
        folder = argv[i];
    }
    // Exit status 2 stands for a bad command line, 1 for a failure while making or writing the
    // pack.
    if (!folder) {
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        std::filesystem::create_directories(folder); // first, so that a bad folder fails at once
        // The bytes of every file are in memory before the loop writes the first one, so an
        // exception from make_pack() stops the run before anything is replaced here.
        const std::vector<content::PackFile> files = content::make_pack(threads);
        size_t written = 0;
        for (const content::PackFile& file : files) {
            const std::filesystem::path path = std::filesystem::path(folder) / file.name;
            // The display set-up is the user's (vedasetup writes it): one already there stays.
            if (file.name == "vmode.cfg" && std::filesystem::exists(path)) {
                std::printf("makecontent: kept %s (delete it for the pack's own)\n", path.string().c_str());
                continue;
            }
            // A failure here ends the loop: files already renamed stay in the folder, and the
            // remaining ones are not written.
            write_atomically(path, file.bytes);
            written++;
        }
        std::printf("makecontent: wrote %zu files to %s\n", written, folder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "makecontent: %s\n", error.what());
        return 1;
    }
    return 0;
}

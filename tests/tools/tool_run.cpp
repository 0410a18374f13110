// Tool processes and their files.
#include "tool_run.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "machine/host/video_png_file.h"

namespace tooltest {

support::ProcessResult run_tool(const std::string& tool, const std::vector<std::string>& args,
                                const std::string& cwd, const std::optional<std::string>& input,
                                const std::map<std::string, std::string>& env)
{
    support::ProcessOptions options;
    options.cwd = cwd;
    options.time_limit_s = 120;
    options.env = {{"MACHINE_VIDEO", "none"}, {"MACHINE_AUDIO", "none"}, {"MACHINE_CLOCK", frame_clock_step},
                   {"MACHINE_CONSOLE", "raw"}, {"MACHINE_KEYS", ""}};
    // The caller's variables go in after the defaults, so a test can replace any of them.
    for (const auto& [name, value] : env)
        options.env[name] = value;
    const std::string program = support::built_program(tool);
    if (!input)
        return support::run_process(program, args, options);
    // The runner gives its children an empty standard input: a shell hands
    // the program a file instead.
    const std::string file = cwd + "/.input-" + tool;
    write_bytes(file, *input);
    // After -c and the script, sh takes the next argument as $0 and the rest as "$@", so the
    // tool's arguments are never parsed as shell text. Because of exec the tool replaces the
    // shell, and the exit code and signal in the result are its own.
    std::vector<std::string> shell_args{"-c", "exec \"$0\" \"$@\" < \"" + file + "\"", program};
    shell_args.insert(shell_args.end(), args.begin(), args.end());
    support::ProcessResult result = support::run_process("/bin/sh", shell_args, options);
    std::filesystem::remove(file);
    return result;
}

std::string model(const std::string& relative)
{
    const std::string path = "/usr/share/assimp/models/" + relative;
    return exists(path) ? path : std::string();
}

std::string read_bytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty string. Binary mode keeps line ends and zero
    // bytes as they are.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    // Replaces any old contents. The temporary stream closes at the end of the statement, so the
    // bytes are out before a tool is started on the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

bool read_image(const std::string& path, Image& image)
{
    machine::VideoFrame frame;
    std::string error;
    // On failure the caller's image is left as it was.
    if (!machine::read_png(path, frame, error))
        return false;
    image.width = frame.width;
    image.height = frame.height;
    image.pixels = std::move(frame.pixels);
    return true;
}

double lit_share(const Image& image)
{
    size_t lit = 0;
    for (uint32_t pixel : image.pixels)
        lit += (pixel & 0xFFFFFF) != 0 ? 1 : 0;
    // An image without pixels has a share of 0, which avoids dividing zero by zero.
    return image.pixels.empty() ? 0 : double(lit) / double(image.pixels.size());
}

} // namespace tooltest

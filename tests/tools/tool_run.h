// Running the user tools as processes in the tests: the built programs, a
// headless emulated PC on the stepped clock with raw console bytes, text for
// their standard input, the Open Asset Import Library's sample models, and
// small readers of what the tools write.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

namespace tooltest {

// Runs $VEDA_BIN/`tool` with `args` in `cwd`, with `input` (when given) as its
// standard input, else an empty one. The PC tools get no window, no sound
// device, the stepped clock at the frame clock's rate and raw console bytes.
support::ProcessResult run_tool(const std::string& tool, const std::vector<std::string>& args,
                                const std::string& cwd, const std::optional<std::string>& input = std::nullopt,
                                const std::map<std::string, std::string>& env = {});

// The stepped clock's rate: one presented frame is one tick of the frame clock.
constexpr const char* frame_clock_step = "step:18.206507";

// Where Debian's assimp-testmodels puts its models; empty when not installed.
std::string model(const std::string& relative);

std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);

// An 8-bit RGB PNG as 0x00RRGGBB pixels; false when it cannot be read.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
bool read_image(const std::string& path, Image& image);
// Share of pixels that are not black.
double lit_share(const Image& image);

} // namespace tooltest

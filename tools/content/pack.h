// The content pack: every file the two productions read, made in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct PackFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Names of the pack's files in the order make_pack returns them.
std::vector<std::string> pack_file_names();

// Makes the whole pack. Independent pieces run on up to `threads` threads;
// the result does not depend on the thread count. Throws std::runtime_error
// when a piece cannot be made (a missing font, an encoder failure).
std::vector<PackFile> make_pack(unsigned threads);

} // namespace content

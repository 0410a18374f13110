// Scratch directories of the tests.
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace support {

TempDir::TempDir() : owner_(getpid())
{
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string, which then
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "veda-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed in " + std::filesystem::temp_directory_path().string());
    path_ = pattern;
}

TempDir::~TempDir()
{
    if (getpid() != owner_)
        return;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace support

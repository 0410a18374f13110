// BMP pictures: loadbmp into a loading buffer of the productions' size, then
// bmptoimage at the size of the largest picture.
#include <cstdint>
#include <memory>

#include "core/settings.h"
#include "fuzz_harness.h"
#include "image/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::input_file("picture.bmp", data, size);
    // Exact sizes, so that the sanitizer sees a write one byte past either.
    static const auto buffer = std::make_unique<uint8_t[]>(bmpbuffersize);
    static const auto image = std::make_unique<uint32_t[]>(320 * 240);
    fuzz::Outcome outcome = fuzz::run([&] {
        if (loadbmp(path.c_str(), buffer.get(), bmpbuffersize) != 0)
            fuzz::finding("loadbmp could not open an existing file");
        bmptoimage(buffer.get(), image.get(), 320, 240); // the largest picture
    });
    fuzz::expect_exit_codes(outcome, {1});
    return 0;
}

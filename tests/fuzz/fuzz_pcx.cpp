// PCX pictures: loadpcx into a 320 x 200 pixel buffer and the engine palette.
#include <cstdint>
#include <memory>

#include "fuzz_harness.h"
#include "image/pcx.h"

// Hands each input to loadpcx as a picture file and then checks that the engine palette stays
// within the DAC's 6-bit range, with exit code 1 as the accepted refusal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::input_file("picture.pcx", data, size);
    constexpr size_t pixels = 320 * 200;
    // Static, so one allocation serves every input of the process.
    static const auto buffer = std::make_unique<uint8_t[]>(pixels);
    fuzz::Outcome outcome = fuzz::run([&] {
        loadpcx(path.c_str(), buffer.get(), pixels);
        for (uint8_t level : enginepalette)
            if (level > 63)
                fuzz::finding("a palette level above the DAC's 63");
    });
    fuzz::expect_exit_codes(outcome, {1});
    return 0;
}

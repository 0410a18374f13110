// Track files: readtjafile into the first free track slot.
#include <cstdint>

#include "core/settings.h"
#include "fuzz_harness.h"
#include "scene/scene.h"

namespace {
volatile float sink; // keeps the reads of every element
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::input_file("track.tja", data, size);
    fuzz::Outcome outcome = fuzz::run([&] {
        EngineSettings = EngineSettingsRecord{};
        numtracks = 0;
        const int32_t frames = readtjafile(path.c_str());
        if (numtracks != 1)
            fuzz::finding("readtjafile returned without filling track 0");
        // The playback loop reads elements 0 to N of track 0.
        const Track& k = tracks[0];
        float sum = 0;
        for (int32_t e = 0; e <= frames; e++)
            sum += k.px[e] + k.py[e] + k.pz[e] + k.tx[e] + k.ty[e] + k.tz[e] + k.roll[e];
        sink = sum;
    }, [] {
        for (int32_t t = 0; t < maxtracks; t++)
            freetrack(t);
        numtracks = 0;
    });
    fuzz::expect_exit_codes(outcome, {1});
    return 0;
}

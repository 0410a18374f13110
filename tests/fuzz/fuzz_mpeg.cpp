// The soundtrack player: the productions' sequence smpg_loadsoundtrack (load
// the file, set up libmpg123 from EngineSettings, first frame, soundtrack
// samples, decode to the end) on an arbitrary stream. The first input byte
// picks the decoder parameters and the sample layout; the rest is the file.
#include <cstdint>
#include <string>

#include "audio/mixer.h"
#include "audio/smpg/smpg.h"
#include "core/settings.h"
#include "fuzz_harness.h"

namespace {

struct Parameters {
    int32_t channels, downsample, eightbit, code, stereo;
};

Parameters parameters(uint8_t p)
{
    static constexpr int32_t codes[][2] = {{0, 1}, {1, 2}, {1, 4}, {1, 8}, {1, 16}};
    Parameters result;
    result.channels = p % 3 - 1;
    p /= 3;
    result.downsample = p % 3;
    p /= 3;
    result.eightbit = codes[p % 5][0];
    result.code = codes[p % 5][1];
    p /= 5;
    result.stereo = p % 2;
    p /= 2;
    if (p == 1) // a value outside its set: the set-up must refuse
        result.downsample = 3;
    else if (p == 2)
        result.code = 3;
    return result;
}

void check_sample(const SoundSample* sample, uint32_t bytes)
{
    if (sample && (sample->end < sample->data || sample->end > sample->data + bytes))
        fuzz::finding("a soundtrack sample ends outside its data");
}

void release_soundtrack()
{
    smpg_close_stream();
    smpg_free_file();
    sample_free(SmpgOutput.left);
    sample_free(SmpgOutput.right);
    sample_free(SmpgOutput.mono);
    SmpgOutput = SmpgOutputRecord{};
    EngineSettings = EngineSettingsRecord{};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Parameters p = parameters(data[0]);
    const std::string path = fuzz::input_file("song.mp3", data + 1, size - 1);
    fuzz::Outcome outcome = fuzz::run([&] {
        release_soundtrack();
        EngineSettings.mp3channels = p.channels;
        EngineSettings.mp3downsample = p.downsample;
        EngineSettings.mp3eightbit = p.eightbit;
        EngineSettings.mp3code = p.code;
        EngineSettings.stereo = p.stereo;
        smpg_loadsoundtrack(path.c_str(), 0);
        if (SmpgStream.buffer || SmpgStream.loaded)
            fuzz::finding("the file is still loaded after the soundtrack sequence");
        if (static_cast<uint32_t>(EngineSettings.streamframes) > SmpgOutput.capacity)
            fuzz::finding("more frames stored than the samples hold");
        const uint32_t bytes = SmpgOutput.capacity * (SmpgOutput.code == smpg_code_16bit ? 2 : 1);
        check_sample(SmpgOutput.left, bytes);
        check_sample(SmpgOutput.right, bytes);
        check_sample(SmpgOutput.mono, bytes);
    }, release_soundtrack);
    fuzz::expect_exit_codes(outcome, {1, 255});
    return 0;
}

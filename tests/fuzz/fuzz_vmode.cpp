// vmode.cfg: the productions' display set-up (initdisplay) and the tools'
// (readvmode, then setupdisplay for any size), each followed by one presented
// frame and the shutdown, on the machine's VGA and VESA BIOS.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/settings.h"
#include "display/display.h"
#include "fuzz_harness.h"

namespace {

void present_one_frame()
{
    const int64_t pixels = int64_t{DisplayState.width} * DisplayState.height;
    if (pixels <= 0)
        return;
    std::vector<uint32_t> frame(static_cast<size_t>(pixels));
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = static_cast<uint32_t>(i * 0x010203u);
    present(frame.data());
}

void reset_display()
{
    vbefreeblocks(); // the VBE blocks belong to the machine that is booted next
    std::free(DisplayState.emulationbuffer);
    DisplayState = DisplayStateRecord{};
    EngineSettings = EngineSettingsRecord{};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::input_file("vmode.cfg", data, size);
    for (bool productions : {true, false}) {
        fuzz::Outcome outcome = fuzz::run([&] {
            reset_display();
            if (productions) {
                initdisplay(path.c_str());
            } else {
                if (readvmode(path.c_str()) != 0)
                    fuzz::finding("readvmode could not open an existing file");
                setupdisplay(path.c_str());
            }
            present_one_frame();
            shutdowndisplay();
        }, reset_display);
        fuzz::expect_exit_codes(outcome, {1});
    }
    return 0;
}

// Choice of the video output from MACHINE_VIDEO.
#include "machine/host/video_backends.h"

namespace machine {

// Hands the setting to the factory of the chosen kind and passes on its result; a null result
// keeps the factory's reason, with the variable's name put in front.
std::unique_ptr<VideoOutput> make_video_output(const VideoSetting& setting, std::function<void(uint8_t)> key_pressed,
                                               std::string& error, bool pace_program)
{
    std::unique_ptr<VideoOutput> output;
    switch (setting.kind) {
    // Leaves at once: this factory has no error to report.
    case VideoSetting::Kind::none: return make_none_output();
    case VideoSetting::Kind::png: output = make_png_output(setting.png_dir, error); break;
    case VideoSetting::Kind::ppm: output = make_ppm_output(setting.ppm_file, error); break;
    case VideoSetting::Kind::window: output = make_sdl_output(std::move(key_pressed), pace_program, error); break;
    }
    if (!output)
        error = "MACHINE_VIDEO: " + error;
    return output;
}

} // namespace machine

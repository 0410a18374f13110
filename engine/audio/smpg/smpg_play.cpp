// Soundtrack playback: the timer drives the mixer, the soundtrack samples play
// on channels 0 and 1 (stereo, panned hard left and right) or 0 (mono, centre).
#include "audio/cards/sound_driver.h"
#include "audio/smpg/smpg.h"
#include "audio/sound_errors.h"
#include "core/settings.h"
#include "core/timer.h"

namespace {
constexpr uint16_t mixer_timer_divisor = 13240; // 1193182 / 13240: about 90.1 ticks a second
constexpr uint8_t soundtrack_volume = 63;
constexpr uint8_t pan_left = 0, pan_centre = 128, pan_right = 255;
} // namespace

void timercallback()
{
    if (EngineSettings.tickparity == 0) {
        EngineSettings.tickparity = 1;
        return;
    }
    sound_update();
    EngineSettings.tickparity = 0;
}

void smpg_play()
{
    if (!hooktimer(mixer_timer_divisor, timercallback)) {
        // The handler's memory could not be locked: no timer, no mixing.
        sound_error = sound_error_memory;
        smpg_fatal();
    }
    uint32_t frequency = SmpgOutput.rate;
    if (SmpgOutput.left || SmpgOutput.right) {
        sample_finish(SmpgOutput.left);
        sample_finish(SmpgOutput.right);
        channel_play(SmpgOutput.left, 0, frequency, soundtrack_volume, pan_left);
        channel_play(SmpgOutput.right, 1, frequency, soundtrack_volume, pan_right);
    } else {
        sample_finish(SmpgOutput.mono);
        channel_play(SmpgOutput.mono, 0, frequency, soundtrack_volume, pan_centre);
    }
}

void smpg_stop()
{
    unhooktimer();
    sample_free(SmpgOutput.left);
    sample_free(SmpgOutput.right);
    sample_free(SmpgOutput.mono);
    SmpgOutput.left = SmpgOutput.right = SmpgOutput.mono = nullptr;
    sound_shutdown();
}

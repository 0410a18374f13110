// velloc, the companion production: its own soundtrack under a slow crossfade
// between two full-screen pictures, then the engine's scene statistics.
#include <cmath>
#include <cstdlib>

#include "audio/smpg/smpg.h"
#include "common/pictures.h"
#include "core/console.h"
#include "core/settings.h"
#include "core/timer.h"
#include "display/display.h"
#include "image/effects.h"
#include "image/tables.h"
#include "platform/platform.h"
#include "scene/renderlist.h"
#include "scene/scene.h"

namespace {

// Shows two pictures fading into each other in time with a sine, then leaves the display and
// prints the engine's counters as text. Both pictures are loaded before the music starts, and the
// loop mixes them anew into a third buffer for each presented frame. The fade depends on the
// number of frames drawn, the length of the show on the frame clock.
constexpr size_t fullbytes = 320 * 240 * 4;
constexpr float c20 = 0.05f;

// trunc(sin(phase * c20) * 110 + 128), the sine of the product in extended precision.
int32_t fadeamount(float phase)
{
    long double s = std::sin(static_cast<long double>(phase) * static_cast<long double>(c20));
    // The result stays within 18 to 238. Phase 8 gives sin(0.4) = 0.389, so 42.8 + 128 is cut to
    // 170.
    return static_cast<int32_t>(s * 110.0L + 128.0L);
}

} // namespace

int program_main()
{
    productionsettings();
    auto picture1 = allocpicture(fullbytes);
    auto picture2 = allocpicture(fullbytes);
    auto* loadingbuffer = static_cast<uint8_t*>(allocbuffer(loadingbuffersize));

    initlist3d(40000, 40000, 260);
    conprintf("Hei, no kj0rer vi !\n");

    smpg_start();
    smpg_loadsoundtrack("thx.mp3", 1);

    initdisplay("vmode.cfg");
    conprintf("\xFE Loading objects\n");
    loadpicture("thx1.bmp", loadingbuffer, picture1, 320, 240);
    loadpicture("thx2.bmp", loadingbuffer, picture2, 320, 240);
    buildtables();
    // Allocated this late because the display size is known only after initdisplay.
    auto frame = allocpicture(static_cast<size_t>(DisplayState.width) * DisplayState.height * 4 + 1024);

    smpg_play();
    // Loading time is not counted: the 250 ticks of the loop start here.
    FrameClock->store(0);

    float phase = 0.0f;
    while (!keywaiting() && static_cast<int32_t>(FrameClock->load()) < 250) {
        phase += 8.0f;
        crossfade(picture1, picture2, frame, DisplayState.width * DisplayState.height, fadeamount(phase));
        present(frame);
    }

    smpg_stop();
    shutdowndisplay();

    // This line adds one to the counters before printing, unlike the totals below: counters of 0
    // would read as 1 face and 3 points.
    conprintf("%d face(s), %d point(s)\n", totalface + 1, (totalpoint + 1) * 3);
    conprintf("%d object(s)\n", objs);
    conprintf("\n");
    conprintf("%d object(s)\n", numobjects);
    conprintf("%d omnilight(s)\n", numomnilights + 1);
    conprintf("%d totalface(s)\n", totalface);
    conprintf("%d totalpoint(s)\n", totalpoint);

    freescene();
    freelist3d();
    freetrack(0);
    std::free(frame);
    std::free(picture1);
    std::free(picture2);
    std::free(loadingbuffer);
    return 0;
}

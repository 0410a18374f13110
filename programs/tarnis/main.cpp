// tarnis, the main production: a loading picture while the soundtrack is
// decoded, four lit and textured 3D scenes with their 2D treatments, and a
// closing picture that stays until a key is pressed.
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
#include "raster/raster.h"
#include "scene/renderlist.h"
#include "scene/scene.h"
#include "tarnis/sceneloop.h"

namespace {

// Carries the production from start to exit: buffers first, then the splash picture, the
// soundtrack, the first scene and the bitmaps, then the four scenes and the closing picture.
// Loading is done behind the splash, and the frame buffers wait until the display size is known.
// The track's frame count and the effect phase live here and pass by reference through each
// playscene call. Buffers are released only after sound and display have been shut down.
constexpr size_t texturebytes = 256 * 256 * 4 + 4;
constexpr size_t spritebytes = 256 * 256 * 4;
constexpr size_t fullbytes = 320 * 240 * 4;
constexpr size_t overlaybytes = 320 * 200 * 4;

} // namespace

int program_main()
{
    productionsettings();

    Image32 textures[10];
    for (Image32& texture : textures)
        texture = allocpicture(texturebytes);
    Image32 credits = allocpicture(fullbytes);
    Image32 smoke = allocpicture(overlaybytes);
    Image32 scaledsmoke = allocpicture(fullbytes);
    Image32 doctor = allocpicture(fullbytes);
    Image32 splash = allocpicture(fullbytes);
    Image32 glyph = allocpicture(spritebytes);
    Image32 lightflare = allocpicture(spritebytes);
    Image32 largeflare = allocpicture(spritebytes);
    Image32 smallflare = allocpicture(spritebytes);
    Image32 frameoverlay = allocpicture(overlaybytes);
    // One buffer serves every bitmap, because loadpicture has converted the file into its picture
    // before it returns.
    auto* loadingbuffer = static_cast<uint8_t*>(allocbuffer(loadingbuffersize));

    initlist3d(40000, 40000, 260);
    conprintf("Hei, no kj0rer vi !\n");

    loadpicture("splash1.bmp", loadingbuffer, splash, 320, 240);
    initdisplay("vmode.cfg");
    buildtables();
    present(splash);

    smpg_start();
    smpg_loadsoundtrack("song1.mp3", 0);

    conprintf("\xFE Loading objects\n");
    // Scene 1 is marked preloaded, so playscene skips its files and relies on the frame count
    // returned here.
    int32_t frames = loadscene(showscenes[0]);

    for (int i = 0; i < 10; i++)
        loadpicture(texturefiles[i], loadingbuffer, textures[i], 256, 256);
    loadpicture("credx32.bmp", loadingbuffer, credits, 320, 240);
    loadpicture("frame32.bmp", loadingbuffer, frameoverlay, 320, 200);
    loadpicture("flue.bmp", loadingbuffer, smoke, 320, 200);
    loadpicture("flare2.bmp", loadingbuffer, lightflare, 256, 256);
    loadpicture("glyph32.bmp", loadingbuffer, glyph, 256, 256);
    loadpicture("flare32.bmp", loadingbuffer, largeflare, 256, 256);
    loadpicture("flare.bmp", loadingbuffer, smallflare, 256, 256);
    loadpicture("doctor.bmp", loadingbuffer, doctor, 320, 240);

    EngineSettings.drawfront = 1;
    EngineSettings.drawback = 0;

    // Valid only after initdisplay has run. A 320 x 240 display gives 320 * 240 * 4 + 1024 =
    // 308224 bytes; the cast makes the whole product size_t.
    const size_t framebytes = static_cast<size_t>(DisplayState.width) * DisplayState.height * 4 + 1024;
    Image32 frameA = allocpicture(framebytes);
    Image32 frameB = allocpicture(framebytes);

    scaleimage(smoke, scaledsmoke, 320, 200, DisplayState.width, DisplayState.height);
    setflareimages(largeflare, smallflare);

    settimerrate(160);
    EngineSettings.depthoffset = 0.0f;
    FrameClock->store(0);
    smpg_play();
    // A second reset, so that ticks counted while smpg_play was starting are dropped.
    FrameClock->store(0);

    // The scene parameters pick frames by number: 0 is frameA, 1 is frameB.
    const ScenePictures pictures{textures, lightflare, frameoverlay, scaledsmoke, credits, doctor, {frameA, frameB}};
    float phase = 0.0f;
    // A scene that loads its own files overwrites frames, while phase keeps growing from scene to
    // scene.
    for (const SceneParameters& scene : showscenes)
        playscene(scene, pictures, frames, phase);

    // The credits buffer can be reused here since scene 3, which crossfades with it, is over.
    loadpicture("endlogo.bmp", loadingbuffer, credits, 320, 240);
    present(credits);
    while (!keywaiting()) {
    }

    smpg_stop();
    shutdowndisplay();
    conprintf("Tarnis \xFE Nordlys 2026 \xFE takk for at du s\x86 p\x86!\n");

    freescene();
    freelist3d();
    freetrack(0);
    for (Image32 picture : {frameA, frameB, credits, smoke, scaledsmoke, doctor, splash, glyph, lightflare, largeflare,
                            smallflare, frameoverlay})
        std::free(picture);
    for (Image32 texture : textures)
        std::free(texture);
    std::free(loadingbuffer);
    return 0;
}

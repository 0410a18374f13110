// One 3D frame of each of tarnis's scenes, drawn as the playback loop draws
// it and written raw (320 x 200 pixels of 32 bits, little-endian) to
// SCENEn.RAW. Built for real DOS and for the emulated PC from this one
// source, so the two builds' frames can be compared pixel by pixel.
// Everything that varies in the production is fixed here: the light colours
// (nextrandom seeded with 0 before each scene is read, where tarnis seeds it
// with the BIOS tick at start-up), the track index (the middle frame of the
// track) and the render size (mode 13h's 320 x 200). EFFECTS.RAW holds the
// 2D effect amounts of the phases 0 to 65535 (the playback loop's phase steps
// by whole numbers): smoke, credits and doctor amount of each, as int32.
//
// "SCENEFRM s n" instead draws n frames of scene s (0 to 3) spread evenly
// over its track and writes nothing: the work of a profile
// (bench/dos_profile.sh).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/pictures.h"
#include "common/sceneframe.h"
#include "core/console.h"
#include "core/settings.h"
#include "image/tables.h"
#include "platform/platform.h"
#include "raster/raster.h"
#include "scene/renderlist.h"
#include "scene/scene.h"
#include "tarnis/sceneloop.h"

namespace {

constexpr int32_t width = 320, height = 200;

// FNV-1a of the frame, printed so that a run's console shows what it wrote.
uint32_t checksum(const uint32_t* pixels, size_t count)
{
    uint32_t hash = 2166136261u;
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    for (size_t i = 0; i < count * 4; i++)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

// Writes count 32-bit words to the file; says so on the console when it cannot.
bool writeraw(const char* name, const void* words, size_t count)
{
    FILE* out = std::fopen(name, "wb");
    const bool written = out && std::fwrite(words, 4, count, out) == count;
    if ((out && std::fclose(out) != 0) || !written) {
        conprintf("cannot write %s\n", name);
        return false;
    }
    return true;
}

} // namespace

int program_main()
{
    productionsettings();
    auto* loadingbuffer = static_cast<uint8_t*>(allocbuffer(loadingbuffersize));
    Image32 textures[10];
    for (int i = 0; i < 10; i++) {
        textures[i] = allocpicture(256 * 256 * 4 + 4);
        loadpicture(texturefiles[i], loadingbuffer, textures[i], 256, 256);
    }
    Image32 lightflare = allocpicture(256 * 256 * 4), largeflare = allocpicture(256 * 256 * 4),
            smallflare = allocpicture(256 * 256 * 4);
    loadpicture("flare2.bmp", loadingbuffer, lightflare, 256, 256);
    loadpicture("flare32.bmp", loadingbuffer, largeflare, 256, 256);
    loadpicture("flare.bmp", loadingbuffer, smallflare, 256, 256);

    initlist3d(40000, 40000, 260);
    buildtables();
    setflareimages(largeflare, smallflare);
    DisplayState.width = width;
    DisplayState.height = height;
    EngineSettings.drawfront = 1;
    EngineSettings.drawback = 0;
    EngineSettings.depthoffset = 0.0f;

    // The frame's slack past its end is what tarnis allocates too.
    std::vector<uint32_t> frame(static_cast<size_t>(width) * height + 256);
    int profiled = -1, profileframes = 0;
    if (std::sscanf(dos_command_tail(), "%d %d", &profiled, &profileframes) == 2 &&
        (profiled < 0 || profiled > 3 || profileframes < 1)) {
        conprintf("usage: SCENEFRM [scene 0-3, frames >= 1]\n");
        return 2;
    }
    int status = 0;
    for (int s = 0; s < 4; s++) {
        if (profiled >= 0 && s != profiled)
            continue;
        const SceneParameters& scene = showscenes[s];
        seedrandom(0);
        const int32_t frames = loadscene(scene);
        EngineSettings.perspective = scene.perspective;
        EngineSettings.nearclip = scene.nearclip;
        const ObjectTextures objecttextures{textures, texturecycle, scene.fixedtexture};
        if (profiled >= 0) {
            for (int k = 1; k <= profileframes; k++) {
                std::memset(frame.data(), 0, frame.size() * 4);
                const int32_t at = static_cast<int32_t>(int64_t{k} * frames / (profileframes + 1));
                drawsceneframe(at, frame.data(), objecttextures, lightflare, numomnilights);
            }
            conprintf("%s: %d frames\n", scene.scenefile, profileframes);
            continue;
        }
        const int32_t index = frames / 2;
        std::memset(frame.data(), 0, frame.size() * 4);
        drawsceneframe(index, frame.data(), objecttextures, lightflare, numomnilights);

        char name[16];
        std::snprintf(name, sizeof name, "SCENE%d.RAW", s);
        const size_t pixels = static_cast<size_t>(width) * height;
        if (!writeraw(name, frame.data(), pixels)) {
            status = 1;
            break;
        }
        conprintf("%s: %s frame %d of %d, %d lights, fnv %08x\n", name, scene.scenefile, static_cast<int>(index),
                  static_cast<int>(frames), static_cast<int>(numomnilights),
                  static_cast<unsigned>(checksum(frame.data(), pixels)));
    }

    if (profiled < 0) {
        constexpr int32_t phases = 65536;
        std::vector<int32_t> amounts;
        amounts.reserve(3 * phases);
        for (int32_t p = 0; p < phases; p++) {
            const float phase = static_cast<float>(p);
            amounts.insert(amounts.end(), {smokeamount(phase), creditsamount(phase), doctorshift(phase)});
        }
        if (!writeraw("EFFECTS.RAW", amounts.data(), amounts.size()))
            status = 1;
    }

    freescene();
    freelist3d();
    freetrack(0);
    setflareimages(nullptr, nullptr);
    for (Image32 picture : {lightflare, largeflare, smallflare})
        std::free(picture);
    for (Image32 texture : textures)
        std::free(texture);
    std::free(loadingbuffer);
    return status;
}

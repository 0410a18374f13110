// The 2D effects and presentation of TARNIS.EXE's playback loop on 320 x 200
// frames of the content pack's pictures, for counting the DOS build's
// instructions per pixel (bench/dos_effects_profile.sh). Linked over
// linux_door.cpp, which supplies the platform and main. Each measured kernel
// runs `repeats` times inside a function of its own, named profile_*, whose
// inclusive count the script divides by the pixels it handled (printed).
//
// "check" instead runs every kernel on varied pictures (every byte value,
// keyed pixels of each kind, odd lengths, every amount, shifts across the
// frame) and prints a checksum of each kernel's output: the script compares
// the DOS build's figures with the native build's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/settings.h"
#include "display/display.h"
#include "image/bmp.h"
#include "image/effects.h"
#include "image/tables.h"
#include "platform/platform.h"

namespace {

constexpr int32_t width = 320, height = 200, pixels = width * height;
constexpr int repeats = 8;

std::vector<uint32_t> loadpicture(const char* name, int32_t w, int32_t h, std::vector<uint8_t>& buffer)
{
    if (loadbmp(name, buffer.data(), buffer.size()) != 0) {
        std::fprintf(stderr, "effects_door: cannot read %s\n", name);
        std::exit(2);
    }
    std::vector<uint32_t> picture(size_t(w) * size_t(h));
    bmptoimage(buffer.data(), picture.data(), w, h);
    return picture;
}

// Keeps the compiler from dropping or merging the repeated calls.
uint32_t sink;
void use(const void* p) { sink += *static_cast<const uint8_t*>(p); }

// FNV-1a over the bytes of a run of words.
uint32_t fnv(const void* data, size_t bytes, uint32_t hash = 2166136261u)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; i++)
        hash = (hash ^ p[i]) * 16777619u;
    return hash;
}

// Random words whose colour bytes are often 0 or 255, with zero runs and
// pixels keyed out by one zero colour byte.
std::vector<uint32_t> variedpicture(size_t pixels, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> picture(pixels);
    for (size_t k = 0; k < pixels; k++) {
        uint32_t p = static_cast<uint32_t>(random());
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t pick = random() % 8;
            if (pick == 0)
                p &= ~(0xFFu << shift);
            else if (pick == 1)
                p |= 0xFFu << shift;
        }
        if (random() % 5 == 0) // a zero run
            for (size_t end = std::min(pixels, k + random() % 40); k < end; k++)
                picture[k] = random() % 2 ? 0 : 0xFF000000u;
        if (k < pixels)
            picture[k] = p;
    }
    return picture;
}

// The checksums of every kernel's output on varied pictures.
void check(const std::vector<uint32_t>& frameoverlay, const std::vector<uint32_t>& doctor)
{
    const std::vector<uint32_t> first = variedpicture(pixels + 64, 1), second = variedpicture(pixels + 64, 2);
    const int32_t counts[] = {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 33, 1001, pixels};
    uint32_t hash = 2166136261u;
    for (int32_t amount = -2; amount <= 257; amount++) {
        for (int32_t n : counts) {
            std::vector<uint32_t> out(size_t(n) + 8, 0xCCCCCCCCu);
            crossfade(first.data() + (amount + 2) % 7, second.data() + (amount + 2) % 5, out.data(), n, amount);
            hash = fnv(out.data(), out.size() * 4, hash);
        }
        std::vector<uint32_t> inplace = first;
        crossfade(inplace.data(), second.data(), inplace.data(), pixels, amount);
        crossfade(first.data(), inplace.data(), inplace.data(), pixels, 255 - amount);
        hash = fnv(inplace.data(), inplace.size() * 4, hash);
    }
    std::printf("crossfade %08x\n", hash);

    hash = 2166136261u;
    const std::vector<uint32_t> keyed = variedpicture(pixels, 3);
    for (const std::vector<uint32_t>* picture : {&keyed, &frameoverlay, &doctor}) {
        for (int32_t shift = -330; shift <= 330; shift += 7) {
            std::vector<uint32_t> frame = variedpicture(pixels + 16, 4 + uint32_t(shift + 330));
            overlay(picture->data(), frame.data(), shift);
            hash = fnv(frame.data(), frame.size() * 4, hash);
        }
    }
    std::printf("overlay %08x\n", hash);

    uint32_t grey = 2166136261u, rgb555 = grey, rgb565 = grey, rgb888 = grey, doubled = grey;
    for (int32_t n : counts) {
        DisplayState.displaywidth = n;
        DisplayState.displayheight = 1;
        std::vector<uint8_t> bytes(size_t(n) * 3 + 8, 0xEE);
        std::vector<uint16_t> words(size_t(n) + 4, 0xEEEE);
        greyframe(first.data() + 3, bytes.data());
        grey = fnv(bytes.data(), bytes.size(), grey);
        rgb555frame(first.data() + 1, words.data());
        rgb555 = fnv(words.data(), words.size() * 2, rgb555);
        rgb565frame(first.data() + 2, words.data());
        rgb565 = fnv(words.data(), words.size() * 2, rgb565);
        rgb888frame(first.data(), bytes.data());
        rgb888 = fnv(bytes.data(), bytes.size(), rgb888);
    }
    const struct {
        int32_t w, h;
    } sizes[] = {{1, 1}, {3, 2}, {5, 7}, {160, 100}, {320, 200}};
    for (auto size : sizes) {
        DisplayState.width = size.w;
        DisplayState.height = size.h;
        std::vector<uint32_t> out(size_t(size.w) * size_t(size.h) * 4 + 8, 0xEEEEEEEEu);
        doublepixels(second.data() + 5, out.data());
        doubled = fnv(out.data(), out.size() * 4, doubled);
    }
    std::printf("grey %08x\nrgb555 %08x\nrgb565 %08x\nrgb888 %08x\ndouble %08x\n", grey, rgb555, rgb565, rgb888,
                doubled);
}

} // namespace

// The playback loop's amounts: a sweep over the whole range of each.
__attribute__((noinline)) void profile_crossfade(const uint32_t* a, const uint32_t* b, uint32_t* out)
{
    for (int i = 0; i < repeats; i++) {
        crossfade(a, b, out, pixels, 20 + 60 * i);
        use(out);
    }
}

__attribute__((noinline)) void profile_overlay_frame(const uint32_t* picture, uint32_t* frame)
{
    for (int i = 0; i < repeats; i++) {
        overlay(picture, frame, 0);
        use(frame);
    }
}

__attribute__((noinline)) void profile_overlay_sliding(const uint32_t* picture, uint32_t* frame, const int32_t* shifts)
{
    for (int i = 0; i < repeats; i++) {
        overlay(picture, frame, shifts[i]);
        use(frame);
    }
}

// Mode 13h as the productions present it: the whole present call.
__attribute__((noinline)) void profile_present13h(uint32_t* frame)
{
    for (int i = 0; i < repeats; i++)
        present(frame);
}

__attribute__((noinline)) void profile_grey(const uint32_t* frame, uint8_t* out)
{
    for (int i = 0; i < repeats; i++) {
        greyframe(frame, out);
        use(out);
    }
}

__attribute__((noinline)) void profile_rgb555(const uint32_t* frame, uint16_t* out)
{
    for (int i = 0; i < repeats; i++) {
        rgb555frame(frame, out);
        use(out);
    }
}

__attribute__((noinline)) void profile_rgb565(const uint32_t* frame, uint16_t* out)
{
    for (int i = 0; i < repeats; i++) {
        rgb565frame(frame, out);
        use(out);
    }
}

__attribute__((noinline)) void profile_rgb888(const uint32_t* frame, uint8_t* out)
{
    for (int i = 0; i < repeats; i++) {
        rgb888frame(frame, out);
        use(out);
    }
}

__attribute__((noinline)) void profile_double(const uint32_t* frame, uint32_t* out)
{
    for (int i = 0; i < repeats; i++) {
        doublepixels(frame, out);
        use(out);
    }
}

int program_main()
{
    buildtables();
    std::vector<uint8_t> buffer(bmpbuffersize);
    const std::vector<uint32_t> frameoverlay = loadpicture("frame32.bmp", width, height, buffer);
    const std::vector<uint32_t> doctor = loadpicture("doctor.bmp", width, 240, buffer);
    const std::vector<uint32_t> credits = loadpicture("credx32.bmp", width, 240, buffer);
    const std::vector<uint32_t> smoke = loadpicture("flue.bmp", width, height, buffer);
    // A rendered frame stands in as a picture with colour everywhere.
    const std::vector<uint32_t> render = loadpicture("splash1.bmp", width, 240, buffer);

    if (std::strcmp(dos_command_tail(), "check") == 0) {
        check(frameoverlay, doctor);
        return 0;
    }

    std::vector<uint32_t> frame(pixels);
    profile_crossfade(smoke.data(), render.data(), frame.data());
    profile_crossfade(render.data(), credits.data(), frame.data());
    profile_overlay_frame(frameoverlay.data(), frame.data());
    // The doctor's shifts over one period of its sine (-128 to 128 columns).
    int32_t shifts[repeats];
    for (int i = 0; i < repeats; i++)
        shifts[i] = int32_t(128.0 * std::sin(6.283185307179586 * (i + 0.5) / repeats));
    profile_overlay_sliding(doctor.data(), frame.data(), shifts);

    DisplayState.width = width;
    DisplayState.height = height;
    DisplayState.mode = 19;
    DisplayState.displaywidth = width;
    DisplayState.displayheight = height;
    EngineSettings.emulation = 0;
    profile_present13h(frame.data());

    // The converters of the VESA modes, at the render size.
    std::vector<uint8_t> bytes(size_t(pixels) * 3);
    std::vector<uint16_t> words(pixels);
    profile_grey(frame.data(), bytes.data());
    profile_rgb555(frame.data(), words.data());
    profile_rgb565(frame.data(), words.data());
    profile_rgb888(frame.data(), bytes.data());
    std::vector<uint32_t> doubled(size_t(pixels) * 4);
    profile_double(frame.data(), doubled.data());
    // The pixels each profile_* function handled, for the script.
    std::printf("profile_crossfade %d\n", 2 * repeats * pixels);
    for (const char* name : {"overlay_frame", "overlay_sliding", "present13h", "grey", "rgb555", "rgb565", "rgb888",
                             "double"})
        std::printf("profile_%s %d\n", name, repeats * pixels);
    return sink == 0xFFFFFFFF; // never: only keeps the results alive
}

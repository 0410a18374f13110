// Fixture scenes and pictures.
#include "tool_fixtures.h"

#include "scenefiles/writer.h"
#include "tool_run.h"

namespace tooltest {

namespace {

using scenefiles::from_world;
using scenefiles::triangle_from_world;

// A box from (x0, y0, z0) to (x1, y1, z1), faces turned outward for the engine.
scenefiles::Object box(const std::string& name, float x0, float y0, float z0, float x1, float y1, float z1)
{
    scenefiles::Object o;
    o.name = name;
    // The bits of i pick the corner: bit 0 takes x1, bit 1 y1 and bit 2 z1, so point 5 is (x1, y0,
    // z1). The sides table below relies on this numbering.
    for (int i = 0; i < 8; i++)
        o.points.push_back(from_world(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0));
    // Each side as two triangles, clockwise seen from outside (the engine's front).
    const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // Both halves share the diagonal s[0] to s[2] and keep the side's winding; swapping two
    // corners of either would turn that half inward.
    for (const auto& s : sides) {
        o.triangles.push_back(triangle_from_world(s[0], s[1], s[2]));
        o.triangles.push_back(triangle_from_world(s[0], s[2], s[3]));
    }
    return o;
}

} // namespace

void write_gallery(const std::string& path)
{
    scenefiles::Scene32d scene;
    scenefiles::Object floor;
    floor.name = "floor";
    floor.mapped = true;
    floor.points = {from_world(-400, 0, -400), from_world(400, 0, -400), from_world(400, 0, 400),
                    from_world(-400, 0, 400)};
    floor.uvs = {{0, 0}, {512, 0}, {512, 512}, {0, 512}};
    floor.triangles = {triangle_from_world(0, 3, 2), triangle_from_world(0, 2, 1)};
    scene.objects.push_back(floor);
    scene.objects.push_back(box("left", -250, 0, 0, -150, 100, 100));
    scene.objects.push_back(box("middle", -50, 0, 50, 50, 160, 150));
    scene.objects.push_back(box("right", 150, 0, 0, 250, 80, 100));
    // The last value is the flag: 0 keeps the lamp, 1 gets the spare dropped on loading.
    scene.lights.push_back({"lamp", from_world(0, 220, -100), 0});
    scene.lights.push_back({"spare", from_world(0, 500, 0), 1});
    scene.cameras.push_back({"unused", {}});
    scenefiles::save_32d(path, scene);
}

void write_glide(const std::string& path, int frames)
{
    scenefiles::Track track;
    for (int k = 0; k < frames; k++) {
        // With 40 frames the camera runs from x = -80 to -80 + 4 * 39 = 76, while its target moves
        // half as far, from -40 to 38.
        const float x = -80.0f + 4.0f * float(k);
        track.frames.push_back({from_world(x, 60, -300), from_world(x * 0.5f, 60, 100), 0.0f});
    }
    scenefiles::save_tja(path, track);
}

void write_bmp(const std::string& path, int width, int height, uint32_t colour)
{
    // BMP rows are padded to a multiple of four bytes: 3 pixels need 9 bytes and get a row of 12,
    // while 8 pixels fill 24 exactly.
    const int row = (width * 3 + 3) & ~3;
    const uint32_t data = uint32_t(row) * uint32_t(height);
    std::string bmp = "BM";
    // Writes the low byte first, the byte order of BMP headers.
    auto put = [&bmp](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++)
            bmp += char(v >> (8 * i) & 0xFF);
    };
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // pixels written two fields later.
    put(54 + data, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(uint32_t(width), 4);
    put(uint32_t(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(data, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++)
            put(colour, 3); // blue, green, red
        for (int pad = width * 3; pad < row; pad++)
            bmp += '\0';
    }
    write_bytes(path, bmp);
}

} // namespace tooltest

// yoman: a bronze figure twelve metres tall on a plinth, one arm raised with
// a torch, in a paved round plaza ringed by obelisks. Drawn with bah: the
// figure, the plinth and the obelisks map the bronze band, the plaza's rings
// the bronze band too; the obelisks' caps are unmapped.
#include <cmath>

#include "scenes.h"
#include "textures.h"
#include "tracks.h"

namespace content {
namespace {

constexpr float pi = 3.14159265f;
constexpr float plinth_top = 300;
constexpr float bronze_v0 = static_cast<float>(bah_bronze_v) + 2, bronze_v1 = static_cast<float>(bah_bronze_v) + 62;
constexpr float obelisk_ring = 3300;
constexpr Vec3 torch{305, 1790, -65};

// Squash the points added since `first` across the vertical axis through x = 0,
// z = 0: depth (z) times `depth`.
void flatten(Mesh& m, size_t first, float depth)
{
    for (size_t i = first; i < m.points.size(); i++)
        m.points[i].z *= depth;
}

void figure(Mesh& m)
{
    const float y = plinth_top;
    // Torso and head round the vertical axis, made less deep than wide.
    size_t first = m.points.size();
    lathe(m, {0, y, 0}, {{0, 965}, {64, 962}, {168, 940}, {186, 895}, {170, 815}, {138, 720}, {156, 640}, {136, 580}, {0, 566}},
          16, 1, bronze_v0, bronze_v1);
    flatten(m, first, 0.62f);
    capsule(m, {0, y + 940, 0}, {0, y + 1030, 0}, 46, 42, 12, bronze_v0, bronze_v1); // neck
    first = m.points.size();
    std::vector<std::array<float, 2>> head;
    for (int k = 0; k <= 8; k++) {
        const float phi = pi * 0.5f - pi * static_cast<float>(k) / 8.0f;
        head.push_back({80.0f * std::cos(phi), 1095.0f + 98.0f * std::sin(phi)});
    }
    lathe(m, {0, y, 0}, head, 14, 1, bronze_v0, bronze_v1);
    flatten(m, first, 0.9f);
    // Legs, hips to ankles, and feet.
    for (float side : {-1.0f, 1.0f}) {
        capsule(m, {side * 112, y + 330, -10}, {side * 92, y + 600, 0}, 54, 74, 12, bronze_v0, bronze_v1);
        capsule(m, {side * 122, y + 40, 0}, {side * 112, y + 320, -10}, 36, 53, 12, bronze_v0, bronze_v1);
        BoxMapping bronze;
        bronze.fit = true;
        bronze.fit0 = {0, bronze_v0};
        bronze.fit1 = {120, bronze_v1};
        box(m, {side * 122 - 50, y, -150}, {side * 122 + 50, y + 45, 55}, bronze, false, box_bottom);
    }
    // The raised arm holds the torch; the other hangs.
    capsule(m, {172, y + 925, 0}, {272, y + 1120, -40}, 56, 46, 12, bronze_v0, bronze_v1);
    capsule(m, {272, y + 1120, -40}, {302, y + 1340, -60}, 44, 34, 12, bronze_v0, bronze_v1);
    capsule(m, {-172, y + 925, 0}, {-215, y + 700, 30}, 56, 46, 12, bronze_v0, bronze_v1);
    capsule(m, {-215, y + 700, 30}, {-220, y + 480, 0}, 44, 34, 12, bronze_v0, bronze_v1);
    capsule(m, {-220, y + 470, 0}, {-222, y + 420, -5}, 42, 36, 10, bronze_v0, bronze_v1); // hand
    // Torch: a bowl above the raised fist.
    lathe(m, {torch.x, y + 1330, torch.z},
          {{0, 150}, {70, 150}, {58, 118}, {24, 84}, {30, 20}, {38, 0}, {0, -10}}, 12, 1, bronze_v0, bronze_v1);
}

void plaza(Mesh& m)
{
    // Rings of paving, each band mapping the bronze band once.
    const std::array<float, 7> radii = {0, 500, 1000, 1600, 2300, 3100, 4200};
    for (size_t r = 0; r + 1 < radii.size(); r++)
        lathe(m, {0, 0, 0}, {{radii[r], 0}, {radii[r + 1], 0}}, 32, 4 + 2 * static_cast<float>(r), bronze_v0, bronze_v1);
}

} // namespace

Scene make_yoman()
{
    Scene scene;
    scene.scale = 5;

    Mesh statue{"figure"}, base{"plinth and obelisks"}, ground{"plaza"}, caps{"caps", false};
    figure(statue);
    BoxMapping stone;
    stone.fit = true;
    stone.fit0 = {0, bronze_v0};
    stone.fit1 = {255, bronze_v1};
    stone.max_cell = 150;
    box(base, {-380, 0, -380}, {380, plinth_top - 40, 380}, stone, false, box_bottom);
    box(base, {-330, plinth_top - 40, -330}, {330, plinth_top, 330}, stone, false, box_bottom);
    plaza(ground);

    // Obelisks ringing the plaza, a flame on each.
    constexpr int obelisks = 8;
    for (int k = 0; k < obelisks; k++) {
        const float a = 2 * pi * (static_cast<float>(k) + 0.5f) / obelisks;
        const float x = obelisk_ring * std::cos(a), z = obelisk_ring * std::sin(a);
        box(base, {x - 70, 0, z - 70}, {x + 70, 900, z + 70}, stone, false, box_bottom);
        const int32_t apex = caps.point({x, 1050, z});
        const std::array<Vec3, 4> corner = {Vec3{x - 70, 900, z - 70}, Vec3{x + 70, 900, z - 70}, Vec3{x + 70, 900, z + 70},
                                            Vec3{x - 70, 900, z + 70}};
        for (size_t i = 0; i < 4; i++) {
            const int32_t p = caps.point(corner[i]), q = caps.point(corner[(i + 1) % 4]);
            // Corners run anticlockwise seen from above, so (p, apex, q) faces out.
            caps.face(p, apex, q);
        }
        scene.lights.push_back({"flame " + std::to_string(k + 1), {x, 1130, z}});
    }
    scene.lights.push_back({"torch", torch + Vec3{0, 40, 0}});
    // The key light: high in front of the figure and to its left, where the
    // flight starts.
    scene.lights.push_back({"key", {-1100, 2100, -1400}});

    scene.objects = {std::move(statue), std::move(base), std::move(ground), std::move(caps)};

    scene.track = flight("yoman",
                         {
                             {{-1250, 350, -750}, {0, 1000, 0}},
                             {{-580, 550, -1280}, {0, 1100, 0}},
                             {{300, 850, -1320}, {0, 1250, 0}},
                             {{980, 1250, -860}, {100, 1350, 0}},
                             {{1080, 1900, -180}, {150, 1450, 0}},
                             {{520, 2450, -700}, {100, 1500, 0}},
                         },
                         360, scene.scale, 0.1f);
    check_clearance("yoman", scene, 220);
    return scene;
}

} // namespace content

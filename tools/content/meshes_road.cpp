// roa: a road winding through hills at night, street lamps along it and
// conifers on the slopes. The terrain is built on the road's own cross-
// sections, so road and ground share their edges and never overlap (the
// engine sorts triangles, it has no depth buffer). Every object is drawn
// with bah: the road maps the atlas's road band, lamps and trunks its crate
// band, the tree crowns its grass band; the ground is unmapped, so its
// up-facing normals pick the grass band too.
#include <cmath>

#include "random.h"
#include "scenes.h"
#include "textures.h"
#include "tracks.h"

namespace content {
namespace {

constexpr float pi = 3.14159265f;
constexpr float road_half = 400;   // 8 m of road
constexpr float segment = 400;     // cross-sections every 4 m
// The flight keeps to the pool of the key light, which hangs high over the
// middle of it: the engine's light falls to nothing at 100 m.
constexpr float path_start = 12000; // where along the road the flight starts
constexpr float path_end = 19000;
constexpr float key_s = 15500;
constexpr float key_height = 2200;

// Lateral offsets of the cross-section's vertices, centre to edge; the road
// surface takes the first three.
constexpr float offsets[] = {0, 200, road_half, 600, 900, 1300, 1800, 2500, 3400, 4600, 6200, 8200, 11000};
constexpr int road_columns = 2; // offsets[0..2] are road

Path road_path()
{
    return Path({{0, 0, -15000}, {1000, 0, -7500}, {-1500, 0, 0}, {2000, 0, 7500}, {0, 0, 15000}, {-1000, 0, 22500}});
}

float road_height(float s) { return 250.0f * std::sin(s * 2.0f * pi / 24000.0f); }

// Height of the ground at distance s along the road and lateral offset d:
// a shallow ditch beside the road, hills rising away from it.
float ground_height(float s, float d)
{
    const float a = std::fabs(d);
    const float ditch = -40.0f * std::exp(-((a - 650) / 200) * ((a - 650) / 200));
    const float hills = 1800.0f * fbm(s / 6000.0f, d / 5000.0f + 10.0f, 64, 64, 4, 0x40AD);
    const float rise = (a - 700) / 3500;
    const float weight = rise <= 0 ? 0.0f : rise >= 1 ? 1.0f : rise * rise * (3 - 2 * rise);
    return road_height(s) + ditch + weight * hills;
}

struct Frame {
    Vec3 centre, across; // across: unit vector to the road's right (when driving along +s)
};

Frame frame_at(const Path& path, float s)
{
    const Vec3 c = path.at(s);
    const Vec3 t = path.tangent(s);
    const Vec3 right = normalised(Vec3{t.z, 0, -t.x});
    return {{c.x, road_height(s), c.z}, right};
}

// Lamp post on the right (side = 1) or left (-1) of the road at s; returns
// where its light hangs.
Vec3 lamp(Mesh& m, const Path& path, float s, float side)
{
    const Frame f = frame_at(path, s);
    const Vec3 foot = f.centre + f.across * (side * 560);
    const float v0 = static_cast<float>(bah_crate_v) + 4;
    BoxMapping metal{{68, v0}, 0.3f};
    box(m, foot + Vec3{-12, -60, -12}, foot + Vec3{12, 700, 12}, metal);
    const Vec3 head = f.centre + f.across * (side * 300);
    const Vec3 lo{std::min(foot.x, head.x) - 8, 690, std::min(foot.z, head.z) - 8};
    const Vec3 hi{std::max(foot.x, head.x) + 8, 706, std::max(foot.z, head.z) + 8};
    box(m, {lo.x, foot.y + lo.y, lo.z}, {hi.x, foot.y + hi.y, hi.z}, metal);
    box(m, head + Vec3{-30, 670, -30}, head + Vec3{30, 690, 30}, metal);
    return head + Vec3{0, 640, 0};
}

} // namespace

Scene make_road()
{
    Scene scene;
    scene.scale = 1;
    const Path path = road_path();
    const int sections = static_cast<int>(path.length() / segment);

    // Road and ground on shared cross-sections.
    Mesh road{"road"}, ground{"hills", false};
    constexpr int columns = static_cast<int>(sizeof offsets / sizeof offsets[0]);
    for (int i = 0; i < sections; i++) {
        const float s0 = static_cast<float>(i) * segment, s1 = s0 + segment;
        const Frame f0 = frame_at(path, s0), f1 = frame_at(path, s1);
        for (int side : {-1, 1})
            for (int k = 0; k + 1 < columns; k++) {
                const float d0 = offsets[k] * static_cast<float>(side), d1 = offsets[k + 1] * static_cast<float>(side);
                auto at = [&](const Frame& f, float s, float d) {
                    const float y = std::fabs(d) <= road_half ? road_height(s) : ground_height(s, d);
                    const Vec3 p = f.centre + f.across * d;
                    return Vec3{p.x, y, p.z};
                };
                const std::array<Vec3, 4> corners = {at(f0, s0, d0), at(f0, s0, d1), at(f1, s1, d1), at(f1, s1, d0)};
                if (k < road_columns) {
                    // u along the road, v across it from the left edge (v 2) to the right (v 62).
                    auto v = [](float d) { return static_cast<float>(bah_road_v) + 32.0f + d * (30.0f / road_half); };
                    constexpr float along = 256.0f / 1600.0f;
                    quad(road, corners, {Uv{s0 * along, v(d0)}, Uv{s0 * along, v(d1)}, Uv{s1 * along, v(d1)}, Uv{s1 * along, v(d0)}},
                         {0, 1, 0});
                } else {
                    quad(ground, corners, {}, {0, 1, 0});
                }
            }
    }

    // Lamps on alternate sides; the key light hangs high over the middle of
    // the flight and comes last.
    Mesh lamps{"lamps"};
    for (int k = 0; k < 9; k++) {
        const float s = 6000.0f + 2600.0f * static_cast<float>(k);
        const Vec3 light = lamp(lamps, path, s, k % 2 ? 1.0f : -1.0f);
        scene.lights.push_back({"lamp " + std::to_string(k + 1), light});
    }
    const Frame key = frame_at(path, key_s);
    scene.lights.push_back({"moon", key.centre + Vec3{0, key_height, 0}});

    // Conifers on the slopes: trunks mapped to the crate band's wood, crowns
    // to the grass band.
    Mesh trunks{"trunks"}, crowns{"crowns"};
    Rng rng(0x7EE5);
    BoxMapping bark{{8, static_cast<float>(bah_crate_v) + 4}, 0.2f};
    for (int t = 0; t < 70; t++) {
        const float s = rng.range(4000, 26000);
        const float d = (rng.uniform() < 0.5f ? -1.0f : 1.0f) * rng.range(1200, 5200);
        const Frame f = frame_at(path, s);
        const Vec3 p = f.centre + f.across * d;
        const float y = ground_height(s, d) - 30;
        const float h = rng.range(700, 1400), r = h * rng.range(0.28f, 0.36f);
        box(trunks, {p.x - 25, y, p.z - 25}, {p.x + 25, y + h * 0.3f, p.z + 25}, bark);
        lathe(crowns, {p.x, y, p.z}, {{0, h}, {r * 0.7f, h * 0.62f}, {r * 0.45f, h * 0.62f}, {r, h * 0.22f}, {0, h * 0.22f}}, 8, 1,
              static_cast<float>(bah_grass_v) + 4, static_cast<float>(bah_grass_v) + 60);
    }

    scene.objects = {std::move(road), std::move(ground), std::move(lamps), std::move(trunks), std::move(crowns)};

    // The flight: low along the road, swaying between the lanes, rising at
    // the end to look down the valley.
    std::vector<CameraKey> keys;
    constexpr int key_count = 7;
    for (int k = 0; k < key_count; k++) {
        const float u = static_cast<float>(k) / (key_count - 1);
        const float s = path_start + (path_end - path_start) * u;
        const Frame f = frame_at(path, s);
        const Frame ahead = frame_at(path, std::min(s + 2500.0f, path.length()));
        const float sway = 180.0f * std::sin(u * 2.5f * pi);
        const float height = 220.0f + 900.0f * u * u * u;
        keys.push_back({f.centre + f.across * sway + Vec3{0, height, 0},
                        ahead.centre + ahead.across * (-sway * 0.5f) + Vec3{0, 150.0f + 200.0f * u, 0},
                        -4.0f * std::sin(u * 2.5f * pi)});
    }
    scene.track = flight("roa", keys, 240, scene.scale, 0.05f);
    check_clearance("roa", scene, 120);
    return scene;
}

} // namespace content

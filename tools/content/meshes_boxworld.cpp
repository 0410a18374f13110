// boxworld: a town of boxes on a grid of streets: towers and stacks of
// crates on paved blocks, crates floating over the crossings, pyramid roofs.
// Drawn with bah: streets map the road band, boxes one 64 x 64 crate tile
// per 2 m cell, paving the riveted plate; the roofs are unmapped.
#include <cmath>
#include <vector>

#include "random.h"
#include "scenes.h"
#include "textures.h"
#include "tracks.h"

namespace content {
namespace {

constexpr float cell = 200;       // 2 m: crates, paving and tower cells
constexpr float block_pitch = 1600;
constexpr float block_half = 500; // blocks of 10 m, streets of 6 m
constexpr int blocks = 5;         // 5 x 5 blocks round the origin
constexpr float extent = block_pitch * 2.5f;
constexpr float crate_v0 = static_cast<float>(bah_crate_v) + 1, crate_v1 = static_cast<float>(bah_crate_v) + 63;

float block_centre(int i) { return (static_cast<float>(i) - (blocks - 1) * 0.5f) * block_pitch; }

// A box whose every face is cut into cells of about `cell`, each mapped once
// onto crate tile `tile` (0 to 3), so towers show rows of panels.
void tiled_box(Mesh& m, Vec3 lo, Vec3 hi, int tile)
{
    BoxMapping mapping;
    mapping.fit = true;
    mapping.fit0 = {static_cast<float>(tile * 64) + 1, crate_v0};
    mapping.fit1 = {static_cast<float>(tile * 64) + 63, crate_v1};
    const int nx = std::max(1, static_cast<int>(std::lround((hi.x - lo.x) / cell)));
    const int ny = std::max(1, static_cast<int>(std::lround((hi.y - lo.y) / cell)));
    const int nz = std::max(1, static_cast<int>(std::lround((hi.z - lo.z) / cell)));
    const float sx = (hi.x - lo.x) / static_cast<float>(nx), sy = (hi.y - lo.y) / static_cast<float>(ny);
    const float sz = (hi.z - lo.z) / static_cast<float>(nz);
    // Each cell is its own small box face: the outer faces of a grid of
    // boxes are the box's faces.
    for (int i = 0; i < nx; i++)
        for (int j = 0; j < ny; j++)
            for (int k = 0; k < nz; k++) {
                unsigned skip = 0;
                if (k > 0)
                    skip |= box_front;
                if (k < nz - 1)
                    skip |= box_back;
                if (i > 0)
                    skip |= box_left;
                if (i < nx - 1)
                    skip |= box_right;
                if (j < ny - 1)
                    skip |= box_top;
                if (j > 0 || lo.y <= 0)
                    skip |= box_bottom; // nothing sees the underside of a box on the ground
                if (skip == 63)
                    continue;
                const Vec3 a{lo.x + sx * static_cast<float>(i), lo.y + sy * static_cast<float>(j), lo.z + sz * static_cast<float>(k)};
                box(m, a, a + Vec3{sx, sy, sz}, mapping, false, skip);
            }
}

// A four-sided pyramid roof on top of the box lo..hi, one flat face a side.
void pyramid(Mesh& m, Vec3 lo, Vec3 hi, float height)
{
    const Vec3 apex{(lo.x + hi.x) * 0.5f, hi.y + height, (lo.z + hi.z) * 0.5f};
    const std::array<Vec3, 4> base = {Vec3{lo.x, hi.y, lo.z}, Vec3{hi.x, hi.y, lo.z}, Vec3{hi.x, hi.y, hi.z}, Vec3{lo.x, hi.y, hi.z}};
    for (size_t i = 0; i < 4; i++) {
        const Vec3 a = base[i], b = base[(i + 1) % 4];
        const Vec3 out = Vec3{(a.x + b.x) * 0.5f - apex.x, 0, (a.z + b.z) * 0.5f - apex.z};
        const int32_t p = m.point(a), q = m.point(b), r = m.point(apex);
        if (dot(cross(m.points[static_cast<size_t>(q)] - m.points[static_cast<size_t>(p)],
                      m.points[static_cast<size_t>(r)] - m.points[static_cast<size_t>(p)]), out) > 0)
            m.face(p, q, r);
        else
            m.face(p, r, q);
    }
}

bool in_block(float v, int& index, float& local)
{
    for (int i = 0; i < blocks; i++)
        if (std::fabs(v - block_centre(i)) < block_half) {
            index = i;
            local = v - block_centre(i);
            return true;
        }
    return false;
}

} // namespace

Scene make_boxworld()
{
    Scene scene;
    scene.scale = 3;
    Rng rng(0xB0C5);

    // What stands on each block: a tower, or crates stacked on a 5 x 5 grid
    // of 2 m cells (heights in crates, 0 = free paving).
    struct Block {
        bool tower;
        float half_x, half_z, height;
        int tile;
        int stacks[5][5];
        bool roof;
    };
    std::vector<Block> plan(blocks * blocks);
    for (Block& b : plan) {
        b.tower = rng.uniform() < 0.45f;
        b.half_x = cell * static_cast<float>(1 + rng.below(2));
        b.half_z = cell * static_cast<float>(1 + rng.below(2));
        b.height = cell * static_cast<float>(4 + rng.below(9));
        b.tile = rng.below(4);
        b.roof = rng.uniform() < 0.5f;
        for (auto& row : b.stacks)
            for (int& h : row)
                h = rng.uniform() < 0.45f ? 1 + rng.below(rng.uniform() < 0.3f ? 4 : 2) : 0;
    }
    Block& square = plan[blocks * blocks / 2]; // an open square in the middle
    square.tower = false;
    for (auto& row : square.stacks)
        for (int& h : row)
            h = 0;

    Mesh streets{"streets"}, paving{"paving"}, towers{"towers"}, crates{"crates"}, roofs{"roofs", false};

    // Ground in 2 m cells: street cells map the road band along their street,
    // crossings plain asphalt, block cells the riveted plate unless a box
    // stands on them.
    const int cells = static_cast<int>(2 * extent / cell);
    for (int i = 0; i < cells; i++)
        for (int k = 0; k < cells; k++) {
            const float x0 = -extent + cell * static_cast<float>(i), z0 = -extent + cell * static_cast<float>(k);
            const float cx = x0 + cell * 0.5f, cz = z0 + cell * 0.5f;
            int bi = 0, bk = 0;
            float lx = 0, lz = 0;
            const bool on_x = in_block(cx, bi, lx), on_z = in_block(cz, bk, lz);
            const std::array<Vec3, 4> corners = {Vec3{x0, 0, z0 + cell}, Vec3{x0 + cell, 0, z0 + cell}, Vec3{x0 + cell, 0, z0},
                                                 Vec3{x0, 0, z0}};
            if (on_x && on_z) {
                const Block& b = plan[static_cast<size_t>(bi * blocks + bk)];
                const int gx = static_cast<int>((lx + block_half) / cell), gz = static_cast<int>((lz + block_half) / cell);
                const bool covered = b.tower ? std::fabs(lx) < b.half_x && std::fabs(lz) < b.half_z : b.stacks[gx][gz] > 0;
                if (!covered)
                    quad(paving, corners, {Uv{65, crate_v0}, Uv{127, crate_v0}, Uv{127, crate_v1}, Uv{65, crate_v1}}, {0, 1, 0});
                continue;
            }
            if (!on_x && !on_z) {
                const float v0 = static_cast<float>(bah_road_v) + 12, v1 = static_cast<float>(bah_road_v) + 26;
                quad(streets, corners, {Uv{0, v0}, Uv{60, v0}, Uv{60, v1}, Uv{0, v1}}, {0, 1, 0});
                continue;
            }
            // A street cell: v across the street from its edge, u along it.
            const float street_centre_x = std::round(cx / block_pitch - 0.5f) * block_pitch + block_pitch * 0.5f;
            const float street_centre_z = std::round(cz / block_pitch - 0.5f) * block_pitch + block_pitch * 0.5f;
            auto across_v = [](float offset) { return static_cast<float>(bah_road_v) + 32.0f + offset * (30.0f / 300.0f); };
            constexpr float along = 256.0f / 1600.0f;
            if (on_x) { // street runs along x
                const float a = z0 + cell - street_centre_z, b = z0 - street_centre_z;
                quad(streets, corners, {Uv{x0 * along, across_v(a)}, Uv{(x0 + cell) * along, across_v(a)},
                                        Uv{(x0 + cell) * along, across_v(b)}, Uv{x0 * along, across_v(b)}}, {0, 1, 0});
            } else { // street runs along z
                const float a = x0 - street_centre_x, b = x0 + cell - street_centre_x;
                quad(streets, corners, {Uv{(z0 + cell) * along, across_v(a)}, Uv{(z0 + cell) * along, across_v(b)},
                                        Uv{z0 * along, across_v(b)}, Uv{z0 * along, across_v(a)}}, {0, 1, 0});
            }
        }

    for (int bi = 0; bi < blocks; bi++)
        for (int bk = 0; bk < blocks; bk++) {
            const Block& b = plan[static_cast<size_t>(bi * blocks + bk)];
            const float cx = block_centre(bi), cz = block_centre(bk);
            if (b.tower) {
                const Vec3 lo{cx - b.half_x, 0, cz - b.half_z}, hi{cx + b.half_x, b.height, cz + b.half_z};
                tiled_box(towers, lo, hi, b.tile);
                if (b.roof)
                    pyramid(roofs, lo, hi, b.half_x * 0.9f);
                continue;
            }
            for (int gx = 0; gx < 5; gx++)
                for (int gz = 0; gz < 5; gz++)
                    if (b.stacks[gx][gz] > 0) {
                        const float x0 = cx - block_half + cell * static_cast<float>(gx), z0 = cz - block_half + cell * static_cast<float>(gz);
                        tiled_box(crates, {x0 + 8, 0, z0 + 8}, {x0 + cell - 8, cell * static_cast<float>(b.stacks[gx][gz]), z0 + cell - 8},
                                  (gx + gz + bi) % 4);
                    }
        }

    // The flight starts in the open square under the key light and looks
    // away from it, so that the faces it sees are lit: south, west along a
    // street, south again, then up to look down over the town.
    const std::vector<CameraKey> keys = {
        {{0, 280, 350}, {-300, 300, -2500}},
        {{-150, 330, -750}, {-2500, 350, -1700}},
        {{-1500, 380, -800}, {-4000, 400, -1500}},
        {{-2400, 600, -1700}, {-2600, 500, -4000}},
        {{-2000, 1800, -2800}, {-900, 300, -4200}},
        {{-600, 3000, -1200}, {0, 0, -3600}},
    };
    const Path camera_path({keys[0].position, keys[1].position, keys[2].position, keys[3].position, keys[4].position, keys[5].position});

    // Crates floating over the crossings, clear of the flight.
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++) {
            const float x = -2400 + 1600 * static_cast<float>(i), z = -2400 + 1600 * static_cast<float>(k);
            const float y = 600 + 300 * static_cast<float>((i * 3 + k) % 4);
            bool clear = true;
            for (float s = 0; s < camera_path.length(); s += 100)
                if (length(camera_path.at(s) - Vec3{x, y, z}) < 700)
                    clear = false;
            if (clear)
                tiled_box(crates, {x - 150, y - 150, z - 150}, {x + 150, y + 150, z + 150}, (i + k) % 4);
        }

    scene.objects = {std::move(streets), std::move(paving), std::move(towers), std::move(crates), std::move(roofs)};

    // Lamps over four crossings and the square; the key light hangs high
    // over the start of the flight, behind the camera for most of it.
    for (float x : {-2400.0f, 2400.0f})
        for (float z : {-2400.0f, 2400.0f})
            scene.lights.push_back({"crossing", {x, 900, z}});
    scene.lights.push_back({"square", {0, 500, 0}});
    scene.lights.push_back({"sun", {-1000, 3600, -800}});

    scene.track = flight("boxworld", keys, 240, scene.scale, 0.08f);
    check_clearance("boxworld", scene, 120);
    return scene;
}

} // namespace content

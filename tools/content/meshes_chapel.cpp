// chapel3: a nave of 12 x 34 m under a wooden barrel vault, with columns,
// pews, a raised chancel with its altar, stained-glass windows and three
// chandeliers. Scene 1 draws object i with texture i mod 9 (ashwood,
// brume4, brume4, plinta, brume5, ashwood, text01, kirke, bah), so the
// objects come in the order that gives each its material.
#include <cmath>
#include <stdexcept>

#include "scenes.h"
#include "textures.h"
#include "tracks.h"

namespace content {
namespace {

constexpr float pi = 3.14159265f;

// Nave: x from -half_width to half_width, z from 0 to nave_length, walls to
// wall_top, a semicircular vault above.
constexpr float half_width = 600, nave_length = 3400, wall_top = 900, frieze_bottom = 800;
constexpr float vault_radius = half_width;
constexpr float chancel_z = 2700;         // the chancel floor starts here
constexpr float recess = 40;              // windows sit this far behind the wall face
constexpr float window_zs[] = {600, 1000, 1400, 1800, 2200, 2600};
constexpr float column_x = 540, column_radius = 45;

enum class Texture { ashwood, brume4, plinta, brume5, text01, kirke, bah };

// Texture of object i in scene 1.
Texture texture_of(size_t i)
{
    constexpr Texture order[9] = {Texture::ashwood, Texture::brume4, Texture::brume4, Texture::plinta, Texture::brume5,
                                  Texture::ashwood, Texture::text01, Texture::kirke, Texture::bah};
    return order[i % 9];
}

// A wall opening: cells [i0, i1) x [j0, j1) of a wall grid, with a pane set
// `recess` behind it and four reveals round it.
struct Opening {
    int i0, i1, j0, j1;
    Uv uv0, uv1; // pane texture rectangle
};

// A flat wall of cells of `cell` units from its top-left corner, with
// openings cut out. Faces the side that right x down points to.
void wall(Mesh& stone, Mesh& panes, Mesh& reveals, Vec3 tl, Vec3 right_unit, Vec3 down_unit, int nu, int nv, float cell,
          float texels_per_unit, const std::vector<Opening>& openings)
{
    const Vec3 right = right_unit * (cell * static_cast<float>(nu)), down = down_unit * (cell * static_cast<float>(nv));
    const float tu = cell * static_cast<float>(nu) * texels_per_unit, tv = cell * static_cast<float>(nv) * texels_per_unit;
    grid(stone, tl, right, down, nu, nv, {0, 0}, {tu, tv}, [&](int i, int j) {
        for (const Opening& o : openings)
            if (i >= o.i0 && i < o.i1 && j >= o.j0 && j < o.j1)
                return false;
        return true;
    });
    const Vec3 inward = normalised(cross(right_unit, down_unit)); // toward the viewer
    const Vec3 back = inward * -recess;
    for (const Opening& o : openings) {
        auto at = [&](int i, int j) { return tl + right_unit * (cell * static_cast<float>(i)) + down_unit * (cell * static_cast<float>(j)); };
        const Vec3 a = at(o.i0, o.j0), b = at(o.i1, o.j0), c = at(o.i1, o.j1), d = at(o.i0, o.j1);
        quad(panes, {a + back, b + back, c + back, d + back},
             {Uv{o.uv0.u, o.uv0.v}, Uv{o.uv1.u, o.uv0.v}, Uv{o.uv1.u, o.uv1.v}, Uv{o.uv0.u, o.uv1.v}}, inward);
        const float depth = recess * texels_per_unit;
        auto reveal = [&](Vec3 p, Vec3 q, Vec3 facing) {
            const float span = length(q - p) * texels_per_unit;
            quad(reveals, {p, q, q + back, p + back}, {Uv{0, 0}, Uv{span, 0}, Uv{span, depth}, Uv{0, depth}}, facing);
        };
        reveal(a, b, down_unit);          // head, facing down
        reveal(d, c, down_unit * -1.0f);  // sill, facing up
        reveal(a, d, right_unit);         // left jamb, facing right
        reveal(b, c, right_unit * -1.0f); // right jamb, facing left
    }
}

// The half-disc over an end wall (the vault's lunette) as rings round the
// vault's axis, with a fan window of radius `window_r` recessed behind it.
// `right` is the viewer's right along the wall (+x or -x).
void lunette(Mesh& stone, Mesh& panes, Mesh& reveals, float z, float right, float window_r)
{
    constexpr int segments = 16;
    const Vec3 centre{0, wall_top, z};
    const Vec3 inward{0, 0, right > 0 ? -1.0f : 1.0f};
    const Vec3 back = inward * -recess;
    constexpr float tex = 256.0f / 200.0f;
    auto at = [&](float r, float a) { return centre + Vec3{right * r * std::cos(pi - a), r * std::sin(a), 0}; };
    auto stone_uv = [&](Vec3 p) { return Uv{(p.x * right + half_width) * tex, (wall_top + vault_radius - p.y) * tex}; };
    const std::array<float, 4> rings = {window_r, window_r + 100, window_r + 200, vault_radius};
    for (int s = 0; s < segments; s++) {
        const float a0 = pi * static_cast<float>(s) / segments, a1 = pi * static_cast<float>(s + 1) / segments;
        for (size_t r = 0; r + 1 < rings.size(); r++) {
            const Vec3 p0 = at(rings[r], a0), p1 = at(rings[r], a1), p2 = at(rings[r + 1], a1), p3 = at(rings[r + 1], a0);
            quad(stone, {p0, p1, p2, p3}, {stone_uv(p0), stone_uv(p1), stone_uv(p2), stone_uv(p3)}, inward);
        }
        // The pane: the upper half of the rose in the stained glass.
        auto rose = [&](Vec3 p) { return Uv{128.0f + 62.0f * (p.x * right) / window_r, 92.0f - 62.0f * (p.y - wall_top) / window_r}; };
        const Vec3 q0 = centre + back, q1 = at(window_r, a0) + back, q2 = at(window_r, a1) + back;
        const int32_t c0 = panes.point(q0, rose(centre)), c1 = panes.point(q1, rose(at(window_r, a0))),
                      c2 = panes.point(q2, rose(at(window_r, a1)));
        if (dot(cross(q1 - q0, q2 - q0), inward) > 0)
            panes.face(c0, c1, c2);
        else
            panes.face(c0, c2, c1);
        // Reveal: the curved jamb, facing the window's centre.
        const Vec3 r0 = at(window_r, a0), r1 = at(window_r, a1);
        const Vec3 mid = (r0 + r1) * 0.5f;
        const float span = window_r * (a1 - a0) * tex;
        quad(reveals, {r0, r1, r1 + back, r0 + back}, {Uv{0, 0}, Uv{span, 0}, Uv{span, recess * tex}, Uv{0, recess * tex}},
             centre - mid);
    }
    // The sill under the fan window.
    const Vec3 l = at(window_r, 0), r = at(window_r, pi);
    quad(reveals, {l, r, r + back, l + back}, {Uv{0, 0}, Uv{2 * window_r * tex, 0}, Uv{2 * window_r * tex, recess * tex}, Uv{0, recess * tex}},
         {0, 1, 0});
}

void vault(Mesh& m)
{
    constexpr int segments = 24, cells = 34;
    constexpr float along = 256.0f / 400.0f, around = 256.0f / 200.0f;
    for (int s = 0; s < segments; s++) {
        const float a0 = pi * static_cast<float>(s) / segments, a1 = pi * static_cast<float>(s + 1) / segments;
        for (int c = 0; c < cells; c++) {
            const float z0 = nave_length * static_cast<float>(c) / cells, z1 = nave_length * static_cast<float>(c + 1) / cells;
            auto at = [&](float a, float z) { return Vec3{vault_radius * std::cos(a), wall_top + vault_radius * std::sin(a), z}; };
            const Vec3 mid = at((a0 + a1) * 0.5f, z0);
            quad(m, {at(a0, z0), at(a0, z1), at(a1, z1), at(a1, z0)},
                 {Uv{z0 * along, a0 * vault_radius * around}, Uv{z1 * along, a0 * vault_radius * around},
                  Uv{z1 * along, a1 * vault_radius * around}, Uv{z0 * along, a1 * vault_radius * around}},
                 Vec3{0, wall_top, z0} - mid);
        }
    }
}

// A column of marble: base, shaft in drums of 100 units, capital.
void column(Mesh& m, float x, float z)
{
    std::vector<std::array<float, 2>> profile = {{0, wall_top}, {72, wall_top}, {72, wall_top - 30}, {column_radius, wall_top - 60}};
    for (float y = wall_top - 100; y > 80; y -= 100)
        profile.push_back({column_radius, y});
    for (const auto& p : std::vector<std::array<float, 2>>{{column_radius, 70}, {62, 55}, {62, 0}, {0, 0}})
        profile.push_back(p);
    lathe(m, {x, 0, z}, profile, 12, 1, 0, 256);
}

// A pew of seat, back and two end boards, seen from the aisle at x = 0.
void pew(Mesh& m, float x0, float x1, float z)
{
    BoxMapping wood{{0, 0}, 256.0f / 160.0f};
    wood.max_cell = 100;
    box(m, {x0, 42, z}, {x1, 50, z + 45}, wood);          // seat
    box(m, {x0, 50, z + 42}, {x1, 100, z + 48}, wood);    // back
    box(m, {x0 - 6, 0, z - 2}, {x0, 104, z + 50}, wood);  // end boards
    box(m, {x1, 0, z - 2}, {x1 + 6, 104, z + 50}, wood);
    box(m, {x0, 10, z + 20}, {x1, 16, z + 26}, wood);     // foot rail
}

// A crown chandelier of bronze: a hoop of candles on four chains from a hub
// that hangs from the vault's crown.
void chandelier(Mesh& m, float z)
{
    const float v0 = static_cast<float>(bah_bronze_v) + 2, v1 = static_cast<float>(bah_bronze_v) + 62;
    constexpr float hoop_y = 720, hoop_r = 130, tube = 9, hub_y = 900;
    std::vector<std::array<float, 2>> ring; // the tube's cross-section, clockwise from its top
    for (int k = 0; k <= 8; k++) {
        const float phi = 0.5f * pi - 2.0f * pi * static_cast<float>(k) / 8.0f;
        ring.push_back({hoop_r + tube * std::cos(phi), hoop_y + tube * std::sin(phi)});
    }
    lathe(m, {0, 0, z}, ring, 20, 3, v0, v1);
    BoxMapping bronze{{0, v0}, 0.5f};
    for (int k = 0; k < 8; k++) {
        const float a = 2 * pi * static_cast<float>(k) / 8;
        const float cx = hoop_r * std::cos(a), cz = z + hoop_r * std::sin(a);
        box(m, {cx - 5, hoop_y + tube, cz - 5}, {cx + 5, hoop_y + tube + 36, cz + 5}, bronze); // candles
        if (k % 2 == 0)
            capsule(m, {cx, hoop_y + tube, cz}, {0, hub_y, z}, 3, 3, 4, v0, v1); // chains
    }
    box(m, {-4, hub_y, z - 4}, {4, wall_top + vault_radius, z + 4}, bronze);
}

void candlestick(Mesh& m, Vec3 at, float height)
{
    const float v0 = static_cast<float>(bah_bronze_v) + 2, v1 = static_cast<float>(bah_bronze_v) + 62;
    const float h = height;
    lathe(m, at, {{0, h}, {14, h}, {14, h - 8}, {5, h - 14}, {5, h * 0.3f}, {12, h * 0.25f}, {5, h * 0.2f}, {5, 10},
                  {26, 6}, {26, 0}, {0, 0}},
          10, 1, v0, v1);
    BoxMapping wax{{0, v0}, 0.4f};
    box(m, at + Vec3{-4, h, -4}, at + Vec3{4, h + 24, 4}, wax);
}

} // namespace

Scene make_chapel()
{
    Scene scene;
    scene.scale = 5;
    constexpr float stone_tex = 256.0f / 200.0f;
    constexpr int wall_cells = static_cast<int>(nave_length / 100);

    // Side walls below the frieze, each with six windows two cells wide
    // from 300 to 700 (rows 1 to 4 from the top at 800).
    Mesh wall_left{"wall left"}, wall_right{"wall right"}, windows_left{"windows left"}, windows_right{"windows right"};
    Mesh reveals{"ribs and reveals"};
    auto side_openings = [](bool mirrored) {
        std::vector<Opening> out;
        for (float zc : window_zs) {
            const float z = mirrored ? nave_length - zc : zc;
            const int i = static_cast<int>(z / 100) - 1;
            out.push_back({i, i + 2, 1, 5, {0, 0}, {256, 512}});
        }
        return out;
    };
    wall(wall_left, windows_left, reveals, {-half_width, frieze_bottom, 0}, {0, 0, 1}, {0, -1, 0}, wall_cells, 8, 100, stone_tex,
         side_openings(false));
    wall(wall_right, windows_right, reveals, {half_width, frieze_bottom, nave_length}, {0, 0, -1}, {0, -1, 0}, wall_cells, 8, 100,
         stone_tex, side_openings(true));

    // The frieze: the walls' top band, lettered along its nave_length.
    Mesh frieze{"frieze"};
    grid(frieze, {-half_width, wall_top, 0}, {0, 0, nave_length}, {0, -(wall_top - frieze_bottom), 0}, wall_cells, 1, {0, 1}, {nave_length * 0.64f, 63});
    grid(frieze, {half_width, wall_top, nave_length}, {0, 0, -nave_length}, {0, -(wall_top - frieze_bottom), 0}, wall_cells, 1, {0, 1}, {nave_length * 0.64f, 63});

    // End walls: the entrance (facing +z, the viewer's right is -x) with
    // its door, the east wall (facing -z) with three lancets; fan windows in
    // both lunettes.
    Mesh end_walls{"end walls"}, door{"door, lectern and rail"};
    wall(end_walls, door, reveals, {half_width, wall_top, 0}, {-1, 0, 0}, {0, -1, 0}, 12, 9, 100, stone_tex,
         {{5, 7, 5, 9, {0, 0}, {256, 512}}});
    wall(end_walls, windows_right, reveals, {-half_width, wall_top, nave_length}, {1, 0, 0}, {0, -1, 0}, 12, 9, 100, stone_tex,
         {{5, 7, 1, 7, {0, 0}, {256, 768}}, {2, 4, 2, 6, {0, 0}, {256, 512}}, {8, 10, 2, 6, {0, 0}, {256, 512}}});
    lunette(end_walls, windows_right, reveals, 0, -1, 300);
    lunette(end_walls, windows_right, reveals, nave_length, 1, 300);

    // Stone ribs across the vault above every pair of columns.
    BoxMapping rib_stone{{0, 0}, stone_tex};
    for (float z = 400; z < nave_length - 300; z += 400)
        arch_band(reveals, {0, wall_top, z}, vault_radius - 22, 44, 24, rib_stone);

    Mesh vault_mesh{"vault"};
    vault(vault_mesh);

    // The nave floor stops where the chancel platform begins.
    Mesh floor{"floor"};
    constexpr float tiles = 256.0f / 200.0f;
    grid(floor, {-half_width, 0, chancel_z}, {2 * half_width, 0, 0}, {0, 0, -chancel_z}, 12, static_cast<int>(chancel_z / 100),
         {0, 0}, {2 * half_width * tiles, chancel_z * tiles});
    Mesh chancel{"chancel"};
    BoxMapping step_tiles{{0, 0}, tiles};
    step_tiles.max_cell = 100;
    box(chancel, {-half_width, 0, chancel_z}, {half_width, 25, nave_length}, step_tiles);
    box(chancel, {-half_width, 25, chancel_z + 150}, {half_width, 50, nave_length}, step_tiles);

    // Marble: the columns (unmapped: the texture follows their normals), the
    // altar block and the font by the door.
    Mesh columns_left{"columns left and altar", false}, columns_right{"columns right and font", false};
    for (float z = 400; z < nave_length - 300; z += 400) {
        column(columns_left, -column_x, z);
        column(columns_right, column_x, z);
    }
    BoxMapping plain{};
    plain.max_cell = 100;
    box(columns_left, {-170, 50, 3000}, {170, 150, 3110}, plain, false, box_front); // the plaque is its front
    box(columns_left, {-190, 150, 2985}, {190, 162, 3125}, plain); // mensa
    lathe(columns_right, {-330, 0, 380}, {{0, 110}, {70, 110}, {78, 100}, {62, 70}, {30, 55}, {26, 15}, {50, 8}, {50, 0}, {0, 0}}, 14, 1, 0, 256);

    // The altar's front panel carries the plaque; the frieze is lettered.
    Mesh plaques{"plaques"};
    grid(plaques, {-170, 150, 3000}, {340, 0, 0}, {0, -100, 0}, 3, 1, {10, 72}, {246, 250});

    Mesh pews_left{"pews left"}, pews_right{"pews right"};
    for (float z = 960; z <= 2350; z += 115) {
        pew(pews_left, -430, -90, z);
        pew(pews_right, 90, 430, z);
    }
    BoxMapping wood{{0, 0}, 256.0f / 160.0f};
    wood.max_cell = 100;
    box(door, {280, 50, 2820}, {340, 150, 2870}, wood); // lectern
    box(door, {270, 150, 2810}, {350, 158, 2880}, wood);
    for (float x0 : {-520.0f, 100.0f}) {
        box(door, {x0, 78, 2650}, {x0 + 420, 90, 2670}, wood); // rail
        for (float x = x0 + 10; x < x0 + 420; x += 70)
            box(door, {x, 0, 2654}, {x + 10, 78, 2666}, wood);
    }

    Mesh chandeliers{"chandeliers"}, candlesticks{"candlesticks"};
    for (float z : {900.0f, 1700.0f, 2500.0f})
        chandelier(chandeliers, z);
    for (float x : {-110.0f, 110.0f})
        candlestick(candlesticks, {x, 162, 3055}, 60);
    for (float x : {-440.0f, 440.0f})
        candlestick(candlesticks, {x, 50, 2950}, 170);

    // Texture order: each group of nine takes ashwood, brume4, brume4,
    // plinta, brume5, ashwood, text01, kirke, bah.
    const std::vector<std::pair<Mesh*, Texture>> order = {
        {&vault_mesh, Texture::ashwood}, {&wall_left, Texture::brume4}, {&wall_right, Texture::brume4},
        {&floor, Texture::plinta}, {&columns_left, Texture::brume5}, {&pews_left, Texture::ashwood},
        {&frieze, Texture::text01}, {&windows_left, Texture::kirke}, {&chandeliers, Texture::bah},
        {&pews_right, Texture::ashwood}, {&end_walls, Texture::brume4}, {&reveals, Texture::brume4},
        {&chancel, Texture::plinta}, {&columns_right, Texture::brume5}, {&door, Texture::ashwood},
        {&plaques, Texture::text01}, {&windows_right, Texture::kirke}, {&candlesticks, Texture::bah},
    };
    for (size_t i = 0; i < order.size(); i++) {
        if (texture_of(i) != order[i].second)
            throw std::logic_error("chapel object " + order[i].first->name + " would get the wrong texture");
        scene.objects.push_back(*order[i].first);
    }

    // Candles, two chandeliers and, last, the west chandelier: the key
    // light, which lights the pews' backs and the chancel seen from the door.
    scene.lights = {
        {"candle left", {-110, 200, 3055}},  {"candle right", {110, 200, 3055}},
        {"candelabrum left", {-440, 238, 2950}}, {"candelabrum right", {440, 238, 2950}},
        {"chandelier east", {0, 570, 2500}}, {"chandelier centre", {0, 570, 1700}},
        {"chandelier west", {0, 570, 900}},
    };

    scene.track = flight("chapel3",
                         {
                             {{0, 160, 120}, {0, 260, 1500}},
                             {{0, 170, 700}, {0, 300, 2200}},
                             {{60, 260, 1250}, {-200, 350, 2600}},
                             {{250, 380, 2050}, {-100, 250, 3200}},
                             {{320, 420, 2500}, {-450, 450, 2900}},
                             {{0, 520, 2880}, {-600, 520, 2000}},
                             {{-300, 650, 2900}, {200, 750, 1500}},
                             {{-250, 950, 2300}, {0, 1100, 0}},
                             {{-260, 1050, 1450}, {300, 900, 200}},
                             {{350, 780, 1150}, {-500, 650, 700}},
                             {{180, 420, 250}, {-80, 350, 2800}},
                         },
                         840, scene.scale);
    check_clearance("chapel3", scene, 120);
    return scene;
}

} // namespace content

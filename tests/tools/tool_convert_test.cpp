// veda2scene run for real on models nobody here wrote (Debian's
// assimp-testmodels) and on small fixtures: the files load with the engine's
// readers without a message, with the importer's counts, the engine's axes
// and winding, the camera sampled at the frame clock's rate, the engine's
// limits, and clean failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>

#include "core/console.h"
#include "scene/renderlist.h"
#include "scene/scene.h"
#include "support/machine_harness.h"
#include "tool_run.h"

namespace {

using tooltest::run_tool;

// The converter is built only where the Open Asset Import Library is installed.
class ToolConvert : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tooltest::exists(support::built_program("veda2scene")))
            GTEST_SKIP() << "veda2scene is not built (libassimp-dev is missing)";
    }
};

// What the engine's readers make of the files, read in a child process so
// that a reader's stop cannot end the test.
struct Loaded {
    bool clean = false;       // read without any message of the engine
    std::string console;
    int objects = 0, faces = 0, points = 0, lights = 0, mapped = 0, frames = -1;
};

Loaded load_with_engine(const std::string& scene, const std::string& track = "")
{
    support::boot_machine();
    auto child = support::run_in_child([&] {
        EngineSettings.scenescale = 1.0f;
        read32dfile(scene.c_str());
        for (int32_t i = 0; i < numobjects; i++)
            prepobject(i);
        int mapped = 0;
        for (int32_t i = 0; i < numobjects; i++)
            mapped += objects[i].hasuv;
        const int frames = track.empty() ? -1 : readtjafile(track.c_str());
        conprintf("loaded %d %d %d %d %d %d\n", numobjects, totalface, totalpoint, numomnilights, mapped, frames);
    });
    Loaded out;
    out.console = child.console;
    std::smatch m;
    const std::regex report("^loaded (\\d+) (\\d+) (\\d+) (\\d+) (\\d+) (-?\\d+)\n$");
    if (child.returned && std::regex_match(child.console, m, report)) {
        out.clean = true;
        out.objects = std::stoi(m[1]);
        out.faces = std::stoi(m[2]);
        out.points = std::stoi(m[3]);
        out.lights = std::stoi(m[4]);
        out.mapped = std::stoi(m[5]);
        out.frames = std::stoi(m[6]);
    }
    return out;
}

struct Imported {
    int objects = -1, triangles = -1, points = -1;
};

Imported imported(const std::string& out)
{
    Imported counts;
    std::smatch m;
    if (std::regex_search(out, m, std::regex("placed as (\\d+) objects, (\\d+) triangles, (\\d+) points"))) {
        counts.objects = std::stoi(m[1]);
        counts.triangles = std::stoi(m[2]);
        counts.points = std::stoi(m[3]);
    }
    return counts;
}

struct Model {
    const char* file;
    const char* fit;   // scene size in file units
    bool camera;       // the file has a camera, so a track is written
    int mapped;        // objects with texture coordinates
};

// Real models: every file loads cleanly with what the importer reported, and
// the inspector draws a picture of each (checked by eye while making this;
// here: something of it is lit, and not everything).
TEST_F(ToolConvert, RealModelsLoadInTheEngineWithTheImportersCounts)
{
    const Model models[] = {
        {"3DS/TargetCameraAnim.3ds", "", true, 1},
        {"3DS/CameraRollAnimWithChildObject.3ds", "", true, 2},
        {"3DS/test1.3ds", "400", false, 9},
        {"3DS/fels.3ds", "400", false, 0},
        {"3DS/cubes_with_alpha.3DS", "", false, 5},
        {"OBJ/spider.obj", "", false, 19},
        {"OBJ/WusonOBJ.obj", "600", false, 1},
        {"OBJ/box.obj", "300", false, 0},
    };
    if (tooltest::model("OBJ/spider.obj").empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    for (const Model& m : models) {
        support::TempDir dir;
        std::vector<std::string> args{tooltest::model(m.file), "--output", "scene.32d"};
        if (*m.fit)
            args.insert(args.end(), {"--fit", m.fit});
        auto result = run_tool("veda2scene", args, dir.path());
        ASSERT_EQ(result.exit_code, 0) << m.file << "\n" << result.out << result.err;
        const Imported counts = imported(result.out);
        ASSERT_GT(counts.triangles, 0) << result.out;
        EXPECT_EQ(tooltest::exists(dir.file("scene.tja")), m.camera) << m.file;

        const Loaded loaded = load_with_engine(dir.file("scene.32d"), m.camera ? dir.file("scene.tja") : "");
        ASSERT_TRUE(loaded.clean) << m.file << ": " << loaded.console;
        EXPECT_EQ(loaded.objects, counts.objects) << m.file;
        EXPECT_EQ(loaded.faces, counts.triangles) << m.file;
        EXPECT_EQ(loaded.points, counts.points) << m.file;
        EXPECT_EQ(loaded.mapped, m.mapped) << m.file;
        if (m.camera) {
            EXPECT_GT(loaded.frames, 1) << m.file << ": an animated camera";
        }

        std::vector<std::string> inspect{"scene.32d", "--preview", "preview.png"};
        if (m.camera) {
            inspect.insert(inspect.begin() + 1, "scene.tja");
        }
        auto preview = run_tool("vedainspect", inspect, dir.path());
        ASSERT_EQ(preview.exit_code, 0) << m.file << "\n" << preview.out;
        tooltest::Image image;
        ASSERT_TRUE(tooltest::read_image(dir.file("preview.png"), image)) << m.file;
        EXPECT_GT(tooltest::lit_share(image), 0.01) << m.file;
        EXPECT_LT(tooltest::lit_share(image), 0.99) << m.file;
    }
}

// The 3DS camera comes from the file's own key frames: position and target
// keys joined by straight lines, sampled 18.2 times a second, in the engine's
// axes (x, y, z) = the file's (x, z, y).
TEST_F(ToolConvert, AnimatedCameraIsSampledAtTheFrameClocksRate)
{
    if (tooltest::model("3DS/TargetCameraAnim.3ds").empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    support::TempDir dir;
    auto result = run_tool("veda2scene", {tooltest::model("3DS/TargetCameraAnim.3ds"), "--scale", "2"}, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The key framer runs frames 0 to 300 (10 s); the camera rises from 0 to
    // 85.418 (file z) by frame 30, and its target keys run from x 14.429 to
    // 100.41 between frames 30 and 60.
    const std::string track = tooltest::read_bytes(dir.file("TargetCameraAnim.tja"));
    ASSERT_EQ(track.substr(0, 9), "TJA-File.");
    int32_t frames;
    std::memcpy(&frames, track.data() + 9, 4);
    EXPECT_EQ(frames, 183) << "10 s at 18.2 a second, and the frame at 0";
    ASSERT_EQ(track.size(), 13u + 28u * 183u);
    auto record = [&](int k, int field) {
        float v;
        std::memcpy(&v, track.data() + 13 + 28 * k + 4 * field, 4);
        return v;
    };
    // File coordinates: first = x, second = z, third = y of the engine.
    EXPECT_NEAR(record(0, 0), -65.8677f * 2, 1e-3);
    EXPECT_NEAR(record(0, 1), 16.1213f * 2, 1e-3) << "engine z is 3DS y";
    EXPECT_NEAR(record(0, 2), 0.0f, 1e-3) << "engine y (up) is 3DS z";
    const double at18 = 18.0 / 18.2 * 30.0; // the 3DS frame of track frame 18
    EXPECT_NEAR(record(18, 2), 85.41814 * at18 / 30.0 * 2, 2e-3);
    // The view points at the target: direction (14.429 + 65.868, 28.216 - 16.121, 0) at frame 0.
    const float dx = record(0, 3) - record(0, 0), dz = record(0, 4) - record(0, 1), dy = record(0, 5) - record(0, 2);
    EXPECT_NEAR(dz / dx, (28.2159 - 16.1213) / (14.4292 + 65.8677), 1e-4);
    EXPECT_NEAR(dy, 0.0f, 1e-3);
    EXPECT_EQ(record(100, 6), 0.0f) << "no roll";
}

TEST_F(ToolConvert, CameraRollFollowsTheRollKeys)
{
    if (tooltest::model("3DS/CameraRollAnim.3ds").empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    support::TempDir dir;
    ASSERT_EQ(run_tool("veda2scene", {tooltest::model("3DS/CameraRollAnim.3ds")}, dir.path()).exit_code, 0);
    const std::string track = tooltest::read_bytes(dir.file("CameraRollAnim.tja"));
    ASSERT_GT(track.size(), 13u + 28u * 100u);
    auto roll = [&](int k) {
        float v;
        std::memcpy(&v, track.data() + 13 + 28 * k + 24, 4);
        return v;
    };
    // Keys: -0.0532 degrees at frame 0, -77.3054 at frame 120 (4 s), counter-clockwise in 3DS.
    EXPECT_NEAR(roll(0), 0.0532f, 1e-4);
    const double frame36 = 36.0 / 18.2 * 30.0;
    EXPECT_NEAR(roll(36), -(-0.0532355 + (-77.3054428 + 0.0532355) * frame36 / 120.0), 1e-3);
    EXPECT_NEAR(roll(100), 77.3054f, 1e-3) << "held after the last key";
}

// A fixture with one triangle, counter-clockwise toward +z (its front) in
// the importer's right-handed y-up axes.
constexpr const char* triangle_obj = "v 1 2 3\nv 4 2 3\nv 1 5 3\nf 1 2 3\n";

TEST_F(ToolConvert, PositionsTakeTheEnginesAxesAndScale)
{
    support::TempDir dir;
    tooltest::write_bytes(dir.file("tri.obj"), triangle_obj);
    struct Case {
        std::vector<std::string> options;
        float x, y, z; // engine world position of the first point
    };
    const Case cases[] = {
        {{"--scale", "2"}, 2, 4, -6},            // y up, right-handed: z mirrored
        {{"--scale", "2", "--up", "z"}, 2, 6, 4}, // z up: the file's z is the engine's y
        {{"--fit", "6"}, 2, 4, -6},              // 3 units across, fitted to 6
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"tri.obj"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(run_tool("veda2scene", args, dir.path()).exit_code, 0);
        support::boot_machine();
        auto child = support::run_in_child([&] {
            EngineSettings.scenescale = 1.0f;
            read32dfile(dir.file("tri.32d").c_str());
            const SceneObject& o = objects[0];
            conprintf("%g %g %g | %d %d %d", double(o.x[0]), double(o.y[0]), double(o.z[0]), o.pa[0], o.pb[0], o.pc[0]);
        });
        char expected[96];
        std::snprintf(expected, sizeof expected, "%g %g %g | 0 2 1", double(c.x), double(c.y), double(c.z));
        EXPECT_EQ(child.console, expected) << "front faces run clockwise for the engine: corners 2 and 3 swap";
    }
}

// Seen from its front, the converted triangle is drawn; reversed, it is culled.
TEST_F(ToolConvert, FrontFacesStayFrontFaces)
{
    support::TempDir dir;
    tooltest::write_bytes(dir.file("front.obj"), triangle_obj);
    tooltest::write_bytes(dir.file("back.obj"), "v 1 2 3\nv 4 2 3\nv 1 5 3\nf 1 3 2\n");
    for (const char* name : {"front", "back"}) {
        ASSERT_EQ(run_tool("veda2scene", {std::string(name) + ".obj", "--fit", "300"}, dir.path()).exit_code, 0);
        // The automatic camera looks from the engine's -z side, the source's +z: the triangle's front.
        auto preview = run_tool("vedainspect", {std::string(name) + ".32d", "--preview", "p.png"}, dir.path());
        ASSERT_EQ(preview.exit_code, 0) << preview.out;
        tooltest::Image image;
        ASSERT_TRUE(tooltest::read_image(dir.file("p.png"), image));
        if (std::string(name) == "front")
            EXPECT_GT(tooltest::lit_share(image), 0.02);
        else
            EXPECT_EQ(tooltest::lit_share(image), 0.0);
    }
}

std::string many_objects_obj(int count)
{
    std::ostringstream obj;
    for (int i = 0; i < count; i++)
        obj << "o part" << i << "\nv " << i << " 0 0\nv " << i + 1 << " 0 0\nv " << i << " 1 0\nf " << 3 * i + 1 << ' '
            << 3 * i + 2 << ' ' << 3 * i + 3 << '\n';
    return obj.str();
}

// A grid of side n: n x n points, 2 (n - 1)^2 triangles.
std::string grid_obj(int n)
{
    std::ostringstream obj;
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            obj << "v " << x << ' ' << y << " 0\n";
    for (int y = 0; y + 1 < n; y++)
        for (int x = 0; x + 1 < n; x++) {
            const int a = y * n + x + 1, b = a + 1, c = a + n, d = c + 1;
            obj << "f " << a << ' ' << b << ' ' << d << "\nf " << a << ' ' << d << ' ' << c << '\n';
        }
    return obj.str();
}

TEST_F(ToolConvert, WhatTheEngineCannotHoldIsDroppedWithAWarning)
{
    struct Case {
        const char* name;
        std::string obj;
        int objects, max_faces, max_points;
        const char* warning;
    };
    const Case cases[] = {
        {"objects", many_objects_obj(261), 260, 260, 780, "1 objects beyond the engine's 260 are dropped"},
        {"faces", grid_obj(150), 1, 39000, 39000, "faces are dropped (1 objects cut short, 0 left out)"},
        {"points", grid_obj(201), 1, 39000, 39000, "faces are dropped (1 objects cut short, 0 left out)"},
    };
    for (const Case& c : cases) {
        support::TempDir dir;
        tooltest::write_bytes(dir.file("big.obj"), c.obj);
        auto result = run_tool("veda2scene", {"big.obj", "--fit", "2000"}, dir.path());
        ASSERT_EQ(result.exit_code, 0) << c.name << "\n" << result.err;
        EXPECT_NE(result.err.find(c.warning), std::string::npos) << c.name << "\n" << result.err;
        const Loaded loaded = load_with_engine(dir.file("big.32d"));
        ASSERT_TRUE(loaded.clean) << loaded.console;
        EXPECT_EQ(loaded.objects, c.objects) << c.name;
        EXPECT_LE(loaded.faces, c.max_faces) << c.name;
        EXPECT_LE(loaded.points, c.max_points) << c.name;
        EXPECT_GT(loaded.faces, c.max_faces * 9 / 10) << c.name << ": as much as fits is kept";
        // The engine draws it without running out of list room.
        auto preview = run_tool("vedainspect", {"big.32d", "--preview", "p.png"}, dir.path());
        EXPECT_EQ(preview.exit_code, 0) << c.name << "\n" << preview.out;
    }
}

// A Collada scene with eleven point lights, a directional light and a static camera.
std::string lights_dae()
{
    std::ostringstream dae;
    dae << R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><up_axis>Y_UP</up_axis></asset>
<library_lights>)";
    for (int i = 0; i < 11; i++)
        dae << "<light id=\"L" << i << "\" name=\"L" << i
            << "\"><technique_common><point><color>1 1 1</color></point></technique_common></light>";
    dae << R"(<light id="Sun" name="Sun"><technique_common><directional><color>1 1 1</color></directional></technique_common></light>
</library_lights>
<library_cameras><camera id="Cam" name="Cam"><optics><technique_common><perspective><yfov>45</yfov><znear>1</znear><zfar>1000</zfar></perspective></technique_common></optics></camera></library_cameras>
<library_geometries><geometry id="G" name="G"><mesh>
<source id="P"><float_array id="PA" count="9">0 0 0 1 0 0 0 1 0</float_array>
<technique_common><accessor source="#PA" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="V"><input semantic="POSITION" source="#P"/></vertices>
<triangles count="1"><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2</p></triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="S">
<node id="Mesh" name="Mesh"><instance_geometry url="#G"/></node>
<node id="CamNode" name="CamNode"><translate>0 0 10</translate><instance_camera url="#Cam"/></node>
<node id="SunNode" name="SunNode"><instance_light url="#Sun"/></node>
)";
    for (int i = 0; i < 11; i++)
        dae << "<node id=\"N" << i << "\" name=\"N" << i << "\"><translate>" << i << " 2 3</translate><instance_light url=\"#L"
            << i << "\"/></node>\n";
    dae << "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#S\"/></scene></COLLADA>\n";
    return dae.str();
}

TEST_F(ToolConvert, PointLightsBecomeDlightChunksUpToTen)
{
    support::TempDir dir;
    tooltest::write_bytes(dir.file("lights.dae"), lights_dae());
    auto result = run_tool("veda2scene", {"lights.dae"}, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("is dropped: only point lights are kept"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("1 of 11 lights are dropped: the engine holds 10"), std::string::npos) << result.err;
    const Loaded loaded = load_with_engine(dir.file("lights.32d"), dir.file("lights.tja"));
    ASSERT_TRUE(loaded.clean) << loaded.console;
    EXPECT_EQ(loaded.lights, 10);
    EXPECT_EQ(loaded.frames, 1) << "a still camera is a track of one frame";

    support::boot_machine();
    auto child = support::run_in_child([&] {
        EngineSettings.scenescale = 1.0f;
        read32dfile(dir.file("lights.32d").c_str());
        readtjafile(dir.file("lights.tja").c_str());
        const Omnilight& l = omnilights[4];
        const Track& t = tracks[0];
        conprintf("%g %g %g | %g %g %g -> %g %g %g", double(l.x), double(l.y), double(l.z), double(t.px[0]),
                  double(t.py[0]), double(t.pz[0]), double(t.tx[0]), double(t.ty[0]), double(t.tz[0]));
    });
    // Light 4 at (4, 2, 3) and the camera at (0, 0, 10) looking down -z, both with z mirrored.
    EXPECT_EQ(child.console, "4 2 -3 | 0 0 -10 -> 0 0 90");
}

TEST_F(ToolConvert, OrbitMakesATrackForAFileWithoutACamera)
{
    support::TempDir dir;
    tooltest::write_bytes(dir.file("tri.obj"), triangle_obj);
    auto result = run_tool("veda2scene", {"tri.obj", "--fit", "300", "--orbit", "10"}, dir.path());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const Loaded loaded = load_with_engine(dir.file("tri.32d"), dir.file("tri.tja"));
    ASSERT_TRUE(loaded.clean) << loaded.console;
    EXPECT_EQ(loaded.frames, 183);
    for (const char* frame : {"0", "91"}) {
        auto preview = run_tool("vedainspect", {"tri.32d", "tri.tja", "--frame", frame, "--preview", "p.png"},
                                dir.path());
        ASSERT_EQ(preview.exit_code, 0) << preview.out;
    }
}

TEST_F(ToolConvert, BadInputFailsCleanlyAndWritesNothing)
{
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    };
    support::TempDir dir;
    tooltest::write_bytes(dir.file("tri.obj"), triangle_obj);
    tooltest::write_bytes(dir.file("lines.obj"), "v 0 0 0\nv 1 0 0\nl 1 2\n");
    tooltest::write_bytes(dir.file("nan.obj"), "o nan\nv nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const char noise[] = "\x4D\x4D\xFF\xFF\xFF\x7F garbage"; // a main chunk claiming 2 GB
    tooltest::write_bytes(dir.file("noise.3ds"), std::string(noise, sizeof noise - 1));
    std::vector<Case> cases = {
        {{"missing.obj"}, 1, "missing.obj is not a file"},
        {{"lines.obj"}, 1, "holds no triangles"},
        {{"nan.obj"}, 1, "'nan' is left out: it has points that are not numbers"},
        {{"noise.3ds"}, 1, "noise.3ds"},
        {{"tri.obj", "--output", dir.file("no/such/dir/x.32d")}, 1, "x.32d"},
        {{"tri.obj", "--camera", "Nobody"}, 1, "no camera called 'Nobody'"},
        {{}, 2, "no input file"},
        {{"tri.obj", "--rate", "0"}, 2, "--rate 0"},
        {{"tri.obj", "--scale", "-1"}, 2, "--scale -1"},
        {{"tri.obj", "--scale", "2", "--fit", "3"}, 2, "not both"},
        {{"tri.obj", "--up", "x"}, 2, "--up x"},
        {{"tri.obj", "--colour"}, 2, "unknown option --colour"},
    };
    if (!tooltest::model("invalid/empty.3ds").empty()) {
        cases.push_back({{tooltest::model("invalid/empty.3ds")}, 1, "empty.3ds"});
        cases.push_back({{tooltest::model("invalid/malformed.obj")}, 1, "malformed.obj"});
        // The import library's own assertion stops it on this one.
        cases.push_back({{tooltest::model("invalid/OutOfMemory.off")}, 1,
                         "the import library stopped on " + tooltest::model("invalid/OutOfMemory.off")});
    }
    for (const Case& c : cases) {
        auto result = run_tool("veda2scene", c.args, dir.path());
        EXPECT_EQ(result.exit_code, c.exit_code) << c.message << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.signal, 0);
        for (const char* written : {"tri.32d", "lines.32d", "nan.32d", "noise.32d", "empty.32d", "malformed.32d",
                                    "OutOfMemory.32d", "OutOfMemory.32d.part"})
            EXPECT_FALSE(tooltest::exists(dir.file(written))) << c.message;
    }
}

} // namespace

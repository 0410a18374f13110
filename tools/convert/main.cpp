// veda2scene: converts a 3D file of the formats artists use (3DS, OBJ,
// Collada, FBX, glTF and the others the Open Asset Import Library reads) to
// an object scene file (.32d) and, for its camera, a track file (.tja).
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "convert/assimp_import.h"
#include "convert/scene_limits.h"
#include "convert/scene_output.h"
#include "setup/tool_args.h"

namespace {

constexpr const char* usage =
    "veda2scene: converts a 3D file to an object scene file (.32d) and a track file (.tja)\n"
    "\n"
    "  veda2scene [options] INPUT\n"
    "\n"
    "  --output FILE.32d  where to write (default: the input's name, .32d, here);\n"
    "                     the track goes next to it with .tja\n"
    "  --scale F          multiply every position by F (default 1)\n"
    "  --fit SIZE         choose the scale that makes the scene SIZE units across\n"
    "  --rate FPS         camera frames a second (default 18.2, the frame clock's)\n"
    "  --camera NAME      the camera to take (default: the file's first)\n"
    "  --orbit SECONDS    write a camera circling the scene in SECONDS instead\n"
    "  --up y|z           the file's up axis (default y; the importer already turns\n"
    "                     3DS files, which are z-up, to y up)\n"
    "  --no-track         write no track file\n"
    "\n"
    "Every mesh becomes an object, mapped when it has texture coordinates (the\n"
    "first texture of its material), in the engine's axes (x = first, y = third,\n"
    "z = second in the files; +y up). Point lights become DLIGHT chunks. The\n"
    "engine holds 260 objects and 10 lights and draws at most 40000 faces and\n"
    "points a frame: what goes beyond, and what the files cannot hold, is dropped\n"
    "with a warning.\n";

int fail(const std::string& message)
{
    std::fprintf(stderr, "veda2scene: %s\n", message.c_str());
    return 1;
}

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "veda2scene: %s (see veda2scene --help)\n", message.c_str());
    return 2;
}

struct Settings {
    std::string input;
    std::filesystem::path scene_path, track_path;
    float scale = 1.0f;
    float fit = 0.0f;
    convert::ImportOptions import;
    double orbit_seconds = 0;
    bool track = true;
};

// Reads the options; an empty string, or the message of the first bad one.
std::string read_settings(const pctool::Arguments& args, Settings& s)
{
    if (args.operands().size() != 1)
        return args.operands().empty() ? "no input file" : "one input file only";
    s.input = args.operands()[0];
    if (auto v = args.value("scale"); v && (!pctool::parse_float(*v, s.scale) || !(s.scale > 0)))
        return "--scale " + *v + " is not a positive number";
    if (auto v = args.value("fit"); v && (!pctool::parse_float(*v, s.fit) || !(s.fit > 0)))
        return "--fit " + *v + " is not a positive number";
    if (args.has("scale") && args.has("fit"))
        return "give --scale or --fit, not both";
    float number = 0;
    if (auto v = args.value("rate")) {
        if (!pctool::parse_float(*v, number) || !(number >= 1.0f && number <= 1000.0f))
            return "--rate " + *v + " is not a rate from 1 to 1000 frames a second";
        s.import.rate = number;
    }
    if (auto v = args.value("orbit")) {
        if (!pctool::parse_float(*v, number) || !(number > 0 && number <= 3600))
            return "--orbit " + *v + " is not a time from 0 to 3600 seconds";
        s.orbit_seconds = number;
    }
    if (auto v = args.value("up")) {
        if (*v != "y" && *v != "z")
            return "--up " + *v + " is neither y nor z";
        s.import.up = *v == "z" ? convert::UpAxis::z : convert::UpAxis::y;
    }
    s.import.camera = args.value("camera").value_or("");
    s.track = !args.has("no-track");
    if (!s.track && (args.has("orbit") || args.has("camera")))
        return "--no-track leaves no camera to write";
    s.scene_path = args.value("output").value_or(std::filesystem::path(s.input).stem().string() + ".32d");
    s.track_path = s.scene_path;
    s.track_path.replace_extension(".tja");
    return {};
}

float chosen_scale(const convert::WorldScene& scene, const Settings& s, std::string& error)
{
    if (s.fit <= 0)
        return s.scale;
    convert::Vec3 low, high;
    convert::scene_bounds(scene, low, high);
    const float extent = std::fmax(high.x - low.x, std::fmax(high.y - low.y, high.z - low.z));
    if (!(extent > 0)) {
        error = "the scene has no extent to fit";
        return 0;
    }
    return s.fit / extent;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    pctool::Arguments args;
    std::string error;
    if (!args.parse(words,
                    {{"help", false}, {"output", true}, {"scale", true}, {"fit", true}, {"rate", true},
                     {"camera", true}, {"orbit", true}, {"up", true}, {"no-track", false}},
                    error))
        return usage_error(error);
    if (args.has("help")) {
        std::printf("%s", usage);
        return 0;
    }
    Settings settings;
    if (std::string bad = read_settings(args, settings); !bad.empty())
        return usage_error(bad);
    if (!std::filesystem::is_regular_file(settings.input))
        return fail(settings.input + " is not a file");

    std::printf("reading %s\n", settings.input.c_str());
    std::fflush(stdout);
    convert::WorldScene scene;
    convert::ImportCounts counts;
    convert::Warnings warnings;
    const bool read = convert::import_scene(settings.input, settings.import, scene, counts, warnings, error);
    if (!read) {
        for (const std::string& warning : warnings)
            std::fprintf(stderr, "veda2scene: warning: %s\n", warning.c_str());
        return fail(error);
    }
    std::printf("imported: %zu meshes placed as %zu objects, %zu triangles, %zu points, %zu lights%s%s\n",
                counts.meshes, counts.objects, counts.triangles, counts.points, scene.lights.size(),
                scene.camera.empty() ? "" : ", camera ", scene.camera_name.c_str());

    const convert::Kept kept = convert::apply_limits(scene, warnings);
    if (settings.orbit_seconds > 0) {
        scene.camera = convert::orbit(scene, settings.orbit_seconds, settings.import.rate);
        scene.camera_name = "orbit";
    }
    const float scale = chosen_scale(scene, settings, error);
    if (!error.empty())
        return fail(error);
    convert::Vec3 low, high;
    if (convert::scene_bounds(scene, low, high)) {
        const float reach = std::fmax(std::fmax(std::fabs(low.x), std::fabs(high.x)),
                                      std::fmax(std::fmax(std::fabs(low.y), std::fabs(high.y)),
                                                std::fmax(std::fabs(low.z), std::fabs(high.z))));
        if (!std::isfinite(reach * scale) || reach * scale > 1e30f)
            return fail("positions times the scale " + std::to_string(scale) + " do not fit the files' numbers");
    }
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "veda2scene: warning: %s\n", warning.c_str());

    try {
        scenefiles::save_32d(settings.scene_path, convert::scene_file(scene, scale));
        size_t mapped = 0;
        for (const auto& mesh : scene.meshes)
            mapped += mesh.mapped ? 1 : 0;
        std::printf("wrote %s: %zu objects (%zu mapped, %zu unmapped), %zu faces, %zu points, %zu lights, "
                    "scale %g\n",
                    settings.scene_path.string().c_str(), kept.objects, mapped, kept.objects - mapped, kept.faces,
                    kept.points, kept.lights, double(scale));
        for (const auto& mesh : scene.meshes)
            if (!mesh.texture.empty())
                std::printf("  object '%s' is mapped for texture '%s'\n", mesh.name.c_str(), mesh.texture.c_str());
        if (settings.track && !scene.camera.empty()) {
            scenefiles::save_tja(settings.track_path, convert::track_file(scene.camera, scale));
            std::printf("wrote %s: camera '%s', %zu frames at %g a second (%.1f s)\n",
                        settings.track_path.string().c_str(), scene.camera_name.c_str(), scene.camera.size(),
                        settings.import.rate, double(scene.camera.size()) / settings.import.rate);
        } else if (settings.track) {
            std::printf("no camera in %s: no track written (--orbit makes one)\n", settings.input.c_str());
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 0;
}

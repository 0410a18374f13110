// veda2scene: converts a 3D file of the formats artists use (3DS, OBJ,
// Collada, FBX, glTF and the others the Open Asset Import Library reads) to
// an object scene file (.32d) and, for its camera, a track file (.tja).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "convert/assimp_import.h"
#include "convert/isolated_run.h"
#include "convert/scene_limits.h"
#include "convert/scene_output.h"
#include "convert/texture_images.h"
#include "scenefiles/bmp.h"
#include "common/tool_args.h"

namespace {

// Turns the command line into a Settings and runs convert_file on it in a child process, so that
// main sees either an exit code or a signal. convert_file imports the scene, trims it, picks
// camera and scale, then writes the scene, the textures and the track in that order. Parent and
// child derive the file names from the same Settings through outputs_of, which lets the parent
// clear up after a child that died. The exit code is 0 for success, 1 for a failed conversion and
// 2 for a bad command line.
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
    "z = second in the files; +y up). Each texture is written beside the scene\n"
    "as NAME-K.bmp (256x256, 24 bits; it tiles), and NAME.tex lists which object\n"
    "uses which: vedainspect and vedaview draw with them. Point lights become\n"
    "DLIGHT chunks. The engine holds 260 objects and 10 lights and draws at most\n"
    "40000 faces and points a frame: what goes beyond, and what the files cannot\n"
    "hold, is dropped with a warning.\n";

// Returns the exit code for a failed conversion, so that callers can report and leave in one
// statement.
int fail(const std::string& message)
{
    std::fprintf(stderr, "veda2scene: %s\n", message.c_str());
    return 1;
}

// Code 2 tells a script that the command line was wrong, not the input file.
int usage_error(const std::string& message)
{
    std::fprintf(stderr, "veda2scene: %s (see veda2scene --help)\n", message.c_str());
    return 2;
}

struct Settings {
    std::string input;
    std::filesystem::path scene_path, track_path;
    float scale = 1.0f;
    // 0 stands for no --fit; chosen_scale then takes `scale`.
    float fit = 0.0f;
    convert::ImportOptions import;
    // 0 stands for no --orbit, which is why read_settings refuses 0 as a value.
    double orbit_seconds = 0;
    bool track = true;
};

// Reads the options; an empty string, or the message of the first bad one.
std::string read_settings(const pctool::Arguments& args, Settings& s)
{
    if (args.operands().size() != 1)
        return args.operands().empty() ? "no input file" : "one input file only";
    s.input = args.operands()[0];
    // Written as !(x > 0) because a NaN compares false with everything: `x <= 0` would let it
    // through. The range tests below are negated for the same reason.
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
    // stem() drops the folder along with the extension, so models/ship.3ds gives ship.32d in the
    // current folder.
    s.scene_path = args.value("output").value_or(std::filesystem::path(s.input).stem().string() + ".32d");
    s.track_path = s.scene_path;
    // Replaces the last extension only: out/ship.v2.32d gives out/ship.v2.tja.
    s.track_path.replace_extension(".tja");
    return {};
}

// With --fit, the factor that brings the longest side of the scene's box to that size: a box of 4
// x 10 x 2 with --fit 100 gives 10. On failure `error` is filled and the returned 0 must not be
// used.
float chosen_scale(const convert::WorldScene& scene, const Settings& s, std::string& error)
{
    if (s.fit <= 0)
        return s.scale;
    convert::Vec3 low, high;
    convert::scene_bounds(scene, low, high);
    const float extent = std::fmax(high.x - low.x, std::fmax(high.y - low.y, high.z - low.z));
    // Points that all coincide give 0, and the division below would then yield infinity.
    if (!(extent > 0)) {
        error = "the scene has no extent to fit";
        return 0;
    }
    return s.fit / extent;
}

// The files one conversion writes: the scene, its track, the textures and
// the list of which object uses which.
struct Outputs {
    std::filesystem::path scene, track, texture_list;
    std::filesystem::path texture(size_t k) const
    {
        // `k` counts from 0 and the names from 1: for out/ship.32d, k = 0 is out/ship-1.bmp.
        return scene.parent_path() / (scene.stem().string() + "-" + std::to_string(k + 1) + ".bmp");
    }
};

Outputs outputs_of(const Settings& s)
{
    Outputs out{s.scene_path, s.track_path, s.scene_path};
    out.texture_list.replace_extension(".tex");
    return out;
}

void remove_if_there(const std::filesystem::path& path)
{
    // With an error code given, remove does not throw: a file that is absent or cannot be removed
    // gives false and passes without a message.
    std::error_code error;
    if (std::filesystem::remove(path, error))
        std::printf("removed %s of an earlier conversion\n", path.string().c_str());
}

// The texture files an earlier list named: the first word of each line.
std::set<std::filesystem::path> listed_textures(const std::filesystem::path& list)
{
    std::set<std::filesystem::path> files;
    std::ifstream in(list);
    std::string line;
    while (std::getline(in, line)) {
        const std::string file = line.substr(0, line.find(' '));
        if (!file.empty() && file != "-")
            files.insert(list.parent_path() / file);
    }
    return files;
}

// Writes the textures the kept objects use and the list (one line an object,
// in the scene file's order: the BMP, or "-", and the object's name), and
// removes the textures and the list of an earlier conversion that this one
// does not make again.
void write_textures(const convert::WorldScene& scene, const Outputs& out)
{
    // Must be read before the new list is written over the old one at the end.
    std::set<std::filesystem::path> earlier = listed_textures(out.texture_list);
    // Objects that share an image share its file. With images 5, 2, 5 on three objects, image 5
    // becomes number 0, image 2 number 1, and the third object finds 0 already set.
    std::vector<int> written(scene.textures.size(), -1); // texture image -> output number
    std::string list;
    size_t count = 0;
    for (const auto& mesh : scene.meshes) {
        std::string file = "-";
        if (mesh.mapped && mesh.texture_image >= 0) {
            // A reference, so that the number given below is remembered for later objects.
            int& k = written[size_t(mesh.texture_image)];
            const convert::TextureImage& image = scene.textures[size_t(mesh.texture_image)];
            if (k < 0) {
                k = int(count++);
                scenefiles::write_file(out.texture(size_t(k)),
                                       scenefiles::encode_bmp24(convert::texture_side, convert::texture_side,
                                                                image.rgb.data()));
                // Takes the file just written off the list of old ones, or the loop at the end
                // would delete it.
                earlier.erase(out.texture(size_t(k)));
            }
            file = out.texture(size_t(k)).filename().string();
            std::printf("  object '%s' uses texture '%s', written as %s\n", mesh.name.c_str(), image.source.c_str(),
                        file.c_str());
        } else if (!mesh.texture.empty()) {
            std::printf("  object '%s' is mapped for texture '%s', which could not be read\n", mesh.name.c_str(),
                        mesh.texture.c_str());
        }
        // The name is cut at its first line break, since a second line would shift the objects
        // that follow against the scene file's order.
        list += file + " " + mesh.name.substr(0, mesh.name.find('\n')) + "\n";
    }
    // What is left was named by the old list and not rewritten: after ship-1 to ship-3, a run that
    // makes two textures removes ship-3.bmp.
    for (const auto& file : earlier)
        remove_if_there(file);
    // A list left from before would assign textures to objects of a scene that no longer exists.
    if (count == 0) {
        remove_if_there(out.texture_list);
        return;
    }
    scenefiles::write_file(out.texture_list, scenefiles::Bytes(list.begin(), list.end()));
    std::printf("wrote %s: the textures of %zu objects\n", out.texture_list.string().c_str(), scene.meshes.size());
}

// What a conversion leaves aside when it is stopped half-way.
void remove_aside_files(const Outputs& out)
{
    std::error_code error;
    for (const auto& path : {out.scene, out.track, out.texture_list})
        std::filesystem::remove(scenefiles::aside_path(path), error);
    const std::string prefix = out.scene.stem().string() + "-";
    // A bare file name has an empty parent path, which directory_iterator cannot open.
    const std::filesystem::path folder = out.scene.parent_path().empty() ? "." : out.scene.parent_path();
    // If the folder cannot be opened, the iterator equals the end and the loop does not run.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The parent does not know how many textures the child had reached, so they are found by
        // pattern: ship-1.bmp.part, ship-2.bmp.part and so on.
        if (name.starts_with(prefix) && name.ends_with(".bmp.part"))
            std::filesystem::remove(entry.path(), error);
    }
}

int convert_file(const Settings& settings)
{
    std::printf("reading %s\n", settings.input.c_str());
    // Output still buffered is lost when a signal ends the child; flushed here, the line shows
    // which file was being read.
    std::fflush(stdout);
    convert::WorldScene scene;
    convert::ImportCounts counts;
    convert::Warnings warnings;
    std::string error;
    const bool read = convert::import_scene(settings.input, settings.import, scene, counts, warnings, error);
    // The warnings gathered so far are printed before the error, as they may explain it.
    if (!read) {
        for (const std::string& warning : warnings)
            std::fprintf(stderr, "veda2scene: warning: %s\n", warning.c_str());
        return fail(error);
    }
    std::printf("imported: %zu meshes placed as %zu objects, %zu triangles, %zu points, %zu lights%s%s\n",
                counts.meshes, counts.objects, counts.triangles, counts.points, scene.lights.size(),
                scene.camera.empty() ? "" : ", camera ", scene.camera_name.c_str());

    // Trimming comes before the orbit and the scale, because both are measured on the scene's
    // bounds and should fit what is really written.
    const convert::Kept kept = convert::apply_limits(scene, warnings);
    // Replaces a camera read from the file. An empty scene gives an orbit without frames, which
    // counts below as no camera.
    if (settings.orbit_seconds > 0) {
        scene.camera = convert::orbit(scene, settings.orbit_seconds, settings.import.rate);
        scene.camera_name = "orbit";
    }
    const float scale = chosen_scale(scene, settings, error);
    if (!error.empty())
        return fail(error);
    convert::Vec3 low, high;
    if (convert::scene_bounds(scene, low, high)) {
        // The largest distance of any coordinate from 0, on either side: bounds of -8 and 5 give
        // 8.
        const float reach = std::fmax(std::fmax(std::fabs(low.x), std::fabs(high.x)),
                                      std::fmax(std::fmax(std::fabs(low.y), std::fabs(high.y)),
                                                std::fmax(std::fabs(low.z), std::fabs(high.z))));
        // isfinite is needed beside the comparison because a NaN product is not greater than
        // anything. A reach of 1e20 with a scale of 1e12 gives 1e32 and is refused before any file
        // is touched.
        if (!std::isfinite(reach * scale) || reach * scale > 1e30f)
            return fail("positions times the scale " + std::to_string(scale) + " do not fit the files' numbers");
    }
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "veda2scene: warning: %s\n", warning.c_str());

    const Outputs out = outputs_of(settings);
    // Caught here, a failed write becomes the callback's return value, which run_isolated hands on
    // as the exit code.
    try {
        scenefiles::save_32d(out.scene, convert::scene_file(scene, scale));
        size_t mapped = 0;
        for (const auto& mesh : scene.meshes)
            mapped += mesh.mapped ? 1 : 0;
        std::printf("wrote %s: %zu objects (%zu mapped, %zu unmapped), %zu faces, %zu points, %zu lights, "
                    "scale %g\n",
                    out.scene.string().c_str(), kept.objects, mapped, kept.objects - mapped, kept.faces,
                    kept.points, kept.lights, double(scale));
        write_textures(scene, out);
        // With --no-track neither branch runs, so a track file already there is left alone.
        if (settings.track && !scene.camera.empty()) {
            scenefiles::save_tja(out.track, convert::track_file(scene.camera, scale));
            std::printf("wrote %s: camera '%s', %zu frames at %g a second (%.1f s)\n",
                        out.track.string().c_str(), scene.camera_name.c_str(), scene.camera.size(),
                        settings.import.rate, double(scene.camera.size()) / settings.import.rate);
        } else if (settings.track) {
            // An old track of the same name would belong to another scene, so it goes too.
            std::printf("no camera in %s: no track written (--orbit makes one)\n", settings.input.c_str());
            remove_if_there(out.track);
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    pctool::Arguments args;
    std::string error;
    // The flag tells whether the option is followed by a value.
    if (!args.parse(words,
                    {{"help", false}, {"output", true}, {"scale", true}, {"fit", true}, {"rate", true},
                     {"camera", true}, {"orbit", true}, {"up", true}, {"no-track", false}},
                    error))
        return usage_error(error);
    // Answered before read_settings, which would otherwise complain about the missing input file.
    if (args.has("help")) {
        std::printf("%s", usage);
        return 0;
    }
    Settings settings;
    if (std::string bad = read_settings(args, settings); !bad.empty())
        return usage_error(bad);
    // Checked before the fork, so that a mistyped name gets a plain message instead of an importer
    // error.
    if (!std::filesystem::is_regular_file(settings.input))
        return fail(settings.input + " is not a file");
    try {
        const convert::IsolatedEnd end = convert::run_isolated([&] { return convert_file(settings); });
        if (end.signal == 0)
            return end.exit_code;
        // A child ended by a signal ran no clean-up of its own; the parent works out the same
        // paths again and removes what was left aside.
        remove_aside_files(outputs_of(settings));
        return fail("the import library stopped on " + settings.input + " (" + strsignal(end.signal) +
                    "): the file is damaged or of a kind it cannot read; nothing was written");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

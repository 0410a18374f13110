// The Open Asset Import Library's scene as a WorldScene.
#include "convert/assimp_import.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "convert/camera_3ds.h"
#include "convert/node_animation.h"
#include "convert/texture_images.h"
#include "convert/uv_repeats.h"

namespace convert {

namespace {

// Flattens an imported node tree into world-space meshes, point lights and camera frames.
// import_scene reads the file and drives one SceneBuilder through meshes, lights and camera, in
// that order, because the triangle count left by the meshes decides whether the import goes on.
// Positions pass through a node matrix and then through Axes, which puts them in the engine's
// left-handed frame. The builder writes straight into the caller's scene, counts and warnings, so
// a failed import can leave them partly filled. The constant here caps the camera's length in
// seconds.
constexpr double max_camera_seconds = 3600;

// Reports the importer's progress once a second when reading takes a while.
class ProgressLines : public Assimp::ProgressHandler {
public:
    explicit ProgressLines(std::string name) : name_(std::move(name)) {}
    bool Update(float percentage) override
    {
        // Nothing is printed in the first two seconds, so quick files stay silent; after that
        // last_ keeps the lines at least a second apart.
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ >= std::chrono::seconds(2) && now - last_ >= std::chrono::seconds(1)) {
            last_ = now;
            // A negative percentage means the importer cannot tell how far it is, so the line is
            // printed without a number.
            if (percentage >= 0)
                std::printf("reading %s: %.0f%%\n", name_.c_str(), double(percentage));
            else
                std::printf("reading %s ...\n", name_.c_str());
            // Without the flush, a redirected or buffered stdout could hold the lines back until
            // reading is over.
            std::fflush(stdout);
        }
        // Returning false would ask the importer to abort the read.
        return true;
    }

private:
    std::string name_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_{};
};

// The importer's right-handed axes to the engine's left-handed ones: a
// mirror of the world, which a camera mirrored with it sees unchanged.
struct Axes {
    UpAxis up;
    Vec3 point(const aiVector3D& p) const
    {
        // Both forms reverse handedness: y-up negates z, z-up swaps y and z, so the z-up point (1,
        // 2, 3) becomes (1, 3, 2). Directions go through the same function, which works because
        // there is no translation in it.
        return up == UpAxis::y ? Vec3{p.x, p.y, -p.z} : Vec3{p.x, p.z, p.y};
    }
};

Vec3 cross(const Vec3& u, const Vec3& w)
{
    return {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
}
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float dot(const Vec3& u, const Vec3& w) { return u.x * w.x + u.y * w.y + u.z * w.z; }
// A zero vector comes back unchanged, which avoids a division by zero; callers cannot count on
// unit length for such input.
Vec3 normalised(const Vec3& v)
{
    const float length = std::sqrt(dot(v, v));
    return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

std::string material_name(const aiMaterial* material)
{
    aiString name;
    material->Get(AI_MATKEY_NAME, name);
    return name.length ? name.C_Str() : "(unnamed)";
}

// Sums over the texture types from diffuse upwards, the same range that first_texture searches, so
// a count above one means first_texture left something out.
unsigned texture_count(const aiMaterial* material)
{
    unsigned count = 0;
    for (int type = aiTextureType_DIFFUSE; type <= AI_TEXTURE_TYPE_MAX; type++)
        count += material->GetTextureCount(aiTextureType(type));
    return count;
}

// The first texture of the material (diffuse first), its file and its
// coordinate set; false when it has none.
bool first_texture(const aiMaterial* material, std::string& file, unsigned& channel)
{
    for (int type = aiTextureType_DIFFUSE; type <= AI_TEXTURE_TYPE_MAX; type++) {
        if (material->GetTextureCount(aiTextureType(type)) == 0)
            continue;
        aiString path;
        // Starts at 0 so that a material naming no coordinate set falls back on the first one.
        unsigned uv = 0;
        material->GetTexture(aiTextureType(type), 0, &path, nullptr, &uv);
        file = path.C_Str();
        channel = uv;
        return true;
    }
    return false;
}

// Holds references to the imported scene, the options and the three outputs, so all of them must
// outlive the builder. The imported scene is only read; names, points and pictures are copied out
// of it.
class SceneBuilder {
public:
    SceneBuilder(const aiScene& source, const std::filesystem::path& folder, const ImportOptions& options,
                 WorldScene& scene, ImportCounts& counts, Warnings& warnings)
        : source_(source), folder_(folder), options_(options), axes_{options.up}, scene_(scene), counts_(counts),
          warnings_(warnings)
    {
    }

    // Some importers leave holes in the node tree (a missing child, a mesh
    // number past the meshes): those are passed over.
    void meshes(const aiNode* node, const aiMatrix4x4& parent)
    {
        if (!node)
            return;
        // Parent times local gives node-to-world, so the recursion must start from the identity at
        // the root. A mesh used by several nodes is converted once for each use, with that node's
        // matrix baked into its points.
        const aiMatrix4x4 global = parent * node->mTransformation;
        for (unsigned i = 0; i < node->mNumMeshes; i++)
            if (node->mMeshes[i] < source_.mNumMeshes && source_.mMeshes[node->mMeshes[i]])
                mesh(node, i, global);
        for (unsigned i = 0; node->mChildren && i < node->mNumChildren; i++)
            meshes(node->mChildren[i], global);
    }

    void lights()
    {
        for (unsigned i = 0; i < source_.mNumLights; i++) {
            const aiLight* light = source_.mLights[i];
            const char* name = light->mName.C_Str();
            if (light->mType != aiLightSource_POINT && light->mType != aiLightSource_SPOT) {
                warnings_.push_back(std::string("light '") + name +
                                    "' is dropped: only point lights are kept (this one shines from a direction "
                                    "or an area)");
                continue;
            }
            if (light->mType == aiLightSource_SPOT)
                warnings_.push_back(std::string("spot light '") + name + "' is kept as a point light");
            // A light's position is relative to the node that bears its name. Without such a node
            // the identity matrix is used and the position counts as a world position.
            const aiNode* node = source_.mRootNode->FindNode(light->mName);
            const aiMatrix4x4 global = node ? NodeAnimator(source_, nullptr).global(node, 0) : aiMatrix4x4();
            const Vec3 position = axes_.point(global * light->mPosition);
            if (!finite(position)) {
                warnings_.push_back(std::string("light '") + name + "' is dropped: its position is not a number");
                continue;
            }
            scene_.lights.push_back({name, position});
        }
    }

    // Picks the camera named in the options, or the first one when no name is given. A file
    // without cameras is fine unless a name was asked for; then it is an error. On success the
    // path may still be empty.
    bool camera(const std::string& path, std::string& error)
    {
        const aiCamera* camera = nullptr;
        for (unsigned i = 0; i < source_.mNumCameras && !camera; i++)
            if (options_.camera.empty() || options_.camera == source_.mCameras[i]->mName.C_Str())
                camera = source_.mCameras[i];
        if (!camera) {
            if (!options_.camera.empty()) {
                error = path + " has no camera called '" + options_.camera + "'";
                return false;
            }
            return true;
        }
        scene_.camera_name = camera->mName.C_Str();
        std::string ext = std::filesystem::path(path).extension().string();
        // Lower case lets ".3DS" match as well. The unsigned char parameter matters because
        // std::tolower is undefined for negative values other than EOF.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        // For 3DS files the camera path is read from the file itself by read_3ds_camera; for other
        // formats it comes from the importer's nodes and animations.
        if (ext == ".3ds") {
            if (!camera_from_3ds(path, error))
                return false;
        } else {
            camera_from_nodes(*camera);
        }
        // One bad value in one frame drops the whole path, not just that frame, so that no gap
        // appears in the timing. The import still succeeds.
        for (const CameraFrame& frame : scene_.camera)
            if (!finite(frame.position) || !finite(frame.target) || !std::isfinite(frame.roll)) {
                warnings_.push_back("camera '" + scene_.camera_name + "' is dropped: its path holds values that "
                                                                      "are not numbers");
                scene_.camera.clear();
                break;
            }
        return true;
    }

private:
    // Converts one placement of a mesh. The finished object is stored only at the very end, so the
    // early returns leave neither an object nor counts behind, though warnings already given
    // remain.
    void mesh(const aiNode* node, unsigned index, const aiMatrix4x4& global)
    {
        const aiMesh* source = source_.mMeshes[node->mMeshes[index]];
        if (source->mMaterialIndex >= source_.mNumMaterials || !source_.mMaterials[source->mMaterialIndex])
            return;
        const aiMaterial* material = source_.mMaterials[source->mMaterialIndex];
        Mesh mesh;
        mesh.name = node->mName.length ? node->mName.C_Str() : source->mName.C_Str();
        // Meshes sharing a node share its name, so a number from 1 keeps them apart: two meshes on
        // "arm" become "arm#1" and "arm#2".
        if (node->mNumMeshes > 1)
            mesh.name += "#" + std::to_string(index + 1);

        unsigned channel = 0;
        const bool textured = first_texture(material, mesh.texture, channel);
        // An untextured material still keeps coordinate set 0 if the mesh has one. With a texture,
        // only the set which that texture uses will do; if the mesh lacks it, the object is
        // unmapped.
        mesh.mapped = source->HasTextureCoords(textured ? channel : 0);
        if (!textured)
            mesh.texture.clear();
        // The set lets each material warn once, however many meshes use it.
        if (texture_count(material) > 1 && warned_materials_.insert(material).second)
            warnings_.push_back("material '" + material_name(material) + "' has " +
                                std::to_string(texture_count(material)) +
                                " textures; objects keep the coordinates of the first one ('" + mesh.texture +
                                "') only");
        if (source->HasBones())
            warnings_.push_back("the bones of '" + mesh.name + "' are dropped: the object keeps its rest pose");

        // Points are stored in the source's order with none skipped, because the face indices
        // below refer to them by position. That is why one bad point drops the whole mesh.
        for (unsigned p = 0; p < source->mNumVertices; p++) {
            const Vec3 point = axes_.point(global * source->mVertices[p]);
            if (!finite(point)) {
                warnings_.push_back("'" + mesh.name + "' is left out: it has points that are not numbers");
                return;
            }
            mesh.points.push_back(point);
            if (mesh.mapped) {
                const aiVector3D& uv = source->mTextureCoords[textured ? channel : 0][p];
                // One full repeat of the texture is 256 units here, so a coordinate of 0.5 becomes
                // 128. u and v grow in step with points, one entry for each.
                mesh.u.push_back(uv.x * 256.0f);
                mesh.v.push_back(uv.y * 256.0f);
            }
        }
        auto numbers = [](const std::vector<float>& values) {
            return std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); });
        };
        // Tested after scaling, so a finite coordinate that overflows on the multiplication is
        // caught too. Empty lists pass, which covers unmapped meshes.
        if (!numbers(mesh.u) || !numbers(mesh.v)) {
            warnings_.push_back("'" + mesh.name + "' is kept unmapped: its texture coordinates are not numbers");
            mesh.mapped = false;
            mesh.u.clear();
            mesh.v.clear();
        }
        // Unmapped objects never ask for the picture, so a texture used only by them is not loaded
        // and cannot cause a warning.
        if (mesh.mapped && !mesh.texture.empty())
            mesh.texture_image = texture_image(mesh.texture, material);
        // The importer's front faces run counter-clockwise, the engine's
        // clockwise on the screen (the change of axes keeps the picture as it
        // is), so two corners swap; a mirroring node has swapped them already.
        const bool mirrored = aiMatrix3x3(global).Determinant() < 0;
        size_t broken_faces = 0;
        for (unsigned f = 0; f < source->mNumFaces; f++) {
            const aiFace& face = source->mFaces[f];
            // Polygons were triangulated on import, so what lacks three corners here is a point or
            // a line. These are counted over all meshes and reported once by import_scene.
            if (face.mNumIndices != 3) {
                counts_.other_primitives++;
                continue;
            }
            if (face.mIndices[0] >= source->mNumVertices || face.mIndices[1] >= source->mNumVertices ||
                face.mIndices[2] >= source->mNumVertices) {
                broken_faces++;
                continue;
            }
            // The first corner stays in place and only the other two trade places: the face 4, 5,
            // 6 is stored as 4, 6, 5, or as 4, 5, 6 under a mirroring node.
            mesh.a.push_back(int32_t(face.mIndices[0]));
            mesh.b.push_back(int32_t(face.mIndices[mirrored ? 1 : 2]));
            mesh.c.push_back(int32_t(face.mIndices[mirrored ? 2 : 1]));
        }
        if (broken_faces)
            warnings_.push_back(std::to_string(broken_faces) + " faces of '" + mesh.name +
                                "' are dropped: they name points the mesh does not have");
        if (const RepeatsMoved moved = keep_coordinates_near_zero(mesh); moved.faces_beyond_reach)
            warnings_.push_back(std::to_string(moved.faces_beyond_reach) + " faces of '" + mesh.name +
                                "' repeat their texture more than 256 times across: the engine cannot hold "
                                "their texture coordinates exactly");
        // Counted from the finished mesh, after the coordinate step above and before the move
        // below empties it.
        counts_.objects++;
        counts_.triangles += mesh.faces();
        counts_.points += mesh.points.size();
        if (animation_of(source_, node))
            warnings_.push_back("the animation of '" + mesh.name + "' is dropped: objects stand still");
        scene_.meshes.push_back(std::move(mesh));
    }

    // The picture of a texture, read once; -1 (and one warning) when it cannot be.
    int texture_image(const std::string& name, const aiMaterial* material)
    {
        // The entry goes in as -1 before loading, so a failed texture keeps that value and later
        // requests return it without a second attempt or warning.
        auto [known, added] = texture_images_.try_emplace(name, -1);
        if (!added)
            return known->second;
        TextureImage image{name, {}};
        std::string error;
        if (!load_texture_image(source_, folder_, name, image.rgb, error)) {
            warnings_.push_back("texture '" + name + "' of material '" + material_name(material) + "' " + error +
                                ": its objects are drawn with the checker");
            return -1;
        }
        // The index must be taken before the push, while the size still equals the position the
        // new picture will get.
        known->second = int(scene_.textures.size());
        scene_.textures.push_back(std::move(image));
        return known->second;
    }

    // Counts samples at both ends of the interval: 10 s at 18.2 frames per second is 182 steps and
    // so 183 frames. A length of zero or less gives one still frame.
    size_t frame_count(double seconds)
    {
        if (seconds > max_camera_seconds) {
            warnings_.push_back("the camera's animation of " + std::to_string(long(seconds)) +
                                " s is cut to its first hour");
            seconds = max_camera_seconds;
        }
        // The small addition keeps a product that rounding left just under a whole number from
        // losing its last frame.
        return seconds > 0 ? size_t(std::floor(seconds * options_.rate + 1e-9)) + 1 : 1;
    }

    void camera_from_nodes(const aiCamera& camera)
    {
        const aiNode* node = source_.mRootNode->FindNode(camera.mName);
        const NodeAnimator animator(source_, node ? animation_of(source_, node) : nullptr);
        const size_t frames = frame_count(animator.seconds());
        for (size_t k = 0; k < frames; k++) {
            // Output frame to seconds to animation ticks: at a rate of 18.2, frame 91 is at 5 s,
            // which is tick 125 for an animation of 25 ticks per second.
            const double ticks = double(k) / options_.rate * animator.ticks_per_second();
            const aiMatrix4x4 global = node ? animator.global(node, ticks) : aiMatrix4x4();
            // Directions use only the 3x3 part, since the node's translation must not move them.
            const aiMatrix3x3 turn(global);
            const Vec3 position = axes_.point(global * camera.mPosition);
            const Vec3 view = normalised(axes_.point(turn * camera.mLookAt));
            const Vec3 up = axes_.point(turn * camera.mUp);
            add_camera_frame(position, view, roll_for(view, up));
        }
    }

    bool camera_from_3ds(const std::string& path, std::string& error)
    {
        Camera3ds camera;
        if (!read_3ds_camera(path, scene_.camera_name, camera, error))
            return false;
        // The 3DS axes (z up) as the importer turned them for the meshes.
        const aiMatrix4x4 root = source_.mRootNode->mTransformation;
        // The key range is in 3DS frames; dividing by their rate gives the seconds that
        // frame_count expects.
        const size_t frames = frame_count((camera.last_frame - camera.first_frame) / frames_per_second_3ds);
        for (size_t k = 0; k < frames; k++) {
            // Sampling starts at the first frame of the range, not at 0, and steps by time, so the
            // output rate need not match that of 3DS.
            const double frame = camera.first_frame + double(k) / options_.rate * frames_per_second_3ds;
            const Key3 p = at_frame(camera.position, frame);
            const Key3 t = at_frame(camera.target, frame);
            const Vec3 position = axes_.point(root * aiVector3D(p.x, p.y, p.z));
            const Vec3 target = axes_.point(root * aiVector3D(t.x, t.y, t.z));
            // 3DS rolls counter-clockwise; the engine's positive roll is clockwise.
            const Vec3 view{target.x - position.x, target.y - position.y, target.z - position.z};
            add_camera_frame(position, normalised(view), -at_frame(camera.roll, frame));
        }
        return true;
    }

    // Expects a unit view, which puts the target 100 units ahead of the camera.
    void add_camera_frame(const Vec3& position, const Vec3& view, float roll)
    {
        constexpr float reach = 100.0f; // the engine only uses the direction to the target
        scene_.camera.push_back(
            {position, {position.x + view.x * reach, position.y + view.y * reach, position.z + view.z * reach},
             roll});
    }

    const aiScene& source_;
    std::filesystem::path folder_;
    const ImportOptions& options_;
    Axes axes_;
    WorldScene& scene_;
    ImportCounts& counts_;
    Warnings& warnings_;
    std::set<const aiMaterial*> warned_materials_;
    // Texture name to index in scene_.textures, or -1 for one that could not be loaded.
    std::map<std::string, int> texture_images_;
};

} // namespace

float roll_for(const Vec3& view, const Vec3& up)
{
    // The engine's unrolled axes: right = (0, 1, 0) x view, up = view x right.
    const Vec3 forward = normalised(view);
    const Vec3 right = normalised(cross({0, 1, 0}, forward));
    const Vec3 level_up = normalised(cross(forward, right));
    // Right and level_up are both perpendicular to the view, so any part of up along the view
    // drops out, and up need not have unit length. With view (0, 0, 1), right is (1, 0, 0) and
    // level_up (0, 1, 0): an up of (0, 1, 0) gives 0 degrees and an up of (1, 0, 0) gives 90.
    const float degrees = std::atan2(dot(up, right), dot(up, level_up)) * 57.29578f;
    // Rounding noise is snapped to exactly 0, so a level camera has no stray roll.
    return std::fabs(degrees) < 1e-4f ? 0.0f : degrees;
}

bool import_scene(const std::string& path, const ImportOptions& options, WorldScene& scene, ImportCounts& counts,
                  Warnings& warnings, std::string& error)
{
    // Declared before the importer so that it outlives it; detach, declared last, runs first on
    // every way out.
    ProgressLines progress(std::filesystem::path(path).filename().string());
    Assimp::Importer importer;
    importer.SetProgressHandler(&progress);
    // The handler is ours: hand it back before the importer goes.
    struct Detach {
        Assimp::Importer& importer;
        ~Detach() { importer.SetProgressHandler(nullptr); }
    } detach{importer};
    const aiScene* source = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                                        aiProcess_SortByPType | aiProcess_FlipUVs);
    // The importer owns the returned scene, so it stays valid only while the importer lives; the
    // builder runs entirely within that time.
    if (!source) {
        error = path + ": " + importer.GetErrorString();
        return false;
    }
    if (!source->mRootNode || source->mNumMeshes == 0) {
        error = path + " holds no meshes";
        return false;
    }
    counts.meshes = source->mNumMeshes;
    SceneBuilder builder(*source, std::filesystem::path(path).parent_path(), options, scene, counts, warnings);
    builder.meshes(source->mRootNode, aiMatrix4x4());
    // Relies on the caller passing zeroed counts, as the builder only adds to them.
    if (counts.triangles == 0) {
        error = path + " holds no triangles to convert";
        return false;
    }
    if (counts.other_primitives)
        warnings.push_back(std::to_string(counts.other_primitives) + " points and lines are dropped: objects are "
                                                                      "made of triangles");
    builder.lights();
    return builder.camera(path, error);
}

} // namespace convert

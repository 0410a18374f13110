// Little-endian encoding of .32d chunks and .tja records.
#include "scenefiles/writer.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace scenefiles {
namespace {

// Turns scenes and tracks into bytes in memory, then puts them on disk in a separate step. The
// small put_ functions append fields to a shared buffer, the append_ functions build one chunk
// from them, and the encode_ functions string chunks or records together behind a magic text.
// Input is checked before a chunk's first byte is appended, and encoding ends before write_file
// opens anything, so rejected input changes neither the buffer nor the disk.
void put_u8(Bytes& out, uint8_t value) { out.push_back(value); }

void put_u16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_u32(Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void put_i32(Bytes& out, int32_t value) { put_u32(out, static_cast<uint32_t>(value)); }
// Stores the float's bit pattern unchanged, low byte first like the integers.
void put_f32(Bytes& out, float value) { put_u32(out, std::bit_cast<uint32_t>(value)); }

void put_vec3(Bytes& out, const Vec3& v)
{
    put_f32(out, v.first);
    put_f32(out, v.second);
    put_f32(out, v.third);
}

// Writes neither a length nor the closing zero, so the magic "TJA-File." takes exactly 9 bytes.
void put_text(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

void check_name(const std::string& name)
{
    if (name.size() > 255)
        throw std::invalid_argument("scene file name longer than 255 bytes: " + name.substr(0, 32) + "...");
}

// The length goes into one byte, so check_name must have passed first: a size of 256 would be
// stored as 0.
void put_name(Bytes& out, const std::string& name)
{
    put_u8(out, static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

// A count is stored as count - 1 in an int32.
int32_t stored_count(size_t count, const char* what)
{
    // The limit keeps the cast in range. Three entries are stored as 2, and an empty list as -1.
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::invalid_argument(std::string("too many ") + what + " for a scene file");
    return static_cast<int32_t>(count) - 1;
}

} // namespace

void append_camera(Bytes& out, const Camera& camera)
{
    check_name(camera.name);
    put_text(out, "CAMERA");
    put_name(out, camera.name);
    for (uint16_t value : camera.values)
        put_u16(out, value);
}

void append_object(Bytes& out, const Object& object)
{
    check_name(object.name);
    if (object.mapped && object.uvs.size() != object.points.size())
        throw std::invalid_argument("mapped object '" + object.name + "' needs one uv per point");
    if (!object.mapped && !object.uvs.empty())
        throw std::invalid_argument("unmapped object '" + object.name + "' has uvs");
    // Both counts are worked out before the tag is written, as stored_count can throw. The
    // triangle count precedes the point count in the chunk, although the points themselves come
    // before the triangles.
    const int32_t f = stored_count(object.triangles.size(), "triangles");
    const int32_t p = stored_count(object.points.size(), "points");
    put_text(out, "3D-OBJ");
    put_name(out, object.name);
    put_u8(out, object.mapped ? 1 : 0);
    put_i32(out, f);
    put_i32(out, p);
    // A point takes three 4-byte floats, or five with its uv: 12 or 20 bytes. A triangle takes
    // three 4-byte integers.
    out.reserve(out.size() + object.points.size() * (object.mapped ? 20 : 12) + object.triangles.size() * 12);
    for (size_t i = 0; i < object.points.size(); i++) {
        put_vec3(out, object.points[i]);
        if (object.mapped) {
            put_f32(out, object.uvs[i].u);
            put_f32(out, object.uvs[i].v);
        }
    }
    for (const Triangle& t : object.triangles) {
        put_i32(out, t.first);
        put_i32(out, t.second);
        put_i32(out, t.third);
    }
}

void append_light(Bytes& out, const Light& light)
{
    check_name(light.name);
    put_text(out, "DLIGHT");
    put_name(out, light.name);
    put_vec3(out, light.position);
    put_u8(out, light.flag);
}

Bytes encode_32d(const Scene32d& scene)
{
    Bytes out;
    // No chunk count or end mark is written; chunks simply follow one another until the file ends.
    put_text(out, magic_32d);
    for (const Camera& camera : scene.cameras)
        append_camera(out, camera);
    for (const Object& object : scene.objects)
        append_object(out, object);
    for (const Light& light : scene.lights)
        append_light(out, light);
    return out;
}

Bytes encode_track(const Track& track, int32_t frame_count)
{
    Bytes out;
    // 9 bytes of magic and 4 of count make 13; a frame is seven 4-byte floats, 28 bytes.
    out.reserve(13 + track.frames.size() * 28);
    put_text(out, magic_tja);
    put_i32(out, frame_count);
    for (const TrackFrame& frame : track.frames) {
        put_vec3(out, frame.position);
        put_vec3(out, frame.target);
        put_f32(out, frame.roll);
    }
    return out;
}

Bytes encode_track(const Track& track)
{
    // A track stores its count as it is, not less one. stored_count serves here for its range
    // check, and the + 1 undoes its subtraction: 3 frames give 2 + 1 = 3.
    return encode_track(track, stored_count(track.frames.size(), "track frames") + 1);
}

std::filesystem::path aside_path(const std::filesystem::path& path)
{
    std::filesystem::path aside = path;
    // += adds to the name without a separator, so a.tja becomes a.tja.part in the same folder,
    // where a rename need not cross file systems.
    aside += ".part";
    return aside;
}

void write_file(const std::filesystem::path& path, const Bytes& bytes)
{
    // Written aside and renamed, so that a failed write leaves an earlier
    // file whole and a reader never sees half a file.
    const std::filesystem::path aside = aside_path(path);
    // Returns the exception for the caller to throw. The error number comes in by value, before
    // the removal here can change errno.
    auto failed = [&](const char* doing, int error) {
        std::error_code ignored;
        std::filesystem::remove(aside, ignored);
        return std::runtime_error(std::string("cannot ") + doing + " " + path.string() + ": " +
                                  std::strerror(error));
    };
    std::FILE* file = std::fopen(aside.c_str(), "wb");
    if (!file)
        throw failed("write", errno);
    // An empty file has no data pointer to hand to fwrite.
    const bool written = (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) &&
                         std::fflush(file) == 0;
    // fclose may overwrite errno, so the write's own error is kept first.
    const int write_error = errno;
    // fclose stands first in the condition so that the file is closed even after a failed write.
    // Its error is reported only when the write itself went well.
    if (std::fclose(file) != 0 || !written)
        throw failed("write", written ? errno : write_error);
    if (std::rename(aside.c_str(), path.c_str()) != 0)
        throw failed("replace", errno);
}

void save_32d(const std::filesystem::path& path, const Scene32d& scene) { write_file(path, encode_32d(scene)); }
void save_tja(const std::filesystem::path& path, const Track& track) { write_file(path, encode_track(track)); }

} // namespace scenefiles

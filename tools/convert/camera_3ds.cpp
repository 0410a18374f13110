// Reader of the camera chunks of a 3DS file: main chunk 4D4Dh, editor 3D3Dh,
// named object 4000h with camera 4700h; key framer B000h with its frame range
// B008h, camera nodes B003h and camera target nodes B004h, each named by
// B010h and holding a position track B020h (and for the camera a roll track
// B024h). Every chunk is a 16-bit id and a 32-bit length including its header.
#include "convert/camera_3ds.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace convert {

namespace {

// Walks the nested chunks of a 3DS file and extracts one camera as key-frame tracks that can be
// sampled at any frame. Chunks steps over sibling chunks within a byte range, and a nested level
// is walked by a new Chunks over the parent's body. Reader decodes the fields inside a body.
// read_3ds_camera gathers the cameras and their tracks from the whole file before it chooses one,
// then fills missing tracks from the static camera; at_frame relies on that, since it needs at
// least one key. Both classes refer to the byte vector without owning it, so it must outlive them.
class Chunks {
public:
    Chunks(const std::vector<uint8_t>& bytes, size_t begin, size_t end) : bytes_(bytes), at_(begin), end_(end) {}

    // The next chunk's id and body; false at the end or at a chunk that does not fit.
    bool next(uint16_t& id, size_t& body, size_t& body_end)
    {
        // Also guarantees that end_ - at_ below cannot wrap around.
        if (at_ + 6 > end_)
            return false;
        // Low byte first: the bytes 00 47 give 4700h.
        id = uint16_t(bytes_[at_] | bytes_[at_ + 1] << 8);
        uint32_t length;
        std::memcpy(&length, &bytes_[at_ + 2], 4);
        // A length below the 6 header bytes would leave the walk stuck or send it back into the
        // header; one past the end would reach outside the parent chunk.
        if (length < 6 || length > end_ - at_)
            return false;
        body = at_ + 6;
        body_end = at_ + length;
        // Moves past the whole body, so the caller is free to skip a chunk simply by ignoring it.
        at_ = body_end;
        return true;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_, end_;
};

// Bounds-checked little-endian reads inside one chunk body.
class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, size_t at, size_t end) : bytes_(bytes), at_(at), end_(end) {}
    bool ok() const { return ok_; }
    size_t at() const { return at_; }

    template <class T>
    T get()
    {
        // A read that does not fit returns zero, does not move, and clears ok_ for good. Callers
        // can therefore read a run of fields and test ok() once at the end.
        T value{};
        if (at_ + sizeof value > end_) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, &bytes_[at_], sizeof value);
        at_ += sizeof value;
        return value;
    }
    // Reads up to the terminating zero and steps over it, so that at() is then the first byte
    // after the name, where an object's sub-chunks begin. A name with no terminator clears ok_.
    std::string name()
    {
        std::string out;
        while (at_ < end_ && bytes_[at_] != 0)
            out += char(bytes_[at_++]);
        if (at_ >= end_)
            ok_ = false;
        at_++;
        return out;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_, end_;
    bool ok_ = true;
};

// A key-frame track: flags, 8 bytes, key count; each key a frame, spline
// flags and one float for each flag bit 0-4, then `values` floats.
bool read_track(Reader r, int values, std::vector<std::vector<float>>& out, std::vector<double>& frames)
{
    // Passes over the 10 bytes ahead of the key count. The reader is a copy, so the caller's
    // position does not change.
    r.get<uint16_t>();
    r.get<uint32_t>();
    r.get<uint32_t>();
    const uint32_t count = r.get<uint32_t>();
    // The count comes from the file, so ok() is tested for each key as well: an oversized count
    // ends at the end of the chunk.
    for (uint32_t k = 0; r.ok() && k < count; k++) {
        const uint32_t frame = r.get<uint32_t>();
        const uint16_t flags = r.get<uint16_t>();
        // The spline floats are read only to get past them. Flags of 5 have bits 0 and 2 set, so
        // two floats are skipped before the values.
        for (int bit = 0; bit < 5; bit++)
            if (flags & (1 << bit))
                r.get<float>();
        std::vector<float> v;
        for (int i = 0; i < values; i++)
            v.push_back(r.get<float>());
        // A key cut off midway is not stored, which keeps out and frames the same length.
        if (r.ok()) {
            frames.push_back(frame);
            out.push_back(v);
        }
    }
    return r.ok();
}

// Either list may stay empty when the node has no such track; read_3ds_camera then substitutes a
// single key.
struct NodeTracks {
    std::vector<Key3> position;
    std::vector<Key1> roll;
};

// The name and the tracks are separate sibling chunks and may come in any order; other ids are
// passed over. False means a track was cut short.
bool read_node(const std::vector<uint8_t>& bytes, size_t begin, size_t end, std::string& name, NodeTracks& tracks)
{
    Chunks chunks(bytes, begin, end);
    uint16_t id;
    size_t body, body_end;
    while (chunks.next(id, body, body_end)) {
        Reader r(bytes, body, body_end);
        std::vector<std::vector<float>> values;
        std::vector<double> frames;
        if (id == 0xB010) {
            name = r.name();
        } else if (id == 0xB020) {
            if (!read_track(r, 3, values, frames))
                return false;
            for (size_t k = 0; k < frames.size(); k++)
                tracks.position.push_back({frames[k], values[k][0], values[k][1], values[k][2]});
        } else if (id == 0xB024) {
            if (!read_track(r, 1, values, frames))
                return false;
            for (size_t k = 0; k < frames.size(); k++)
                tracks.roll.push_back({frames[k], values[k][0]});
        }
    }
    return true;
}

// The still camera of the editor section, used for whatever the key framer does not animate.
struct CameraChunk {
    float position[3], target[3], bank;
};

} // namespace

bool read_3ds_camera(const std::string& path, const std::string& name, Camera3ds& camera, std::string& error)
{
    // A file that cannot be opened yields no bytes, so the search ends with the missing-camera
    // error.
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A vector keeps the cameras in file order, which decides the choice when no name is given.
    std::vector<std::pair<std::string, CameraChunk>> chunks;
    std::map<std::string, NodeTracks> camera_nodes, target_nodes;
    double first = 0, last = 0;
    bool malformed = false;

    Chunks top(bytes, 0, bytes.size());
    uint16_t id;
    size_t body, body_end;
    while (top.next(id, body, body_end)) {
        if (id != 0x4D4D)
            continue;
        Chunks main(bytes, body, body_end);
        size_t mb, me;
        while (main.next(id, mb, me)) {
            Chunks section(bytes, mb, me);
            size_t sb, se;
            // Copied because the inner loops reuse id for their own chunks.
            const uint16_t section_id = id;
            while (section.next(id, sb, se)) {
                if (section_id == 0x3D3D && id == 0x4000) {
                    Reader r(bytes, sb, se);
                    const std::string object = r.name();
                    if (!r.ok())
                        continue;
                    Chunks parts(bytes, r.at(), se);
                    size_t pb, pe;
                    while (parts.next(id, pb, pe)) {
                        if (id != 0x4700)
                            continue;
                        Reader c(bytes, pb, pe);
                        CameraChunk chunk;
                        // The order of the reads is the layout of the chunk: three floats of
                        // position, three of target, then the bank.
                        for (float& v : chunk.position)
                            v = c.get<float>();
                        for (float& v : chunk.target)
                            v = c.get<float>();
                        chunk.bank = c.get<float>();
                        if (c.ok())
                            chunks.push_back({object, chunk});
                        else
                            malformed = true;
                    }
                } else if (section_id == 0xB000 && id == 0xB008) {
                    Reader r(bytes, sb, se);
                    first = r.get<uint32_t>();
                    last = r.get<uint32_t>();
                } else if (section_id == 0xB000 && (id == 0xB003 || id == 0xB004)) {
                    // The camera node and its target node are both looked up later by the camera's
                    // name, so they go into separate maps to keep one from replacing the other.
                    std::string node;
                    NodeTracks tracks;
                    if (!read_node(bytes, sb, se, node, tracks))
                        malformed = true;
                    (id == 0xB003 ? camera_nodes : target_nodes)[node] = tracks;
                }
            }
        }
    }
    if (malformed) {
        error = path + ": a camera chunk is cut short";
        return false;
    }
    const CameraChunk* chosen = nullptr;
    // The first match wins. The pointer into chunks stays valid because nothing is added to the
    // vector after this.
    for (const auto& [object, chunk] : chunks)
        if (!chosen && (name.empty() || object == name)) {
            camera.name = object;
            chosen = &chunk;
        }
    if (!chosen) {
        error = name.empty() ? path + ": no camera" : path + ": no camera called " + name;
        return false;
    }
    // For a camera without a key framer node, the lookup adds an empty entry, and the static
    // values below take over.
    const NodeTracks& moves = camera_nodes[camera.name];
    const NodeTracks& aims = target_nodes[camera.name];
    camera.position = moves.position;
    camera.roll = moves.roll;
    camera.target = aims.position;
    // Each empty track gets one key, which at_frame returns for every frame, so callers never meet
    // an empty track.
    if (camera.position.empty())
        camera.position.push_back({0, chosen->position[0], chosen->position[1], chosen->position[2]});
    if (camera.target.empty())
        camera.target.push_back({0, chosen->target[0], chosen->target[1], chosen->target[2]});
    if (camera.roll.empty())
        camera.roll.push_back({0, chosen->bank});
    camera.first_frame = first;
    // A range that ends before it starts collapses to a single frame.
    camera.last_frame = last > first ? last : first;
    return true;
}

namespace {

// Blends the values only; the result keeps the frame number of p.
Key3 mix(const Key3& p, const Key3& q, float f) { return {p.frame, p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f}; }
Key1 mix(const Key1& p, const Key1& q, float f) { return {p.frame, p.value + (q.value - p.value) * f}; }

// Straight lines between keys, held at the first and last key outside their range. Keys must be
// non-empty and in ascending frame order. With values 2 at frame 0 and 7 at frame 10, frame 4
// gives 2 + 5 * 0.4 = 4.
template <class Key>
Key interpolate(const std::vector<Key>& keys, double frame)
{
    if (frame <= keys.front().frame)
        return keys.front();
    for (size_t k = 0; k + 1 < keys.size(); k++) {
        const Key& p = keys[k];
        const Key& q = keys[k + 1];
        // The strict comparison makes the later of two inner keys on the same frame win: with keys
        // at 0, 10, 10 and 20, frame 10 takes the third.
        if (frame < q.frame)
            return mix(p, q, q.frame > p.frame ? float((frame - p.frame) / (q.frame - p.frame)) : 0.0f);
    }
    return keys.back();
}

} // namespace

Key3 at_frame(const std::vector<Key3>& keys, double frame) { return interpolate(keys, frame); }
float at_frame(const std::vector<Key1>& keys, double frame) { return interpolate(keys, frame).value; }

} // namespace convert

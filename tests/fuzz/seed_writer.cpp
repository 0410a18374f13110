// Writes the small seed corpora of the fuzz targets: a few well-formed inputs
// per reader and a few that stop at each of its checks, so that fuzzing starts
// at every branch of the formats.
//
//   fuzz_seed_writer CORPUS_DIR [MP3_FILE]
//
// With MP3_FILE (e.g. the content pack's thx.mp3) the MPEG corpus also gets
// its first frames.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scenefiles/writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Appends v low byte first whatever the host's byte order: 0x101 becomes 01 01 00 00. The vmode
// and BMP headers are built on this.
void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void save(const fs::path& folder, const std::string& name, const Bytes& bytes)
{
    // Creates missing parents as well and accepts a folder that is already there, so every seed
    // can call it and a second run over the same corpus works.
    fs::create_directories(folder);
    scenefiles::write_file(folder / name, bytes);
}

// The copy follows the string's own length, not a terminator, so zero bytes inside the text reach
// the file. The seeds that separate values with '\0' depend on that.
void save_text(const fs::path& folder, const std::string& name, const std::string& text)
{
    save(folder, name, Bytes(text.begin(), text.end()));
}

// Builds a 17-byte record: four little-endian 32-bit fields, then the emulation flag as a single
// byte.
Bytes vmode(int32_t mode, int32_t width, int32_t height, int32_t bpp, uint8_t emulation)
{
    Bytes b;
    for (int32_t field : {mode, width, height, bpp})
        put32(b, static_cast<uint32_t>(field));
    b.push_back(emulation);
    return b;
}

void vmode_seeds(const fs::path& folder)
{
    save(folder, "vga", vmode(19, 320, 200, 8, 0));
    save(folder, "vesa-640x480x8-doubled", vmode(0x101, 640, 480, 8, 1));
    save(folder, "vesa-320x240x32", vmode(0x126, 320, 240, 32, 0));
    save(folder, "vesa-320x200x15", vmode(0x10D, 320, 200, 15, 0));
    save(folder, "vesa-640x400x16-doubled", vmode(0x128, 640, 400, 16, 1));
    // Odd in both directions, so halving either side for the doubling leaves a remainder.
    save(folder, "vesa-640x480x24-odd-doubled", vmode(0x112, 641, 481, 24, 1));
    save(folder, "not-a-mode", vmode(0x1FF, 320, 200, 8, 0));
    Bytes cut = vmode(0x121, 320, 200, 32, 0);
    // Nine bytes hold the mode, the width and one byte of the height, so the data ends inside a
    // field and not between two.
    cut.resize(9);
    save(folder, "cut-short", cut);
}

// A 24-bit BMP: file header, 40-byte information header, pixels.
Bytes bmp(int32_t width, int32_t height, uint32_t filesize_adjust = 0, uint32_t offset = 54)
{
    // Counts rows without padding, which matches the BMP layout while width * 3 is a multiple of
    // four, as for widths 16, 8 and 4.
    const uint32_t data = static_cast<uint32_t>(width * height * 3);
    Bytes b{'B', 'M'};
    // The adjustment changes the size field alone; the number of bytes written stays 54 + data.
    put32(b, 54 + data + filesize_adjust);
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, static_cast<uint32_t>(width));
    put32(b, static_cast<uint32_t>(height));
    // Two 16-bit fields, low byte first: one plane, then 24 bits per pixel. The depth lands at
    // offset 28, where the eight-bit seed patches it.
    b.push_back(1), b.push_back(0), b.push_back(24), b.push_back(0);
    // The last 24 bytes of the information header. Zero in the first of these fields means
    // uncompressed pixels.
    for (int i = 0; i < 6; i++)
        put32(b, 0);
    // k * 7 alone would repeat every 256 bytes; k >> 5 adds 8 more per such block, so misplaced
    // rows show up as different values.
    for (uint32_t k = 0; k < data; k++)
        b.push_back(static_cast<uint8_t>(k * 7 + (k >> 5)));
    return b;
}

void bmp_seeds(const fs::path& folder)
{
    save(folder, "16x16", bmp(16, 16));
    // The size field says 54 + 96 + 2 = 152 while the file has 150 bytes.
    save(folder, "8x4-two-bytes-more", bmp(8, 4, 2));
    // The pixel offset of 4000 lies far beyond both the stated and the real size, 102 bytes.
    save(folder, "size-below-offset", bmp(4, 4, 0, 4000));
    save(folder, "claims-a-megabyte", bmp(4, 4, 1u << 20));
    // Rows of 15 bytes padded to 16, stored top first: read row by row.
    Bytes topdown = bmp(5, 3);
    // Offset 22 is the height: 14 bytes of file header plus 8 into the information header. A
    // negative height marks a top-down BMP, and -3 is stored as FD FF FF FF.
    for (int i = 0; i < 4; i++)
        topdown[22 + i] = static_cast<uint8_t>(static_cast<uint32_t>(-3) >> (8 * i));
    save(folder, "top-down-padded", topdown);
    Bytes eightbit = bmp(16, 16);
    // Changes the low byte of the bit depth and nothing else, so the depth is the one thing a
    // reader can object to.
    eightbit[28] = 8;
    save(folder, "eight-bit-refused", eightbit);
    Bytes header = bmp(4, 4);
    // Ends just before the pixel offset field, which starts at byte 10.
    header.resize(10);
    save(folder, "cut-in-header", header);
}

// An 8-bit PCX: 128-byte header, run-length pixels, marker 0Ch, palette.
Bytes pcx(const Bytes& runs)
{
    Bytes b(128, 0);
    // The fixed marks of the format: signature, version 5, run-length encoding, 8 bits per pixel
    // and, at offset 65, one colour plane. The other header fields stay zero, the picture's
    // dimensions among them.
    b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = 8, b[65] = 1;
    b.insert(b.end(), runs.begin(), runs.end());
    b.push_back(0x0C);
    // 256 RGB triples. The cast wraps the product, for example 52 * 5 = 260 to 4, so the levels
    // spread over the whole byte range.
    for (int i = 0; i < 768; i++)
        b.push_back(static_cast<uint8_t>(i * 5));
    return b;
}

void pcx_seeds(const fs::path& folder)
{
    // A byte with both top bits set is a count in its low six bits. This reads as five 11h, a
    // plain 22h, sixty-three 33h, a plain 01h and one C2h, 71 pixels; C2h needs the count of one
    // because it would itself pass for a count.
    save(folder, "runs", pcx({0xC5, 0x11, 0x22, 0xFF, 0x33, 0x01, 0xC1, 0xC2}));
    // FFh announces a run of 63, but the pixel data ends there and the next byte is the palette
    // marker.
    save(folder, "count-at-end", pcx({0x10, 0xFF}));
    save(folder, "empty", pcx({}));
    Bytes cut = pcx({0x01});
    // The whole file would be 128 + 1 + 1 + 768 = 898 bytes; 500 is less than the palette takes by
    // itself.
    cut.resize(500);
    save(folder, "too-short", cut);
}

scenefiles::Object quad(bool mapped)
{
    scenefiles::Object o;
    o.name = mapped ? "mapped quad" : "quad";
    o.mapped = mapped;
    // Four corners of a flat square and a fifth point that no triangle uses.
    o.points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {5, 5, 5}};
    // One pair per point, in the same order as the points, with the corners at both ends of the 0
    // to 255 range.
    if (mapped)
        o.uvs = {{0, 0}, {255, 0}, {255, 255}, {0, 255}, {128, 128}};
    // Two triangles split the square along the diagonal from point 0 to point 2; the third names
    // one point three times and has no area.
    o.triangles = {{0, 1, 2}, {0, 2, 3}, {1, 1, 1}};
    return o;
}

void scene_seeds(const fs::path& folder)
{
    scenefiles::Scene32d scene;
    scene.objects = {quad(false), quad(true)};
    scene.lights = {{"lamp", {1, 2, 3}, 0}, {"dropped", {4, 5, 6}, 1}};
    scene.cameras = {{"camera", {}}};
    save(folder, "objects-lights-camera", scenefiles::encode_32d(scene));

    scenefiles::Bytes b(scenefiles::magic_32d, scenefiles::magic_32d + 9);
    save(folder, "magic-only", b);

    scenefiles::Object empty;
    empty.name = "";
    // Starts from the bare magic and appends records by hand, because the stray tag has to sit
    // between two objects.
    scenefiles::Bytes odd = b;
    scenefiles::append_object(odd, empty);
    const char other[] = "OTHERS";
    // Six characters, without the literal's terminating zero.
    odd.insert(odd.end(), other, other + 6);
    scenefiles::Object bad = quad(false);
    // The quad has points 0 to 4, so this face has one index above the range and one below it.
    bad.triangles.push_back({0, 7, -1});
    scenefiles::append_object(odd, bad);
    save(folder, "empty-object-other-tag-bad-face", odd);

    scenefiles::Bytes cut = scenefiles::encode_32d(scene);
    cut.resize(cut.size() / 2);
    save(folder, "cut-inside", cut);

    // Larger than the reader's 64 KiB buffer: records straddle its refills.
    scenefiles::Scene32d large;
    large.objects.push_back({});
    // The reference stays valid because nothing more is pushed to large.objects; another push
    // could move the elements.
    scenefiles::Object& grid = large.objects.back();
    grid.name = "grid";
    // At 12 bytes for three floats, 5470 points come to 65640 bytes, just past 65536. They form
    // rows of 80.
    for (int i = 0; i < 5470; i++)
        grid.points.push_back({float(i % 80), float(i / 80), float(i % 7)});
    // i + 81 is one row down and one column along, so the first face is 0, 1, 81. The highest
    // index used is 27 + 81 = 108, well inside the grid.
    for (int i = 0; i < 30; i += 3)
        grid.triangles.push_back({i, i + 1, i + 81});
    save(folder, "larger-than-the-read-buffer", scenefiles::encode_32d(large));
}

void track_seeds(const fs::path& folder)
{
    scenefiles::Track track;
    for (int k = 0; k < 3; k++)
        track.frames.push_back({{10.0f * k, 20, 30}, {0, 0, 0}, 45.0f * k});
    save(folder, "three-frames", scenefiles::encode_track(track));
    // A negative count with no frames behind it.
    save(folder, "count-minus-one", scenefiles::encode_track({}, -1));
    // Three frames follow a count of 1, so the count and the file's length disagree.
    save(folder, "more-than-claimed", scenefiles::encode_track(track, 1));
    scenefiles::Bytes cut = scenefiles::encode_track(track);
    // Five bytes are less than one frame, so the cut falls inside the last record.
    cut.resize(cut.size() - 5);
    save(folder, "cut-record", cut);

    // Larger than the reader's 64 KiB buffer.
    scenefiles::Track long_track;
    // Seven floats make 28 bytes a frame, and 2342 * 28 = 65576 is just past 65536.
    for (int k = 0; k < 2342; k++)
        long_track.frames.push_back({{float(k), 0, 1}, {0, float(k), 0}, float(k % 360)});
    save(folder, "larger-than-the-read-buffer", scenefiles::encode_track(long_track));
}

void sound_env_seeds(const fs::path& folder)
{
    using namespace std::string_literals;
    // The flag byte is a literal of its own because a hex escape takes every hex digit after it:
    // "\x01A220" would not be the byte 1 followed by A220.
    save_text(folder, "sb16", "\x01"s + "A220 I5 D1 H5 T6");
    save_text(folder, "sbpro-lower-case", "\x01"s + "a240 i7 d1 t4");
    // The zero byte ends an empty BLASTER value. It is added as a character because "\0240" in one
    // literal would start with the octal escape \024.
    save_text(folder, "gus", "\x02"s + '\0' + "240,1,1,11,7");
    save_text(folder, "both", "\x03"s + "A220 I7 D1 T3" + '\0' + "0x220,3,-1,5");
    save_text(folder, "unreadable", "\x01"s + "A I D0x H T-");
}

void switch_seeds(const fs::path& folder)
{
    // The first byte picks the card (see fuzz_switches.cpp): 0 none, 1 SB,
    // 2 SB Pro, 3 SB16, 4 UltraSound.
    using namespace std::string_literals;
    save_text(folder, "sb16-all", "\x03"s + "/s3 /p220 /i5 /f22050 /8 /m");
    save_text(folder, "sb-upper-hex-octal", "\x01"s + "/S0x1 /P0x220 /I07 /F0x5622");
    save_text(folder, "gus-clamped", "\x04"s + "/f100000 /f1000");
    save_text(folder, "sbpro-plain", "\x02"s);
    // The s suffix keeps the zero byte; as a plain C string "\x00" would be empty and the slash
    // would become the card byte.
    save_text(folder, "none-one-character", "\x00"s + "/");
    save_text(folder, "none-card-asked", "\x00"s + "/s4 /p240 /i11");
}

void machine_config_seeds(const fs::path& folder)
{
    // MACHINE_VIDEO, _AUDIO, _CLOCK, _CARD, _KEYS, _CONSOLE, _DEBUG, each ended by a zero byte.
    using namespace std::string_literals;
    // The literal is split where a digit follows a zero byte: "\012.5" would begin with a newline,
    // and "\00" would be a single byte.
    save_text(folder, "stepped", "none\0none\0step:60\0sb16\0" "12.5,30\0raw\0" "0\0"s);
    save_text(folder, "real", "window\0host\0real\0gus\0\0utf8\0" "1\0"s);
    save_text(folder, "capture", "png:frames\0wav:out.wav\0step:0.5\0none\0" "0,0.001,1e3\0\0\0"s);
    // Stops after the third value, so the input has no text for the remaining four variables.
    save_text(folder, "refused", "none\0none\0step:-1\0"s);
}

// Frames of silence: a header and a zeroed body (every allocation 0).
Bytes silent_frames(uint32_t header, size_t length, int count)
{
    Bytes b;
    for (int i = 0; i < count; i++) {
        // The header goes out high byte first, the reverse of put32, so that each frame begins
        // with the FFh of the sync word.
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(static_cast<uint8_t>(header >> shift));
        // length counts the whole frame, so the four header bytes just written are taken off. It
        // must be at least 4, or the unsigned arithmetic asks for fewer bytes than are there.
        b.resize(b.size() + length - 4, 0);
    }
    return b;
}

void mpeg_seeds(const fs::path& folder, const char* mp3)
{
    // The first byte picks the decoder parameters (see fuzz_mpeg.cpp).
    auto with = [](uint8_t parameters, Bytes stream) {
        stream.insert(stream.begin(), parameters);
        return stream;
    };
    // MPEG-1 layer II, 128 kbit/s, 44.1 kHz, stereo: 417-byte frames.
    save(folder, "layer2-stereo", with(0, silent_frames(0xFFFD8000, 417, 4)));
    // MPEG-1 layer I, 128 kbit/s, 44.1 kHz, mono: 136-byte frames.
    save(folder, "layer1-mono-8bit", with(1 + 3 * 3 * 2, silent_frames(0xFFFF40C0, 136, 4)));
    // MPEG-2 layer II, 64 kbit/s, 22.05 kHz, with CRC, down-sampled, mono layout.
    save(folder, "mpeg2-layer2-crc", with(3 + 2 * 3 * 3 * 5, silent_frames(0xFFF48000, 417, 4)));
    // Differs from the stereo header in bits 10 and 11, the sampling rate index; 3 is the reserved
    // value there.
    save(folder, "reserved-rate", with(0, silent_frames(0xFFFD8C00, 417, 2)));
    if (mp3) {
        std::ifstream in(mp3, std::ios::binary);
        Bytes start(std::istreambuf_iterator<char>(in), {});
        // A file that cannot be opened also yields no bytes, so this one check covers missing and
        // empty files.
        if (start.empty())
            throw std::runtime_error(std::string("cannot read ") + mp3);
        // The minimum keeps a shorter file at its own length instead of padding it with zeros.
        start.resize(std::min<size_t>(start.size(), 3000));
        save(folder, "layer3-start", with(0, start));
        save(folder, "layer3-start-left-quarter", with(1 + 2 * 3, start));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [MP3_FILE]\n", argv[0]);
        return 2;
    }
    // The first failure ends the run with code 1, and seeds saved before it stay on disk. The MPEG
    // corpus comes last, so an unreadable MP3 file costs none of the other corpora.
    try {
        const fs::path corpus = argv[1];
        vmode_seeds(corpus / "fuzz_vmode");
        bmp_seeds(corpus / "fuzz_bmp");
        pcx_seeds(corpus / "fuzz_pcx");
        scene_seeds(corpus / "fuzz_32d");
        track_seeds(corpus / "fuzz_tja");
        sound_env_seeds(corpus / "fuzz_sound_env");
        switch_seeds(corpus / "fuzz_switches");
        machine_config_seeds(corpus / "fuzz_machine_config");
        mpeg_seeds(corpus / "fuzz_mpeg", argc == 3 ? argv[2] : nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

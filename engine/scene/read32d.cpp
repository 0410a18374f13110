// Object scene files: the magic "Zo2-File." and chunks up to the end of the
// file. Positions are stored (first, second, third) and become world
// x = first, y = third, z = second, scaled by scenescale; triangles swap their
// second and third point numbers the same way, which reverses the winding.
#include <cstring>

#include "core/settings.h"
#include "scene/scanfile.h"
#include "scene/scene.h"
#include "scene/scenestop.h"

namespace {

constexpr char zo2magic[9] = {'Z', 'o', '2', '-', 'F', 'i', 'l', 'e', '.'};

struct FilePoint {
    float first, second, third;
};

struct FileTriangle {
    int32_t first, second, third;
};

static_assert(sizeof(FilePoint) == 12 && sizeof(FileTriangle) == 12, "records are packed");

// Reads a name (length byte, then the bytes) into a zeroed 255-byte buffer.
void readname(ScanFile& s, char (&name)[255], const char* what)
{
    std::memset(name, 0, sizeof name);
    const uint8_t length = scanvalue<uint8_t>(s, what);
    scanbytes(s, name, length, what);
}

void readcamera(ScanFile& s)
{
    const char* what = "a CAMERA chunk";
    char name[255];
    readname(s, name, what);
    uint8_t discarded[20];
    scanbytes(s, discarded, sizeof discarded, what);
}

// Counts are stored minus one. They must be at least 0 and keep their arrays
// within 32-bit byte sizes, and their records must be in the file before
// anything is allocated for them.
void checkcounts(const ScanFile& s, int32_t n, int32_t f, int32_t p, bool mapped, const char* what)
{
    const int64_t faces = int64_t{f} + 1, points = int64_t{p} + 1;
    constexpr int64_t largest = (INT32_MAX - 1) / 4 - 2; // capacity count + 2, 4 bytes each
    if (faces < 0 || points < 0 || faces > largest || points > largest)
        scenestop("%s is damaged: object %i claims %lld faces and %lld points\n",
                  s.name, n, static_cast<long long>(faces), static_cast<long long>(points));
    if (points * (mapped ? 20 : 12) + faces * 12 > s.remaining)
        scenestop("%s ends inside %s\n", s.name, what);
}

void readobject(ScanFile& s)
{
    const char* what = "a 3D-OBJ chunk";
    if (numobjects == maxobjects)
        scenestop("Wupz! Wake Up BreAd HeAd-> engine maxobjs: %i ..objectfile objectoverflow\n", maxobjects);
    const int32_t n = numobjects;
    SceneObject& o = objects[n];
    char name[255];
    readname(s, name, what);
    std::memcpy(o.name, name, sizeof name);
    o.name[255] = '\0';
    o.hasuv = scanvalue<uint8_t>(s, what) == 1 ? 1 : 0;
    o.doublesided = 0;
    const int32_t f = scanvalue<int32_t>(s, what);
    const int32_t p = scanvalue<int32_t>(s, what);
    checkcounts(s, n, f, p, o.hasuv, what);
    allocobject(n, f + 3, p + 3);
    o.numfaces = f + 1;
    o.numpoints = p + 1;

    const float scale = EngineSettings.scenescale;
    for (int32_t m = 0; m < o.numpoints; m++) {
        const FilePoint point = scanvalue<FilePoint>(s, what);
        o.x[m] = point.first * scale;
        o.y[m] = point.third * scale;
        o.z[m] = point.second * scale;
        if (o.hasuv) {
            float uv[2];
            scanbytes(s, uv, sizeof uv, what);
            o.tu[m] = uv[0] * 65536.0f;
            o.tv[m] = uv[1] * 65536.0f;
        }
    }
    for (int32_t t = 0; t < o.numfaces; t++) {
        const FileTriangle triangle = scanvalue<FileTriangle>(s, what);
        o.pa[t] = triangle.first;
        o.pb[t] = triangle.third;
        o.pc[t] = triangle.second;
    }
    totalface += o.numfaces;
    totalpoint += o.numpoints;
    numobjects++;
}

void readlight(ScanFile& s)
{
    const char* what = "a DLIGHT chunk";
    char name[255];
    readname(s, name, what);
    const FilePoint position = scanvalue<FilePoint>(s, what);
    const uint8_t flag = scanvalue<uint8_t>(s, what);
    const float scale = EngineSettings.scenescale;
    const float x = position.first * scale, y = position.third * scale, z = position.second * scale;
    if (flag == 0)
        newomnilight(x, y, z, static_cast<int32_t>(EngineSettings.lightrange));
}

} // namespace

void read32dfile(const char* name)
{
    totalface = 0;
    totalpoint = 0;
    numobjects = 0;
    numomnilights = 0;
    numtracks = 0;

    ScanFile s;
    if (!scanopen(s, name))
        scenestop("%s could not be found\n", name);
    char magic[9] = {};
    scanupto(s, magic, sizeof magic);
    if (std::memcmp(magic, zo2magic, sizeof magic) != 0)
        scenestop("Eh... J\x92VLA DUST!!!!!!!! %s var IKKE EN HELVETES ZO2-fil!\n", name);

    while (!scanatend(s)) {
        char tag[6];
        scanbytes(s, tag, sizeof tag, "a chunk tag");
        if (std::memcmp(tag, "CAMERA", 6) == 0)
            readcamera(s);
        else if (std::memcmp(tag, "3D-OBJ", 6) == 0)
            readobject(s);
        else if (std::memcmp(tag, "DLIGHT", 6) == 0)
            readlight(s);
        // Any other tag: the next six bytes are the next tag.
    }
    scanclose(s);
}

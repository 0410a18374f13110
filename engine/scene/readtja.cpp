// Track files: the magic "TJA-File.", the frame count N and 28-byte frame
// records (position, target, roll) up to the end of the file. The arrays have
// room for N + 1 frames; positions swap their second and third coordinates and
// are scaled by scenescale like those of object scene files.
#include <cstring>

#include "core/settings.h"
#include "scene/scanfile.h"
#include "scene/scene.h"
#include "scene/scenestop.h"

namespace {

constexpr char tjamagic[9] = {'T', 'J', 'A', '-', 'F', 'i', 'l', 'e', '.'};

struct FrameRecord {
    float position[3];
    float target[3];
    float roll;
};

static_assert(sizeof(FrameRecord) == 28, "frame records are packed");

} // namespace

int32_t readtjafile(const char* name)
{
    ScanFile s;
    if (!scanopen(s, name))
        scenestop("%s could not be found\n", name);
    char magic[9] = {};
    scanupto(s, magic, sizeof magic);
    if (std::memcmp(magic, tjamagic, sizeof magic) != 0)
        scenestop("Er du HELT DuSt!??... %s er faen ikke noen TJA-fil!\n", name);
    const int32_t n = scanvalue<int32_t>(s, "its frame count");

    // A file holds whole records, at least N of them; more than N + 1 are
    // ignored. N + 1 elements of 4 bytes stay within 32-bit sizes.
    const int64_t records = s.remaining / int64_t{sizeof(FrameRecord)};
    if (s.remaining % int64_t{sizeof(FrameRecord)} != 0)
        scenestop("%s ends inside a frame record\n", name);
    if (n < -1 || n > records || n > (INT32_MAX - 1) / 4 - 1)
        scenestop("%s is damaged: it claims %i frames and holds %lld\n", name, n, static_cast<long long>(records));
    if (numtracks >= maxtracks)
        scenestop("%s does not fit: engine maxtracks: %i\n", name, maxtracks);

    const int32_t t = numtracks;
    const int32_t elements = n + 1;
    alloctrack(t, elements);
    Track& k = tracks[t];
    const float scale = EngineSettings.scenescale;
    for (int32_t e = 0; e < elements && !scanatend(s); e++) {
        const FrameRecord r = scanvalue<FrameRecord>(s, "a frame record");
        k.px[e] = r.position[0] * scale;
        k.py[e] = r.position[2] * scale;
        k.pz[e] = r.position[1] * scale;
        k.tx[e] = r.target[0] * scale;
        k.ty[e] = r.target[2] * scale;
        k.tz[e] = r.target[1] * scale;
        k.roll[e] = r.roll;
    }
    numtracks++;
    scanclose(s);
    return n;
}

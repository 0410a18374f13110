// The per-object store of lit values and the test that it still applies.
#include "pipeline/litcache.h"

#include <cstdlib>
#include <cstring>

#include "pipeline/pointkernels.h"

namespace {

// What object n was last lit from, and the result: ten arrays of count
// floats in one block, the inputs x, y, z, nx, ny, nz, then au, lr, lg, lb.
struct LitObject {
    LightSet lights;
    int32_t count;
    float* values;
};

LitObject litobjects[maxobjects];

constexpr int inputs = 6, outputs = 4;

bool samebits(const float* a, const float* b, int32_t count)
{
    return std::memcmp(a, b, static_cast<size_t>(count) * sizeof(float)) == 0;
}

// Bit for bit, so that a changed NaN or signed zero counts as a change too;
// table entries past the light count are not part of the set.
bool samelights(const LightSet& a, const LightSet& b)
{
    if (a.count != b.count || !samebits(&a.lightrange, &b.lightrange, 1) || !samebits(&a.ambient, &b.ambient, 1))
        return false;
    const float* const fields[2][6] = {{a.x, a.y, a.z, a.b, a.g, a.r}, {b.x, b.y, b.z, b.b, b.g, b.r}};
    for (int k = 0; k < 6; k++)
        if (!samebits(fields[0][k], fields[1][k], a.count))
            return false;
    return true;
}

} // namespace

void lightobject(int32_t n, const LightSet& lights, float* au, float* lr, float* lg, float* lb)
{
    const SceneObject& object = objects[n];
    const int32_t count = object.numpoints;
    const float* const in[inputs] = {object.x, object.y, object.z, object.nx, object.ny, object.nz};
    float* const out[outputs] = {au, lr, lg, lb};
    LitObject& kept = litobjects[n];

    bool same = kept.values && kept.count == count && samelights(kept.lights, lights);
    for (int k = 0; same && k < inputs; k++)
        same = samebits(in[k], kept.values + static_cast<size_t>(k) * count, count);
    if (same) {
        for (int k = 0; k < outputs; k++)
            std::memcpy(out[k], kept.values + static_cast<size_t>(inputs + k) * count, count * sizeof(float));
        return;
    }

    lightpoints(lights, in[0], in[1], in[2], in[3], in[4], in[5], count, au, lr, lg, lb);

    // Keep the result where memory allows; without it every frame lights the object.
    if (kept.count != count || !kept.values) {
        forgetlitobject(n);
        const size_t floats = static_cast<size_t>(inputs + outputs) * count;
        if (count <= 0 || floats / (inputs + outputs) != static_cast<size_t>(count))
            return;
        kept.values = static_cast<float*>(std::malloc(floats * sizeof(float)));
        if (!kept.values)
            return;
        kept.count = count;
    }
    kept.lights = lights;
    for (int k = 0; k < inputs; k++)
        std::memcpy(kept.values + static_cast<size_t>(k) * count, in[k], count * sizeof(float));
    for (int k = 0; k < outputs; k++)
        std::memcpy(kept.values + static_cast<size_t>(inputs + k) * count, out[k], count * sizeof(float));
}

void forgetlitobject(int32_t n)
{
    LitObject& kept = litobjects[n];
    std::free(kept.values);
    kept.values = nullptr;
    kept.count = 0;
}

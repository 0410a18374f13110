// Object scene files: read32dfile, then prepobject on every object it loaded.
#include <cstdint>

#include "core/settings.h"
#include "fuzz_harness.h"
#include "scene/scene.h"

namespace {

// Every object slot, not only those counted: a stop may come after an
// object's arrays were allocated and before it was counted.
void free_whole_scene()
{
    for (int32_t n = 0; n < maxobjects; n++)
        freeobject(n);
    for (int32_t t = 0; t < maxtracks; t++)
        freetrack(t);
    freescene();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::input_file("scene.32d", data, size);
    fuzz::Outcome outcome = fuzz::run([&] {
        EngineSettings = EngineSettingsRecord{};
        seedrandom(0);
        read32dfile(path.c_str());
        if (numobjects < 0 || numobjects > maxobjects || numomnilights < 0 || numomnilights > maxomnilights)
            fuzz::finding("scene counters out of their tables");
        for (int32_t n = 0; n < numobjects; n++)
            prepobject(n);
        // What prepobject promises the pipeline.
        for (int32_t n = 0; n < numobjects; n++) {
            const SceneObject& o = objects[n];
            for (int32_t f = 0; f < o.numfaces; f++)
                for (int32_t point : {o.pa[f], o.pb[f], o.pc[f]})
                    if (point < 0 || point >= o.numpoints)
                        fuzz::finding("prepobject passed a face with an invalid point");
        }
    }, free_whole_scene);
    fuzz::expect_exit_codes(outcome, {1});
    return 0;
}

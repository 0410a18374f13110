// The render lists: parallel arrays allocated once with fixed capacities.
#include "scene/renderlist.h"

#include <atomic>
#include <cstdlib>

#include "platform/platform.h"
#include "scene/scene.h"
#include "scene/scenestop.h"

int32_t maxnumfaces, maxnumpoints, maxnumobjs;
int32_t curpoint, curface, objs;

float *sx, *sy, *sz, *au, *av, *tu, *tv, *lr, *lg, *lb;
int32_t *pa, *pb, *pc, *depthkey, *order;
Image32* image;
uint32_t* image2;
int32_t *firstface, *endface;
uint8_t* mode;

uint32_t objectid;

namespace {

// The BIOS tick count at linear 46Ch, advanced by the timer interrupt.
uint32_t biosticks()
{
    auto* count = static_cast<uint32_t*>(linear_pointer(0x46C, sizeof(uint32_t)));
    return std::atomic_ref<uint32_t>(*count).load(std::memory_order_relaxed);
}

// Every block is one byte larger than its elements.
template <typename T>
void listarray(T*& array, int64_t count, int32_t code)
{
    array = static_cast<T*>(scenearray(count, sizeof(T), code));
}

template <typename T>
void freelistarray(T*& array)
{
    std::free(array);
    array = nullptr;
}

} // namespace

void initlist3d(int32_t faces, int32_t points, int32_t objects)
{
    seedrandom(biosticks());
    if (EngineSettings.listsready == 1)
        return;
    EngineSettings.listsready = 1;
    listarray(image, objects, 15);
    listarray(image2, objects, 15);
    listarray(mode, int64_t{objects} + 1, 16);
    listarray(order, faces, 17);
    listarray(depthkey, faces, 18);
    listarray(tu, points, 22);
    listarray(tv, points, 23);
    listarray(sx, points, 24);
    listarray(sy, points, 25);
    listarray(sz, points, 26);
    listarray(au, points, 27);
    listarray(av, points, 28);
    listarray(pa, faces, 30);
    listarray(pb, faces, 31);
    listarray(pc, faces, 32);
    listarray(firstface, objects, 34);
    listarray(endface, objects, 35);
    listarray(lb, points, 38);
    listarray(lg, points, 39);
    listarray(lr, points, 40);
    maxnumfaces = faces;
    maxnumpoints = points;
    maxnumobjs = objects;
}

void freelist3d()
{
    if (EngineSettings.listsready != 1)
        return;
    freelistarray(image);
    freelistarray(image2);
    freelistarray(mode);
    freelistarray(order);
    freelistarray(depthkey);
    freelistarray(tu);
    freelistarray(tv);
    freelistarray(sx);
    freelistarray(sy);
    freelistarray(sz);
    freelistarray(au);
    freelistarray(av);
    freelistarray(pa);
    freelistarray(pb);
    freelistarray(pc);
    freelistarray(firstface);
    freelistarray(endface);
    freelistarray(lb);
    freelistarray(lg);
    freelistarray(lr);
    maxnumfaces = 0;
    maxnumpoints = 0;
    maxnumobjs = 0;
    EngineSettings.listsready = 0;
}

void clearlist3d()
{
    curface = 0;
    curpoint = 0;
    objs = 0;
}

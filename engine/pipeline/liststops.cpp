// Messages and exit of the render-list guards.
#include "pipeline/liststops.h"

#include "core/console.h"
#include "core/fatal.h"
#include "scene/renderlist.h"
#include "scene/scene.h"

// Ends the program with a readable message when a render-list guard fails. Each stop switches the
// screen before it prints and finishes in fatalexit, so none of them returns and the code below a
// guard can rely on the tested condition.
void listnotready()
{
    textmode();
    // A \x escape takes in every hex digit after it, so a letter from A to F must not follow one
    // directly.
    conprintf("oi da.. du glemte visst \x86 kj\x9Bre initlist3d(int maxnumfaces, int maxnumpoints, "
              "int maxnumobjs), DIN J\x92VLA IDIOT!!!\n");
    fatalexit(1);
}

void listtoomanyobjs()
{
    textmode();
    conprintf("wupzie... litt mange objs der ja.. hehe.. J\x92VLA TOSK!\n");
    conprintf("objs: %i    max: %i\n", objs, maxnumobjs);
    fatalexit(1);
}

void listbadpoint(int32_t n, int32_t face, int32_t corner, int32_t point, int32_t start)
{
    const SceneObject& object = objects[n];
    textmode();
    conprintf("weird.. DANG! faceno %i points to invalid point %i\n", face, point);
    conprintf("curpoint=%i\n", start);
    conprintf("object no: %i\n", n);
    if (corner == 0)
        conprintf("object faces: %i set to %i\n", object.numfaces, object.numfaces);
    else
        conprintf("object faces: %i\n", object.numfaces);
    conprintf("object verts: %i\n", object.numpoints);
    fatalexit(1);
}

void listfull(const char* what, int64_t needed, int32_t capacity)
{
    textmode();
    conprintf("render list full: too many %s\n", what);
    // %lli expects long long, and int64_t is a different type on some platforms.
    conprintf("%s: %lli    max: %i\n", what, static_cast<long long>(needed), capacity);
    fatalexit(1);
}

// The stops of the render-list guards: each switches to text mode, prints its
// messages (code page 865) and ends the program with exit status 1.
#pragma once

#include <cstdint>

// addobject3d before initlist3d.
[[noreturn]] void listnotready();
// A submission that finds all maxnumobjs entries in use.
[[noreturn]] void listtoomanyobjs();
// Face `face` of object n names frame point `point`, which its object did not
// submit. corner is 0, 1 or 2 for the face's pa, pb or pc point.
[[noreturn]] void listbadpoint(int32_t n, int32_t face, int32_t corner, int32_t point, int32_t start);
// A frame that needs more points, faces or entries than the lists hold:
// `what` names the array, `needed` the count the frame would reach.
[[noreturn]] void listfull(const char* what, int64_t needed, int32_t capacity);

// Near-plane clipping and the per-face winding and depth tests. A point is cut
// when its depth is below nearclip; a point exactly on the plane is kept.
#pragma once

#include <cstdint>

// Classify triangle (i, j, k) against the near plane and append what survives,
// keeping the triangle's winding.
void clipface(int32_t i, int32_t j, int32_t k);
// clipface of every face of scene object n in turn, its corners numbered from
// frame point start (the object's first). A face naming a point the object
// did not submit (nor clipping added since) stops the program when reached.
void clipobject(int32_t n, int32_t start);
// Triangle with cut point a and kept points e1, e2: two new points on the
// edges a-e1 and a-e2, then the faces (N1, e1, e2) and (N1, e2, N2).
void clipone(int32_t a, int32_t e1, int32_t e2);
// Append the point where the edge from cut point a to kept point e meets the
// near plane; returns its number.
int32_t clipedge(int32_t a, int32_t e);
// Winding test against drawfront/drawback, depth range test against
// neardepth/fardepth, then append face (i, j, k).
void emitface(int32_t i, int32_t j, int32_t k);

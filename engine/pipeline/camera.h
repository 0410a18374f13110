// The camera of the current frame and the one projection that places object
// points on the screen.
#pragma once

#include <cstdint>

#include "core/settings.h"

// Rotation of the current frame, stored by rows. Its columns are the camera's
// axes in world coordinates: column 0 right, column 1 up, column 2 viewing.
// A world vector d relative to the camera has camera coordinates
// (d . column 0, d . column 1, d . column 2).
extern float camera[3][3];
// Roll about the viewing axis, rebuilt by every setcamera (rows).
extern float rollmatrix[3][3];

// Scales of the camera axes: xscale = width x 0.75, yscale = height,
// zscale = depthaxis. projmatrix is camera with column c scaled by the c-th scale.
extern float xscale, yscale, zscale;
extern float projmatrix[3][3];

// Rebuild camera from frame f of track t: look from (px, py, pz) at
// (tx, ty, tz), rolled by roll degrees.
void setcamera(int32_t t, int32_t f);

// Recompute xscale, yscale, zscale and projmatrix from camera and the current
// settings; every submission starts with this.
void setprojection();

// Everything the projection reads, copied once per submission so that the
// per-point loop works on values the render-list stores cannot alias.
struct Projection {
    float m[3][3];     // projmatrix
    float depthoffset; // added to the depth of object points
    float perspective;
    float cx, cy;      // frame centre: width / 2, height / 2 halved as integers
};

// setprojection, then a copy of projmatrix and the settings it works with.
Projection currentprojection();

// Project d (world position plus the negated camera position) into screen
// x, y and depth z: Z = d . column 2 + depthoffset (1 when Z is zero),
// k = perspective / Z, x = (d . column 0) k + cx, y = (d . column 1) k + cy,
// z = Z. The depth is stored first: the x87 then holds fewer values at once.
inline void projectpoint(const Projection& p, float dx, float dy, float dz, float& x, float& y, float& z)
{
    float Z = dx * p.m[0][2] + dy * p.m[1][2] + dz * p.m[2][2] + p.depthoffset;
    if (Z == 0.0f)
        Z = 1.0f;
    z = Z;
    const float k = p.perspective / Z;
    x = (dx * p.m[0][0] + dy * p.m[1][0] + dz * p.m[2][0]) * k + p.cx;
    y = (dx * p.m[0][1] + dy * p.m[1][1] + dz * p.m[2][1]) * k + p.cy;
}

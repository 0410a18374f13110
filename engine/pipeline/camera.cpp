// Camera matrix from a track frame, and the scaled projection matrix.
#include "pipeline/camera.h"

#include <cmath>

#include "scene/scene.h"

float camera[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
float rollmatrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
float xscale, yscale, zscale;
float projmatrix[3][3];

namespace {

using Vec3 = float[3];

// u x w = (u1 w2 - u2 w1, u2 w0 - u0 w2, u0 w1 - u1 w0)
void cross(const Vec3 u, const Vec3 w, Vec3 out)
{
    out[0] = u[1] * w[2] - u[2] * w[1];
    out[1] = u[2] * w[0] - u[0] * w[2];
    out[2] = u[0] * w[1] - u[1] * w[0];
}

// Divide v by its length; false when the length is zero or not finite.
bool normalise(Vec3 v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    for (int r = 0; r < 3; r++)
        v[r] = v[r] / length;
    return true;
}

} // namespace

void setcamera(int32_t t, int32_t f)
{
    const Track& track = tracks[t];
    const float a = -track.roll[f] * EngineSettings.pi * 0.0055555557f;

    Vec3 axis[3]; // axis[c] is column c
    axis[2][0] = track.tx[f] - track.px[f];
    axis[2][1] = track.ty[f] - track.py[f];
    axis[2][2] = track.tz[f] - track.pz[f];
    axis[1][0] = 0.0f;
    axis[1][1] = 1.0f;
    axis[1][2] = 0.0f;
    cross(axis[1], axis[2], axis[0]);
    cross(axis[2], axis[0], axis[1]);

    // A target on the camera position, or a view straight up or down, leaves a
    // zero axis: keep the previous frame's matrix (identity before any frame)
    // rather than divide by zero.
    for (Vec3& column : axis)
        if (!normalise(column))
            return;

    const float c = std::cos(a);
    const float s = std::sin(a);
    rollmatrix[0][0] = c;
    rollmatrix[0][1] = -s;
    rollmatrix[0][2] = 0.0f;
    rollmatrix[1][0] = s;
    rollmatrix[1][1] = c;
    rollmatrix[1][2] = 0.0f;
    rollmatrix[2][0] = 0.0f;
    rollmatrix[2][1] = 0.0f;
    rollmatrix[2][2] = 1.0f;

    // camera = unrolled axes x roll matrix
    float rolled[3][3];
    for (int r = 0; r < 3; r++)
        for (int col = 0; col < 3; col++)
            rolled[r][col] = axis[0][r] * rollmatrix[0][col] + axis[1][r] * rollmatrix[1][col]
                + axis[2][r] * rollmatrix[2][col];
    for (int r = 0; r < 3; r++)
        for (int col = 0; col < 3; col++)
            if (!std::isfinite(rolled[r][col]))
                return;
    for (int r = 0; r < 3; r++)
        for (int col = 0; col < 3; col++)
            camera[r][col] = rolled[r][col];
}

void setprojection()
{
    xscale = static_cast<float>(DisplayState.width) * 0.75f;
    yscale = static_cast<float>(DisplayState.height);
    zscale = EngineSettings.depthaxis;
    for (int r = 0; r < 3; r++) {
        projmatrix[r][0] = camera[r][0] * xscale;
        projmatrix[r][1] = camera[r][1] * yscale;
        projmatrix[r][2] = camera[r][2] * zscale;
    }
}

Projection currentprojection()
{
    setprojection();
    Projection p;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            p.m[r][c] = projmatrix[r][c];
    p.depthoffset = EngineSettings.depthoffset;
    p.perspective = EngineSettings.perspective;
    p.cx = static_cast<float>(DisplayState.width / 2);
    p.cy = static_cast<float>(DisplayState.height / 2);
    return p;
}

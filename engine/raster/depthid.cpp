// Draw mode 11: a depth-tested fill of an object value, recording the face
// number of every pixel won, and the two buffers it tests and writes.
#include <cstdlib>

#include "raster/raster.h"
#include "raster/walk.h"

// Resolves visibility per pixel: the largest 1 / z seen so far stays in one buffer, the number of
// the face that gave it in the other, and its colour value in the frame. initdepthid sizes both
// buffers to the display, and face_depthid draws only while that size still holds, so a changed
// display needs initdepthid again.
float* depthbuffer = nullptr;
int32_t* idbuffer = nullptr;

namespace {

// Render size the buffers were allocated for.
int32_t bufferwidth = 0;
int32_t bufferheight = 0;

bool buffersmatch()
{
    return depthbuffer && idbuffer && bufferwidth == DisplayState.width && bufferheight == DisplayState.height;
}

struct DepthIdRule {
    static constexpr int count = 1; // q = 1 / z
    using Lanes = raster::floatlanes<count>;
    uint32_t* frame;
    uint32_t value;
    int32_t faceno;
    float dq = 0.0f;

    void gradients(const Lanes& dadx) { dq = dadx[0]; }

    void span(int32_t index, int32_t count, const raster::RowStart<DepthIdRule::count>& start) const
    {
        float q = start.values()[0];
        for (int32_t i = index; i < index + count; ++i) {
            // Larger q is nearer: over a stored 0.25 (z = 4), 0.5 (z = 2) wins and 0.2 (z = 5)
            // loses.
            if (q > depthbuffer[i]) { // an equal depth keeps the earlier face
                depthbuffer[i] = q;
                frame[i] = value;
                idbuffer[i] = faceno;
            }
            q += dq;
        }
    }
};

} // namespace

int initdepthid()
{
    freedepthid();
    if (DisplayState.width <= 0 || DisplayState.height <= 0) return 0;
    const size_t pixels = static_cast<size_t>(DisplayState.width) * static_cast<size_t>(DisplayState.height);
    depthbuffer = static_cast<float*>(std::malloc(pixels * sizeof(float)));
    idbuffer = static_cast<int32_t*>(std::malloc(pixels * sizeof(int32_t)));
    if (!depthbuffer || !idbuffer) {
        freedepthid();
        return 0;
    }
    // Set before cleardepthid, which takes its pixel count from them.
    bufferwidth = DisplayState.width;
    bufferheight = DisplayState.height;
    cleardepthid();
    return 1;
}

void cleardepthid()
{
    // Without buffers both sizes are 0, so nothing is touched.
    const size_t pixels = static_cast<size_t>(bufferwidth) * static_cast<size_t>(bufferheight);
    for (size_t i = 0; i < pixels; ++i) {
        // Zero stands for infinite distance: a positive q beats it, a negative z never does.
        depthbuffer[i] = 0.0f;
        idbuffer[i] = -1;
    }
}

void freedepthid()
{
    std::free(depthbuffer);
    std::free(idbuffer);
    depthbuffer = nullptr;
    idbuffer = nullptr;
    bufferwidth = 0;
    bufferheight = 0;
}

void face_depthid(Image32 frame, uint32_t value, int32_t faceno)
{
    if (!buffersmatch()) return;
    DepthIdRule rule{frame, value, faceno};
    raster::walktriangle(rule, [](DepthIdRule::Lanes (&corner)[3]) {
        // drawlist3d has already replaced a zero z with 1.0.
        for (int i = 0; i < 3; ++i) corner[i] = DepthIdRule::Lanes{1.0f / FaceSetup.z[i]};
    });
}

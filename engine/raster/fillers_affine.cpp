// Draw mode 3: a texture mapped linearly across the screen (environment
// mapping), opaque. u and v step in 16.16 integers along each span.
#include "raster/convert.h"
#include "raster/raster.h"
#include "raster/walk.h"

namespace {

struct AffineRule {
    static constexpr int count = 2; // u, v
    using Lanes = raster::floatlanes<count>;
    uint32_t* frame;
    const uint32_t* image;
    uint32_t du = 0, dv = 0;

    void gradients(const Lanes& dadx)
    {
        // A negative step is kept as its two's complement, and the unsigned adds in span wrap
        // without overflow: a step of -0.5 is 0xFFFF8000, which takes u from 0x00010000 to
        // 0x00008000.
        du = static_cast<uint32_t>(raster::nearest32(dadx[0]));
        dv = static_cast<uint32_t>(raster::nearest32(dadx[1]));
    }

    void span(int32_t index, int32_t count, const raster::RowStart<AffineRule::count>& row) const
    {
        const Lanes start = row.values();
        uint32_t* __restrict dst = frame + index;
        const uint32_t* __restrict tex = image;
        // Each span starts afresh from the row's float values, so the rounding error of du and dv
        // builds up only along one span, not down the face.
        uint32_t u = static_cast<uint32_t>(raster::nearest32(start[0]));
        uint32_t v = static_cast<uint32_t>(raster::nearest32(start[1]));
        for (int32_t i = 0; i < count; ++i) {
            dst[i] = tex[raster::texel(u, v)];
            u += du;
            v += dv;
        }
    }
};

} // namespace

void face_affine(Image32 frame, Image32 image)
{
    AffineRule rule{frame, image};
    // FaceSetup must hold the face before this call; its u and v are used as they stand, already
    // in 16.16 scale, and z is not read for them.
    raster::walktriangle(rule, [](AffineRule::Lanes (&corner)[3]) {
        const FaceSetupRecord& f = FaceSetup;
        for (int i = 0; i < 3; ++i) corner[i] = AffineRule::Lanes{f.u[i], f.v[i]};
    });
}

// Rasterization: the draw dispatch over the render list, the triangle span
// fillers, scaled additive sprites and the lens-flare pass.
//
// Every operation draws into an Image32 of DisplayState.width x height pixels
// (row pitch = width) and clips its writes to it. Textures and sprite images
// are 256 x 256 and repeat in both directions. The perspective fillers need
// buildtables() (LightTable, spanlength) to have run.
#pragma once

#include <cstdint>

#include "core/settings.h"

// The corners of the face being drawn. The dispatcher fills u, v, the light
// values, x, y and z for every face; the fillers write fx themselves.
struct FaceSetupRecord {
    float u[3];     // texture column, texels x 65536
    float v[3];     // texture row, texels x 65536
    int32_t fx[3];  // corner x in 16.16, x x 65536 truncated (written by the fillers)
    float red[3];   // light level x 65536 for the texel's red byte (a LightTable row)
    float green[3]; // same for the green byte
    float blue[3];  // same for the blue byte
    float x[3];     // screen x in pixels
    float y[3];     // frame row coordinate (height - screen y)
    float z[3];     // depth; never 0 (the dispatcher stores 1.0 instead)
};
extern FaceSetupRecord FaceSetup;

// ---- Span fillers: draw the face in FaceSetup ------------------------------
void face_affine(Image32 frame, Image32 image); // mode 3: affine texture, opaque
void face_persp(Image32 frame, Image32 image);  // mode 4: perspective texture, unlit
void face_lit(Image32 frame, Image32 image);    // mode 5: perspective texture lit per colour byte
void face_glass(Image32 frame, Image32 image);  // mode 10: grey-lit texture mixed half and half with the frame

// Mode 11: where the face's 1/z is greater than the depth buffer's, store it
// there, write value into the frame and faceno into the id buffer.
void face_depthid(Image32 frame, uint32_t value, int32_t faceno);

// The mode 11 buffers, one element per frame pixel addressed like the frame.
// initdepthid() allocates both for the current width x height (again after a
// size change) and returns 0 when memory runs out; cleardepthid() empties them
// (depth 0.0, id -1) and is the user's step before each frame; freedepthid()
// releases them. face_depthid draws nothing unless the buffers match the
// current render size.
extern float* depthbuffer; // 1/z of the nearest face so far; larger is nearer
extern int32_t* idbuffer;  // face number of that face, -1 where none
int initdepthid();
void cleardepthid();
void freedepthid();

// ---- Sprites and flares -----------------------------------------------------
// Adds a 256 x 256 image scaled to w x h pixels and centred on (cx, cy) to the
// frame, saturating each colour byte; written pixels get top byte 0. A zero or
// negative size draws nothing.
void drawsprite(Image32 image, Image32 frame, float cx, float cy, float w, float h);

// The two images of the flare pass, kept by the caller for as long as flares
// are drawn. Until both are set drawflares draws nothing.
void setflareimages(Image32 large, Image32 small);

// Four flare sprites on the line from every omnilight whose stamp pixel
// survived this frame's drawlist3d through the frame centre.
void drawflares(Image32 frame);

// ---- Draw dispatch ----------------------------------------------------------
// Bytes per row of the mode 26 auxiliary buffer.
constexpr int32_t auxpitch = 960;

// Draws the render list's faces in their sorted order with the filler of each
// object's draw mode, and stamps every omnilight's centre pixel. aux is the
// mode 26 byte buffer of auxrows rows of auxpitch bytes, or null; writes that
// would fall outside it are dropped.
void drawlist3d(Image32 frame, uint8_t* aux = nullptr, int32_t auxrows = 0);

// Bresenham line of byte value into aux at x + auxpitch * y. The end point is
// not written; a zero-length line writes (x0 + 1, y0). Pixels whose index lies
// outside the auxrows x auxpitch buffer are dropped.
void drawline8(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t value, uint8_t* aux,
               int32_t auxrows);

// The engine's two global records of tunables, run-time flags and display state.
// Every subsystem reads them directly; the productions write a few fields
// between scenes and the display set-up fills DisplayState from vmode.cfg.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// A 32-bit picture: one word 0x00RRGGBB per pixel, rows top to bottom, no gap.
// The size is known to the caller; the top byte is not colour.
using Image32 = uint32_t*;

struct DisplayStateRecord {
    int32_t width = 320;          // render width (half the display width with emulation)
    int32_t height = 200;         // render height
    int32_t bpp = 8;              // bits per pixel of the display mode: 8, 15, 16, 24, 32
    int32_t mode = 19;            // 19 = VGA mode 13h, else a VESA mode number
    uint32_t vgaframe = 0xA0000;  // linear address of the mode 13h frame buffer
    int32_t displaywidth = 0;     // display mode width as read from vmode.cfg
    int32_t displayheight = 0;    // display mode height as read
    int32_t vesa = 0;             // 1 while a VESA mode with a mapped frame buffer is in use
    uint32_t framebuffer = 0;     // linear address of the VESA linear frame buffer
    Image32 emulationbuffer = nullptr; // displaywidth x displayheight doubling buffer
};

struct EngineSettingsRecord {
    uint8_t emulation = 0;              // 1 = render at half size, show 2x2 blocks
    int32_t spanshift = 4;              // log2 of the perspective run length
    float depthoffset = 900.0f;         // added to camera depth before projection
    float perspective = 1.0f;           // projection factor
    float scenescale = 8.0f;            // applied to coordinates while files are read
    float depthaxis = 1.0f;             // zscale of the projection matrix
    float lightrange = 10000.0f;        // distance at which a light falls to 0
    float ambient = 4194304.0f;         // lower bound of light intensity (64 x 65536)
    float fardepth = 10000000.0f;       // faces deeper than fardepth + 1 are dropped
    float neardepth = -1000000.0f;      // faces nearer than neardepth - 1 are dropped
    float nearclip = 100.0f;            // depth of the near clipping plane
    int32_t bluesource = 0;             // omnilight indices written by the productions
    int32_t greensource = 0;
    int32_t redsource = 0;
    uint8_t listsready = 0;             // render lists exist
    uint8_t drawback = 0;               // keep faces of positive screen area
    uint8_t drawfront = 1;              // keep faces of zero or negative screen area
    float pi = std::bit_cast<float>(0x40490FDAu); // 3.1415925, one ulp below float pi
    int32_t mp3channels = -1;           // -1 both, 0 left, 1 right
    int32_t mp3downsample = 0;          // 0 full, 1 half, 2 quarter rate
    int32_t mp3code = 1;                // 1 = 16-bit output, else an 8-bit code
    int32_t mp3eightbit = 0;            // 1 = 8-bit decoder output
    int32_t stereo = 1;                 // soundtrack as two samples (1) or one (0)
    int32_t streamframes = 0;           // frames stored in the soundtrack samples
    int32_t decoded = 0;                // 1 once the whole soundtrack is decoded
    int32_t tickparity = 1;             // sound update on the ticks that find it 1
    uint8_t timerhooked = 0;            // 1 while the timer handler is installed
};

static_assert(offsetof(EngineSettingsRecord, spanshift) == 4, "spanshift sits at byte offset 4");

extern DisplayStateRecord DisplayState;
extern EngineSettingsRecord EngineSettings;

// The display: vmode.cfg, VGA mode 13h and VESA linear-frame-buffer modes set
// through the video BIOS, and presentation of a 32-bit frame in the display's
// pixel format. State lives in DisplayState and EngineSettings.emulation.
#pragma once

#include <cstdint>

#include "core/settings.h"

struct VbeModeBlock; // display/vbe_blocks.h

// ---- Configuration and set-up ------------------------------------------------

// Reads the 17-byte display configuration (mode, width, height, bpp: int32
// little-endian; emulation: one byte) into DisplayState and emulation. A short
// file leaves the fields it does not reach as they were. Halves the render
// size when emulation is 1. Returns 1 when the file cannot be opened, else 0.
int readvmode(const char* name);

// The file's bytes for these fields, and the file written whole or not at all
// (NAME with the extension .new, then renamed over NAME): 0, or 1 when it cannot be written
// (errno says why).
constexpr int vmodebytes = 17;
void encodevmode(uint8_t bytes[vmodebytes], int32_t mode, int32_t width, int32_t height, int32_t bpp,
                 uint8_t emulation);
int writevmode(const char* name, int32_t mode, int32_t width, int32_t height, int32_t bpp, uint8_t emulation);

// 1 when the productions draw this render size: 320 pixels wide and 200 to
// 240 rows high.
int rendersizeok(int32_t width, int32_t height);

// The productions' display set-up: readvmode (a missing file prints
// "config file error!?" and exits with code 1), checkrendersize, setupdisplay.
void initdisplay(const char* name);

// Stops with code 1 and a message naming `name` unless rendersizeok.
void checkrendersize(const char* name);

// Switches to the mode DisplayState describes, reports it on the console,
// loads the grey ramp in 8-bit modes and allocates the doubling buffer. Stops
// with code 1 (text mode restored) when the configuration does not fit the
// mode's video memory or the VESA mode cannot be set, so presentation never
// writes outside video memory. Tools call it after readvmode for any size.
void setupdisplay(const char* name);

// Writes DAC entry `index` with 6-bit levels (0 to 63) through ports 3C8h/3C9h.
void setdac(int index, int red, int green, int blue);

// Unmaps the VESA frame buffer, returns to text mode 3, frees the doubling
// buffer and the VESA BIOS blocks.
void shutdowndisplay();

// ---- VESA BIOS Extensions (through DPMI 0100h, 0300h, 0800h, 0801h) ----------

// 1 when a VBE 2.0 or later controller answers; keeps its information block.
int vbeinfo();
// Sets mode m with its linear frame buffer and maps the buffer; returns its
// linear address, or 0 when the mode has no linear buffer or cannot be set.
uint32_t vbesetmode(int m);
// Prints every mode of the controller's list that offers a linear frame buffer.
void vbelistmodes();
// Prints the controller information (memory, version, OEM, vendor, product).
void vbeprintinfo();
// The index-th number of the controller's mode list, FFFFh at its end (and
// before vbeinfo).
int vbemodenumber(int index);
// The BIOS's description of mode m (4F01h), valid until the next call; null
// when it gives none.
const VbeModeBlock* vbemodeinfo(int m);
// 1 when mode m is in the controller's mode list.
int vbehasmode(int m);
// The current VESA mode number (4F03h), or 0.
int vbegetmode();
// Sets the first displayed line and pixel (4F07h); 1 on success.
int vbesetstart(int line, int pixel);
// Bytes of video memory that vbesetmode mapped at the frame buffer (0 before).
uint32_t vbemappedsize();
// Frees the conventional-memory blocks of the VBE calls (DPMI 0101h).
void vbefreeblocks();

// ---- Presentation -------------------------------------------------------------

// Shows a render-sized frame (at least width x height pixels): doubles it when
// emulation is on, converts it into video memory, then reports the frame
// complete to the platform.
void present(Image32 frame);
// Writes N = displaywidth x displayheight source pixels into video memory in
// the display's format.
void convertframe(const uint32_t* source);
// Writes every source pixel (width x height) as a 2x2 block into destination
// rows of 2 x width pixels.
void doublepixels(const uint32_t* source, uint32_t* destination);

// The converters: N pixels each, pixel i of the source to pixel i of the target.
void greyframe(const uint32_t* source, uint8_t* destination);     // (B + G + R) >> 2
void rgb555frame(const uint32_t* source, uint16_t* destination);  // x:5:5:5
void rgb565frame(const uint32_t* source, uint16_t* destination);  // 5:6:5
void rgb888frame(const uint32_t* source, uint8_t* destination);   // bytes B, G, R

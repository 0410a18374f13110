// Display set-up from vmode.cfg and shutdown: mode 13h or a VESA mode, the
// grey ramp of the 8-bit modes and the doubling buffer.
#include "display/display.h"

#include <cstdlib>

#include "core/console.h"
#include "core/fatal.h"
#include "core/videomode.h"
#include "platform/platform.h"

namespace {

constexpr int vgamode = 19; // BIOS mode 13h: 320 x 200 x 8 at A0000h

// Bytes one pixel takes in video memory; 15-bit pixels fill two bytes like 16-bit ones. 0 marks a
// depth that checklayout refuses.
int bytesperpixel(int bpp)
{
    switch (bpp) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

// Presentation writes displaywidth x displayheight packed pixels: refuse a
// configuration whose frame would not lie inside the mode's video memory.
void checklayout(const char* name)
{
    const DisplayStateRecord& d = DisplayState;
    if (bytesperpixel(d.bpp) == 0) {
        conprintf("%s: %i bits per pixel is not a display format (8, 15, 16, 24 or 32 work)\n", name, d.bpp);
        fatalexit(1);
    }
    // The upper limit also bounds the sizes computed later: 4096 x 4096 pixels at 4 bytes are 64
    // MB, which fits 32 bits.
    if (d.displaywidth < 1 || d.displayheight < 1 || d.displaywidth > 4096 || d.displayheight > 4096) {
        conprintf("%s: a display of %ix%i pixels is not possible\n", name, d.displaywidth, d.displayheight);
        fatalexit(1);
    }
    // For mode 19 convertframe writes one byte per pixel whatever bpp says, so the size must match
    // the mode's 64000 bytes exactly.
    if (d.mode == vgamode && (d.displaywidth != 320 || d.displayheight != 200 || d.bpp != 8)) {
        conprintf("%s: mode 19 is 320x200 with 8 bits per pixel, not %ix%ix%i\n", name, d.displaywidth,
                  d.displayheight, d.bpp);
        fatalexit(1);
    }
}

} // namespace

void setdac(int index, int red, int green, int blue)
{
    // The index is written once, then the levels in the order red, green, blue; the DAC takes the
    // three writes as one entry.
    outp8(0x3C8, static_cast<uint8_t>(index));
    outp8(0x3C9, static_cast<uint8_t>(red));
    outp8(0x3C9, static_cast<uint8_t>(green));
    outp8(0x3C9, static_cast<uint8_t>(blue));
}

void checkrendersize(const char* name)
{
    if (rendersizeok(DisplayState.width, DisplayState.height))
        return;
    conprintf("%s: a render size of %ix%i cannot be drawn; the productions need 320 pixels wide and 200 to 240 "
              "high: mode 19 (320x200), a VESA mode of 320x200 or 320x240, or 640x400 or 640x480 with "
              "pixel doubling\n",
              name, DisplayState.width, DisplayState.height);
    fatalexit(1);
}

void setupdisplay(const char* name)
{
    DisplayStateRecord& d = DisplayState;
    checklayout(name);

    d.vesa = 1;
    if (d.mode == vgamode) {
        conprintf("\xFE Initializing VEDA engine 32 (software emulation)\n");
        conprintf("\xFE VGA mode: %i %ix%ix%i \n", d.mode, d.width, d.height, d.bpp);
        biosvideomode(0x13);
        d.vesa = 0;
    } else {
        conprintf("\xFE Initializing VESA engine 3.0 (hardware support)\n");
        conprintf("\xFE VESA mode: %i %ix%ix%i \n", d.mode, d.width, d.height, d.bpp);
        if (EngineSettings.emulation == 1)
            conprintf("\xFE 1 to 4 pixel software Emulation\n");
        vbeinfo();
        d.framebuffer = vbesetmode(d.mode);
        if (d.framebuffer == 0) {
            d.vesa = 0;
            conprintf("VESA mode %i could not be set\n", d.mode);
            fatalexit(1);
        }
        // Registered as soon as the mapping exists, so that the size check below and later fatal
        // exits unmap it. Mode 13h maps nothing, and the text mode switch in fatalexit is enough
        // for it.
        onfatal(shutdowndisplay);
        // Checked only now because the mapped size is known after vbesetmode. 640x480 at 24 bits
        // needs 921600 bytes, reported as 900 K; the + 1023 rounds a part of a K up.
        const int64_t framebytes = int64_t{d.displaywidth} * d.displayheight * bytesperpixel(d.bpp);
        if (framebytes > vbemappedsize()) {
            conprintf("%s: a %ix%i frame at %i bits per pixel needs %lli K, the card has %u K\n", name,
                      d.displaywidth, d.displayheight, d.bpp, static_cast<long long>((framebytes + 1023) / 1024),
                      vbemappedsize() / 1024);
            fatalexit(1);
        }
    }

    // Loaded after the mode set, which resets the palette. The grey converter yields at most (3 x
    // 255) >> 2 = 191, so white gets level 191 x 63 / 192 = 62; entry 192 alone holds 63.
    if (d.bpp == 8)
        for (int i = 0; i <= 192; i++) {
            const int v = i * 63 / 192;
            setdac(i, v, v, v);
        }

    // The doubling buffer, where present() converts from it: at 32 bits the
    // doubled image goes straight into video memory (it would be 1.2 MB
    // unused at 640x480, memory a 63 MB DOS PC does not have to spare).
    std::free(d.emulationbuffer);
    // Cleared at once, so that a fatal exit before the new allocation cannot free the old buffer a
    // second time through shutdowndisplay.
    d.emulationbuffer = nullptr;
    if (EngineSettings.emulation == 1 && d.bpp != 32) {
        d.emulationbuffer = static_cast<Image32>(std::calloc(size_t(d.displaywidth) * d.displayheight, 4));
        if (!d.emulationbuffer) {
            conprintf("%s: no memory for the %ix%i doubling buffer\n", name, d.displaywidth, d.displayheight);
            fatalexit(1);
        }
    }
}

void initdisplay(const char* name)
{
    // Only a file that cannot be opened stops here. After a short one the fields it did not reach
    // keep their values, and the checks below judge the result.
    if (readvmode(name) == 1) {
        conprintf("config file error!?\n");
        fatalexit(1);
    }
    // Checked before the mode switch, so a refused size leaves the screen as it was until the
    // message is out.
    checkrendersize(name);
    setupdisplay(name);
}

void shutdowndisplay()
{
    DisplayStateRecord& d = DisplayState;
    // Clearing vesa below makes the unmapping happen once, even when a direct call is followed by
    // the same routine as an undo step.
    if (d.vesa == 1) {
        DpmiRegs regs;
        regs.eax = 0x0801;
        // DPMI 0801h takes the linear address in BX:CX: 0xE0001000 is split into 0xE000 and
        // 0x1000.
        regs.ebx = d.framebuffer >> 16;
        regs.ecx = d.framebuffer & 0xFFFF;
        dpmi(regs);
        d.vesa = 0;
        d.framebuffer = 0;
    }
    textmode();
    if (EngineSettings.emulation == 1) {
        std::free(d.emulationbuffer);
        d.emulationbuffer = nullptr;
        // With emulation off, a later setupdisplay makes no doubling buffer unless the setting is
        // made again, as readvmode does from the file.
        EngineSettings.emulation = 0;
    }
    vbefreeblocks();
}

// The VESA BIOS information blocks as the BIOS fills them in conventional
// memory (VBE 2.0 layout). Far pointers are real-mode segment:offset dwords.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct VbeControllerBlock {
    char signature[4];        // "VBE2" asks for the 2.0 fields; returned "VESA"
    uint16_t version;         // BCD, major in the high byte
    uint32_t oemname;         // far pointer to an ASCIIZ string
    uint32_t capabilities;
    uint32_t modelist;        // far pointer to 16-bit mode numbers ended by FFFFh
    uint16_t totalmemory;     // 64 KB units
    uint16_t oemrevision;     // BCD
    uint32_t vendorname;      // far pointers to ASCIIZ strings
    uint32_t productname;
    uint32_t productrevision;
    uint8_t reserved[222];
    uint8_t oemdata[256];
};

struct VbeModeBlock {
    uint16_t attributes;      // bit 7: linear frame buffer available
    uint8_t windowa, windowb;
    uint16_t granularity, windowsize, segmenta, segmentb;
    uint32_t windowfunction;
    uint16_t bytesperline;
    uint16_t xresolution, yresolution;
    uint8_t charwidth, charheight, planes, bitsperpixel, banks, memorymodel, banksize, imagepages;
    uint8_t reserved1;
    uint8_t redsize, redposition, greensize, greenposition, bluesize, blueposition, rsvdsize, rsvdposition;
    uint8_t directcolour;
    uint32_t physbase;        // physical address of the linear frame buffer
    uint32_t offscreenoffset;
    uint16_t offscreensize;
    uint8_t reserved2[206];
};
#pragma pack(pop)

static_assert(sizeof(VbeControllerBlock) == 512);
static_assert(offsetof(VbeControllerBlock, version) == 4);
static_assert(offsetof(VbeControllerBlock, oemname) == 6);
static_assert(offsetof(VbeControllerBlock, modelist) == 14);
static_assert(offsetof(VbeControllerBlock, totalmemory) == 18);
static_assert(offsetof(VbeControllerBlock, oemrevision) == 20);
static_assert(offsetof(VbeControllerBlock, vendorname) == 22);
static_assert(offsetof(VbeControllerBlock, productname) == 26);
static_assert(offsetof(VbeControllerBlock, productrevision) == 30);
static_assert(offsetof(VbeControllerBlock, oemdata) == 0x100);

static_assert(sizeof(VbeModeBlock) == 256);
static_assert(offsetof(VbeModeBlock, bytesperline) == 16);
static_assert(offsetof(VbeModeBlock, xresolution) == 18);
static_assert(offsetof(VbeModeBlock, yresolution) == 20);
static_assert(offsetof(VbeModeBlock, bitsperpixel) == 25);
static_assert(offsetof(VbeModeBlock, memorymodel) == 27);
static_assert(offsetof(VbeModeBlock, redsize) == 31);
static_assert(offsetof(VbeModeBlock, physbase) == 40);

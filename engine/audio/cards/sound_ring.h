// The output ring's memory: conventional memory that the ISA DMA controller
// can reach, obtained once per run from the DPMI host and never crossing a
// 64 KB boundary (nor, therefore, a 128 KB one for the 16-bit channels).
#pragma once

#include <cstdint>

// Room for the largest ring (one twentieth of a second at 44100 Hz 16-bit
// stereo, 8820 bytes) plus the UltraSound layout's 64 bytes, rounded to 16.
constexpr uint32_t sound_ring_room = (8820 + 64 + 15) & ~15u;

// Linear (and physical) address of the ring's memory; 0 until allocated.
extern uint32_t sound_ring_address;

// Allocates the memory on the first call (twice the room, so that the start
// can move up to the next 64 KB boundary) and points MixerState.ring at it.
// False when the DPMI host has no conventional memory to give.
bool sound_ring_allocate();

// Ring memory from DPMI 0100h (allocate DOS memory) and 0006h (segment base).
#include "audio/sound_ring.h"

#include "audio/mixer.h"
#include "platform/platform.h"

// Allocates the mixer's ring once and keeps its linear address here, where 0 means not yet
// allocated. Later calls reuse the address and just set MixerState.ring again.
uint32_t sound_ring_address = 0;

bool sound_ring_allocate()
{
    if (sound_ring_address == 0) {
        DpmiRegs allocate;
        allocate.eax = 0x0100;
        // Twice the room, so that the start can still move up to a 64 KB boundary.
        allocate.ebx = 2 * sound_ring_room / 16; // paragraphs
        dpmi(allocate);
        if (allocate.carry)
            return false;
        const uint32_t selector = allocate.edx & 0xFFFF;
        DpmiRegs base;
        base.eax = 0x0006;
        base.ebx = selector;
        dpmi(base);
        if (base.carry) {
            DpmiRegs release;
            release.eax = 0x0101;
            release.edx = selector;
            dpmi(release);
            return false;
        }
        uint32_t start = (base.ecx & 0xFFFF) << 16 | (base.edx & 0xFFFF);
        // The ring must not cross such a boundary: with a room of 0x2000, a start of 0x1F000 would
        // move to 0x20000.
        if ((start & 0xFFFF) + sound_ring_room > 0x10000)
            start = (start + 0xFFFF) & ~0xFFFFu;
        sound_ring_address = start;
    }
    MixerState.ring = static_cast<uint8_t*>(linear_pointer(sound_ring_address, sound_ring_room));
    return true;
}

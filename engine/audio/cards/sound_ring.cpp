// Ring memory from DPMI 0100h (allocate DOS memory) and 0006h (segment base).
#include "audio/cards/sound_ring.h"

#include "audio/mixer.h"
#include "core/dpmi_calls.h"
#include "platform/platform.h"

// Obtains the ring's memory once and keeps its address, so later calls only set the pointer again.
uint32_t sound_ring_address = 0;

bool sound_ring_allocate()
{
    if (sound_ring_address == 0) {
        DosBlock block;
        if (!dpmi_dos_alloc(2 * sound_ring_room / 16, block))
            return false;
        uint32_t start = 0;
        if (!dpmi_segment_base(block.selector, start)) {
            dpmi_dos_free(block);
            return false;
        }
        // A start of 0x1F000 plus 8896 bytes would cross, so it moves to 0x20000. The move is
        // always shorter than the room, so the doubled block still holds the ring.
        if ((start & 0xFFFF) + sound_ring_room > 0x10000)
            start = (start + 0xFFFF) & ~0xFFFFu;
        sound_ring_address = start;
    }
    MixerState.ring = static_cast<uint8_t*>(linear_pointer(sound_ring_address, sound_ring_room));
    return true;
}

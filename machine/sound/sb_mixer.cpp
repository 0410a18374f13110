// Mixer registers.
#include "machine/sound/sb_mixer.h"

namespace machine {

// Stores a byte in the selected register; index 00h resets them all instead.
void SbMixer::write(uint8_t value)
{
    if (index_ == 0x00) {
        reset();
        return;
    }
    registers_[index_] = value;
}

} // namespace machine

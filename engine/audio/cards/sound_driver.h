// The sound-card drivers: start the card that the sound configuration names
// playing the mixer's output ring, and stop it again. Sound Blaster, Sound
// Blaster Pro and Sound Blaster 16 play the ring straight from conventional
// memory by auto-initialising DMA; the UltraSound plays a copy in its own
// memory that every update refreshes by DMA upload.
#pragma once

#include <cstdint>

// Starts the configured card at `rate` Hz (clamped to 5000..44100 and then
// adjusted to what the card can play) with output format `mode` (MixMode bits
// 0-1) and interpolated mixing when `quality` is non-zero. Shuts a running
// card down first. Returns 1, or 0 with sound_error set: 6 for a device type
// outside the card table or a port, IRQ or DMA channel the card cannot have
// (card_drivers.h), 5 for a card that does not answer or is too old, 4 when the
// ring, the tables or the locks cannot be had. Registers sound_shutdown as a
// fatal-exit undo step.
int sound_init(uint32_t rate, uint32_t mode, int quality);

// Stops the card and puts the interrupt controller masks and the interrupt
// vector back as sound_init found them; nothing when not initialised.
// Leaves sound_error 0.
void sound_shutdown();

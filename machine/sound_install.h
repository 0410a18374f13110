// The sound family joins the machine at boot (see machine/machine.h).
#pragma once

namespace machine {

class Machine;

// Fits the DMA controllers, the card that MACHINE_CARD names and the output
// that MACHINE_AUDIO names. Stops with a message naming MACHINE_AUDIO when
// the output cannot be opened.
void install_sound(Machine& machine);

} // namespace machine

// The sound card's interrupt: installing the driver's handler on the
// configured IRQ, the end-of-interrupt every handler sends, and putting the
// controllers and the vector back.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The program's data selector, loaded by the handlers.
extern uint16_t sound_data_selector;

// Saves both controller masks and the vector of the mixer state's IRQ,
// unmasks the IRQ (for IRQ 8-15 also the cascade input 2) and installs
// `handler`.
void sound_irq_install(InterruptHandler handler);

// Restores the saved masks and vector.
void sound_irq_restore();

// Counts the interrupt and acknowledges the controllers: the master for IRQ
// 0-7; for IRQ 8-15 the slave, and the master only when the slave has no
// other interrupt in service.
void sound_end_of_interrupt();

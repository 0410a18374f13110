// The sound cards the system can drive, one row per DeviceType: where each
// card can sit (base port, IRQ line, DMA channels) and its driver's entry
// points. sound_init and sound_shutdown reach the cards only through this
// table.
#pragma once

#include <cstdint>

#include "audio/mixer.h"
#include "audio/sound_config.h"
#include "platform/platform.h"

struct CardDriver {
    DeviceType type;
    const char* name; // the display name of the device type

    // What the card can be set to, one bit each: base ports 2x0h as bit x,
    // IRQ lines as bit n, DMA channels as bit n. A card without a 16-bit
    // DMA channel to check has high_dmas 0.
    uint16_t base_ports = 0;
    uint16_t irqs = 0;
    uint8_t dmas = 0;
    uint8_t high_dmas = 0;

    // The entry points, all null for "No Sound", which starts by doing nothing.
    //
    // Finds the card and adjusts the mixer state's rate and mode to what it
    // plays; false when it does not answer or is too old for the type.
    // `card_irq` is the line as configured (the card drives IRQ 9 where the
    // controllers take it as IRQ 2).
    bool (*set_up)(int card_irq) = nullptr;
    // Fills the ring with silence and starts the card playing it endlessly.
    void (*start)() = nullptr;
    void (*stop)() = nullptr;
    PlayPositionRead position = nullptr;
    // The interrupt handler for the card as set up.
    InterruptHandler (*handler)() = nullptr;
    // The card's own update in place of the mixer's ring bookkeeping; null
    // where the mixer's serves.
    DeviceUpdate update = nullptr;
};

// The row of `type`; null for a type outside the table.
const CardDriver* card_driver(DeviceType type);

// True when the configuration's port, IRQ and DMA channels are ones the card
// of `driver` can have. Unset values (-1) never are.
bool card_fits(const CardDriver& driver, const SoundConfig& config);

// The Gravis UltraSound's driver: the probe, the card's initialisation, the
// two looping voices that play the ring from card memory, the upload queue
// that refreshes card memory by DMA, the interrupt handler that keeps the
// queue moving, and the update that replaces the mixer's ring bookkeeping.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

constexpr int gus_upload_slots = 16;

// One queued host-to-card transfer; a slot is free when its length is 0.
struct GusUpload {
    uint32_t address; // card address, also the offset in the host ring
    uint32_t length;  // bytes
};

extern GusUpload sound_gus_queue[gus_upload_slots];
// The transfer in progress plus the queued ones.
extern std::atomic<uint8_t> sound_gus_pending;

// The card table's set-up: probe, initialise, empty the upload queue, and
// the mixing rate (at least 5100 Hz) quantised to what the voices play.
bool sound_gus_setup(int card_irq);
// The handler the card table installs: sound_gus_handler.
InterruptHandler sound_gus_interrupt_handler();

// True when the card's memory answers at the mixer state's port.
bool sound_gus_probe();
// Routes the card onto its DMA channel (the mixer state's) and IRQ
// `card_irq` (the line as configured: the card drives IRQ 9 even where the
// controllers use it as IRQ 2), sets 14 active voices and stops every voice.
void sound_gus_initialise(int card_irq);
// No upload pending or queued.
void sound_gus_clear_queue();
// Uploads the silent ring, sets up voices 0 and 1 on it and starts them.
void sound_gus_start();
// Stops voices 0 and 1.
void sound_gus_stop();

// Byte offset that voice 0 is about to play within its run.
uint32_t sound_gus_position();
// Queues (or starts at once) the transfer of `length` host ring bytes at
// offset `address` to the same card address; nothing for length 0.
void sound_gus_upload(uint32_t address, uint32_t length);
// The mixer's update on the UltraSound: mix what the voices have played and
// upload it.
void sound_gus_update();
// DMA completion: acknowledge, start the next queued transfer.
void sound_gus_handler();

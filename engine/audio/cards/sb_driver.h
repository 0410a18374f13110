// The Sound Blaster family's driver: the DSP primitives, the set-up and start
// of the Sound Blaster (8-bit mono), the Sound Blaster Pro (8-bit mono or
// stereo) and the Sound Blaster 16 (8 or 16-bit, mono or stereo), their
// interrupt handlers and the play position read from the DMA controller.
// All of it works on the mixer state's port, DMA channel and rate.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// DSP primitives (ports relative to the card's base).
// Waits for write-ready (at most 1048575 polls, then drops the byte) and writes.
void sound_dsp_write(uint8_t value);
// Waits for data (at most 1048575 polls, then 0) and reads it.
uint8_t sound_dsp_read();
// The reset handshake: true when the DSP answers AAh.
bool sound_dsp_reset();
// Major * 256 + minor.
uint16_t sound_dsp_version();

// Set-up of each card (the card table's entries): the time constant and the
// rate it gives (Sound Blaster and Pro), the DSP reset and version check, the
// mode the card plays. False when the DSP does not answer or is too old for
// the card. The SB16 in 16-bit mode also moves to the high DMA channel.
bool sound_sb_setup(int card_irq);
bool sound_sbpro_setup(int card_irq);
bool sound_sb16_setup(int card_irq);
// Fill the ring with silence and start the card playing it endlessly.
void sound_sb_start();
void sound_sbpro_start();
void sound_sb16_start();
// Stop the card: two DSP resets; the Pro also leaves stereo.
void sound_sb_stop();
void sound_sbpro_stop();

// Byte offset in the ring that the card is about to play, read from the
// DMA channel's current address.
uint32_t sound_sb_position();

// The interrupt handler each card uses as set up: the Sound Blaster's
// single-cycle one for DSP 2.00 or older, else the 8-bit auto-init one; the
// SB16's 16-bit one in 16-bit mode.
InterruptHandler sound_sb_handler();
InterruptHandler sound_sbpro_handler();
InterruptHandler sound_sb16_handler();

// The handlers: DSP 2.00 or older restarts its single-cycle block; 8-bit
// auto-init and 16-bit modes only acknowledge the DSP.
void sound_sb_single_cycle_handler();
void sound_sb_auto_init_handler();
void sound_sb_16bit_handler();

// Programming the PC/AT's 8237 DMA controllers for the sound card: one
// channel of the table below (the mixer state's DMA channel), over a part of
// the output ring in conventional memory.
#pragma once

#include <cstdint>

// The ports and values of one DMA channel.
struct DmaChannelPorts {
    uint16_t page, address, count, mask, mode, flip_flop;
    uint8_t mask_value;   // written to the mask port: masks the channel
    uint8_t channel_bits; // the channel within its controller; written to unmask
};

extern const DmaChannelPorts sound_dma_channels[8];

// Mode bytes (OR the channel bits).
constexpr uint8_t dma_autoinit_playback = 0x58;
constexpr uint8_t dma_single_playback = 0x48;

// Programs the mixer state's DMA channel for `bytes` bytes at ring offset
// `offset` with `mode` and unmasks it. 16-bit channels count words.
void sound_dma_program(uint32_t offset, uint32_t bytes, uint8_t mode);

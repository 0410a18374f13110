// DMA channel programming.
#include "audio/cards/dma_program.h"

#include "audio/cards/sound_ring.h"
#include "audio/mixer.h"
#include "platform/platform.h"

// Loads one 8237 channel's registers from a port table indexed by DMA channel number, masking the
// channel first and unmasking it last so that no transfer runs on half-written registers.
const DmaChannelPorts sound_dma_channels[8] = {
    {0x87, 0x00, 0x01, 0x0A, 0x0B, 0x0C, 4, 0}, {0x83, 0x02, 0x03, 0x0A, 0x0B, 0x0C, 5, 1},
    {0x81, 0x04, 0x05, 0x0A, 0x0B, 0x0C, 6, 2}, {0x82, 0x06, 0x07, 0x0A, 0x0B, 0x0C, 7, 3},
    {0x8F, 0xC0, 0xC2, 0xD4, 0xD6, 0xD8, 4, 0}, {0x8B, 0xC4, 0xC6, 0xD4, 0xD6, 0xD8, 5, 1},
    {0x89, 0xC8, 0xCA, 0xD4, 0xD6, 0xD8, 6, 2}, {0x8A, 0xCC, 0xCE, 0xD4, 0xD6, 0xD8, 7, 3},
};

void sound_dma_program(uint32_t offset, uint32_t bytes, uint8_t mode)
{
    const DmaChannelPorts& channel = sound_dma_channels[MixerState.dma];
    outp8(channel.mask, channel.mask_value);
    // Resets the byte flip-flop so the next write counts as a low byte; paired writes leave it
    // there again for the address.
    outp8(channel.flip_flop, 0);
    outp8(channel.mode, static_cast<uint8_t>(mode | channel.channel_bits));
    const uint32_t physical = sound_ring_address + offset;
    uint32_t count = bytes - 1, address = physical;
    if (MixerState.dma >= 4) {
        // The controller takes transfers minus one, here words: 4096 bytes give 2047. Physical
        // 0x12340 gives address 0x91A0, while the page, 0x01, comes from the unhalved address.
        count = bytes / 2 - 1;
        address = physical >> 1;
    }
    outp8(channel.count, static_cast<uint8_t>(count));
    outp8(channel.count, static_cast<uint8_t>(count >> 8));
    outp8(channel.address, static_cast<uint8_t>(address));
    outp8(channel.address, static_cast<uint8_t>(address >> 8));
    outp8(channel.page, static_cast<uint8_t>(physical >> 16));
    outp8(channel.mask, channel.channel_bits);
}

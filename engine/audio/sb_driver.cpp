// Sound Blaster, Sound Blaster Pro and Sound Blaster 16.
#include "audio/sb_driver.h"

#include <algorithm>
#include <cstring>

#include "audio/dma_program.h"
#include "audio/mixer.h"
#include "audio/sound_irq.h"
#include "audio/sound_ring.h"
#include "platform/platform.h"

namespace {

// Drives the card's DSP and mixer chip for device types 1 to 3. Setup comes first: it adjusts the
// rate and mix mode to the card and picks the interrupt handler; start then silences the ring,
// programs the DMA channel to loop over it and sets the DSP playing. The DSP block length is fixed
// and independent of the ring size, so interrupts do not mark ring positions; sound_sb_position
// asks the DMA controller instead.
constexpr uint32_t dsp_polls = 1048575;
constexpr uint16_t dsp_reset_port = 0x06, dsp_read_port = 0x0A, dsp_write_port = 0x0C;
constexpr uint16_t dsp_status_port = 0x0E, dsp_ack16_port = 0x0F;
constexpr uint16_t mixer_index_port = 0x04, mixer_data_port = 0x05;
constexpr uint8_t mixer_output_control = 0x0E, mixer_stereo = 0x02;
constexpr uint8_t dsp_ready = 0x80;

uint16_t card_port(uint16_t offset) { return static_cast<uint16_t>(MixerState.port + offset); }

// The handler's DSP write: the card has just interrupted, so it is there.
void dsp_write_waiting(uint8_t value)
{
    while (inp8(card_port(dsp_write_port)) & dsp_ready) {
    }
    outp8(card_port(dsp_write_port), value);
}

// Mixer register 0Eh with bit 1 set or cleared.
void set_stereo(bool stereo)
{
    outp8(card_port(mixer_index_port), mixer_output_control);
    // Read first, so that the register's other bits are written back unchanged.
    uint8_t value = inp8(card_port(mixer_data_port));
    value = stereo ? static_cast<uint8_t>(value | mixer_stereo) : static_cast<uint8_t>(value & ~mixer_stereo);
    outp8(card_port(mixer_data_port), value);
}

// The mixer state's device type as a number.
uint32_t device() { return static_cast<uint32_t>(MixerState.device_type); }

// 8-bit block of 0xFFF0 + 1 bytes (samples for the SB16 commands).
void write_block_length()
{
    sound_dsp_write(0xF0);
    sound_dsp_write(0xFF);
}

} // namespace

void sound_dsp_write(uint8_t value)
{
    // The port's top bit means busy. After the last poll the value is dropped without a report, so
    // an absent card cannot hang the program.
    for (uint32_t poll = 0; poll < dsp_polls; poll++) {
        if (!(inp8(card_port(dsp_write_port)) & dsp_ready)) {
            outp8(card_port(dsp_write_port), value);
            return;
        }
    }
}

uint8_t sound_dsp_read()
{
    for (uint32_t poll = 0; poll < dsp_polls; poll++)
        if (inp8(card_port(dsp_status_port)) & dsp_ready)
            return inp8(card_port(dsp_read_port));
    // A timeout looks the same as a data byte of 0; sound_dsp_reset relies on it differing from
    // 0xAA.
    return 0;
}

bool sound_dsp_reset()
{
    outp8(card_port(dsp_reset_port), 1);
    // The reads only pass time: the reset line must stay high for a few microseconds before it is
    // lowered.
    for (int i = 0; i < 15; i++)
        inp8(card_port(dsp_reset_port));
    outp8(card_port(dsp_reset_port), 0);
    return sound_dsp_read() == 0xAA;
}

uint16_t sound_dsp_version()
{
    sound_dsp_write(0xE1);
    uint16_t major = sound_dsp_read();
    uint16_t minor = sound_dsp_read();
    // Major in the high byte, so versions compare as numbers: 4.05 is 0x405.
    return static_cast<uint16_t>(major << 8 | minor);
}

bool sound_sb_setup()
{
    uint32_t& rate = MixerState.mixing_rate;
    switch (device()) {
    case 1: {
        // The DSP plays at 1000000 / (256 - constant), so the rate is replaced by the one really
        // obtained: 11025 gives 256 - 90 = 166 and becomes 11111. The cap of 210 limits it to
        // 21739 Hz.
        uint32_t constant = std::min<uint32_t>(256 - 1000000 / rate, 210);
        MixerState.time_constant = static_cast<uint8_t>(constant);
        rate = 1000000 / (256 - constant);
        if (!sound_dsp_reset())
            return false;
        MixerState.dsp_version = sound_dsp_version();
        MixerState.handler = MixerState.dsp_version <= 0x200 ? sound_sb_single_cycle_handler : sound_sb_auto_init_handler;
        MixerState.mix_mode = 0;
        return true;
    }
    case 2: {
        // In stereo the time constant gives the rate of both channels together.
        const uint32_t clock = MixerState.mix_mode & mix_stereo ? 500000 : 1000000;
        // In stereo, 22050 gives 256 - 22 = 234, capped to 233, and the rate becomes 500000 / 23 =
        // 21739.
        uint32_t constant = std::min<uint32_t>(256 - clock / rate, 233);
        MixerState.time_constant = static_cast<uint8_t>(constant);
        rate = clock / (256 - constant);
        if (!sound_dsp_reset())
            return false;
        MixerState.dsp_version = sound_dsp_version();
        if (MixerState.dsp_version < 0x300)
            return false;
        MixerState.handler = sound_sb_auto_init_handler;
        MixerState.mix_mode &= mix_stereo;
        return true;
    }
    case 3:
        if (!sound_dsp_reset())
            return false;
        MixerState.dsp_version = sound_dsp_version();
        if (MixerState.dsp_version < 0x400)
            return false;
        if (MixerState.mix_mode & mix_16bit) {
            // sound_sb_position takes the channel from dma and counts in words from channel 4 up,
            // so the 16-bit channel has to be stored there.
            MixerState.dma = MixerState.high_dma;
            MixerState.handler = sound_sb16_handler;
        } else {
            MixerState.handler = sound_sb_auto_init_handler;
        }
        return true;
    default: return false;
    }
}

void sound_sb_start()
{
    const uint32_t ring_size = MixerState.ring_size;
    const bool stereo = MixerState.mix_mode & mix_stereo;
    switch (device()) {
    case 1:
        std::memset(MixerState.ring, 0x80, ring_size);
        sound_dma_program(0, ring_size, dma_autoinit_playback);
        sound_dsp_write(0xD1);
        sound_dsp_write(0x40);
        sound_dsp_write(MixerState.time_constant);
        // Must split versions exactly as sound_sb_setup does: command 0x14 plays a single block
        // that the handler has to renew, while 0x48 and 0x1C repeat the block by themselves.
        if (MixerState.dsp_version <= 0x200) {
            sound_dsp_write(0x14);
            write_block_length();
        } else {
            sound_dsp_write(0x48);
            write_block_length();
            sound_dsp_write(0x1C);
        }
        break;
    case 2:
        std::memset(MixerState.ring, 0x80, ring_size);
        if (stereo) {
            // One silent byte first puts the stereo channels in order.
            set_stereo(true);
            // Cleared before the transfer starts, or its interrupt could be missed. The handler
            // must already be installed for the count to move; the wait is bounded in case it does
            // not.
            MixerState.interrupt_count.store(0);
            sound_dma_program(0, 1, dma_single_playback);
            sound_dsp_write(0x14);
            sound_dsp_write(0x00);
            sound_dsp_write(0x00);
            for (uint32_t poll = 0; poll < dsp_polls && MixerState.interrupt_count.load() == 0; poll++) {
            }
        } else {
            set_stereo(false);
        }
        sound_dma_program(0, ring_size, dma_autoinit_playback);
        sound_dsp_write(0xD1);
        sound_dsp_write(0x40);
        sound_dsp_write(MixerState.time_constant);
        sound_dsp_write(0x48);
        write_block_length();
        // Above 210, more than 21739 bytes a second, the DSP needs its high-speed command 0x90.
        sound_dsp_write(MixerState.time_constant > 210 ? 0x90 : 0x1C);
        break;
    case 3: {
        const bool sixteen = MixerState.mix_mode & mix_16bit;
        sound_dsp_write(0x41);
        // High byte first, unlike the block length: 22050 is sent as 0x56, 0x22.
        sound_dsp_write(static_cast<uint8_t>(MixerState.mixing_rate >> 8));
        sound_dsp_write(static_cast<uint8_t>(MixerState.mixing_rate));
        // 16-bit samples are signed, with silence at 0; 8-bit ones are unsigned, with silence at
        // 0x80. The mode bytes below match: 0x10 means signed, 0x20 stereo.
        std::memset(MixerState.ring, sixteen ? 0 : 0x80, ring_size);
        sound_dma_program(0, ring_size, dma_autoinit_playback);
        if (sixteen) {
            sound_dsp_write(0xB6);
            sound_dsp_write(stereo ? 0x30 : 0x10);
        } else {
            sound_dsp_write(0xC6);
            sound_dsp_write(stereo ? 0x20 : 0x00);
        }
        write_block_length();
        break;
    }
    default: break;
    }
}

void sound_sb_stop()
{
    // In high-speed mode a reset only leaves that mode, so a second one is needed to reset the DSP
    // itself.
    sound_dsp_reset();
    sound_dsp_reset();
    if (device() == 2)
        set_stereo(false);
}

uint32_t sound_sb_position()
{
    const DmaChannelPorts& channel = sound_dma_channels[MixerState.dma];
    const bool sixteen_bit_channel = MixerState.dma >= 4;
    auto reading = [&] {
        uint32_t address = inp8(channel.address);
        address |= static_cast<uint32_t>(inp8(channel.address)) << 8;
        if (sixteen_bit_channel)
            return 2 * address - sound_ring_address % 131072;
        return (address - sound_ring_address) % 65536;
    };
    disable_interrupts();
    // Puts the controller back to the low byte; each reading then takes exactly two bytes. An
    // interrupt routine touching the controller in between would swap the halves, hence the
    // disabled interrupts.
    outp8(channel.flip_flop, 0);
    uint32_t position;
    for (;;) {
        position = reading();
        const uint32_t second = reading();
        // The address can move between its two byte reads: passing from 0x20FF to 0x2100 may read
        // as 0x21FF. Two readings within 64 bytes of each other and inside the ring rule this out;
        // otherwise both are repeated.
        const int64_t difference = static_cast<int64_t>(position) - static_cast<int64_t>(second);
        if (position < MixerState.ring_size && difference >= -64 && difference <= 64)
            break;
    }
    enable_interrupts();
    return position;
}

void sound_sb_single_cycle_handler()
{
    (void)sound_data_selector;
    // Reading this port acknowledges the 8-bit interrupt. The DSP stops after each block, so 0x14
    // and the length are sent again, while the DMA channel carries on from its place in the ring.
    inp8(card_port(dsp_status_port));
    dsp_write_waiting(0x14);
    dsp_write_waiting(0xF0);
    dsp_write_waiting(0xFF);
    enable_interrupts();
    sound_end_of_interrupt();
}

void sound_sb_auto_init_handler()
{
    (void)sound_data_selector;
    inp8(card_port(dsp_status_port));
    enable_interrupts();
    sound_end_of_interrupt();
}

void sound_sb16_handler()
{
    (void)sound_data_selector;
    // 16-bit transfers are acknowledged at their own port, not at the status port the 8-bit
    // handlers read.
    inp8(card_port(dsp_ack16_port));
    enable_interrupts();
    sound_end_of_interrupt();
}

// Sound Blaster, Sound Blaster Pro and Sound Blaster 16.
#include "audio/cards/sb_driver.h"

#include <algorithm>
#include <cstring>

#include "audio/cards/dma_program.h"
#include "audio/cards/sound_irq.h"
#include "audio/cards/sound_ring.h"
#include "audio/mixer.h"

namespace {

constexpr uint32_t dsp_polls = 1048575;

// Ports from the card's base (Creative's Sound Blaster Series Hardware
// Programming Guide, the DSP and mixer chapters).
constexpr uint16_t mixer_index_port = 0x04, mixer_data_port = 0x05;
constexpr uint16_t dsp_reset_port = 0x06, dsp_read_port = 0x0A, dsp_write_port = 0x0C;
constexpr uint16_t dsp_status_port = 0x0E; // reading acknowledges the 8-bit interrupt
constexpr uint16_t dsp_ack16_port = 0x0F;  // SB16: reading acknowledges the 16-bit interrupt
constexpr uint8_t dsp_busy = 0x80;          // write status: bit 7 set while busy
constexpr uint8_t dsp_data_ready = 0x80;    // read status: bit 7 set when a byte waits
constexpr uint8_t dsp_reset_answer = 0xAA;

// Mixer register 0Eh (Pro, CT1345): output control, bit 1 stereo.
constexpr uint8_t mixer_output_control = 0x0E, mixer_stereo = 0x02;

// DSP commands (the same guide's command table).
constexpr uint8_t dsp_single_cycle_8bit = 0x14;   // length - 1, low byte first; 8-bit output
constexpr uint8_t dsp_auto_init_8bit = 0x1C;      // 8-bit output, block size from dsp_block_size (2.00+)
constexpr uint8_t dsp_time_constant = 0x40;       // 256 - 1000000 / (channels x rate)
constexpr uint8_t dsp_output_rate = 0x41;         // SB16: rate in Hz, high byte first
constexpr uint8_t dsp_block_size = 0x48;          // size - 1, low byte first (2.00+)
constexpr uint8_t dsp_high_speed_auto_init = 0x90; // 8-bit, block size from dsp_block_size (2.01+, 3.xx)
constexpr uint8_t dsp_16bit_output = 0xB6;        // SB16: 16-bit DMA, auto-init, FIFO; mode, length - 1
constexpr uint8_t dsp_8bit_output = 0xC6;         // SB16: 8-bit DMA, auto-init, FIFO; mode, length - 1
constexpr uint8_t dsp_speaker_on = 0xD1;
constexpr uint8_t dsp_get_version = 0xE1;         // answers major, then minor

// SB16 mode byte of dsp_16bit_output and dsp_8bit_output.
constexpr uint8_t sb16_signed = 0x10, sb16_stereo = 0x20;

// Every block is 0xFFF0 + 1 bytes (samples for the SB16), far longer than
// the ring: the mixer polls the DMA position and never waits for a block.
constexpr uint16_t block_length = 0xFFF0; // minus one, as the DSP takes it

// DSP versions the cards must have (major * 256 + minor).
constexpr uint16_t dsp_last_single_cycle = 0x200; // 2.00 and older have no auto-init
constexpr uint16_t dsp_pro = 0x300;
constexpr uint16_t dsp_sb16 = 0x400;

// The Pro's time constant goes above 210 only in high-speed mode.
constexpr uint32_t normal_speed_time_constant = 210;
constexpr uint32_t high_speed_time_constant = 233;

uint16_t card_port(uint16_t offset)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(MixerState.port) + offset);
}

// The handler's DSP write: the card has just interrupted, so it is there.
void dsp_write_waiting(uint8_t value)
{
    while (inp8(card_port(dsp_write_port)) & dsp_busy) {
    }
    outp8(card_port(dsp_write_port), value);
}

void dsp_write_word(uint16_t value)
{
    sound_dsp_write(static_cast<uint8_t>(value));
    sound_dsp_write(static_cast<uint8_t>(value >> 8));
}

// Mixer register 0Eh with bit 1 set or cleared.
void set_stereo(bool stereo)
{
    outp8(card_port(mixer_index_port), mixer_output_control);
    uint8_t value = inp8(card_port(mixer_data_port));
    value = stereo ? static_cast<uint8_t>(value | mixer_stereo) : static_cast<uint8_t>(value & ~mixer_stereo);
    outp8(card_port(mixer_data_port), value);
}

// The time constant for `clock` / rate, at most `highest`, and the rate it gives.
void set_time_constant(uint32_t clock, uint32_t highest)
{
    uint32_t& rate = MixerState.mixing_rate;
    const uint32_t constant = std::min<uint32_t>(256 - clock / rate, highest);
    MixerState.time_constant = static_cast<uint8_t>(constant);
    rate = clock / (256 - constant);
}

// The reset handshake and the version; false when the DSP does not answer
// or is older than `oldest`.
bool find_dsp(uint16_t oldest)
{
    if (!sound_dsp_reset())
        return false;
    MixerState.dsp_version = sound_dsp_version();
    return MixerState.dsp_version >= oldest;
}

bool sixteen_bit() { return MixerState.mix_mode & mix_16bit; }
bool stereo() { return MixerState.mix_mode & mix_stereo; }

} // namespace

void sound_dsp_write(uint8_t value)
{
    for (uint32_t poll = 0; poll < dsp_polls; poll++) {
        if (!(inp8(card_port(dsp_write_port)) & dsp_busy)) {
            outp8(card_port(dsp_write_port), value);
            return;
        }
    }
}

uint8_t sound_dsp_read()
{
    for (uint32_t poll = 0; poll < dsp_polls; poll++)
        if (inp8(card_port(dsp_status_port)) & dsp_data_ready)
            return inp8(card_port(dsp_read_port));
    return 0;
}

bool sound_dsp_reset()
{
    outp8(card_port(dsp_reset_port), 1);
    for (int i = 0; i < 15; i++)
        inp8(card_port(dsp_reset_port));
    outp8(card_port(dsp_reset_port), 0);
    return sound_dsp_read() == dsp_reset_answer;
}

uint16_t sound_dsp_version()
{
    sound_dsp_write(dsp_get_version);
    uint16_t major = sound_dsp_read();
    uint16_t minor = sound_dsp_read();
    return static_cast<uint16_t>(major << 8 | minor);
}

bool sound_sb_setup(int)
{
    set_time_constant(1000000, normal_speed_time_constant);
    if (!find_dsp(0))
        return false;
    MixerState.mix_mode = mix_8bit_mono;
    return true;
}

bool sound_sbpro_setup(int)
{
    // In stereo the time constant gives the rate of both channels together.
    set_time_constant(stereo() ? 500000 : 1000000, high_speed_time_constant);
    if (!find_dsp(dsp_pro))
        return false;
    MixerState.mix_mode &= mix_stereo;
    return true;
}

bool sound_sb16_setup(int)
{
    if (!find_dsp(dsp_sb16))
        return false;
    if (sixteen_bit())
        MixerState.dma = MixerState.high_dma;
    return true;
}

void sound_sb_start()
{
    std::memset(MixerState.ring, 0x80, MixerState.ring_size);
    sound_dma_program(0, MixerState.ring_size, dma_autoinit_playback);
    sound_dsp_write(dsp_speaker_on);
    sound_dsp_write(dsp_time_constant);
    sound_dsp_write(MixerState.time_constant);
    if (MixerState.dsp_version <= dsp_last_single_cycle) {
        sound_dsp_write(dsp_single_cycle_8bit);
        dsp_write_word(block_length);
    } else {
        sound_dsp_write(dsp_block_size);
        dsp_write_word(block_length);
        sound_dsp_write(dsp_auto_init_8bit);
    }
}

void sound_sbpro_start()
{
    std::memset(MixerState.ring, 0x80, MixerState.ring_size);
    if (stereo()) {
        // One silent byte first puts the stereo channels in order.
        set_stereo(true);
        MixerState.interrupt_count.store(0);
        sound_dma_program(0, 1, dma_single_playback);
        sound_dsp_write(dsp_single_cycle_8bit);
        dsp_write_word(0);
        for (uint32_t poll = 0; poll < dsp_polls && MixerState.interrupt_count.load() == 0; poll++) {
        }
    } else {
        set_stereo(false);
    }
    sound_dma_program(0, MixerState.ring_size, dma_autoinit_playback);
    sound_dsp_write(dsp_speaker_on);
    sound_dsp_write(dsp_time_constant);
    sound_dsp_write(MixerState.time_constant);
    sound_dsp_write(dsp_block_size);
    dsp_write_word(block_length);
    sound_dsp_write(MixerState.time_constant > normal_speed_time_constant ? dsp_high_speed_auto_init
                                                                          : dsp_auto_init_8bit);
}

void sound_sb16_start()
{
    sound_dsp_write(dsp_output_rate);
    sound_dsp_write(static_cast<uint8_t>(MixerState.mixing_rate >> 8));
    sound_dsp_write(static_cast<uint8_t>(MixerState.mixing_rate));
    std::memset(MixerState.ring, sixteen_bit() ? 0 : 0x80, MixerState.ring_size);
    sound_dma_program(0, MixerState.ring_size, dma_autoinit_playback);
    if (sixteen_bit()) {
        sound_dsp_write(dsp_16bit_output);
        sound_dsp_write(stereo() ? sb16_signed | sb16_stereo : sb16_signed);
    } else {
        sound_dsp_write(dsp_8bit_output);
        sound_dsp_write(stereo() ? sb16_stereo : 0);
    }
    dsp_write_word(block_length);
}

void sound_sb_stop()
{
    sound_dsp_reset();
    sound_dsp_reset();
}

void sound_sbpro_stop()
{
    sound_sb_stop();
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
    outp8(channel.flip_flop, 0);
    uint32_t position;
    for (;;) {
        position = reading();
        const uint32_t second = reading();
        const int64_t difference = static_cast<int64_t>(position) - static_cast<int64_t>(second);
        if (position < MixerState.ring_size && difference >= -64 && difference <= 64)
            break;
    }
    enable_interrupts();
    return position;
}

InterruptHandler sound_sb_handler()
{
    return MixerState.dsp_version <= dsp_last_single_cycle ? sound_sb_single_cycle_handler
                                                           : sound_sb_auto_init_handler;
}

InterruptHandler sound_sbpro_handler() { return sound_sb_auto_init_handler; }

InterruptHandler sound_sb16_handler() { return sixteen_bit() ? sound_sb_16bit_handler : sound_sb_auto_init_handler; }

void sound_sb_single_cycle_handler()
{
    (void)sound_data_selector;
    inp8(card_port(dsp_status_port));
    dsp_write_waiting(dsp_single_cycle_8bit);
    dsp_write_waiting(static_cast<uint8_t>(block_length));
    dsp_write_waiting(static_cast<uint8_t>(block_length >> 8));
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

void sound_sb_16bit_handler()
{
    (void)sound_data_selector;
    inp8(card_port(dsp_ack16_port));
    enable_interrupts();
    sound_end_of_interrupt();
}

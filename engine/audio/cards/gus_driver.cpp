// Gravis UltraSound.
#include "audio/cards/gus_driver.h"

#include <algorithm>
#include <cstring>

#include "audio/cards/dma_program.h"
#include "audio/cards/sound_irq.h"
#include "audio/mixer.h"
#include "platform/platform.h"

GusUpload sound_gus_queue[gus_upload_slots];
std::atomic<uint8_t> sound_gus_pending{0};

namespace {

// Latch values by DMA channel and by IRQ; 40h selects none.
constexpr uint8_t dma_latches[8] = {0x40, 0x41, 0x40, 0x42, 0x40, 0x43, 0x44, 0x45};
constexpr uint8_t irq_latches[16] = {0x40, 0x40, 0x40, 0x43, 0x40, 0x42, 0x40, 0x44,
                                     0x40, 0x41, 0x40, 0x45, 0x46, 0x40, 0x40, 0x47};

// Ports from the card's base and GF1 registers (Gravis's UltraSound SDK
// low-level toolkit; the register definitions of the NetBSD and Linux
// drivers).
constexpr uint16_t mix_control = 0x000, irq_status = 0x006, latch = 0x00B, register_control = 0x00F;
constexpr uint16_t voice_select = 0x102, register_select = 0x103, data16 = 0x104, data8 = 0x105, card_memory = 0x107;

// Mix control (2X0): bit 0 line in off, bit 1 line out off, bit 3 latches
// reach the bus, bit 6 the next 2XB write is the IRQ latch (else DMA).
constexpr uint8_t line_in_off = 0x01, line_out_off = 0x02, latches_enabled = 0x08, irq_latch_next = 0x40;
// DMA latch bit 7, written as the initialisation practice writes it.
constexpr uint8_t dma_latch_bit7 = 0x80;
// Register control (2XF) 5: a 0 written to 2XB clears the IRQ state; 0: 2XB as usual.
constexpr uint8_t latch_clears_irqs = 5, latch_normal = 0;
// IRQ status (2X6) bit 7: a DMA transfer reached terminal count.
constexpr uint8_t dma_done = 0x80;

// Voice registers (the voice at 3X2; reads at the register + 80h).
constexpr uint8_t voice_control = 0x00, voice_frequency = 0x01;
constexpr uint8_t loop_start_high = 0x02, loop_start_low = 0x03, loop_end_high = 0x04, loop_end_low = 0x05;
constexpr uint8_t voice_volume = 0x09, position_high = 0x0A, position_low = 0x0B, voice_pan = 0x0C;
constexpr uint8_t volume_control = 0x0D;
constexpr uint8_t read_register = 0x80;
// Voice and volume control bits: 0 stopped, 1 stop, 2 16-bit data (voice
// only), 3 loop.
constexpr uint8_t voice_stopped = 0x01, voice_stop = 0x02, voice_16bit = 0x04, voice_loop = 0x08;
constexpr uint16_t volume_start = 0xF800; // 12-bit log volume F80h in bits 15-4
// Addresses in the voice registers: high register bits 12-0 = address bits
// 19-7, low register bits 15-9 = address bits 6-0.
constexpr int address_high_shift = 7, address_low_shift = 9;

// Global registers.
constexpr uint8_t active_voices = 0x0E; // C0h OR (voices - 1)
constexpr uint8_t dma_control = 0x41, dma_address = 0x42, dram_address_low = 0x43, dram_address_high = 0x44;
constexpr uint8_t timer_control = 0x45, sampling_control = 0x49, gf1_reset = 0x4C, voice_irq_source = 0x8F;
constexpr uint8_t fourteen_voices = 0xC0 | (14 - 1);
// Reset register: bit 0 run, bit 1 DAC on, bit 2 master IRQ enable.
constexpr uint8_t gf1_run = 0x01, gf1_dac = 0x02, gf1_irqs = 0x04;
// DMA control: bit 0 start, bit 2 16-bit ISA channel, bit 5 interrupt at
// terminal count, bit 6 16-bit samples, bit 7 invert the top bit (the
// ring's unsigned 8-bit samples become the card's signed ones).
constexpr uint8_t dma_start = 0x01, dma_wide_channel = 0x04, dma_done_irq = 0x20, dma_16bit_data = 0x40,
                  dma_invert = 0x80;

constexpr uint32_t upload_polls = 2097152;

uint16_t card_port(uint16_t offset)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(MixerState.port) + offset);
}

void select_voice(int voice) { outp8(card_port(voice_select), static_cast<uint8_t>(voice)); }

void set8(uint8_t reg, uint8_t value)
{
    outp8(card_port(register_select), reg);
    outp8(card_port(data8), value);
}

void set16(uint8_t reg, uint32_t value)
{
    outp8(card_port(register_select), reg);
    outp16(card_port(data16), static_cast<uint16_t>(value));
}

uint8_t get8(uint8_t reg)
{
    outp8(card_port(register_select), reg);
    return inp8(card_port(data8));
}

uint16_t get16(uint8_t reg)
{
    outp8(card_port(register_select), reg);
    return inp16(card_port(data16));
}

void set_card_address(uint32_t address)
{
    set16(dram_address_low, address & 0xFFFF);
    set8(dram_address_high, static_cast<uint8_t>(address >> 16));
}

uint8_t peek(uint32_t address)
{
    set_card_address(address);
    return inp8(card_port(card_memory));
}

void poke(uint32_t address, uint8_t value)
{
    set_card_address(address);
    outp8(card_port(card_memory), value);
}

// The GF1 needs time between some register writes.
void settle()
{
    for (int i = 0; i < 70; i++)
        inp8(card_port(mix_control));
}

// Reading the interrupt sources clears what is pending.
void clear_interrupts()
{
    inp8(card_port(irq_status));
    get8(dma_control);
    get8(sampling_control);
    get8(voice_irq_source);
}

bool sixteen_bit_data() { return MixerState.mix_mode & mix_16bit; }
bool stereo() { return MixerState.mix_mode & mix_stereo; }

void start_transfer(uint32_t address, uint32_t length)
{
    const bool sixteen_bit_channel = MixerState.dma >= 4;
    // 16-byte units; a 16-bit channel's address is translated (halved).
    set16(dma_address, sixteen_bit_channel ? address >> 5 : address >> 4);
    uint8_t control = dma_start | dma_done_irq | (sixteen_bit_data() ? dma_16bit_data : dma_invert);
    if (sixteen_bit_channel)
        control |= dma_wide_channel;
    set8(dma_control, control);
    sound_dma_program(address, length, dma_single_playback);
}

// Voice `voice` loops over `length` samples from sample `start`.
void set_up_voice(int voice, uint32_t start, uint32_t length)
{
    select_voice(voice);
    set8(voice_pan, static_cast<uint8_t>(15 * voice)); // 0 left, 15 right
    set16(loop_start_high, start >> address_high_shift);
    set16(loop_start_low, start << address_low_shift);
    set16(loop_end_high, (start + length) >> address_high_shift);
    set16(loop_end_low, (start + length) << address_low_shift);
    set16(position_high, start >> address_high_shift);
    set16(position_low, start << address_low_shift);
    // FC: a step of FC / 1024 samples a frame at 44100 Hz (14 voices).
    set16(voice_frequency, (MixerState.mixing_rate * 512 + 22050) / 44100 * 2);
    set16(voice_volume, volume_start);
}

void stop_voice(int voice)
{
    select_voice(voice);
    set16(voice_volume, 0);
    set8(voice_control, voice_stopped | voice_stop);
    settle();
    set8(voice_control, voice_stopped | voice_stop);
}

} // namespace

bool sound_gus_probe()
{
    set8(gf1_reset, 0);
    settle();
    set8(gf1_reset, gf1_run);
    settle();
    poke(0, 0xAA);
    poke(1, 0x55);
    return peek(0) == 0xAA;
}

void sound_gus_initialise(int card_irq)
{
    constexpr uint8_t lines_off = line_in_off | line_out_off;
    outp8(card_port(register_control), latch_clears_irqs);
    outp8(card_port(mix_control), lines_off);
    outp8(card_port(latch), 0);
    outp8(card_port(register_control), latch_normal);
    for (int i = 0; i < 2; i++) {
        outp8(card_port(mix_control), lines_off);
        outp8(card_port(latch), static_cast<uint8_t>(dma_latches[MixerState.dma] | dma_latch_bit7));
        outp8(card_port(mix_control), lines_off | irq_latch_next);
        outp8(card_port(latch), irq_latches[card_irq]);
    }
    select_voice(0);
    outp8(card_port(mix_control), latches_enabled | line_in_off);
    set8(dma_control, 0);
    set8(timer_control, 0);
    set8(sampling_control, 0);
    set8(active_voices, fourteen_voices);
    clear_interrupts();
    for (int voice = 0; voice < 32; voice++) {
        select_voice(voice);
        set8(voice_control, voice_stopped | voice_stop);
        settle();
        set8(voice_control, voice_stopped | voice_stop);
        set8(volume_control, voice_stopped | voice_stop);
        settle();
        set8(volume_control, voice_stopped | voice_stop);
        for (uint8_t reg : {voice_volume, loop_start_high, loop_start_low, loop_end_high, loop_end_low,
                            position_high, position_low})
            set16(reg, 0);
    }
    clear_interrupts();
    set8(gf1_reset, gf1_run | gf1_dac | gf1_irqs);
}

bool sound_gus_setup(int card_irq)
{
    if (!sound_gus_probe())
        return false;
    sound_gus_initialise(card_irq);
    sound_gus_clear_queue();
    // The voices step in 1/512 of the 44100 Hz output: the rate is quantised to that.
    const uint32_t rate = std::max<uint32_t>(MixerState.mixing_rate, 5100);
    MixerState.mixing_rate = (rate * 512 / 44100 * 44100) >> 9;
    return true;
}

InterruptHandler sound_gus_interrupt_handler() { return sound_gus_handler; }

void sound_gus_clear_queue()
{
    for (GusUpload& slot : sound_gus_queue)
        slot = GusUpload{0, 0};
    sound_gus_pending.store(0);
}

void sound_gus_start()
{
    const uint32_t ring_size = MixerState.ring_size;
    std::memset(MixerState.ring, sixteen_bit_data() ? 0 : 0x80, ring_size + 64);
    sound_gus_upload(0, ring_size + 64);
    for (uint32_t poll = 0; poll < upload_polls && sound_gus_pending.load() != 0; poll++) {
    }
    if (!sixteen_bit_data() && !stereo()) {
        set_up_voice(0, 0, ring_size);
        set_up_voice(1, 0, ring_size);
    } else if (!sixteen_bit_data()) {
        set_up_voice(0, 0, ring_size / 2);
        set_up_voice(1, ring_size / 2 + 32, ring_size / 2);
    } else if (!stereo()) {
        set_up_voice(0, 0, ring_size / 2);
        set_up_voice(1, 0, ring_size / 2);
    } else {
        set_up_voice(0, 0, ring_size / 4);
        set_up_voice(1, ring_size / 4 + 16, ring_size / 4);
    }
    for (int voice = 0; voice < 2; voice++) {
        select_voice(voice);
        set8(voice_control, sixteen_bit_data() ? voice_loop | voice_16bit : voice_loop);
    }
}

void sound_gus_stop()
{
    stop_voice(0);
    stop_voice(1);
}

uint32_t sound_gus_position()
{
    select_voice(0);
    uint32_t position = static_cast<uint32_t>(get16(read_register | position_high) & 0x1FFF) << address_high_shift |
                        get16(read_register | position_low) >> address_low_shift;
    return sixteen_bit_data() ? 2 * position : position;
}

void sound_gus_upload(uint32_t address, uint32_t length)
{
    if (length == 0)
        return;
    disable_interrupts();
    if (sound_gus_pending.load() != 0) {
        for (GusUpload& slot : sound_gus_queue) {
            if (slot.length == 0) {
                slot = GusUpload{address, length};
                sound_gus_pending.fetch_add(1);
                break;
            }
        }
    } else {
        sound_gus_pending.fetch_add(1);
        start_transfer(address, length);
    }
    enable_interrupts();
}

void sound_gus_update()
{
    if (sound_gus_pending.load() > 12)
        return;
    const uint32_t half = stereo() ? MixerState.ring_size / 2 : MixerState.ring_size;
    disable_interrupts();
    // Interpolation at a run's end reads the sample after it: the run's first.
    poke(half, peek(0));
    poke(half + 1, peek(1));
    if (stereo()) {
        poke(2 * half + 32, peek(half + 32));
        poke(2 * half + 33, peek(half + 33));
    }
    uint32_t played;
    for (;;) {
        played = sound_gus_position();
        const uint32_t second = sound_gus_position();
        const int64_t difference = static_cast<int64_t>(played) - static_cast<int64_t>(second);
        if (played < half && difference >= -64 && difference <= 64)
            break;
    }
    enable_interrupts();
    played &= static_cast<uint32_t>(MixerState.alignment_mask);

    const uint32_t written = MixerState.last_write;
    const uint32_t runs = stereo() ? 2 : 1;
    const uint32_t right = half + 32;
    if (played == written)
        return;
    if (played > written) {
        mix_region(MixerState.ring + written, runs * (played - written));
        sound_gus_upload(written, played - written);
        if (stereo())
            sound_gus_upload(written + right, played - written);
    } else {
        mix_region(MixerState.ring + written, runs * (half - written));
        mix_region(MixerState.ring, runs * played);
        sound_gus_upload(written, half - written);
        if (stereo())
            sound_gus_upload(written + right, half - written);
        sound_gus_upload(0, played);
        if (stereo())
            sound_gus_upload(right, played);
    }
    MixerState.last_write = played;
}

void sound_gus_handler()
{
    (void)sound_data_selector;
    while (inp8(card_port(irq_status)) & dma_done) {
        get8(dma_control); // acknowledges
        sound_gus_pending.fetch_sub(1);
        for (GusUpload& slot : sound_gus_queue) {
            if (slot.length != 0) {
                start_transfer(slot.address, slot.length);
                slot.length = 0;
                break;
            }
        }
    }
    enable_interrupts();
    sound_end_of_interrupt();
}

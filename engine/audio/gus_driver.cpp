// Gravis UltraSound.
#include "audio/gus_driver.h"

#include <cstring>

#include "audio/dma_program.h"
#include "audio/mixer.h"
#include "audio/sound_irq.h"
#include "platform/platform.h"

// Keeps the card's own memory in step with the ring: voices 0 and 1 loop over card memory while
// sound_gus_update mixes the stretch just played and uploads it by DMA to the same offsets. One
// transfer runs at a time; sound_gus_upload queues requests made meanwhile, and sound_gus_handler
// starts a queued one when a transfer completes. sound_gus_pending counts the running transfer as
// well as the queued ones, and a slot of length 0 is free.
GusUpload sound_gus_queue[gus_upload_slots];
std::atomic<uint8_t> sound_gus_pending{0};

namespace {

// Latch values by DMA channel and by IRQ; 40h selects none.
constexpr uint8_t dma_latches[8] = {0x40, 0x41, 0x40, 0x42, 0x40, 0x43, 0x44, 0x45};
constexpr uint8_t irq_latches[16] = {0x40, 0x40, 0x40, 0x43, 0x40, 0x42, 0x40, 0x44,
                                     0x40, 0x41, 0x40, 0x45, 0x46, 0x40, 0x40, 0x47};

constexpr uint16_t mix_control = 0x000, irq_status = 0x006, latch = 0x00B, register_control = 0x00F;
constexpr uint16_t voice_select = 0x102, register_select = 0x103, data16 = 0x104, data8 = 0x105, card_memory = 0x107;
constexpr uint32_t upload_polls = 2097152;
constexpr uint8_t dma_done = 0x80;

uint16_t card_port(uint16_t offset) { return static_cast<uint16_t>(MixerState.port + offset); }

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
    set16(0x43, address & 0xFFFF);
    set8(0x44, static_cast<uint8_t>(address >> 16));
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
    get8(0x41);
    get8(0x49);
    get8(0x8F);
}

bool sixteen_bit_data() { return MixerState.mix_mode & mix_16bit; }
bool stereo() { return MixerState.mix_mode & mix_stereo; }

void start_transfer(uint32_t address, uint32_t length)
{
    const bool sixteen_bit_channel = MixerState.dma >= 4;
    // The card takes the address in units of 16 bytes, or 32 on a 16-bit channel, and the lower
    // bits are lost: 0x1240 is sent as 0x124 or 0x92. Uploads must therefore start on such a
    // boundary.
    set16(0x42, sixteen_bit_channel ? address >> 5 : address >> 4);
    uint8_t control = sixteen_bit_data() ? 0x61 : 0xA1;
    if (sixteen_bit_channel)
        control |= 4;
    set8(0x41, control);
    sound_dma_program(address, length, dma_single_playback);
}

// Voice `voice` loops over `length` samples from sample `start`.
void set_up_voice(int voice, uint32_t start, uint32_t length)
{
    select_voice(voice);
    // Voice 0 gets pan 0, the far left, and voice 1 gets 15, the far right.
    set8(0x0C, static_cast<uint8_t>(15 * voice));
    // An address is split over two registers, the low one holding its bottom 7 bits above 9
    // fraction bits. Start 0x1234 gives 0x24 and 0x6800; set16 drops the bits shifted out at the
    // top.
    set16(0x02, start >> 7);
    set16(0x03, start << 9);
    set16(0x04, (start + length) >> 7);
    set16(0x05, (start + length) << 9);
    set16(0x0A, start >> 7);
    set16(0x0B, start << 9);
    // 1024 means one sample per output frame, and 14 active voices give 44100 frames a second.
    // Adding 22050, half the divisor, rounds to the nearest step: a rate of 22050 gives 256 * 2 =
    // 512.
    set16(0x01, (MixerState.mixing_rate * 512 + 22050) / 44100 * 2);
    set16(0x09, 0xF800);
}

void stop_voice(int voice)
{
    select_voice(voice);
    set16(0x09, 0);
    set8(0x00, 3);
    settle();
    // The voice hardware can update this register itself, so the stop is repeated after the delay.
    set8(0x00, 3);
}

} // namespace

bool sound_gus_probe()
{
    set8(0x4C, 0);
    settle();
    set8(0x4C, 1);
    settle();
    poke(0, 0xAA);
    poke(1, 0x55);
    // Address 1 was written last, with a different value, so a bus that merely echoes the latest
    // byte does not pass for card memory.
    return peek(0) == 0xAA;
}

void sound_gus_initialise(int card_irq)
{
    outp8(card_port(register_control), 5);
    outp8(card_port(mix_control), 3);
    outp8(card_port(latch), 0);
    outp8(card_port(register_control), 0);
    for (int i = 0; i < 2; i++) {
        outp8(card_port(mix_control), 3);
        // The mix control value written just before decides whether the latch port takes the DMA
        // or the IRQ setting, so these four writes must keep their order. Both tables are indexed
        // unchecked: the DMA channel must be 0 to 7 and card_irq 0 to 15.
        outp8(card_port(latch), static_cast<uint8_t>(dma_latches[MixerState.dma] | 0x80));
        outp8(card_port(mix_control), 0x43);
        outp8(card_port(latch), irq_latches[card_irq]);
    }
    select_voice(0);
    outp8(card_port(mix_control), 9);
    set8(0x41, 0);
    set8(0x45, 0);
    set8(0x49, 0);
    set8(0x0E, 0xCD); // 14 active voices
    clear_interrupts();
    for (int voice = 0; voice < 32; voice++) {
        select_voice(voice);
        set8(0x00, 3);
        settle();
        set8(0x00, 3);
        set8(0x0D, 3);
        settle();
        set8(0x0D, 3);
        for (uint8_t reg : {0x09, 0x02, 0x03, 0x04, 0x05, 0x0A, 0x0B})
            set16(reg, 0);
    }
    clear_interrupts();
    set8(0x4C, 7);
}

void sound_gus_clear_queue()
{
    for (GusUpload& slot : sound_gus_queue)
        slot = GusUpload{0, 0};
    // With the count at 0 the next upload starts directly instead of waiting in a slot for a
    // completion.
    sound_gus_pending.store(0);
}

void sound_gus_start()
{
    const uint32_t ring_size = MixerState.ring_size;
    std::memset(MixerState.ring, sixteen_bit_data() ? 0 : 0x80, ring_size + 64);
    sound_gus_upload(0, ring_size + 64);
    // Only the interrupt handler lowers the count, so it must be installed by now. The poll limit
    // lets the start go on if no completion arrives.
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
        // Voice addresses count samples, here two bytes each. With a ring of 8192 bytes the right
        // run starts at sample 2064, which is byte 4128, the same place as ring_size / 2 + 32.
        set_up_voice(1, ring_size / 4 + 16, ring_size / 4);
    }
    for (int voice = 0; voice < 2; voice++) {
        select_voice(voice);
        set8(0x00, sixteen_bit_data() ? 0x0C : 0x08);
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
    // Joins the 13 high bits and 7 low bits of voice 0's address, the reverse of the split in
    // set_up_voice. The result is an offset within one run, not within the whole stereo ring.
    uint32_t position = static_cast<uint32_t>(get16(0x8A) & 0x1FFF) << 7 | get16(0x8B) >> 9;
    return sixteen_bit_data() ? 2 * position : position;
}

void sound_gus_upload(uint32_t address, uint32_t length)
{
    if (length == 0)
        return;
    // The handler changes the count and the slots too. If a completion came between the test and
    // the queueing, the new request could sit in a slot with no transfer left to start it.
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
    // One update can add four uploads, so it holds back while many are pending. last_write stays
    // as it was, and a later call covers the longer stretch.
    if (sound_gus_pending.load() > 12)
        return;
    const uint32_t half = stereo() ? MixerState.ring_size / 2 : MixerState.ring_size;
    // The handler also uses the register select port; an interrupt between a select and its data
    // access would redirect that access.
    disable_interrupts();
    // Interpolation at a run's end reads the sample after it: the run's first.
    poke(half, peek(0));
    poke(half + 1, peek(1));
    if (stereo()) {
        poke(2 * half + 32, peek(half + 32));
        poke(2 * half + 33, peek(half + 33));
    }
    uint32_t played;
    // The position comes from two register reads, and the voice may move between them. Passing
    // from 255 to 256 there could yield 128, so a reading counts only if a second one lies within
    // 64 bytes and it falls inside the run.
    for (;;) {
        played = sound_gus_position();
        const uint32_t second = sound_gus_position();
        const int64_t difference = static_cast<int64_t>(played) - static_cast<int64_t>(second);
        if (played < half && difference >= -64 && difference <= 64)
            break;
    }
    enable_interrupts();
    // With a mask of -64, position 1000 becomes 960.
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
        // Offsets count bytes of one run, while mix_region takes the bytes of both. In stereo with
        // half = 4096, written = 3840 and played = 256, it mixes 512 bytes at 3840 and 512 at 0,
        // then uploads 256 bytes each to 3840, 7968, 0 and 4128. If played is 0, the calls for the
        // ring's start return at once.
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
    // Looping until the flag is clear also catches a transfer that completes while the handler
    // runs.
    while (inp8(card_port(irq_status)) & dma_done) {
        get8(0x41);
        // Takes off the finished transfer only; a queued one was counted when it was requested, so
        // starting it leaves the count alone.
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

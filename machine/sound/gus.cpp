// GF1 registers, voices, card memory, DMA upload and interrupts.
#include "machine/sound/gus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "machine/machine.h"

namespace machine {

namespace {

// Ports from the base and GF1 registers and bits: hardware notes section 8
// (Gravis's UltraSound SDK low-level toolkit; NetBSD's gusreg.h and Linux's
// sound/gus.h name the same registers).
namespace port {
// Emulates a wavetable sound card with its own sample memory. Port accesses first bring the voices
// up to the present machine time through catch_up, so a register change takes effect at its proper
// place in the output. run_to turns elapsed ticks into due frames, render mixes them, and the
// stream receives them with their start and end ticks. try_dma copies host data into card memory
// when the program's settings and the DMA controller allow it. update_irq reduces the interrupt
// sources to one line, and advance returns the time of the next event.
constexpr uint16_t mix_control = 0x000, irq_status = 0x006, timer_control = 0x008, timer_data = 0x009;
constexpr uint16_t latch = 0x00B, register_control = 0x00F, midi_control = 0x100, midi_data = 0x101;
constexpr uint16_t voice_select = 0x102, register_select = 0x103, data_low = 0x104, data_high = 0x105;
constexpr uint16_t dram_data = 0x107;
} // namespace port

// Mix control (2X0).
constexpr uint8_t line_out_off = 0x02, latches_enabled = 0x08, irq_latch_selected = 0x40;
// Register control (2XF): what a write to 2XB does.
constexpr uint8_t latch_clears_irqs = 5, latch_is_jumpers = 6;
// IRQ status (2X6).
constexpr uint8_t status_wave_irq = 0x20, status_ramp_irq = 0x40, status_dma_done = 0x80;

namespace reg {
// Voice registers of the voice selected at 3X2; read at the number + 80h.
constexpr uint8_t voice_control = 0x00, frequency = 0x01, start_high = 0x02, start_low = 0x03, end_high = 0x04,
                  end_low = 0x05, ramp_rate = 0x06, ramp_start = 0x07, ramp_end = 0x08, volume = 0x09,
                  position_high = 0x0A, position_low = 0x0B, pan = 0x0C, volume_control = 0x0D;
constexpr uint8_t voice_read = 0x80;
// Global registers.
constexpr uint8_t active_voices = 0x0E, dma_control = 0x41, dma_address = 0x42, dram_low = 0x43,
                  dram_high = 0x44, timer_control = 0x45, timer1_count = 0x46, timer2_count = 0x47,
                  record_rate = 0x48, sampling_control = 0x49, reset = 0x4C;
constexpr uint8_t active_voices_read = 0x8E, voice_irq_source = 0x8F;
} // namespace reg

// Voice control (00h) and volume control (0Dh) bits; 16-bit, bidirectional,
// IRQ and direction are the wave's, rollover the volume control's.
constexpr uint8_t voice_stopped = 0x01, voice_stop = 0x02, voice_16bit = 0x04, voice_loop = 0x08,
                  voice_bidirectional = 0x10, voice_boundary_irq = 0x20, voice_decreasing = 0x40,
                  voice_irq_pending = 0x80;
constexpr uint8_t volume_rollover = 0x04;
// Either bit is enough to halt a voice or its ramp, so tests against this mask ask for a nonzero
// result.
constexpr uint8_t voice_halted = voice_stopped | voice_stop;
// Voice IRQ source (8Fh): a clear bit means that interrupt is pending.
constexpr uint8_t no_ramp_irq = 0x40, no_wave_irq = 0x80;
// DMA control (41h); bit 6 reads as the terminal-count interrupt pending.
constexpr uint8_t dma_start = 0x01, dma_to_host = 0x02, dma_wide_channel = 0x04, dma_done_irq = 0x20,
                  dma_16bit_data = 0x40, dma_pending_bit = 0x40, dma_invert = 0x80;
// Reset (4Ch).
constexpr uint8_t gf1_run = 0x01, gf1_dac = 0x02, gf1_irqs = 0x04;
// Timer control (45h): the two timers' interrupt enables; sampling control (49h): start.
constexpr uint8_t timer_irqs = 0x0C, sampling_start = 0x01;

// Longer stretches are rendered in several passes, which limits mix_ to 2048 samples.
constexpr size_t chunk_frames = 1024;
constexpr uint64_t real_clock_chunk = pit_clock_hz / 200; // 5 ms

// Latch codes: IRQ latch bits 2-0 (code 1 is the ISA "IRQ 2" pin, IRQ 9 on
// the AT) and DMA latch bits 2-0.
constexpr int irq_of_code[8] = {-1, 9, 5, 3, 7, 11, 12, 15};
// Codes without a channel give -1, on which try_dma returns.
constexpr int dma_of_code[8] = {-1, 1, 3, 5, 6, 7, -1, -1};

// Q16 gains: the 12-bit log volume, and the pan positions.
struct Tables {
    std::array<int32_t, 4096> volume{};
    std::array<int32_t, 16> left{}, right{};
    Tables()
    {
        // Entry 0 stays 0, which is silence, and entry 4095 is 65536, a gain of one. Going down
        // 256 entries roughly halves the gain.
        for (int v = 1; v < 4096; v++)
            volume[v] = static_cast<int32_t>(std::lround(65536.0 * std::pow(1.002709201, v - 4095)));
        for (int p = 0; p < 16; p++) {
            // Pan 0 is fully left and 15 fully right. The cosine and sine keep the total power
            // equal in between: position 7 is 42 degrees, with gains of about 0.74 and 0.67.
            double angle = p / 15.0 * (M_PI / 2);
            left[p] = static_cast<int32_t>(std::lround(65536.0 * std::cos(angle)));
            right[p] = static_cast<int32_t>(std::lround(65536.0 * std::sin(angle)));
        }
    }
};

const Tables& tables()
{
    static const Tables built;
    return built;
}

// Positions count in 1/512 of a sample, so the low nine bits are the fraction: position 400h lies
// at address 2.
uint32_t address_of(uint32_t position) { return (position >> 9) & 0xFFFFF; }

// Card byte of 16-bit sample `address` (sample units inside a 256 KB bank).
uint32_t sixteen_bit_byte(uint32_t address) { return (address & 0xC0000) | ((address & 0x1FFFF) << 1); }

} // namespace

Gus::Gus(Machine& machine, Dma& dma, SoundStream& stream, uint16_t port)
    : machine_(machine), dma_(dma), stream_(stream), port_(port), dram_(dram_bytes, 0), consumed_(dram_bytes, 0)
{
    // The tables are built on first use; asking for them here keeps that work out of the first
    // mixing pass.
    tables();
    reset_gf1();
    auto reader = [this](uint16_t p) { return read_port(p); };
    auto writer = [this](uint16_t p, uint8_t value) { write_port(p, value); };
    low_claim_ = machine.ports.claim(port_, 0x10, reader, writer);
    high_claim_ = machine.ports.claim(static_cast<uint16_t>(port_ + port::midi_control), 8, reader, writer);
    // The hooks go on all channels because the program can pick another one later through the DMA
    // latch, and try_dma looks up the current one itself.
    for (int channel = 0; channel < Dma::channel_count; channel++) {
        dma_.set_catch_up(channel, [this] { catch_up(); });
        dma_.set_listener(channel, [this] { try_dma(); });
    }
}

// The level sits in the top 12 bits of the volume, so FFF0h selects entry 4095 and returns the
// sample unchanged. The product is formed in 64 bits because a 32-bit sample times a Q16 gain can
// exceed 32.
int32_t Gus::scaled(int32_t sample, uint16_t volume)
{
    return static_cast<int32_t>((static_cast<int64_t>(sample) * tables().volume[volume >> 4]) >> 16);
}

// Only the low three bits count: latch value 02h gives IRQ 5, and code 0 gives -1 for no line.
int Gus::irq_line() const { return irq_of_code[irq_latch_ & 7]; }

int Gus::dma_channel() const { return dma_of_code[dma_latch_ & 7]; }

// The rate falls as more voices are active: 14 voices give 44100 Hz and 32 give 19293 Hz.
uint32_t Gus::mixing_rate() const
{
    // As the hardware tables give it: 1000000 / (1.619695497 x voices), truncated.
    return static_cast<uint32_t>(1000000.0 / (1.619695497 * active_voices_));
}

void Gus::report(const std::string& what)
{
    // insert tells whether the text was new, so a feature is logged once however often the program
    // uses it.
    if (reported_.insert(what).second)
        std::fprintf(stderr, "machine: UltraSound: %s is not modelled\n", what.c_str());
}

// Puts voices, DMA, timer and interrupt state back to idle. Mix control, both latches, reset_ and
// card memory keep their values, so the chosen IRQ and DMA lines survive. The closing update_irq
// lowers a line whose cause has just been cleared.
void Gus::reset_gf1()
{
    for (Voice& voice : voices_) {
        // fetch compares against this address, so keeping it means that a voice still resting on
        // the same byte is not seen as fetching it anew.
        int64_t last = voice.last_address;
        voice = Voice{};
        voice.last_address = last;
    }
    active_voices_ = 14;
    dma_control_ = 0;
    dma_pending_ = false;
    timer_control_ = 0;
    sampling_control_ = 0;
    irq_status_ = 0;
    position_read_ = false;
    update_irq();
}

// ---- Ports -----------------------------------------------------------------

uint8_t Gus::read_port(uint16_t port)
{
    catch_up();
    switch (port - port_) {
    case port::irq_status: {
        // Voice interrupts are not stored in irq_status_ but gathered here from the flags of the
        // voices; the DMA bit is the one that lives there.
        uint8_t status = irq_status_;
        for (const Voice& voice : voices_) {
            if (voice.wave_irq)
                status |= status_wave_irq;
            if (voice.ramp_irq)
                status |= status_ramp_irq;
        }
        return status;
    }
    case port::timer_control:
    case port::timer_data:
    case port::midi_control:
    case port::midi_data: return 0x00; // timers and MIDI: nothing pending
    case port::voice_select: return voice_select_;
    case port::register_select: return register_select_;
    // An 8-bit register is not read through the low port, so such a read does not clear the
    // interrupt flags that reading 41h or 8Fh acknowledges.
    case port::data_low: return static_cast<uint8_t>(sixteen_bit_read(register_select_) ? read_register(register_select_) : 0);
    case port::data_high: {
        uint16_t value = read_register(register_select_);
        return static_cast<uint8_t>(sixteen_bit_read(register_select_) ? value >> 8 : value);
    }
    case port::dram_data: return dram_fitted_ ? dram_[peek_address_] : 0xFF;
    default: return 0xFF;
    }
}

void Gus::write_port(uint16_t port, uint8_t value)
{
    catch_up();
    // The old state is saved before it is cleared, since the latch case still needs it. A mix
    // control write is what arms the latch again.
    const bool armed = latch_armed_;
    latch_armed_ = false;
    switch (port - port_) {
    case port::mix_control:
        mix_control_ = value;
        latch_armed_ = true;
        update_irq();
        // The new value may have enabled the latches, so a transfer held back until now can start.
        try_dma();
        break;
    case port::latch:
        if (!armed || register_control_ == latch_is_jumpers)
            break; // the latch takes only the write right after 2X0
        if (register_control_ == latch_clears_irqs) {
            if (value == 0) {
                irq_status_ = 0;
                dma_pending_ = false;
                for (Voice& voice : voices_)
                    voice.wave_irq = voice.ramp_irq = false;
                update_irq();
            }
            break;
        }
        // With 48h in mix control a latch write of 02h selects IRQ 5; with 08h the same value
        // selects DMA channel 3.
        if (mix_control_ & irq_latch_selected)
            irq_latch_ = value;
        else
            dma_latch_ = value;
        // An interrupt that is already asserted moves to the newly chosen line.
        update_irq();
        try_dma();
        break;
    case port::register_control: register_control_ = value; break;
    case port::timer_control:
    case port::timer_data: break; // AdLib-compatible timer ports: see register 45h
    case port::voice_select: voice_select_ = value & 0x1F; break;
    case port::register_select: register_select_ = value; break;
    case port::data_low: data_low_ = value; break;
    case port::data_high:
        // The high port completes a register write, and until then the low byte just waits: 34h
        // low and 12h high write 1234h. For an 8-bit register the waiting byte is ignored.
        write_register(register_select_,
                       sixteen_bit_write(register_select_) ? static_cast<uint16_t>(data_low_ | value << 8) : value);
        break;
    case port::dram_data: write_dram(peek_address_, value); break;
    default: break;
    }
}

bool Gus::sixteen_bit_write(uint8_t reg)
{
    switch (reg) {
    case reg::frequency:
    case reg::start_high:
    case reg::start_low:
    case reg::end_high:
    case reg::end_low:
    case reg::volume:
    case reg::position_high:
    case reg::position_low:
    case reg::dma_address:
    case reg::dram_low: return true;
    default: return false;
    }
}

bool Gus::sixteen_bit_read(uint8_t reg)
{
    // A voice register's read number is judged by its write number, so 8Ah counts as 0Ah, while a
    // global register such as 43h is looked up as it is.
    const bool voice_read = reg >= reg::voice_read && reg <= (reg::voice_read | reg::volume_control);
    return sixteen_bit_write(voice_read ? static_cast<uint8_t>(reg - reg::voice_read) : reg);
}

void Gus::write_dram(uint32_t address, uint8_t value)
{
    if (!dram_fitted_)
        return;
    // The DMA cursor is not limited while it counts up, so addresses past the end of card memory
    // wrap here.
    address %= dram_bytes;
    dram_[address] = value;
    // Fresh data clears the marks of all voices, so playing this byte again is not counted as an
    // underrun.
    consumed_[address] = 0;
}

void Gus::write_register(uint8_t reg, uint16_t value)
{
    if (reg <= reg::volume_control) {
        write_voice(voices_[voice_select_], reg, value);
        return;
    }
    const uint8_t byte = static_cast<uint8_t>(value);
    switch (reg) {
    case reg::active_voices:
        // Fewer than 14 voices cannot be set: 05h still gives 14, while DFh gives 32.
        active_voices_ = std::max(14, (byte & 0x1F) + 1);
        // The mixing rate depends on the voice count. Without a new origin, run_to would apply the
        // new rate to time that was already rendered.
        anchor();
        break;
    case reg::dma_control:
        dma_control_ = byte;
        if (byte & dma_start) {
            // The register counts in units of 16 bytes, so 1000h names card byte 10000h. With a
            // wide channel the two bank bits stay and the lower part is doubled, which makes it
            // 20000h.
            uint32_t t = static_cast<uint32_t>(dma_address_) << 4;
            // A 16-bit ISA channel names the start in translated form.
            dma_cursor_ = byte & dma_wide_channel ? (t & 0xC0000) | ((t & 0x1FFFF) << 1) : t;
            // The lowest bit of this count tells low bytes from high bytes in 16-bit data, so it
            // must restart with the transfer.
            dma_bytes_ = 0;
            try_dma();
        }
        break;
    case reg::dma_address: dma_address_ = value; break;
    case reg::dram_low: peek_address_ = (peek_address_ & 0xF0000) | value; break;
    case reg::dram_high: peek_address_ = (peek_address_ & 0x0FFFF) | (static_cast<uint32_t>(byte & 0x0F) << 16); break;
    case reg::timer_control:
        timer_control_ = byte;
        if (byte & timer_irqs)
            report("the timer interrupt");
        break;
    case reg::timer1_count:
    case reg::timer2_count:
    case reg::record_rate: break;
    case reg::sampling_control:
        sampling_control_ = byte;
        if (byte & sampling_start)
            report("recording");
        break;
    case reg::reset: {
        const uint8_t before = reset_;
        // The new value is stored first because update_irq, which reset_gf1 also calls, takes the
        // voice interrupt enable from it.
        reset_ = byte;
        if (!(byte & gf1_run))
            reset_gf1();
        // A change of the interrupt enable alone leaves the frame timing untouched.
        if ((before ^ byte) & (gf1_run | gf1_dac))
            anchor();
        update_irq();
        break;
    }
    default: break;
    }
}

void Gus::write_voice(Voice& voice, uint8_t reg, uint16_t value)
{
    const uint8_t byte = static_cast<uint8_t>(value);
    // The two registers form a 29-bit position, 20 bits of address and 9 of fraction. High 0001h
    // and low 0200h give 10200h, which is address 81h. Writing one half leaves the other as it
    // was.
    auto high = [](uint32_t& field, uint16_t v) { field = (static_cast<uint32_t>(v & 0x1FFF) << 16) | (field & 0xFFFF); };
    auto low = [](uint32_t& field, uint16_t v) { field = (field & 0x1FFF0000) | v; };
    switch (reg) {
    case reg::voice_control:
        // The pending bit cannot be set by a write: it is kept in wave_irq, and read_register
        // merges it back in.
        voice.control = byte & static_cast<uint8_t>(~voice_irq_pending);
        if (byte & voice_stop)
            voice.control |= voice_stopped; // stopping
        break;
    case reg::frequency: voice.frequency = value; break;
    case reg::start_high: high(voice.start, value); break;
    case reg::start_low: low(voice.start, value); break;
    case reg::end_high: high(voice.end, value); break;
    case reg::end_low: low(voice.end, value); break;
    case reg::ramp_rate: voice.ramp_rate = byte; break;
    case reg::ramp_start: voice.ramp_start = byte; break;
    case reg::ramp_end: voice.ramp_end = byte; break;
    case reg::volume: voice.volume = value; break;
    case reg::position_high: high(voice.position, value); break;
    case reg::position_low: low(voice.position, value); break;
    case reg::pan: voice.pan = byte & 0x0F; break;
    case reg::volume_control:
        voice.volume_control = byte & static_cast<uint8_t>(~voice_irq_pending);
        if (byte & voice_stop)
            voice.volume_control |= voice_stopped;
        if (!(voice.volume_control & voice_halted) && voice.ramp_rate != 0)
            report("a volume ramp");
        break;
    default: break;
    }
}

uint16_t Gus::read_register(uint8_t reg)
{
    if (reg >= reg::voice_read && reg <= (reg::voice_read | reg::volume_control)) {
        const Voice& voice = voices_[voice_select_];
        switch (reg - reg::voice_read) {
        case reg::voice_control: return static_cast<uint16_t>(voice.control | (voice.wave_irq ? voice_irq_pending : 0));
        case reg::frequency: return voice.frequency;
        case reg::start_high: return static_cast<uint16_t>(voice.start >> 16);
        case reg::start_low: return static_cast<uint16_t>(voice.start);
        case reg::end_high: return static_cast<uint16_t>(voice.end >> 16);
        case reg::end_low: return static_cast<uint16_t>(voice.end);
        case reg::ramp_rate: return voice.ramp_rate;
        case reg::ramp_start: return voice.ramp_start;
        case reg::ramp_end: return voice.ramp_end;
        case reg::volume: return voice.volume;
        case reg::position_high:
            start_counting_underruns();
            return static_cast<uint16_t>(voice.position >> 16);
        case reg::position_low:
            start_counting_underruns();
            return static_cast<uint16_t>(voice.position);
        case reg::pan: return voice.pan;
        case reg::volume_control:
            return static_cast<uint16_t>(voice.volume_control | (voice.ramp_irq ? voice_irq_pending : 0));
        }
    }
    switch (reg) {
    // 14 active voices read back as CDh.
    case reg::active_voices_read: return static_cast<uint16_t>(0xC0 | (active_voices_ - 1));
    case reg::voice_irq_source: { // the first voice with an interrupt; reading clears its flags
        for (int v = 0; v < voice_count; v++) {
            Voice& voice = voices_[v];
            if (voice.wave_irq || voice.ramp_irq) {
                // The two top bits are inverted: voice 3 with just a wave interrupt gives 43h.
                // Repeated reads go on through the voices until FFh tells that none is left.
                uint8_t source = static_cast<uint8_t>(v | (voice.wave_irq ? 0 : no_wave_irq) | (voice.ramp_irq ? 0 : no_ramp_irq));
                voice.wave_irq = voice.ramp_irq = false;
                update_irq();
                return source;
            }
        }
        return 0xFF;
    }
    case reg::dma_control: { // reading acknowledges the DMA interrupt
        // The value is built before the flags are cleared, so this read still shows the interrupt
        // that it acknowledges.
        uint8_t value = static_cast<uint8_t>((dma_control_ & ~dma_pending_bit) | (dma_pending_ ? dma_pending_bit : 0));
        dma_pending_ = false;
        irq_status_ &= static_cast<uint8_t>(~status_dma_done);
        update_irq();
        return value;
    }
    case reg::dma_address: return dma_address_;
    case reg::dram_low: return static_cast<uint16_t>(peek_address_);
    case reg::dram_high: return static_cast<uint16_t>(peek_address_ >> 16);
    case reg::timer_control: return timer_control_;
    case reg::sampling_control: return sampling_control_;
    case reg::reset: return reset_;
    default: return 0;
    }
}

// ---- DMA and interrupts ----------------------------------------------------

void Gus::try_dma()
{
    // The callers do not check whether a transfer is possible. They call this after a change that
    // may matter, and it returns while the start bit, the latch enable, a channel or the
    // controller's readiness is missing.
    if (!(dma_control_ & dma_start) || !(mix_control_ & latches_enabled))
        return;
    const int channel = dma_channel();
    if (channel < 0)
        return;
    if (dma_control_ & dma_to_host) {
        report("DMA from card memory to the host");
        return;
    }
    const bool sixteen_bit_data = dma_control_ & dma_16bit_data;
    // In 16-bit data the sign is in the odd bytes, counted from the start of the transfer and
    // across calls. For 8-bit data the unsigned midpoint 80h becomes 00h.
    const bool invert = dma_control_ & dma_invert;
    fetch_buffer_.resize(4096 * Dma::unit_bytes(channel));
    while (dma_.ready(channel) && dma_.memory_to_device(channel)) {
        Dma::Transfer moved = dma_.read(channel, fetch_buffer_.data(), 4096);
        const size_t bytes = moved.units * Dma::unit_bytes(channel);
        for (size_t i = 0; i < bytes; i++) {
            uint8_t value = fetch_buffer_[i];
            // Unsigned to signed: the top bit of every sample (the high byte of 16-bit data).
            if (invert && (!sixteen_bit_data || (dma_bytes_ & 1)))
                value ^= 0x80;
            write_dram(dma_cursor_++, value);
            dma_bytes_++;
        }
        // Terminal count ends the transfer, and clearing the start bit makes later calls return
        // early. The pending flag is set in either case, but the status bit that can assert the
        // line needs the interrupt enable.
        if (moved.terminal) {
            dma_control_ &= static_cast<uint8_t>(~dma_start);
            dma_pending_ = true;
            if (dma_control_ & dma_done_irq)
                irq_status_ |= status_dma_done;
            update_irq();
            return;
        }
        // With no units moved and no terminal count, the loop could otherwise go round without
        // making progress.
        if (moved.units == 0)
            return;
    }
}

void Gus::update_irq()
{
    bool voice_irq = false;
    for (const Voice& voice : voices_)
        voice_irq = voice_irq || voice.wave_irq || voice.ramp_irq;
    // Latch enable gates both sources. Voice interrupts also need the enable bit of the reset
    // register, which the DMA interrupt does not.
    const bool asserted =
        (mix_control_ & latches_enabled) && ((irq_status_ & status_dma_done) || (voice_irq && (reset_ & gf1_irqs)));
    const int line = asserted ? irq_line() : -1;
    // The machine hears only of changes, so a second cause arriving while the line is up makes no
    // new edge.
    if (line == raised_line_)
        return;
    if (raised_line_ >= 0)
        machine_.lower_irq(raised_line_);
    raised_line_ = line;
    if (line >= 0)
        machine_.raise_irq(line);
}

// ---- Voices and output -----------------------------------------------------

void Gus::anchor()
{
    // Frame times follow from t0_, the frame count and the rate, so origin and count must restart
    // together. Port writes have already rendered up to now_tick_ through catch_up, so no due
    // frame is lost.
    t0_ = now_tick_;
    frames_done_ = 0;
    machine_.device_changed();
}

uint64_t Gus::frame_tick(uint64_t frame) const
{
    const uint64_t rate = mixing_rate();
    // Rounding up makes the frame due when run_to reaches the returned tick. At 44100 Hz frame 1
    // falls 28 ticks after t0_, since at 27 run_to would still find no frame due. The 128-bit
    // product leaves room for long runs.
    return t0_ + static_cast<uint64_t>((static_cast<unsigned __int128>(frame) * pit_clock_hz + rate - 1) / rate);
}

void Gus::catch_up() { run_to(machine_.now_ticks()); }

void Gus::run_to(uint64_t tick)
{
    if (tick <= now_tick_)
        return;
    // Time moves on even while the card is not running, so a later anchor starts from the present.
    now_tick_ = tick;
    if (!running())
        return;
    const uint64_t rate = mixing_rate();
    // The whole time since t0_ is converted, not just the last step, so rounding losses do not add
    // up.
    const uint64_t due = static_cast<uint64_t>(static_cast<unsigned __int128>(tick - t0_) * rate / pit_clock_hz);
    const AudioFormat format{static_cast<uint32_t>(rate), 2, 16};
    while (frames_done_ < due) {
        const size_t frames = static_cast<size_t>(std::min<uint64_t>(due - frames_done_, chunk_frames));
        mix_.resize(2 * frames);
        // Voices are rendered with the DAC off too, so their positions and boundary interrupts
        // keep going while the samples are dropped.
        render(frames, mix_.data());
        if (reset_ & gf1_dac) {
            if (mix_control_ & line_out_off)
                std::fill(mix_.begin(), mix_.end(), 0);
            stream_.play(format, reinterpret_cast<const uint8_t*>(mix_.data()), frames, frame_tick(frames_done_),
                         frame_tick(frames_done_ + frames));
        }
        frames_done_ += frames;
    }
}

void Gus::render(size_t frames, int16_t* out)
{
    const Tables& t = tables();
    int audible[voice_count];
    int count = 0;
    // A voice is left out when both its wave and its ramp are halted. The list holds for the whole
    // call, so a voice that halts midway still sounds with its last position until the pass ends.
    for (int v = 0; v < active_voices_; v++)
        if (!((voices_[v].control & voice_halted) && (voices_[v].volume_control & voice_halted)))
            audible[count++] = v;
    for (size_t f = 0; f < frames; f++) {
        int64_t left = 0, right = 0;
        for (int i = 0; i < count; i++) {
            Voice& voice = voices_[audible[i]];
            int64_t level = (static_cast<int64_t>(fetch(audible[i], voice)) * t.volume[voice.volume >> 4]) >> 16;
            left += (level * t.left[voice.pan]) >> 16;
            right += (level * t.right[voice.pan]) >> 16;
            if (!(voice.control & voice_halted)) {
                // At low frequencies several frames fall within one sample, so it counts as played
                // when the address moves off it.
                const uint32_t played = address_of(voice.position);
                step(voice);
                if (address_of(voice.position) != played)
                    mark_played(audible[i], voice, played);
            }
        }
        // The limit is applied once to the 64-bit sums, so loud voices of opposite sign can still
        // cancel.
        out[2 * f] = static_cast<int16_t>(std::clamp<int64_t>(left, -32768, 32767));
        out[2 * f + 1] = static_cast<int16_t>(std::clamp<int64_t>(right, -32768, 32767));
    }
}

void Gus::start_counting_underruns()
{
    // The first position read after a reset clears the marks, and later reads must not, or they
    // would hide bytes that are played twice.
    if (position_read_)
        return;
    // What the voices played before is the program's from here on.
    position_read_ = true;
    std::fill(consumed_.begin(), consumed_.end(), 0);
}

void Gus::mark_played(int index, const Voice& voice, uint32_t address)
{
    const bool sixteen = voice.control & voice_16bit;
    const uint32_t first = sixteen ? sixteen_bit_byte(address) : address;
    // Each voice has its own bit, so two voices sharing the same data do not make each other's
    // fetches look like underruns.
    for (uint32_t i = 0; i < (sixteen ? 2u : 1u); i++)
        consumed_[(first + i) % dram_bytes] |= 1u << index;
}

int32_t Gus::fetch(int index, Voice& voice)
{
    const uint32_t address = address_of(voice.position);
    const int32_t fraction = voice.position & 0x1FF;
    const bool sixteen = voice.control & voice_16bit;
    const uint32_t first = sixteen ? sixteen_bit_byte(address) : address;
    const uint32_t width = sixteen ? 2 : 1;
    // Frames that stay within one sample are checked once, when the voice arrives at it.
    if (voice.last_address != static_cast<int64_t>(first)) {
        // A mark still standing means this voice has played the byte before and nothing was
        // written there since, so the data is stale.
        if (position_read_ && (consumed_[first] & (1u << index)))
            underrun_bytes_ += width;
        voice.last_address = first;
    }
    int32_t s0, s1;
    if (sixteen) {
        // The neighbour stays in the same 256 KB bank: after sample 1FFFFh comes the one at byte
        // 0.
        const uint32_t next = sixteen_bit_byte((address + 1) & 0xFFFFF);
        s0 = static_cast<int16_t>(dram_[first] | dram_[(first + 1) % dram_bytes] << 8);
        s1 = static_cast<int16_t>(dram_[next] | dram_[(next + 1) % dram_bytes] << 8);
    } else {
        // 8-bit samples are widened to the 16-bit range so that both widths share the
        // interpolation below.
        s0 = static_cast<int8_t>(dram_[first]) * 256;
        s1 = static_cast<int8_t>(dram_[(address + 1) % dram_bytes]) * 256;
    }
    // A fraction of 256 lies halfway, so samples 100 and 200 give 150.
    return s0 + (((s1 - s0) * fraction) >> 9);
}

void Gus::step(Voice& voice)
{
    // Frequency 0400h gives 512, which is exactly one sample per frame.
    const int64_t increment = voice.frequency >> 1; // FC / 1024 samples in 1/512 units
    if (voice.control & voice_decreasing) {
        const int64_t position = static_cast<int64_t>(voice.position) - increment;
        voice.position = static_cast<uint32_t>(std::max<int64_t>(position, 0));
        // The signed value is compared, so a step below zero still reaches the start although the
        // stored position stops at 0.
        if (position <= static_cast<int64_t>(voice.start))
            boundary(voice, false);
    } else {
        const int64_t position = static_cast<int64_t>(voice.position) + increment;
        voice.position = static_cast<uint32_t>(position & 0x1FFFFFFF);
        if (position >= static_cast<int64_t>(voice.end))
            boundary(voice, true);
    }
}

void Gus::boundary(Voice& voice, bool forward)
{
    if (voice.control & voice_boundary_irq) {
        voice.wave_irq = true;
        update_irq();
    }
    const int64_t start = voice.start, end = voice.end;
    // The lower limit of 1 keeps the remainder below from dividing by zero when start and end are
    // equal.
    const int64_t length = std::max<int64_t>(end - start, 1);
    const int64_t overshoot = forward ? voice.position - end : start - voice.position;
    if (voice.control & voice_loop) {
        // The overshoot is carried into the next pass so that the loop keeps its pitch. With start
        // 1000, end 2000 and position 2300, a forward loop goes on at 1300 and a bidirectional one
        // turns back from 1700.
        const int64_t over = overshoot % length;
        if (voice.control & voice_bidirectional) {
            voice.control ^= voice_decreasing;
            voice.position = static_cast<uint32_t>(forward ? end - over : start + over);
        } else {
            voice.position = static_cast<uint32_t>(forward ? start + over : end - over);
        }
    } else if (!(voice.volume_control & volume_rollover)) {
        // Without loop and rollover the voice halts exactly on the boundary; with rollover set it
        // runs on past it.
        voice.control |= voice_stopped;
        voice.position = static_cast<uint32_t>(forward ? end : start);
    }
}

uint64_t Gus::next_voice_event() const
{
    uint64_t soonest = never;
    for (int v = 0; v < active_voices_; v++) {
        const Voice& voice = voices_[v];
        const int64_t increment = voice.frequency >> 1;
        // Voices that are halted or raise no boundary interrupt need no wake-up. A zero increment
        // gets nowhere and would divide by zero below.
        if ((voice.control & (voice_boundary_irq | voice_halted)) != voice_boundary_irq || increment == 0)
            continue;
        const int64_t distance = voice.control & voice_decreasing ? static_cast<int64_t>(voice.position) - voice.start
                                                      : static_cast<int64_t>(voice.end) - voice.position;
        // Frames are rounded up: a distance of 1000 at 300 per frame takes 4. A boundary already
        // passed counts as 0 frames away.
        const int64_t frames = std::max<int64_t>(0, (distance + increment - 1) / increment);
        soonest = std::min(soonest, frame_tick(frames_done_ + static_cast<uint64_t>(frames) + 1));
    }
    return soonest;
}

uint64_t Gus::advance(uint64_t until)
{
    run_to(until);
    if (!running())
        return no_event;
    uint64_t next = next_voice_event();
    // On a real clock the next call is at most 5 ms away while the DAC is on, so output comes in
    // short pieces. A stepped clock needs just the voice events.
    if (!machine_.stepped() && (reset_ & gf1_dac))
        next = std::min(next, until + real_clock_chunk);
    return next;
}

} // namespace machine

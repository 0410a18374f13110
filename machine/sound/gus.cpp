// GF1 registers, voices, card memory, DMA upload and interrupts.
#include "machine/sound/gus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "machine/machine.h"

namespace machine {

namespace {

constexpr size_t chunk_frames = 1024;
constexpr uint64_t real_clock_chunk = pit_clock_hz / 200; // 5 ms

// Latch codes: IRQ latch bits 2-0 (code 1 is the ISA "IRQ 2" pin, IRQ 9 on
// the AT) and DMA latch bits 2-0.
constexpr int irq_of_code[8] = {-1, 9, 5, 3, 7, 11, 12, 15};
constexpr int dma_of_code[8] = {-1, 1, 3, 5, 6, 7, -1, -1};

// Q16 gains: the 12-bit log volume, and the pan positions.
struct Tables {
    std::array<int32_t, 4096> volume{};
    std::array<int32_t, 16> left{}, right{};
    Tables()
    {
        for (int v = 1; v < 4096; v++)
            volume[v] = static_cast<int32_t>(std::lround(65536.0 * std::pow(1.002709201, v - 4095)));
        for (int p = 0; p < 16; p++) {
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

uint32_t address_of(uint32_t position) { return (position >> 9) & 0xFFFFF; }

// Card byte of 16-bit sample `address` (sample units inside a 256 KB bank).
uint32_t sixteen_bit_byte(uint32_t address) { return (address & 0xC0000) | ((address & 0x1FFFF) << 1); }

} // namespace

Gus::Gus(Machine& machine, Dma& dma, SoundStream& stream, uint16_t port)
    : machine_(machine), dma_(dma), stream_(stream), port_(port), dram_(dram_bytes, 0), consumed_(dram_bytes, 0)
{
    tables();
    reset_gf1();
    auto reader = [this](uint16_t p) { return read_port(p); };
    auto writer = [this](uint16_t p, uint8_t value) { write_port(p, value); };
    low_claim_ = machine.ports.claim(port_, 0x10, reader, writer);
    high_claim_ = machine.ports.claim(static_cast<uint16_t>(port_ + 0x100), 8, reader, writer);
    for (int channel = 0; channel < Dma::channel_count; channel++) {
        dma_.set_catch_up(channel, [this] { catch_up(); });
        dma_.set_listener(channel, [this] { try_dma(); });
    }
}

int32_t Gus::scaled(int32_t sample, uint16_t volume)
{
    return static_cast<int32_t>((static_cast<int64_t>(sample) * tables().volume[volume >> 4]) >> 16);
}

int Gus::irq_line() const { return irq_of_code[irq_latch_ & 7]; }

int Gus::dma_channel() const { return dma_of_code[dma_latch_ & 7]; }

uint32_t Gus::mixing_rate() const
{
    // As the hardware tables give it: 1000000 / (1.619695497 x voices), truncated.
    return static_cast<uint32_t>(1000000.0 / (1.619695497 * active_voices_));
}

void Gus::report(const std::string& what)
{
    if (reported_.insert(what).second)
        std::fprintf(stderr, "machine: UltraSound: %s is not modelled\n", what.c_str());
}

void Gus::reset_gf1()
{
    for (Voice& voice : voices_) {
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
    case 0x006: { // IRQ status
        uint8_t status = irq_status_;
        for (const Voice& voice : voices_) {
            if (voice.wave_irq)
                status |= 0x20;
            if (voice.ramp_irq)
                status |= 0x40;
        }
        return status;
    }
    case 0x008:
    case 0x009:
    case 0x100:
    case 0x101: return 0x00; // timers and MIDI: nothing pending
    case 0x102: return voice_select_;
    case 0x103: return register_select_;
    case 0x104: return static_cast<uint8_t>(sixteen_bit_read(register_select_) ? read_register(register_select_) : 0);
    case 0x105: {
        uint16_t value = read_register(register_select_);
        return static_cast<uint8_t>(sixteen_bit_read(register_select_) ? value >> 8 : value);
    }
    case 0x107: return dram_fitted_ ? dram_[peek_address_] : 0xFF;
    default: return 0xFF;
    }
}

void Gus::write_port(uint16_t port, uint8_t value)
{
    catch_up();
    const bool armed = latch_armed_;
    latch_armed_ = false;
    switch (port - port_) {
    case 0x000:
        mix_control_ = value;
        latch_armed_ = true;
        update_irq();
        try_dma();
        break;
    case 0x00B:
        if (!armed || register_control_ == 6)
            break; // the latch takes only the write right after 2X0
        if (register_control_ == 5) {
            if (value == 0) {
                irq_status_ = 0;
                dma_pending_ = false;
                for (Voice& voice : voices_)
                    voice.wave_irq = voice.ramp_irq = false;
                update_irq();
            }
            break;
        }
        if (mix_control_ & 0x40)
            irq_latch_ = value;
        else
            dma_latch_ = value;
        update_irq();
        try_dma();
        break;
    case 0x00F: register_control_ = value; break;
    case 0x008:
    case 0x009: break; // AdLib-compatible timer ports: see register 45h
    case 0x102: voice_select_ = value & 0x1F; break;
    case 0x103: register_select_ = value; break;
    case 0x104: data_low_ = value; break;
    case 0x105:
        write_register(register_select_,
                       sixteen_bit_write(register_select_) ? static_cast<uint16_t>(data_low_ | value << 8) : value);
        break;
    case 0x107: write_dram(peek_address_, value); break;
    default: break;
    }
}

bool Gus::sixteen_bit_write(uint8_t reg)
{
    switch (reg) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x42:
    case 0x43: return true;
    default: return false;
    }
}

bool Gus::sixteen_bit_read(uint8_t reg) { return reg >= 0x80 && reg <= 0x8D ? sixteen_bit_write(reg - 0x80) : sixteen_bit_write(reg); }

void Gus::write_dram(uint32_t address, uint8_t value)
{
    if (!dram_fitted_)
        return;
    address %= dram_bytes;
    dram_[address] = value;
    consumed_[address] = 0;
}

void Gus::write_register(uint8_t reg, uint16_t value)
{
    if (reg <= 0x0D) {
        write_voice(voices_[voice_select_], reg, value);
        return;
    }
    const uint8_t byte = static_cast<uint8_t>(value);
    switch (reg) {
    case 0x0E:
        active_voices_ = std::max(14, (byte & 0x1F) + 1);
        anchor();
        break;
    case 0x41:
        dma_control_ = byte;
        if (byte & 1) {
            uint32_t t = static_cast<uint32_t>(dma_address_) << 4;
            // A 16-bit ISA channel names the start in translated form.
            dma_cursor_ = byte & 0x04 ? (t & 0xC0000) | ((t & 0x1FFFF) << 1) : t;
            dma_bytes_ = 0;
            try_dma();
        }
        break;
    case 0x42: dma_address_ = value; break;
    case 0x43: peek_address_ = (peek_address_ & 0xF0000) | value; break;
    case 0x44: peek_address_ = (peek_address_ & 0x0FFFF) | (static_cast<uint32_t>(byte & 0x0F) << 16); break;
    case 0x45:
        timer_control_ = byte;
        if (byte & 0x0C)
            report("the timer interrupt");
        break;
    case 0x46:
    case 0x47:
    case 0x48: break;
    case 0x49:
        sampling_control_ = byte;
        if (byte & 1)
            report("recording");
        break;
    case 0x4C: {
        const uint8_t before = reset_;
        reset_ = byte;
        if (!(byte & 1))
            reset_gf1();
        if ((before ^ byte) & 3)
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
    auto high = [](uint32_t& field, uint16_t v) { field = (static_cast<uint32_t>(v & 0x1FFF) << 16) | (field & 0xFFFF); };
    auto low = [](uint32_t& field, uint16_t v) { field = (field & 0x1FFF0000) | v; };
    switch (reg) {
    case 0x00:
        voice.control = byte & 0x7F;
        if (byte & 0x02)
            voice.control |= 0x01; // stopping
        break;
    case 0x01: voice.frequency = value; break;
    case 0x02: high(voice.start, value); break;
    case 0x03: low(voice.start, value); break;
    case 0x04: high(voice.end, value); break;
    case 0x05: low(voice.end, value); break;
    case 0x06: voice.ramp_rate = byte; break;
    case 0x07: voice.ramp_start = byte; break;
    case 0x08: voice.ramp_end = byte; break;
    case 0x09: voice.volume = value; break;
    case 0x0A: high(voice.position, value); break;
    case 0x0B: low(voice.position, value); break;
    case 0x0C: voice.pan = byte & 0x0F; break;
    case 0x0D:
        voice.volume_control = byte & 0x7F;
        if (byte & 0x02)
            voice.volume_control |= 0x01;
        if (!(voice.volume_control & 0x03) && voice.ramp_rate != 0)
            report("a volume ramp");
        break;
    default: break;
    }
}

uint16_t Gus::read_register(uint8_t reg)
{
    if (reg >= 0x80 && reg <= 0x8D) {
        const Voice& voice = voices_[voice_select_];
        switch (reg - 0x80) {
        case 0x00: return static_cast<uint16_t>(voice.control | (voice.wave_irq ? 0x80 : 0));
        case 0x01: return voice.frequency;
        case 0x02: return static_cast<uint16_t>(voice.start >> 16);
        case 0x03: return static_cast<uint16_t>(voice.start);
        case 0x04: return static_cast<uint16_t>(voice.end >> 16);
        case 0x05: return static_cast<uint16_t>(voice.end);
        case 0x06: return voice.ramp_rate;
        case 0x07: return voice.ramp_start;
        case 0x08: return voice.ramp_end;
        case 0x09: return voice.volume;
        case 0x0A:
            start_counting_underruns();
            return static_cast<uint16_t>(voice.position >> 16);
        case 0x0B:
            start_counting_underruns();
            return static_cast<uint16_t>(voice.position);
        case 0x0C: return voice.pan;
        case 0x0D: return static_cast<uint16_t>(voice.volume_control | (voice.ramp_irq ? 0x80 : 0));
        }
    }
    switch (reg) {
    case 0x8E: return static_cast<uint16_t>(0xC0 | (active_voices_ - 1));
    case 0x8F: { // the first voice with an interrupt; reading clears its flags
        for (int v = 0; v < voice_count; v++) {
            Voice& voice = voices_[v];
            if (voice.wave_irq || voice.ramp_irq) {
                uint8_t source = static_cast<uint8_t>(v | (voice.wave_irq ? 0 : 0x80) | (voice.ramp_irq ? 0 : 0x40));
                voice.wave_irq = voice.ramp_irq = false;
                update_irq();
                return source;
            }
        }
        return 0xFF;
    }
    case 0x41: { // reading acknowledges the DMA interrupt
        uint8_t value = static_cast<uint8_t>((dma_control_ & ~0x40) | (dma_pending_ ? 0x40 : 0));
        dma_pending_ = false;
        irq_status_ &= static_cast<uint8_t>(~0x80);
        update_irq();
        return value;
    }
    case 0x42: return dma_address_;
    case 0x43: return static_cast<uint16_t>(peek_address_);
    case 0x44: return static_cast<uint16_t>(peek_address_ >> 16);
    case 0x45: return timer_control_;
    case 0x49: return sampling_control_;
    case 0x4C: return reset_;
    default: return 0;
    }
}

// ---- DMA and interrupts ----------------------------------------------------

void Gus::try_dma()
{
    if (!(dma_control_ & 1) || !(mix_control_ & 0x08))
        return;
    const int channel = dma_channel();
    if (channel < 0)
        return;
    if (dma_control_ & 0x02) {
        report("DMA from card memory to the host");
        return;
    }
    const bool sixteen_bit_data = dma_control_ & 0x40;
    const bool invert = dma_control_ & 0x80;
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
        if (moved.terminal) {
            dma_control_ &= static_cast<uint8_t>(~0x01);
            dma_pending_ = true;
            if (dma_control_ & 0x20)
                irq_status_ |= 0x80;
            update_irq();
            return;
        }
        if (moved.units == 0)
            return;
    }
}

void Gus::update_irq()
{
    bool voice_irq = false;
    for (const Voice& voice : voices_)
        voice_irq = voice_irq || voice.wave_irq || voice.ramp_irq;
    const bool asserted = (mix_control_ & 0x08) && ((irq_status_ & 0x80) || (voice_irq && (reset_ & 0x04)));
    const int line = asserted ? irq_line() : -1;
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
    t0_ = now_tick_;
    frames_done_ = 0;
    machine_.device_changed();
}

uint64_t Gus::frame_tick(uint64_t frame) const
{
    const uint64_t rate = mixing_rate();
    return t0_ + static_cast<uint64_t>((static_cast<unsigned __int128>(frame) * pit_clock_hz + rate - 1) / rate);
}

void Gus::catch_up() { run_to(machine_.now_ticks()); }

void Gus::run_to(uint64_t tick)
{
    if (tick <= now_tick_)
        return;
    now_tick_ = tick;
    if (!running())
        return;
    const uint64_t rate = mixing_rate();
    const uint64_t due = static_cast<uint64_t>(static_cast<unsigned __int128>(tick - t0_) * rate / pit_clock_hz);
    const AudioFormat format{static_cast<uint32_t>(rate), 2, 16};
    while (frames_done_ < due) {
        const size_t frames = static_cast<size_t>(std::min<uint64_t>(due - frames_done_, chunk_frames));
        mix_.resize(2 * frames);
        render(frames, mix_.data());
        if (reset_ & 0x02) {
            if (mix_control_ & 0x02) // line out off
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
    for (int v = 0; v < active_voices_; v++)
        if (!((voices_[v].control & 0x03) && (voices_[v].volume_control & 0x03)))
            audible[count++] = v;
    for (size_t f = 0; f < frames; f++) {
        int64_t left = 0, right = 0;
        for (int i = 0; i < count; i++) {
            Voice& voice = voices_[audible[i]];
            int64_t level = (static_cast<int64_t>(fetch(audible[i], voice)) * t.volume[voice.volume >> 4]) >> 16;
            left += (level * t.left[voice.pan]) >> 16;
            right += (level * t.right[voice.pan]) >> 16;
            if (!(voice.control & 0x03)) {
                const uint32_t played = address_of(voice.position);
                step(voice);
                if (address_of(voice.position) != played)
                    mark_played(audible[i], voice, played);
            }
        }
        out[2 * f] = static_cast<int16_t>(std::clamp<int64_t>(left, -32768, 32767));
        out[2 * f + 1] = static_cast<int16_t>(std::clamp<int64_t>(right, -32768, 32767));
    }
}

void Gus::start_counting_underruns()
{
    if (position_read_)
        return;
    // What the voices played before is the program's from here on.
    position_read_ = true;
    std::fill(consumed_.begin(), consumed_.end(), 0);
}

void Gus::mark_played(int index, const Voice& voice, uint32_t address)
{
    const bool sixteen = voice.control & 0x04;
    const uint32_t first = sixteen ? sixteen_bit_byte(address) : address;
    for (uint32_t i = 0; i < (sixteen ? 2u : 1u); i++)
        consumed_[(first + i) % dram_bytes] |= 1u << index;
}

int32_t Gus::fetch(int index, Voice& voice)
{
    const uint32_t address = address_of(voice.position);
    const int32_t fraction = voice.position & 0x1FF;
    const bool sixteen = voice.control & 0x04;
    const uint32_t first = sixteen ? sixteen_bit_byte(address) : address;
    const uint32_t width = sixteen ? 2 : 1;
    if (voice.last_address != static_cast<int64_t>(first)) {
        if (position_read_ && (consumed_[first] & (1u << index)))
            underrun_bytes_ += width;
        voice.last_address = first;
    }
    int32_t s0, s1;
    if (sixteen) {
        const uint32_t next = sixteen_bit_byte((address + 1) & 0xFFFFF);
        s0 = static_cast<int16_t>(dram_[first] | dram_[(first + 1) % dram_bytes] << 8);
        s1 = static_cast<int16_t>(dram_[next] | dram_[(next + 1) % dram_bytes] << 8);
    } else {
        s0 = static_cast<int8_t>(dram_[first]) * 256;
        s1 = static_cast<int8_t>(dram_[(address + 1) % dram_bytes]) * 256;
    }
    return s0 + (((s1 - s0) * fraction) >> 9);
}

void Gus::step(Voice& voice)
{
    const int64_t increment = voice.frequency >> 1; // FC / 1024 samples in 1/512 units
    if (voice.control & 0x40) {
        const int64_t position = static_cast<int64_t>(voice.position) - increment;
        voice.position = static_cast<uint32_t>(std::max<int64_t>(position, 0));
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
    if (voice.control & 0x20) {
        voice.wave_irq = true;
        update_irq();
    }
    const int64_t start = voice.start, end = voice.end;
    const int64_t length = std::max<int64_t>(end - start, 1);
    const int64_t overshoot = forward ? voice.position - end : start - voice.position;
    if (voice.control & 0x08) {
        const int64_t over = overshoot % length;
        if (voice.control & 0x10) {
            voice.control ^= 0x40;
            voice.position = static_cast<uint32_t>(forward ? end - over : start + over);
        } else {
            voice.position = static_cast<uint32_t>(forward ? start + over : end - over);
        }
    } else if (!(voice.volume_control & 0x04)) {
        voice.control |= 0x01;
        voice.position = static_cast<uint32_t>(forward ? end : start);
    }
}

uint64_t Gus::next_voice_event() const
{
    uint64_t soonest = never;
    for (int v = 0; v < active_voices_; v++) {
        const Voice& voice = voices_[v];
        const int64_t increment = voice.frequency >> 1;
        if ((voice.control & 0x23) != 0x20 || increment == 0)
            continue;
        const int64_t distance = voice.control & 0x40 ? static_cast<int64_t>(voice.position) - voice.start
                                                      : static_cast<int64_t>(voice.end) - voice.position;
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
    if (!machine_.stepped() && (reset_ & 0x02))
        next = std::min(next, until + real_clock_chunk);
    return next;
}

} // namespace machine

// Sound Blaster DSP, mixer ports and the DMA-driven sample clock.
#include "machine/sound/sound_blaster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "machine/machine.h"

namespace machine {

namespace {

// Runs the card lazily: port accesses, the DMA's catch-up callback and the machine's advance call
// all go through run_to(), which fetches the samples that came due since the last call. Command
// bytes collect in dsp_ until execute() gets a whole command and starts, queues, pauses or ends a
// transfer. From there run_to() reads the DMA channel, emit() turns the bytes into frames for the
// stream, and end_block() raises the interrupt. transfer_ and now_tick_ are shared by all of
// these, and a change of rate or a resume must call anchor(), or the samples due come out wrong.
constexpr uint8_t default_time_constant = 211; // about 22 kHz; the value after reset is not established
constexpr uint16_t default_block_size = 0x07FF;
// Caps one pass of the loop in run_to(), and so the size of fetch_; a longer stretch takes several
// passes.
constexpr size_t chunk_samples = 4096;
constexpr uint64_t real_clock_chunk = pit_clock_hz / 200; // 5 ms: output cadence with the real clock

// The high byte is the major version and the low byte the minor one, so 0x0405 reads as 4.05.
uint16_t version_of(SbModel model)
{
    switch (model) {
    case SbModel::sb20: return 0x0201;
    case SbModel::sbpro: return 0x0302;
    case SbModel::sb16: return 0x0405;
    }
    return 0;
}

// SB16 mixer register 80h: bit 0 IRQ 2/9, 1 IRQ 5, 2 IRQ 7, 3 IRQ 10.
constexpr int irq_select_lines[4] = {9, 5, 7, 10};

} // namespace

// Claims the twelve ports from base + 4, which is 224h to 22Fh for a card at 220h.
SoundBlaster::SoundBlaster(Machine& machine, Dma& dma, SoundStream& stream, SbModel model, SbResources resources)
    : machine_(machine),
      dma_(dma),
      stream_(stream),
      model_(model),
      resources_(resources),
      dsp_(version_of(model)),
      time_constant_(default_time_constant),
      block_size_(default_block_size)
{
    speaker_ = model_ == SbModel::sb16;
    claim_ = machine.ports.claim(
        static_cast<uint16_t>(resources_.port + 4), 12, [this](uint16_t port) { return read_port(port); },
        [this](uint16_t port, uint8_t value) { write_port(port, value); });
    // Every channel gets the callbacks, because a write to SB16 mixer register 81h can move the
    // card to another channel later.
    for (int channel = 0; channel < Dma::channel_count; channel++) {
        dma_.set_catch_up(channel, [this] { catch_up(); });
        dma_.set_listener(channel, [this] {
            if (transfer_.active && transfer_.stalled && dma_.ready(transfer_.channel)) {
                transfer_.stalled = false;
                // Restarts the sample count at the present tick; otherwise the time spent stalled
                // would count as samples due and be fetched in one burst.
                anchor(now_tick_);
                machine_.device_changed();
            }
        });
    }
}

const char* SoundBlaster::name() const
{
    switch (model_) {
    case SbModel::sb20: return "Sound Blaster";
    case SbModel::sbpro: return "Sound Blaster Pro";
    case SbModel::sb16: return "Sound Blaster 16";
    }
    return "";
}

// ---- Ports -----------------------------------------------------------------

uint8_t SoundBlaster::read_port(uint16_t port)
{
    catch_up();
    const bool has_mixer = model_ != SbModel::sb20;
    switch (port - resources_.port) {
    case 0x04: return has_mixer ? mixer_.index() : 0xFF;
    case 0x05:
        if (!has_mixer)
            return 0xFF;
        if (model_ == SbModel::sb16) {
            switch (mixer_.index()) {
            case 0x80: {
                uint8_t bits = 0;
                for (int i = 0; i < 4; i++)
                    if (irq_select_lines[i] == resources_.irq)
                        bits = static_cast<uint8_t>(1 << i);
                return bits;
            }
            // One bit per channel number: DMA 1 and DMA 5 give 02h | 20h = 22h.
            case 0x81:
                return static_cast<uint8_t>((resources_.dma8 < 4 ? 1 << resources_.dma8 : 0) |
                                            (resources_.dma16 >= 4 ? 1 << resources_.dma16 : 0));
            case 0x82: return static_cast<uint8_t>((pending8_ ? 1 : 0) | (pending16_ ? 2 : 0));
            default: break;
            }
        }
        return mixer_.read();
    case 0x0A: return dsp_.read_answer();
    case 0x0C: return 0x7F; // write status: ready; unused bits read as 1
    case 0x0E:
        // Reading this port is itself the acknowledgement of the 8-bit interrupt; bit 7 of the
        // result tells whether an answer waits.
        acknowledge(false);
        return static_cast<uint8_t>(0x7F | (dsp_.answer_waiting() ? 0x80 : 0));
    case 0x0F:
        if (model_ != SbModel::sb16)
            return 0xFF;
        acknowledge(true);
        return static_cast<uint8_t>(0x7F | (dsp_.answer_waiting() ? 0x80 : 0));
    default: return 0xFF;
    }
}

void SoundBlaster::write_port(uint16_t port, uint8_t value)
{
    catch_up();
    const bool has_mixer = model_ != SbModel::sb20;
    switch (port - resources_.port) {
    case 0x04:
        if (has_mixer)
            mixer_.select(value);
        break;
    case 0x05:
        if (!has_mixer)
            break;
        if (model_ == SbModel::sb16 && mixer_.index() == 0x80) {
            // The lowest set bit wins, so 06h selects IRQ 5 and not IRQ 7. With none of the four
            // bits set the old line stays.
            for (int i = 0; i < 4; i++)
                if (value & (1 << i)) {
                    resources_.irq = irq_select_lines[i];
                    break;
                }
            break;
        }
        if (model_ == SbModel::sb16 && mixer_.index() == 0x81) {
            // The 8-bit and 16-bit channels are chosen separately, lowest bit first. Bits 2 and 4
            // are passed over, and a group without a set bit keeps its channel.
            for (int channel : {0, 1, 3})
                if (value & (1 << channel)) {
                    resources_.dma8 = channel;
                    break;
                }
            for (int channel : {5, 6, 7})
                if (value & (1 << channel)) {
                    resources_.dma16 = channel;
                    break;
                }
            break;
        }
        if (model_ == SbModel::sb16 && mixer_.index() == 0x82)
            break; // read-only
        {
            // Only a change from mono to stereo asks for a new priming byte; writing the stereo
            // bit again while it is set leaves stereo_primed_ alone.
            bool was_stereo = mixer_.stereo();
            mixer_.write(value);
            if (!was_stereo && mixer_.stereo())
                stereo_primed_ = false;
        }
        break;
    case 0x06:
        // A reset takes two writes: bit 0 set clears the DSP and holds it, then bit 0 clear
        // releases it and queues AAh. A clear bit without a reset before it does nothing.
        if (value & 1) {
            in_reset_ = true;
            reset_dsp();
        } else if (in_reset_) {
            in_reset_ = false;
            if (answers_reset_)
                dsp_.answer(0xAA);
        }
        break;
    case 0x0C: {
        if (in_reset_ || high_speed())
            break; // only a reset ends high-speed mode
        SbDsp::Command command;
        if (dsp_.write(value, command))
            execute(command);
        break;
    }
    default: break;
    }
}

// Drops the running and the queued transfer and both pending interrupts, and restores the rate and
// block size. The mixer, the IRQ and DMA choice, the test register and the underrun count survive.
void SoundBlaster::reset_dsp()
{
    transfer_ = Transfer{};
    next_ = Pending{};
    dsp_.clear();
    pending8_ = pending16_ = false;
    machine_.lower_irq(resources_.irq);
    speaker_ = model_ == SbModel::sb16; // the SB16's DAC is always on
    time_constant_ = default_time_constant;
    sb16_rate_ = 0;
    block_size_ = default_block_size;
    stereo_primed_ = false;
    partial_.clear();
}

void SoundBlaster::report(uint8_t code, const char* why)
{
    // insert() succeeds only the first time a code is seen, so a program repeating a command
    // prints one line. The same set serves ignored_commands().
    if (reported_.insert(code).second)
        std::fprintf(stderr, "machine: %s (DSP %u.%02u): command %02Xh %s; ignored\n", name(), dsp_.version() >> 8,
                     dsp_.version() & 0xFF, code, why);
}

// ---- Commands --------------------------------------------------------------

void SoundBlaster::execute(const SbDsp::Command& command)
{
    const uint8_t code = command.code;
    const uint8_t* p = command.params;
    if (dsp_.parameter_count(code) < 0) {
        report(code, "is unknown to this DSP");
        return;
    }
    const bool pro_stereo = model_ != SbModel::sb20 && mixer_.stereo();
    // Builds the transfers of the older 8-bit commands, which take stereo from the mixer and not
    // from a parameter.
    auto classic = [&](bool auto_init, uint32_t samples) {
        Transfer t;
        t.auto_init = auto_init;
        t.stereo = pro_stereo;
        t.channel = resources_.dma8;
        t.block = samples;
        return t;
    };
    // A single-cycle command while a transfer runs takes over at the end of its block.
    auto start_or_queue = [&](const Transfer& t) {
        // An idle card or a running silence block gives way at once. There is one queue slot, so a
        // later command replaces one still waiting.
        if (!t.auto_init && transfer_.active && !transfer_.silent) {
            next_.set = true;
            next_.transfer = t;
        } else {
            start(t);
        }
    };

    switch (code) {
    case 0x14: {
        // Lengths arrive low byte first as samples minus one: FFh 07h means 2048 samples.
        Transfer t = classic(false, (p[0] | p[1] << 8) + 1u);
        t.priming = model_ == SbModel::sbpro && t.stereo && !stereo_primed_ && t.block == 1;
        start_or_queue(t);
        break;
    }
    case 0x1C: start(classic(true, block_size_ + 1u)); break;
    // 90h reloads and 91h runs a single block. While either is active write_port() drops command
    // bytes, but high_speed() turns false once a 91h block has run out.
    case 0x90:
    case 0x91: {
        Transfer t = classic(code == 0x90, block_size_ + 1u);
        t.high_speed = true;
        start(t);
        break;
    }
    case 0x40:
        time_constant_ = p[0];
        sb16_rate_ = 0;
        // Samples already fetched were timed at the old rate, so the count starts afresh from
        // here. Without this, sample_tick() would apply the new rate to the past as well.
        if (transfer_.active)
            anchor(now_tick_);
        break;
    case 0x41:
        // The high byte comes first here, unlike the lengths: ACh 44h is 44100. The clamp also
        // keeps the rate above 0, which would mean that the time constant rules.
        sb16_rate_ = std::clamp<uint32_t>(p[0] << 8 | p[1], 5000, 45000);
        if (transfer_.active)
            anchor(now_tick_);
        break;
    case 0x48: block_size_ = static_cast<uint16_t>(p[0] | p[1] << 8); break;
    case 0x80: {
        Transfer t = classic(false, (p[0] | p[1] << 8) + 1u);
        // Silence uses no DMA channel, but it is timed like any other block and raises the 8-bit
        // interrupt at its end.
        t.silent = true;
        t.channel = -1;
        start(t);
        break;
    }
    case 0xD0:
    case 0xD5:
        // Each pause command acts only on a transfer of its own width: D0h on 8-bit, D5h on
        // 16-bit.
        if (transfer_.active && transfer_.irq16 == (code == 0xD5))
            transfer_.paused = true;
        break;
    case 0xD4:
    case 0xD6:
        if (transfer_.active && transfer_.paused && transfer_.irq16 == (code == 0xD6)) {
            transfer_.paused = false;
            // Moves sample 0 to the present, so the paused time is not fetched as a burst.
            anchor(now_tick_);
        }
        break;
    case 0xD1:
    case 0xD3:
        if (model_ != SbModel::sb16)
            speaker_ = code == 0xD1;
        break;
    case 0xD8: dsp_.answer(speaker_ ? 0xFF : 0x00); break;
    case 0xD9:
    case 0xDA:
        // Only marks the transfer; the current block still plays to its end, and end_block() then
        // does not reload it.
        if (transfer_.active && transfer_.auto_init && transfer_.irq16 == (code == 0xD9))
            transfer_.exit_after_block = true;
        break;
    case 0xE0: dsp_.answer(static_cast<uint8_t>(~p[0])); break;
    case 0xE1:
        dsp_.answer(static_cast<uint8_t>(dsp_.version() >> 8));
        dsp_.answer(static_cast<uint8_t>(dsp_.version()));
        break;
    case 0xE4: test_register_ = p[0]; break;
    case 0xE8: dsp_.answer(test_register_); break;
    // Raises the interrupt without any transfer, which lets a program find the card's IRQ line.
    case 0xF2: raise(false); break;
    case 0xF3: raise(true); break;
    default:
        if (code >= 0xB0 && code <= 0xCF) {
            if (code & 0x08) {
                report(code, "(recording) is not modelled");
                break;
            }
            // The command byte holds width and auto-init, the mode byte sign and stereo. C6h 20h
            // FFh 07h is 8-bit, auto-init, unsigned stereo with 2048 samples, that is 1024 frames,
            // since the length counts both channels.
            Transfer t;
            t.sixteen_bit = code < 0xC0;
            t.auto_init = code & 0x04;
            t.is_signed = p[0] & 0x10;
            t.stereo = p[0] & 0x20;
            t.irq16 = t.sixteen_bit;
            t.channel = t.sixteen_bit ? resources_.dma16 : resources_.dma8;
            t.block = (p[1] | p[2] << 8) + 1u;
            start_or_queue(t);
            break;
        }
        report(code, "is not modelled");
        break;
    }
}

// ---- The sample clock ------------------------------------------------------

void SoundBlaster::sample_rate(bool stereo, uint64_t& num, uint64_t& den) const
{
    // A rate set with 41h is per channel and doubles for stereo. The time constant already covers
    // both channels: 211 gives 1000000 / 45, about 22222 samples a second, or 11111 stereo frames.
    if (sb16_rate_ != 0) {
        num = static_cast<uint64_t>(sb16_rate_) * (stereo ? 2 : 1);
        den = 1;
    } else {
        // The time constant gives the sample rate of all channels together.
        num = 1000000;
        den = 256u - time_constant_;
    }
}

uint32_t SoundBlaster::frame_rate() const
{
    uint64_t num, den;
    sample_rate(transfer_.stereo, num, den);
    return static_cast<uint32_t>(num / (den * (transfer_.stereo ? 2 : 1)));
}

// Rounds up to the first whole tick at or after the sample's exact time, so samples_due() at that
// tick already counts it. The product is taken in 128 bits because it can outgrow 64.
uint64_t SoundBlaster::sample_tick(uint64_t index) const
{
    uint64_t num, den;
    sample_rate(transfer_.stereo, num, den);
    auto scaled = static_cast<unsigned __int128>(index) * den * pit_clock_hz;
    return transfer_.t0 + static_cast<uint64_t>((scaled + num - 1) / num);
}

// The 1 added at the end is sample 0, which is due at t0 itself. A t0 still ahead occurs when a
// queued transfer has taken over between two sample times.
uint64_t SoundBlaster::samples_due(uint64_t tick) const
{
    if (tick < transfer_.t0)
        return 0;
    uint64_t num, den;
    sample_rate(transfer_.stereo, num, den);
    auto elapsed = static_cast<unsigned __int128>(tick - transfer_.t0) * num;
    return static_cast<uint64_t>(elapsed / (static_cast<unsigned __int128>(den) * pit_clock_hz)) + 1;
}

// Makes `tick` the time of sample 0. The samples left in the block are not touched, so a block
// keeps its length across a rate change or a pause.
void SoundBlaster::anchor(uint64_t tick)
{
    transfer_.t0 = tick;
    transfer_.fetched = 0;
}

// Replaces whatever was running or queued and withdraws interrupts not yet acknowledged.
void SoundBlaster::start(Transfer transfer)
{
    pending8_ = pending16_ = false;
    machine_.lower_irq(resources_.irq);
    next_ = Pending{};
    transfer.active = true;
    transfer.left = transfer.block;
    if (transfer.stereo && model_ == SbModel::sbpro && !transfer.priming && !stereo_primed_) {
        // Stereo started without the one-byte transfer: the first byte takes the second channel's slot.
        stereo_primed_ = true;
        // The filler stands in for the first slot of the frame, so every following byte lands one
        // channel later.
        partial_.assign(1, 0x80);
    }
    transfer_ = transfer;
    anchor(now_tick_);
    run_to(now_tick_); // the first sample is fetched at once
    machine_.device_changed();
}

void SoundBlaster::catch_up() { run_to(machine_.now_ticks()); }

// Time never runs backwards here, but an equal tick must pass, as start() relies on it to fetch
// sample 0.
void SoundBlaster::run_to(uint64_t tick)
{
    if (tick < now_tick_)
        return;
    now_tick_ = tick;
    while (transfer_.active && !transfer_.paused && !transfer_.stalled) {
        uint64_t due = samples_due(tick) - transfer_.fetched;
        if (due == 0)
            break;
        // A pass never crosses a block end, so end_block() runs at exactly the right sample even
        // when several blocks are due.
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>({due, transfer_.left, chunk_samples}));
        const size_t sample_bytes = transfer_.sixteen_bit ? 2 : 1;
        fetch_.resize(wanted * sample_bytes);
        size_t got = wanted;
        if (transfer_.silent) {
            std::fill(fetch_.begin(), fetch_.end(), sample_bytes == 1 ? 0x80 : 0);
        } else {
            const int channel = transfer_.channel;
            // A 16-bit sample on a channel that moves single bytes takes two units; on a 16-bit
            // channel it takes one.
            const size_t units_per_sample = std::max<size_t>(1, sample_bytes / Dma::unit_bytes(channel));
            const uint64_t before = dma_.transfers(channel);
            const bool counted = dma_.auto_init(channel) && dma_.position_asked(channel);
            // Units below this mark can have been refilled. With 1000 acknowledged and a length of
            // 2048 it is 3048, so a read from 3000 to 3100 counts 52 units as underrun. The values
            // are taken before the read moves the channel on.
            const uint64_t refilled = dma_.acknowledged(channel) + dma_.length(channel);
            Dma::Transfer moved = dma_.read(channel, fetch_.data(), wanted * units_per_sample);
            if (counted) {
                uint64_t first = std::max(before, refilled), last = before + moved.units;
                if (last > first)
                    underrun_bytes_ += (last - first) * Dma::unit_bytes(channel);
            }
            got = moved.units / units_per_sample;
            if (got < wanted)
                transfer_.stalled = true;
        }
        // The end tick is the time of the next sample, so successive passes join without a gap in
        // the stream.
        const uint64_t start_tick = sample_tick(transfer_.fetched);
        const uint64_t end_tick = sample_tick(transfer_.fetched + got);
        if (transfer_.priming)
            stereo_primed_ = true; // the byte goes nowhere
        else
            emit(fetch_.data(), got, start_tick, end_tick);
        transfer_.fetched += got;
        transfer_.left -= static_cast<uint32_t>(got);
        // A stall means that the block still has samples left, so no interrupt is due.
        if (transfer_.stalled)
            break;
        if (transfer_.left == 0)
            end_block();
    }
}

void SoundBlaster::end_block()
{
    raise(transfer_.irq16);
    // The reload keeps t0 and fetched running, so rounding does not add up from block to block.
    if (transfer_.auto_init && !transfer_.exit_after_block) {
        transfer_.left = transfer_.block;
        return;
    }
    if (next_.set) {
        // The queued single-cycle transfer goes on where this one ended.
        uint64_t t0 = sample_tick(transfer_.fetched);
        // t0 had to be worked out first, because sample_tick() reads the rate and count of the
        // transfer overwritten here.
        transfer_ = next_.transfer;
        next_ = Pending{};
        transfer_.active = true;
        transfer_.left = transfer_.block;
        anchor(t0);
        return;
    }
    transfer_.active = false;
}

// Converts samples one by one and passes on whole frames only. partial_ outlives the call: three
// 8-bit stereo samples give one frame, and the third waits for its partner.
void SoundBlaster::emit(const uint8_t* bytes, size_t count, uint64_t start_tick, uint64_t end_tick)
{
    const bool sixteen = transfer_.sixteen_bit;
    const size_t sample_bytes = sixteen ? 2 : 1;
    const size_t channels = transfer_.stereo ? 2 : 1;
    const size_t frame_bytes = sample_bytes * channels;
    const bool audible = speaker_;
    frames_.clear();
    for (size_t i = 0; i < count; i++) {
        const uint8_t* sample = bytes + i * sample_bytes;
        if (sixteen) {
            // Samples are stored low byte first. Flipping the top bit turns unsigned into signed,
            // 8000h becoming 0; the 8-bit branch does the reverse.
            uint8_t low = sample[0], high = sample[1];
            if (!transfer_.is_signed)
                high ^= 0x80;
            // With the speaker off, silence replaces the samples but the frame count stays, so the
            // output keeps its timing.
            if (!audible)
                low = high = 0;
            partial_.push_back(low);
            partial_.push_back(high);
        } else {
            uint8_t value = transfer_.is_signed ? static_cast<uint8_t>(sample[0] ^ 0x80) : sample[0];
            partial_.push_back(audible ? value : 0x80);
        }
        if (partial_.size() >= frame_bytes) {
            if (channels == 2 && first_byte_right_)
                std::rotate(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(sample_bytes),
                            partial_.begin() + static_cast<std::ptrdiff_t>(frame_bytes));
            frames_.insert(frames_.end(), partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(frame_bytes));
            partial_.erase(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(frame_bytes));
        }
    }
    AudioFormat format{frame_rate(), static_cast<uint8_t>(channels), static_cast<uint8_t>(8 * sample_bytes)};
    stream_.play(format, frames_.data(), frames_.size() / frame_bytes, start_tick, end_tick);
}

uint64_t SoundBlaster::advance(uint64_t until)
{
    run_to(until);
    if (!transfer_.active || transfer_.paused || transfer_.stalled)
        return no_event;
    // The interrupt falls due when the last sample of the block is fetched: with nothing fetched
    // and 2048 left, that is sample 2047.
    uint64_t block_end = sample_tick(transfer_.fetched + transfer_.left - 1);
    if (machine_.stepped())
        return block_end;
    return std::min(block_end, until + real_clock_chunk);
}

// ---- Interrupts ------------------------------------------------------------

void SoundBlaster::raise(bool sixteen)
{
    bool& pending = sixteen ? pending16_ : pending8_;
    if (pending)
        return; // not raised again until acknowledged
    // Both interrupts share one line, so it is raised only when neither was pending.
    const bool line_was_high = pending8_ || pending16_;
    pending = true;
    if (!line_was_high)
        machine_.raise_irq(resources_.irq);
}

// The line falls only when both flags are clear. With nothing pending the call ends early, so
// merely polling the status port does not count as learning the card's position.
void SoundBlaster::acknowledge(bool sixteen)
{
    bool& pending = sixteen ? pending16_ : pending8_;
    if (!pending)
        return;
    pending = false;
    if (!pending8_ && !pending16_)
        machine_.lower_irq(resources_.irq);
    acknowledge_position();
}

void SoundBlaster::acknowledge_position()
{
    // A silent transfer has channel -1, which must not reach the DMA.
    if (transfer_.active && !transfer_.silent)
        dma_.acknowledge(transfer_.channel);
}

} // namespace machine

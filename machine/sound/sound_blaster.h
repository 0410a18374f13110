// The Sound Blaster family: Sound Blaster 2.0 (DSP 2.01), Sound Blaster Pro 2
// (DSP 3.02, CT1345 mixer) and Sound Blaster 16 (DSP 4.05, CT1745 mixer).
// Hardware notes sections 7 and 10.
//
// The DSP asks for one DMA transfer per sample at its programmed rate, in
// machine time: sample k of a transfer started at t0 is fetched at
// t0 + k / rate. It counts its own block length, raises its 8-bit or 16-bit
// interrupt when a block ends, reloads in auto-init mode and stops in
// single-cycle mode. What it fetches goes to the sound stream, converted to
// unsigned 8-bit or signed 16-bit samples; with the speaker off the samples
// are silence. A DSP whose DMA channel is masked or has run out stalls
// without an interrupt and resumes when the channel is ready again.
//
// Stereo on the Pro: with mixer register 0Eh bit 1 the bytes alternate
// between the channels. The first byte after stereo was switched on lands on
// the wrong channel unless a one-byte single-cycle transfer comes first (that
// byte is not played); modelled so, as the exact behaviour is not established.
// Creative documents the left channel first; `first_byte_right` reverses it.
//
// Underruns: the card cannot see the program write memory, so it judges by
// what the program has been told. Reading the channel's current address, or
// acknowledging the DSP's interrupt, tells the program how far the card has
// fetched; the program can have refilled the part of an auto-init buffer that
// the card had fetched by then. A byte fetched again one buffer length later
// without that counts as an underrun. Counting starts once the program has
// first read the current address: until then it is not keeping the buffer
// filled (a program may start the card long before its sound), and a
// program that never reads it leaves its underruns unknown.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "machine/dma.h"
#include "machine/port_bus.h"
#include "machine/sound/sb_dsp.h"
#include "machine/sound/sb_mixer.h"
#include "machine/sound/sound_stream.h"

namespace machine {

class Machine;

enum class SbModel { sb20, sbpro, sb16 };

struct SbResources {
    uint16_t port = 0x220;
    int irq = 7;
    int dma8 = 1;
    int dma16 = 5; // Sound Blaster 16 only
};

class SoundBlaster {
public:
    SoundBlaster(Machine& machine, Dma& dma, SoundStream& stream, SbModel model, SbResources resources);
    SoundBlaster(const SoundBlaster&) = delete;
    SoundBlaster& operator=(const SoundBlaster&) = delete;

    // The machine's advance call: fetch what is due up to `until` (timer ticks); returns
    // the time of the next block end (and, with the real clock, of the next
    // output chunk).
    uint64_t advance(uint64_t until);

    SbModel model() const { return model_; }
    const char* name() const;
    const SbResources& resources() const { return resources_; }

    // ---- Settings for tests: faults and properties ----
    // A DSP that never answers a reset with AAh.
    void set_answers_reset(bool answers) { answers_reset_ = answers; }
    // The version the DSP reports (and whose commands it knows).
    void set_version(uint16_t version) { dsp_.set_version(version); }
    void set_first_byte_right(bool right) { first_byte_right_ = right; }

    // ---- State views ----
    uint64_t underrun_bytes() const { return underrun_bytes_; }
    uint16_t version() const { return dsp_.version(); }
    bool speaker_on() const { return speaker_; }
    uint8_t time_constant() const { return time_constant_; }
    bool transferring() const { return transfer_.active; }
    bool high_speed() const { return transfer_.active && transfer_.high_speed; }
    bool auto_init() const { return transfer_.active && transfer_.auto_init; }
    bool stereo_transfer() const { return transfer_.active && transfer_.stereo; }
    bool sixteen_bit_transfer() const { return transfer_.active && transfer_.sixteen_bit; }
    // Frames per second of the running transfer (as written to a WAV header).
    uint32_t frame_rate() const;
    // DSP commands received that the model does not carry out.
    const std::set<uint8_t>& ignored_commands() const { return reported_; }

private:
    struct Transfer {
        bool active = false;
        bool auto_init = false;
        bool sixteen_bit = false;
        bool is_signed = false;
        bool stereo = false;
        bool high_speed = false;
        bool silent = false;     // command 80h: no DMA, silence
        bool priming = false;    // the Pro's one-byte stereo start: fetched, not played
        bool irq16 = false;      // which interrupt a block end raises
        bool exit_after_block = false;
        bool paused = false;
        bool stalled = false;    // the DMA channel was not ready
        int channel = -1;
        uint32_t block = 0;      // samples per block
        uint32_t left = 0;       // samples left in this block
        uint64_t t0 = 0;         // tick of sample 0 at the current rate
        uint64_t fetched = 0;    // samples fetched since t0
    };
    struct Pending {             // a single-cycle command queued behind the running block
        bool set = false;
        Transfer transfer;
    };

    uint8_t read_port(uint16_t port);
    void write_port(uint16_t port, uint8_t value);
    void execute(const SbDsp::Command& command);
    void report(uint8_t code, const char* why);
    void reset_dsp();

    // Catches the card up with machine time `tick`.
    void run_to(uint64_t tick);
    void catch_up();
    void start(Transfer transfer);
    void anchor(uint64_t tick);
    // Samples per second (all channels) as a fraction num / den.
    void sample_rate(bool stereo, uint64_t& num, uint64_t& den) const;
    uint64_t sample_tick(uint64_t index) const;
    uint64_t samples_due(uint64_t tick) const;
    void end_block();
    void emit(const uint8_t* bytes, size_t count, uint64_t start_tick, uint64_t end_tick);

    void raise(bool sixteen);
    void acknowledge(bool sixteen);
    void acknowledge_position();

    Machine& machine_;
    Dma& dma_;
    SoundStream& stream_;
    const SbModel model_;
    SbResources resources_;
    SbDsp dsp_;
    SbMixer mixer_;
    PortBus::Claim claim_;

    bool answers_reset_ = true;
    bool first_byte_right_ = false;
    bool in_reset_ = false;
    bool speaker_ = false;
    uint8_t time_constant_;
    uint32_t sb16_rate_ = 0;     // 41h; 0 while the time constant rules
    uint16_t block_size_;        // 48h: samples - 1
    uint8_t test_register_ = 0;
    bool stereo_primed_ = false;
    bool pending8_ = false, pending16_ = false;

    Transfer transfer_;
    Pending next_;
    uint64_t now_tick_ = 0;      // the card has run up to here
    uint64_t stream_tick_ = 0;   // where the last output block ended
    std::vector<uint8_t> partial_; // bytes of a frame not yet complete
    bool skip_channel_ = false;  // a stereo start lost its first channel slot
    uint64_t underrun_bytes_ = 0;
    std::set<uint8_t> reported_;
    std::vector<uint8_t> fetch_, frames_;
};

} // namespace machine

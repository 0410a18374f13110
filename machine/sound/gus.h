// The Gravis UltraSound (GF1): 1 MB of card memory, 32 voices of which the
// first 14 to 32 are active, host-to-card DMA with its completion interrupt,
// and the DMA and IRQ latches that route the card onto the bus. Hardware
// notes sections 8 and 10.
//
// With the GF1 running (register 4Ch bit 0) the card makes output frames at
// the rate its active voice count gives (44100 Hz for 14 voices), 16-bit
// stereo, in machine time; with the DAC enabled (bit 1) they go to the sound
// stream. Each frame every voice that is not stopped in both its wave and its
// volume adds its sample at the current position, interpolated linearly
// between the sample and the next one, times its volume, panned; a running
// voice then moves by FC / 1024 samples and wraps, stops or rolls over at its
// boundary. Chosen where the hardware is not established: the volume follows
// 4096 steps of 0.0235 dB (FFFh full scale, 0 silence), the pan law is
// constant power over 16 positions (0 and 15 put a voice on one side only),
// the chip always interpolates, and volume ramps and the timers are not
// modelled (reported once when a program starts one). A DMA upload runs to
// terminal count at the moment both the card and the 8237 channel are ready.
//
// Underruns: the card sees every write into its memory (DMA uploads and
// pokes). A voice that comes back to a sample it has played before, with no
// write to it in between, counts its bytes as an underrun, from the first
// time the program reads a voice position on (before that it is not keeping
// the voices' memory filled).
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "machine/dma.h"
#include "machine/port_bus.h"
#include "machine/sound/sound_stream.h"

namespace machine {

class Machine;

class Gus {
public:
    static constexpr uint32_t dram_bytes = 1 << 20;
    static constexpr int voice_count = 32;

    Gus(Machine& machine, Dma& dma, SoundStream& stream, uint16_t port);
    Gus(const Gus&) = delete;
    Gus& operator=(const Gus&) = delete;

    // The machine's advance call: render the frames due up to `until` (timer ticks).
    uint64_t advance(uint64_t until);

    // The output level of a 16-bit sample value at current-volume register
    // value `volume`, before panning.
    static int32_t scaled(int32_t sample, uint16_t volume);

    // ---- Settings for tests ----
    // A card whose memory does not answer (the probe reads back FFh).
    void set_dram_fitted(bool fitted) { dram_fitted_ = fitted; }

    // ---- State views ----
    uint64_t underrun_bytes() const { return underrun_bytes_; }
    uint8_t dram(uint32_t address) const { return dram_[address % dram_bytes]; }
    int irq_line() const;     // from the IRQ latch; -1 for none
    int dma_channel() const;  // from the DMA latch; -1 for none
    int active_voices() const { return active_voices_; }
    uint32_t mixing_rate() const;
    bool running() const { return reset_ & 1; }
    uint32_t voice_position(int voice) const { return voices_[voice].position; } // 20.9
    uint8_t voice_control(int voice) const { return voices_[voice].control; }
    uint16_t voice_frequency(int voice) const { return voices_[voice].frequency; }
    uint16_t voice_volume(int voice) const { return voices_[voice].volume; }

private:
    struct Voice {
        uint8_t control = 0x03;  // 00h
        uint16_t frequency = 0;  // 01h FC
        uint32_t start = 0, end = 0, position = 0; // 20.9: address x 512 + fraction
        uint8_t ramp_rate = 0, ramp_start = 0, ramp_end = 0;
        uint16_t volume = 0;     // 09h
        uint8_t pan = 7;
        uint8_t volume_control = 0x03; // 0Dh
        bool wave_irq = false, ramp_irq = false;
        int64_t last_address = -1; // card byte of the sample last fetched (underrun accounting)
    };

    uint8_t read_port(uint16_t port);
    void write_port(uint16_t port, uint8_t value);
    void write_register(uint8_t reg, uint16_t value);
    uint16_t read_register(uint8_t reg);
    static bool sixteen_bit_write(uint8_t reg);
    static bool sixteen_bit_read(uint8_t reg);
    void write_voice(Voice& voice, uint8_t reg, uint16_t value);
    void reset_gf1();
    void report(const std::string& what);

    void catch_up();
    void run_to(uint64_t tick);
    void anchor();
    uint64_t frame_tick(uint64_t frame) const;
    void render(size_t frames, int16_t* out);
    int32_t fetch(int index, Voice& voice);
    // The first voice position read: from now on samples played again unwritten count.
    void start_counting_underruns();
    // The voice moved on from the sample at `address`: it has been played.
    void mark_played(int index, const Voice& voice, uint32_t address);
    void step(Voice& voice);
    void boundary(Voice& voice, bool forward);
    uint64_t next_voice_event() const;

    void try_dma();
    void write_dram(uint32_t address, uint8_t value);
    void update_irq();

    Machine& machine_;
    Dma& dma_;
    SoundStream& stream_;
    uint16_t port_;
    PortBus::Claim low_claim_, high_claim_;

    std::vector<uint8_t> dram_;
    std::vector<uint32_t> consumed_; // per byte: voices that played it since it was last written
    bool dram_fitted_ = true;

    std::array<Voice, voice_count> voices_{};
    uint8_t voice_select_ = 0, register_select_ = 0, data_low_ = 0;
    int active_voices_ = 14;
    uint8_t dma_control_ = 0;  // 41h
    uint16_t dma_address_ = 0; // 42h
    uint32_t dma_cursor_ = 0;  // card address of the next DMA byte
    uint32_t dma_bytes_ = 0;   // bytes moved since the transfer started
    bool dma_pending_ = false; // 41h bit 6 on read
    uint32_t peek_address_ = 0; // 43h/44h
    uint8_t timer_control_ = 0, sampling_control_ = 0;
    uint8_t reset_ = 0;        // 4Ch
    uint8_t mix_control_ = 0x03; // 2X0: line in and out off, latches disabled at power-on
    uint8_t register_control_ = 0; // 2XF
    uint8_t irq_latch_ = 0, dma_latch_ = 0;
    bool latch_armed_ = false; // the previous write went to 2X0
    uint8_t irq_status_ = 0;   // 2X6 bit 7: DMA terminal count
    int raised_line_ = -1;

    uint64_t now_tick_ = 0;
    uint64_t t0_ = 0;          // machine time of frame 0 at the current rate
    uint64_t frames_done_ = 0; // frames made since t0_
    uint64_t underrun_bytes_ = 0;
    bool position_read_ = false; // underruns count from the first voice position read
    std::set<std::string> reported_;
    std::vector<int16_t> mix_;
    std::vector<uint8_t> fetch_buffer_;
};

} // namespace machine

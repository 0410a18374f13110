// The mixer chip of the Sound Blaster Pro (CT1345) and Sound Blaster 16
// (CT1745), reached through an index port and a data port. The registers keep
// what is written; of their effects the model has the stereo bit of the Pro's
// output control (register 0Eh bit 1), which the SB16 honours for the older
// commands too. Volumes and the output filter are kept but not applied. The
// SB16's interrupt and DMA set-up registers (80h-82h) belong to the card,
// which answers them itself. Hardware notes section 7.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

class SbMixer {
public:
    static constexpr uint8_t output_control = 0x0E;
    static constexpr uint8_t stereo_bit = 0x02;

    // A write to register 00h: every register back to its power-on value.
    void reset() { registers_ = {}; }

    void select(uint8_t index) { index_ = index; }
    uint8_t index() const { return index_; }
    uint8_t read() const { return registers_[index_]; }
    void write(uint8_t value);

    bool stereo() const { return registers_[output_control] & stereo_bit; }

private:
    uint8_t index_ = 0;
    std::array<uint8_t, 256> registers_{};
};

} // namespace machine

// The Sound Blaster DSP's command interface: bytes written to the command
// port become commands with their parameter bytes, and answers wait in an
// output queue for the read-data port. Which commands a DSP knows depends on
// its version; a command it does not know takes no parameter bytes, so the
// bytes that follow are read as commands of their own, as on the chip.
// Hardware notes section 7.
#pragma once

#include <cstdint>
#include <deque>

namespace machine {

class SbDsp {
public:
    struct Command {
        uint8_t code = 0;
        uint8_t params[3] = {};
    };

    explicit SbDsp(uint16_t version) : version_(version) {}

    uint16_t version() const { return version_; }
    void set_version(uint16_t version) { version_ = version; }

    // Parameter bytes of `code` on this DSP, or -1 when this version does not know it.
    int parameter_count(uint8_t code) const;

    // A byte written to the command port; true with `complete` filled when
    // it completed a command (a known command with all its parameters, or an
    // unknown command byte on its own).
    bool write(uint8_t byte, Command& complete);

    void answer(uint8_t byte) { answers_.push_back(byte); }
    bool answer_waiting() const { return !answers_.empty(); }
    // The next answer; with none waiting the last one again.
    uint8_t read_answer();

    // Reset: both queues emptied, a half-received command dropped.
    void clear();

private:
    uint16_t version_;
    Command pending_{};
    int expected_ = -1; // parameter bytes still to come; -1: waiting for a command
    int received_ = 0;
    std::deque<uint8_t> answers_;
    uint8_t last_answer_ = 0xFF;
};

} // namespace machine

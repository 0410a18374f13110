// DSP commands, their parameter counts and the versions that know them.
#include "machine/sound/sb_dsp.h"

namespace machine {

namespace {

struct CommandRange {
    uint8_t first, last;
    int parameters;
    uint16_t min_version, max_version;
};

constexpr uint16_t any = 0xFFFF;

constexpr CommandRange commands[] = {
    {0x10, 0x10, 1, 0x100, any},   // direct 8-bit output
    {0x14, 0x14, 2, 0x100, any},   // 8-bit single-cycle DMA output
    {0x16, 0x17, 2, 0x100, any},   // ADPCM single-cycle
    {0x1C, 0x1C, 0, 0x200, any},   // 8-bit auto-init DMA output
    {0x1F, 0x1F, 0, 0x200, any},   // ADPCM auto-init
    {0x40, 0x40, 1, 0x100, any},   // time constant
    {0x41, 0x42, 2, 0x400, any},   // output / input sample rate
    {0x48, 0x48, 2, 0x200, any},   // block size
    {0x74, 0x77, 2, 0x100, any},   // ADPCM single-cycle
    {0x7D, 0x7D, 0, 0x200, any},   // ADPCM auto-init
    {0x7F, 0x7F, 0, 0x200, any},   // ADPCM auto-init
    {0x80, 0x80, 2, 0x100, any},   // silence
    {0x90, 0x91, 0, 0x201, 0x3FF}, // high-speed 8-bit output
    {0xB0, 0xCF, 3, 0x400, any},   // 16-bit and 8-bit DMA, mode and length
    {0xD0, 0xD1, 0, 0x100, any},   // pause 8-bit DMA, speaker on
    {0xD3, 0xD4, 0, 0x100, any},   // speaker off, continue 8-bit DMA
    {0xD5, 0xD6, 0, 0x400, any},   // pause / continue 16-bit DMA
    {0xD8, 0xD8, 0, 0x200, any},   // speaker status
    {0xD9, 0xD9, 0, 0x400, any},   // exit 16-bit auto-init
    {0xDA, 0xDA, 0, 0x200, any},   // exit 8-bit auto-init
    {0xE0, 0xE0, 1, 0x200, any},   // invert a byte
    {0xE1, 0xE1, 0, 0x100, any},   // version
    {0xE3, 0xE3, 0, 0x400, any},   // copyright text
    {0xE4, 0xE4, 1, 0x200, any},   // write test register
    {0xE8, 0xE8, 0, 0x200, any},   // read test register
    {0xF2, 0xF2, 0, 0x100, any},   // raise the 8-bit interrupt
    {0xF3, 0xF3, 0, 0x400, any},   // raise the 16-bit interrupt
};

} // namespace

int SbDsp::parameter_count(uint8_t code) const
{
    for (const CommandRange& range : commands)
        if (code >= range.first && code <= range.last)
            return version_ >= range.min_version && version_ <= range.max_version ? range.parameters : -1;
    return -1;
}

bool SbDsp::write(uint8_t byte, Command& complete)
{
    if (expected_ < 0) {
        pending_ = Command{};
        pending_.code = byte;
        received_ = 0;
        expected_ = parameter_count(byte);
        if (expected_ <= 0) {
            expected_ = -1;
            complete = pending_;
            return true;
        }
        return false;
    }
    pending_.params[received_++] = byte;
    if (received_ < expected_)
        return false;
    expected_ = -1;
    complete = pending_;
    return true;
}

uint8_t SbDsp::read_answer()
{
    if (!answers_.empty()) {
        last_answer_ = answers_.front();
        answers_.pop_front();
    }
    return last_answer_;
}

void SbDsp::clear()
{
    answers_.clear();
    expected_ = -1;
    received_ = 0;
}

} // namespace machine

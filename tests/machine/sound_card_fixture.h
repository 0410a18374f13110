// What the tests of the sound card models share: a stepped machine with one
// card fitted and its output captured as a WAV file, a handler counting the
// card's interrupts on IRQ 7, the 8237 programmed over a test buffer in
// conventional memory, and machine time moved on by keyboard polls.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "machine/sound/sound_system.h"
#include "platform/platform.h"
#include "sound_wav.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

namespace sound_card_test {

// Physical address of the test buffers.
constexpr uint32_t buffer = 0x30000;

// Interrupts on IRQ 7 since the last boot (the handler acknowledges the
// controller only).
inline std::atomic<int> interrupts{0};

inline void counting_handler()
{
    interrupts++;
    outp8(0x20, 0x20);
}

class CardTest : public ::testing::Test {
protected:
    void boot(machine::Card card)
    {
        machine::Config config = support::stepped_config();
        config.card = card;
        config.audio.kind = machine::AudioSetting::Kind::wav;
        wav_path = scratch.file("card.wav");
        config.audio.wav_file = wav_path;
        support::boot_machine(config);
        interrupts = 0;
        set_vector(0x0F, code_address(counting_handler));
        outp8(0x21, static_cast<uint8_t>(inp8(0x21) & ~0x80));
    }
    machine::Machine& pc() { return machine::the_machine(); }
    machine::SoundSystem& sound() { return *machine::installed_sound(pc()); }
    uint8_t* memory() { return pc().memory.conventional() + buffer; }

    // 8237 channel in `mode` over `bytes` bytes at `buffer` (words on 4-7).
    static void program_dma(int channel, uint8_t mode, uint32_t bytes)
    {
        static const uint16_t pages[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
        const bool wide = channel >= 4;
        const uint16_t mask = wide ? 0xD4 : 0x0A, mode_port = wide ? 0xD6 : 0x0B, flip = wide ? 0xD8 : 0x0C;
        const uint16_t address_port = static_cast<uint16_t>(wide ? 0xC0 + 4 * (channel - 4) : 2 * channel);
        const uint32_t address = wide ? buffer >> 1 : buffer, count = (wide ? bytes / 2 : bytes) - 1;
        outp8(mask, static_cast<uint8_t>(4 | (channel & 3)));
        outp8(flip, 0);
        outp8(mode_port, static_cast<uint8_t>(mode | (channel & 3)));
        outp8(address_port, static_cast<uint8_t>(address));
        outp8(address_port, static_cast<uint8_t>(address >> 8));
        outp8(static_cast<uint16_t>(address_port + (wide ? 2 : 1)), static_cast<uint8_t>(count));
        outp8(static_cast<uint16_t>(address_port + (wide ? 2 : 1)), static_cast<uint8_t>(count >> 8));
        outp8(pages[channel], static_cast<uint8_t>(buffer >> 16));
        outp8(mask, static_cast<uint8_t>(channel & 3));
    }

    // Ends the capture and reads the WAV back.
    sound_wav::Wav finish()
    {
        sound().finish();
        return sound_wav::read_wav(wav_path);
    }

    // Machine time moves 1 ms at every keyboard poll on the stepped clock.
    static void run_ms(int milliseconds)
    {
        for (int i = 0; i < milliseconds; i++)
            dos_keywaiting();
    }

    support::TempDir scratch;
    std::string wav_path;
};

} // namespace sound_card_test

// The PC's sound hardware: the 8237 pair and the card fitted (MACHINE_CARD),
// with the host output its sound goes to (MACHINE_AUDIO). The cards sit where
// the machine's start-up files say they do: a Sound Blaster at 220h on IRQ 7
// and DMA 1 (the SB16's 16-bit DMA on 5), an UltraSound at 240h, routed by
// the program through its latches.
#pragma once

#include <memory>
#include <string>

#include "machine/dma.h"
#include "machine/host/audio_output.h"
#include "machine/sound/gus.h"
#include "machine/sound/sound_blaster.h"
#include "machine/sound/sound_stream.h"

namespace machine {

class Machine;

class SoundSystem {
public:
    explicit SoundSystem(Machine& machine);
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    Dma& dma() { return dma_; }
    // The card fitted; null for the kinds not fitted.
    SoundBlaster* sound_blaster() { return sound_blaster_.get(); }
    Gus* ultrasound() { return ultrasound_.get(); }
    AudioOutput& output() { return *output_; }

    // Bytes the card played that the program had not refilled (see the cards).
    uint64_t underrun_bytes() const;

    // DOS exit: complete the output; with MACHINE_DEBUG the underrun count.
    void finish();

private:
    uint64_t advance(uint64_t until);

    Machine& machine_;
    Dma dma_;
    std::unique_ptr<AudioOutput> output_;
    std::unique_ptr<SoundStream> stream_;
    std::unique_ptr<SoundBlaster> sound_blaster_;
    std::unique_ptr<Gus> ultrasound_;
    bool finished_ = false;
};

// The sound system of `machine`, null before install_sound.
SoundSystem* installed_sound(Machine& machine);

} // namespace machine

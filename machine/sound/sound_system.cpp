// Wiring of the sound family into the machine.
#include "machine/sound/sound_system.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "machine/machine.h"
#include "machine/sound_install.h"

namespace machine {

namespace {

// Builds the host output, the stream and at most one card, and adds the card to the machine as a
// device. The machine's advance call goes on to the card fitted, whose samples pass through the
// stream to the output. finish() completes the output once, whether the exit hook or the
// destructor gets there first.
constexpr uint16_t gus_port = 0x240;

} // namespace

SoundSystem::SoundSystem(Machine& machine) : machine_(machine), dma_(machine.memory, machine.ports)
{
    std::string error;
    output_ = make_audio_output(machine.config().audio, error);
    if (!output_) {
        std::fprintf(stderr, "%s\n", error.c_str());
        // The stream and the cards hold references to the output, so there is no going on without
        // one.
        std::exit(2);
    }
    stream_ = std::make_unique<SoundStream>(*output_);
    const SbResources blaster{};
    switch (machine.config().card) {
    case Card::sb: sound_blaster_ = std::make_unique<SoundBlaster>(machine, dma_, *stream_, SbModel::sb20, blaster); break;
    case Card::sbpro: sound_blaster_ = std::make_unique<SoundBlaster>(machine, dma_, *stream_, SbModel::sbpro, blaster); break;
    case Card::sb16: sound_blaster_ = std::make_unique<SoundBlaster>(machine, dma_, *stream_, SbModel::sb16, blaster); break;
    case Card::gus: ultrasound_ = std::make_unique<Gus>(machine, dma_, *stream_, gus_port); break;
    case Card::none: break;
    }
    // Without a card no device is added, which is why advance() can use ultrasound_ unchecked when
    // there is no Sound Blaster.
    if (sound_blaster_ || ultrasound_)
        machine.add_device([this](uint64_t until) { return advance(until); });
}

SoundSystem::~SoundSystem() { finish(); }

uint64_t SoundSystem::advance(uint64_t until)
{
    if (sound_blaster_)
        return sound_blaster_->advance(until);
    return ultrasound_->advance(until);
}

uint64_t SoundSystem::underrun_bytes() const
{
    auto bus = machine_.ports.hold(); // the cards run on the machine thread
    if (sound_blaster_)
        return sound_blaster_->underrun_bytes();
    if (ultrasound_)
        return ultrasound_->underrun_bytes();
    return 0;
}

void SoundSystem::finish()
{
    if (finished_)
        return;
    // Set before the work, so a second call returns at once.
    finished_ = true;
    // underrun_bytes() takes the bus again while this hold lasts, so hold() has to allow nesting.
    auto bus = machine_.ports.hold();
    if (machine_.config().debug && (sound_blaster_ || ultrasound_))
        std::fprintf(stderr, "machine: %s: %llu bytes played that the program had not refilled (underruns)\n",
                     sound_blaster_ ? sound_blaster_->name() : "UltraSound",
                     static_cast<unsigned long long>(underrun_bytes()));
    std::string error;
    if (!output_->finish(error))
        std::fprintf(stderr, "machine: %s\n", error.c_str());
}

void install_sound(Machine& machine)
{
    SoundSystem& sound = machine.attach<SoundSystem>(machine);
    // The hook keeps a reference, so the attached SoundSystem must still exist when the exit hooks
    // run.
    machine.exit_hooks.push_back([&sound] { sound.finish(); });
}

SoundSystem* installed_sound(Machine& machine) { return machine.attached<SoundSystem>(); }

} // namespace machine

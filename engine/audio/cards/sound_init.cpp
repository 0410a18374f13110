// Starting and stopping the sound card: validation, the card's set-up, the
// ring, the tables, the locks and the interrupt.
#include <algorithm>

#include "audio/cards/card_drivers.h"
#include "audio/cards/dma_program.h"
#include "audio/cards/gus_driver.h"
#include "audio/cards/sb_driver.h"
#include "audio/cards/sound_driver.h"
#include "audio/cards/sound_irq.h"
#include "audio/cards/sound_ring.h"
#include "audio/channel_mixers.h"
#include "audio/mixer.h"
#include "audio/sound_errors.h"
#include "core/fatal.h"
#include "core/locked_regions.h"
#include "platform/platform.h"

namespace {

// Everything the timer interrupt's update and the card's handlers touch.
const LockedRegion interrupt_regions[] = {
    routine_region(sound_update),
    routine_region(mix_region),
    routine_region(mix_channels_normal),
    routine_region(mix_channels_interpolated),
    routine_region(sound_sb_position),
    routine_region(sound_sb_single_cycle_handler),
    routine_region(sound_sb_auto_init_handler),
    routine_region(sound_sb_16bit_handler),
    routine_region(sound_gus_position),
    routine_region(sound_gus_update),
    routine_region(sound_gus_upload),
    routine_region(sound_gus_handler),
    routine_region(sound_dma_program),
    routine_region(sound_end_of_interrupt),
    object_region(MixerState),
    object_region(sound_channels),
    object_region(sound_ring_address),
    object_region(sound_dma_channels),
    object_region(sound_gus_queue),
    object_region(sound_gus_pending),
    object_region(sound_data_selector),
};

bool regions_locked = false;

// Once per run; on a failure nothing stays locked.
bool lock_interrupt_regions()
{
    if (!regions_locked)
        regions_locked = lock_regions(interrupt_regions);
    return regions_locked;
}

} // namespace

int sound_init(uint32_t rate, uint32_t mode, int quality)
{
    sound_error = sound_error_config;
    const SoundConfig config = sound_config;
    const CardDriver* driver = card_driver(config.device_type);
    if (!driver)
        return 0;
    // A port, line or channel the card cannot have would send the driver's
    // writes to another device.
    if (driver->set_up && !card_fits(*driver, config))
        return 0;
    // IRQ 9 is the AT's wire of the old IRQ 2: the controllers and the vector
    // take it as IRQ 2, while the card is told the line it really drives.
    const int card_irq = config.irq;
    const int irq = card_irq == 9 ? 2 : card_irq;

    rate = std::clamp<uint32_t>(rate, mixer_min_rate, mixer_max_rate);
    if (MixerState.initialised.load())
        sound_shutdown();

    MixerState.device_type = config.device_type;
    MixerState.port = config.port;
    MixerState.irq = irq;
    MixerState.dma = config.dma;
    MixerState.high_dma = config.high_dma;
    MixerState.mixing_rate = rate;
    MixerState.mix_mode = static_cast<uint8_t>(mode & 3);
    MixerState.channel_loop = quality ? mix_channels_interpolated : mix_channels_normal;
    MixerState.play_position = nullptr;
    MixerState.ultrasound_update = nullptr;
    if (!driver->set_up) {
        sound_error = sound_ok;
        return 1;
    }

    sound_error = sound_error_card;
    if (!driver->set_up(card_irq))
        return 0;
    MixerState.handler = driver->handler();
    MixerState.play_position = driver->position;
    MixerState.ultrasound_update = driver->update;
    sound_ring_format();

    sound_error = sound_error_memory;
    MixerState.last_write = 0;
    if (!sound_ring_allocate() || !sound_build_tables() || !lock_interrupt_regions())
        return 0;

    sound_irq_install(MixerState.handler);
    onfatal(sound_shutdown);
    driver->start();
    MixerState.initialised.store(true);
    sound_error = sound_ok;
    return 1;
}

void sound_shutdown()
{
    sound_error = sound_ok;
    if (!MixerState.initialised.load())
        return;
    MixerState.initialised.store(false);
    card_driver(MixerState.device_type)->stop();
    sound_irq_restore();
}

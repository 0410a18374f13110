// Starting and stopping the sound card: validation, the card's set-up, the
// ring, the tables, the locks and the interrupt.
#include <algorithm>

#include "audio/channel_mixers.h"
#include "audio/dma_program.h"
#include "audio/gus_driver.h"
#include "audio/mixer.h"
#include "audio/sb_driver.h"
#include "audio/sound_driver.h"
#include "audio/sound_errors.h"
#include "audio/sound_irq.h"
#include "audio/sound_ring.h"
#include "core/fatal.h"
#include "platform/platform.h"

namespace {

// The code's length a lock must cover to keep a routine resident.
constexpr size_t routine_bytes = 256;

struct LockedRegion {
    const void* start;
    size_t bytes;
};

// Deduces the signature, so routines of different types fit into one table as plain addresses.
template <class Result, class... Arguments>
const void* code(Result (*routine)(Arguments...))
{
    return reinterpret_cast<const void*>(routine);
}

// Everything the timer interrupt's update and the card's handlers touch.
const LockedRegion interrupt_regions[] = {
    {code(sound_update), routine_bytes},
    {code(mix_region), routine_bytes},
    {code(mix_channels_normal), routine_bytes},
    {code(mix_channels_interpolated), routine_bytes},
    {code(sound_sb_position), routine_bytes},
    {code(sound_sb_single_cycle_handler), routine_bytes},
    {code(sound_sb_auto_init_handler), routine_bytes},
    {code(sound_sb16_handler), routine_bytes},
    {code(sound_gus_position), routine_bytes},
    {code(sound_gus_update), routine_bytes},
    {code(sound_gus_upload), routine_bytes},
    {code(sound_gus_handler), routine_bytes},
    {code(sound_dma_program), routine_bytes},
    {code(sound_end_of_interrupt), routine_bytes},
    {&MixerState, sizeof MixerState},
    {sound_channels, sizeof sound_channels},
    {&sound_ring_address, sizeof sound_ring_address},
    {sound_dma_channels, sizeof sound_dma_channels},
    {sound_gus_queue, sizeof sound_gus_queue},
    {&sound_gus_pending, sizeof sound_gus_pending},
    {&sound_data_selector, sizeof sound_data_selector},
};
constexpr int interrupt_region_count = sizeof interrupt_regions / sizeof interrupt_regions[0];

// Stays true after a shutdown, since sound_shutdown keeps the locks; a later sound_init then skips
// the locking.
bool regions_locked = false;

// Once per run; on a failure nothing stays locked.
bool lock_interrupt_regions()
{
    if (regions_locked)
        return true;
    for (int i = 0; i < interrupt_region_count; i++) {
        if (!dpmi_lock(interrupt_regions[i].start, interrupt_regions[i].bytes)) {
            // Entry i is the one that failed, and the decrement steps past it first: a failure at
            // entry 3 unlocks 2, 1 and 0.
            while (i-- > 0)
                dpmi_unlock(interrupt_regions[i].start, interrupt_regions[i].bytes);
            return false;
        }
    }
    regions_locked = true;
    return true;
}

// The unsigned comparison also rejects negative values: an unset field of -1 becomes 4294967295,
// above every limit used here.
bool above(int32_t value, uint32_t limit) { return static_cast<uint32_t>(value) > limit; }

// Device set-up of step 6; false leaves sound_error at 5.
bool set_up_device(int card_irq)
{
    if (MixerState.device_type != DeviceType::ultrasound) {
        if (!sound_sb_setup())
            return false;
        MixerState.play_position = sound_sb_position;
        return true;
    }
    if (!sound_gus_probe())
        return false;
    sound_gus_initialise(card_irq);
    sound_gus_clear_queue();
    // Raises the rate to at least 5100, then rounds it down to a whole step of 44100/512, about 86
    // Hz. A rate of 8000 gives step 92 and becomes 7924, while 22050 is step 256 and stays as it
    // is.
    uint32_t rate = std::max<uint32_t>(MixerState.mixing_rate, 5100);
    MixerState.mixing_rate = (rate * 512 / 44100 * 44100) >> 9;
    // Must be set before sound_init passes the handler to sound_irq_install.
    MixerState.handler = sound_gus_handler;
    MixerState.play_position = sound_gus_position;
    MixerState.ultrasound_update = sound_gus_update;
    return true;
}

} // namespace

// Validates a copy of the configuration before touching MixerState, then sets up the card, then
// the memory and locks, and starts the interrupt last. sound_error is set ahead of each phase to
// that phase's code, so an early return of 0 already carries the right error. Returns 1 on
// success.
int sound_init(uint32_t rate, uint32_t mode, int quality)
{
    sound_error = sound_error_config;
    const SoundConfig config = sound_config;
    const auto type = static_cast<uint32_t>(config.device_type);
    if (type > 4)
        return 0;
    // Type 0 drives no card, so its IRQ and DMA fields may stay unset.
    if (type >= 1 && (above(config.irq, 15) || above(config.dma, 7)))
        return 0;
    if (type == 3 && above(config.high_dma, 7))
        return 0;
    // IRQ 9 is the AT's wire of the old IRQ 2: the controllers and the vector
    // take it as IRQ 2, while the card is told the line it really drives.
    const int card_irq = config.irq;
    const int irq = card_irq == 9 ? 2 : card_irq;

    rate = std::clamp<uint32_t>(rate, mixer_min_rate, mixer_max_rate);
    // Has to run before the fields below are overwritten, because sound_shutdown picks the stop
    // routine by the device type that is still running.
    if (MixerState.initialised.load())
        sound_shutdown();

    MixerState.device_type = config.device_type;
    MixerState.port = config.port;
    MixerState.irq = irq;
    MixerState.dma = config.dma;
    MixerState.high_dma = config.high_dma;
    MixerState.mixing_rate = rate;
    // Keeps just the stereo and 16-bit bits.
    MixerState.mix_mode = static_cast<uint8_t>(mode & 3);
    MixerState.channel_loop = quality ? mix_channels_interpolated : mix_channels_normal;
    MixerState.play_position = nullptr;
    MixerState.ultrasound_update = nullptr;
    // Silence counts as success, but initialised stays false, so a later sound_shutdown has no
    // card to stop.
    if (type == 0) {
        sound_error = sound_ok;
        return 1;
    }

    sound_error = sound_error_card;
    if (!set_up_device(card_irq))
        return 0;
    sound_ring_format();

    sound_error = sound_error_memory;
    MixerState.last_write = 0;
    if (!sound_ring_allocate() || !sound_build_tables() || !lock_interrupt_regions())
        return 0;

    // By now the ring, the tables and the locks are in place, so the handler can be installed, and
    // it is installed before the card starts and may interrupt.
    sound_irq_install(MixerState.handler);
    onfatal(sound_shutdown);
    if (MixerState.device_type == DeviceType::ultrasound)
        sound_gus_start();
    else
        sound_sb_start();
    // Set last, so a failed start-up leaves it false and sound_shutdown does nothing.
    MixerState.initialised.store(true);
    sound_error = sound_ok;
    return 1;
}

void sound_shutdown()
{
    sound_error = sound_ok;
    if (!MixerState.initialised.load())
        return;
    // Cleared before the card is stopped, so a repeated call returns at once. The card stops
    // before its interrupt is restored; the ring stays allocated for the next sound_init.
    MixerState.initialised.store(false);
    if (MixerState.device_type == DeviceType::ultrasound)
        sound_gus_stop();
    else
        sound_sb_stop();
    sound_irq_restore();
}

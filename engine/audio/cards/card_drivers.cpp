// The card table.
#include "audio/cards/card_drivers.h"

#include <initializer_list>

#include "audio/cards/gus_driver.h"
#include "audio/cards/sb_driver.h"

namespace {

constexpr uint16_t bits(std::initializer_list<int> numbers)
{
    uint16_t mask = 0;
    for (int n : numbers)
        mask = static_cast<uint16_t>(mask | 1u << n);
    return mask;
}

// The Sound Blaster family: base 220h, 240h, 260h or 280h; IRQ 2 (9 on the
// AT), 5, 7 or 10, and on the original card's jumpers also 3; 8-bit DMA 0, 1
// or 3; the SB16's 16-bit DMA 5, 6 or 7 (the SB16 mixer's IRQ and DMA select
// registers 80h and 81h; Creative's resource tables for the SB interface).
constexpr uint16_t blaster_ports = bits({2, 4, 6, 8});
constexpr uint16_t blaster_irqs = bits({2, 5, 7, 9, 10});
constexpr uint16_t original_blaster_irqs = bits({2, 3, 5, 7, 9, 10});
constexpr uint8_t blaster_dmas = static_cast<uint8_t>(bits({0, 1, 3}));
constexpr uint8_t blaster_high_dmas = static_cast<uint8_t>(bits({5, 6, 7}));

// The UltraSound: base 210h to 260h; the IRQs and DMA channels its latches
// can select (IRQ 3, 5, 7, 9 for the ISA "IRQ 2" pin, 11, 12, 15; DMA 1, 3,
// 5, 6, 7). Its second DMA channel is not used.
constexpr uint16_t ultrasound_ports = bits({1, 2, 3, 4, 5, 6});
constexpr uint16_t ultrasound_irqs = bits({3, 5, 7, 9, 11, 12, 15});
constexpr uint8_t ultrasound_dmas = static_cast<uint8_t>(bits({1, 3, 5, 6, 7}));

const CardDriver drivers[] = {
    {.type = DeviceType::none, .name = "No Sound"},
    {.type = DeviceType::sound_blaster,
     .name = "Sound Blaster",
     .base_ports = blaster_ports,
     .irqs = original_blaster_irqs,
     .dmas = blaster_dmas,
     .set_up = sound_sb_setup,
     .start = sound_sb_start,
     .stop = sound_sb_stop,
     .position = sound_sb_position,
     .handler = sound_sb_handler},
    {.type = DeviceType::sound_blaster_pro,
     .name = "Sound Blaster Pro",
     .base_ports = blaster_ports,
     .irqs = blaster_irqs,
     .dmas = blaster_dmas,
     .set_up = sound_sbpro_setup,
     .start = sound_sbpro_start,
     .stop = sound_sbpro_stop,
     .position = sound_sb_position,
     .handler = sound_sbpro_handler},
    {.type = DeviceType::sound_blaster_16,
     .name = "Sound Blaster 16",
     .base_ports = blaster_ports,
     .irqs = blaster_irqs,
     .dmas = blaster_dmas,
     .high_dmas = blaster_high_dmas,
     .set_up = sound_sb16_setup,
     .start = sound_sb16_start,
     .stop = sound_sb_stop,
     .position = sound_sb_position,
     .handler = sound_sb16_handler},
    {.type = DeviceType::ultrasound,
     .name = "UltraSound",
     .base_ports = ultrasound_ports,
     .irqs = ultrasound_irqs,
     .dmas = ultrasound_dmas,
     .set_up = sound_gus_setup,
     .start = sound_gus_start,
     .stop = sound_gus_stop,
     .position = sound_gus_position,
     .handler = sound_gus_interrupt_handler,
     .update = sound_gus_update},
};
constexpr uint32_t driver_count = sizeof drivers / sizeof drivers[0];

bool in(uint32_t mask, int32_t value) { return static_cast<uint32_t>(value) < 16 && (mask >> value & 1); }

bool base_port_fits(uint16_t ports, int32_t port)
{
    return (port & ~0xF0) == 0x200 && in(ports, port >> 4 & 0xF);
}

} // namespace

const CardDriver* card_driver(DeviceType type)
{
    const auto index = static_cast<uint32_t>(type);
    if (index >= driver_count)
        return nullptr;
    const CardDriver& driver = drivers[index];
    return driver.type == type ? &driver : nullptr;
}

bool card_fits(const CardDriver& driver, const SoundConfig& config)
{
    return base_port_fits(driver.base_ports, config.port) && in(driver.irqs, config.irq) &&
           in(driver.dmas, config.dma) && (driver.high_dmas == 0 || in(driver.high_dmas, config.high_dma));
}

const char* device_type_name(DeviceType type)
{
    const CardDriver* driver = card_driver(type);
    return driver ? driver->name : nullptr;
}

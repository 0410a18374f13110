// BLASTER and ULTRASND: sound_config_from_env on arbitrary values, then
// sound_init with the configuration on a machine with one of the cards
// fitted. The input is a flag byte (bit 0: BLASTER is set, bit 1: ULTRASND
// is set; bits 2-7 modulo 5 pick the card), then the BLASTER value, a zero
// byte and the ULTRASND value.
#include <cstdint>
#include <cstring>
#include <string>

#include "audio/cards/sound_driver.h"
#include "audio/sound_config.h"
#include "fuzz_harness.h"
#include "machine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::string rest(text, size - 1);
    const size_t split = rest.find('\0');
    const std::string blaster = rest.substr(0, split);
    std::string ultrasnd = split == std::string::npos ? std::string() : rest.substr(split + 1);
    ultrasnd = ultrasnd.substr(0, ultrasnd.find('\0'));

    static constexpr machine::Card cards[] = {machine::Card::none, machine::Card::sb, machine::Card::sbpro,
                                              machine::Card::sb16, machine::Card::gus};
    fuzz::RunOptions options;
    options.card = cards[(flags >> 2) % 5];
    options.keeps_locks = true;

    fuzz::Outcome outcome = fuzz::run([&] {
        machine::Machine& pc = machine::the_machine();
        pc.dos.setenv("BLASTER", flags & 1 ? blaster.c_str() : nullptr);
        pc.dos.setenv("ULTRASND", flags & 2 ? ultrasnd.c_str() : nullptr);
        sound_config = SoundConfig{};
        sound_config_from_env();
        const auto type = static_cast<int32_t>(sound_config.device_type);
        if (type < 0 || type > 4 || !device_type_name(sound_config.device_type))
            fuzz::finding("the environment gave device type " + std::to_string(type));
        if ((flags & 2) && sound_config.device_type != DeviceType::ultrasound)
            fuzz::finding("ULTRASND is set but the device is not the UltraSound");
        if (!(flags & 3) && sound_config.device_type != DeviceType::none)
            fuzz::finding("no variable set but a device chosen");
        // Started or refused, the card leaves the PC as it was (the harness checks).
        sound_init(44100, 3, 1);
    }, sound_shutdown, options);
    if (outcome.exited)
        fuzz::finding("the sound configuration ended the program");
    return 0;
}

// The AT's pair of 8237A DMA controllers: channels 0-3 move bytes (ports
// 00h-0Fh), channels 4-7 move 16-bit words (ports C0h-DFh, registers on even
// ports), channel 4 cascades the first controller. Page registers at 81h-8Fh.
// Hardware notes section 3.
//
// Devices pull their data: a sound card asks for the transfers that its
// sample clock has made due, and the controller copies them out of memory,
// stepping address and count, reloading at terminal count in auto-initialise
// mode and masking the channel in single-cycle mode. Everything here runs
// under the port bus lock (port handlers and device advance calls).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "machine/memory.h"
#include "machine/port_bus.h"

namespace machine {

class Dma {
public:
    static constexpr int channel_count = 8;

    Dma(Memory& memory, PortBus& ports);

    // Power-on: every channel masked and cleared, the cascade channel 4 open.
    void reset();

    // ---- Device side ----
    // `changed` runs after the program wrote the channel's mask, mode, address
    // or count, so the device can react (start a transfer, pause).
    void set_listener(int channel, std::function<void()> changed);
    // `catch_up` runs before the program reads the channel's address or count
    // registers or the controller's status: the device brings its transfers up
    // to the present, so the program reads where the transfer really is.
    void set_catch_up(int channel, std::function<void()> catch_up);

    // A transfer moves data now: channel unmasked, controller enabled, and for
    // channels 0-3 the cascade channel 4 unmasked.
    bool ready(int channel) const;
    // Mode register: transfer type read (memory to device), auto-initialise.
    bool memory_to_device(int channel) const { return (channels_[channel].mode & 0x0C) == 0x08; }
    bool auto_init(int channel) const { return channels_[channel].mode & 0x10; }
    static size_t unit_bytes(int channel) { return channel < 4 ? 1 : 2; }

    struct Transfer {
        size_t units = 0;      // transfers done (bytes on 0-3, words on 4-7)
        bool terminal = false; // the count ran out during this call
    };
    // Up to `units` memory-to-device transfers into `out` (unit_bytes each).
    // Stops early when the channel is not ready or, in single-cycle mode,
    // right after terminal count (the channel masks itself).
    Transfer read(int channel, uint8_t* out, size_t units);

    // Transfers since the program last wrote the channel's address, count or
    // mode, and how many had been done when the program last read its current
    // address: the play position it has been told about.
    uint64_t transfers(int channel) const { return channels_[channel].transfers; }
    uint64_t acknowledged(int channel) const { return channels_[channel].acknowledged; }
    // Whether the program has read the current address since programming the channel.
    bool position_asked(int channel) const { return channels_[channel].asked; }
    // Units of one pass over the buffer (base count + 1).
    uint32_t length(int channel) const { return channels_[channel].base_count + 1u; }
    // The device told the program where the transfer stands (an interrupt it
    // acknowledged): as far as the card has come, the program knows.
    void acknowledge(int channel) { channels_[channel].acknowledged = channels_[channel].transfers; }

    // ---- Register views (tests, debugging) ----
    uint16_t current_address(int channel) const { return channels_[channel].address; }
    uint16_t current_count(int channel) const { return channels_[channel].count; }
    uint8_t page(int channel) const { return channels_[channel].page; }
    uint8_t mode(int channel) const { return channels_[channel].mode; }
    bool masked(int channel) const { return channels_[channel].masked; }
    // First byte of the buffer in physical memory (page and base address).
    uint32_t base_physical(int channel) const;

private:
    struct Channel {
        uint16_t base_address = 0, address = 0;
        uint16_t base_count = 0, count = 0;
        uint8_t page = 0;
        uint8_t mode = 0;
        bool masked = true;
        uint64_t transfers = 0;
        uint64_t acknowledged = 0;
        bool asked = false;
        std::function<void()> changed;
        std::function<void()> catch_up;
    };
    struct Controller {
        bool flip_flop = false; // false: the next address/count access is the low byte
        uint8_t command = 0;
        uint8_t status = 0;     // bits 0-3 terminal count reached, 4-7 requests
        uint8_t request = 0;
    };

    uint8_t read_port(uint16_t port);
    void write_port(uint16_t port, uint8_t value);
    uint8_t read_register(int controller, int reg);
    void write_register(int controller, int reg, uint8_t value);
    void set_mask(int channel, bool masked);
    void notify(int channel);
    void catch_up(int channel);
    // Host pointer of the byte at `physical`; null outside conventional memory.
    uint8_t* memory_at(uint32_t physical);
    uint32_t unit_physical(int channel) const;

    Memory& memory_;
    std::array<Channel, channel_count> channels_{};
    std::array<Controller, 2> controllers_{};
    std::array<uint8_t, 16> extra_pages_{}; // page ports that belong to no channel
    bool reported_outside_ = false;
    PortBus::Claim low_claim_, page_claim_, high_claim_;
};

} // namespace machine

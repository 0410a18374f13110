// The 8237A pair: registers, flip-flops, transfers and terminal count.
#include "machine/dma.h"

#include <cstdio>

namespace machine {

namespace {
constexpr uint8_t mode_decrement = 0x20;
constexpr uint8_t command_disable = 0x04;
constexpr int cascade_channel = 4;

// Page register port of each channel.
constexpr uint16_t page_ports[Dma::channel_count] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

int controller_of(int channel) { return channel / 4; }
} // namespace

// The state is reset before the ports are claimed, so the first port access already finds
// initialised registers. Both handlers capture `this`, so the object has to stay where it is while
// the claims stand.
Dma::Dma(Memory& memory, PortBus& ports) : memory_(memory)
{
    reset();
    auto reader = [this](uint16_t port) { return read_port(port); };
    auto writer = [this](uint16_t port, uint8_t value) { write_port(port, value); };
    low_claim_ = ports.claim(0x00, 0x10, reader, writer);
    page_claim_ = ports.claim(0x80, 0x10, reader, writer);
    high_claim_ = ports.claim(0xC0, 0x20, reader, writer);
}

void Dma::reset()
{
    // Assigning a fresh Channel would also drop the two callbacks, so they are moved out and put
    // back: devices stay attached across a reset. No listener is called here.
    for (Channel& channel : channels_) {
        auto changed = std::move(channel.changed);
        auto catch_up = std::move(channel.catch_up);
        channel = Channel{};
        channel.changed = std::move(changed);
        channel.catch_up = std::move(catch_up);
    }
    controllers_ = {};
    extra_pages_ = {};
    // The BIOS puts channel 4 in cascade mode and unmasks it.
    channels_[cascade_channel].mode = 0xC0;
    // Without this, ready() would refuse channels 0-3 whatever their own mask says.
    channels_[cascade_channel].masked = false;
}

void Dma::set_listener(int channel, std::function<void()> changed) { channels_[channel].changed = std::move(changed); }

void Dma::set_catch_up(int channel, std::function<void()> catch_up)
{
    channels_[channel].catch_up = std::move(catch_up);
}

bool Dma::ready(int channel) const
{
    if (channels_[channel].masked || (controllers_[controller_of(channel)].command & command_disable))
        return false;
    // Channels 0-3 reach the processor through the second controller, so its disable bit or a
    // masked channel 4 stops them too.
    if (channel < 4 && (channels_[cascade_channel].masked || (controllers_[1].command & command_disable)))
        return false;
    return true;
}

uint32_t Dma::base_physical(int channel) const
{
    const Channel& c = channels_[channel];
    if (channel < 4)
        return static_cast<uint32_t>(c.page) << 16 | c.base_address;
    // Word channels count in 16-bit units, so the address is doubled and its top bit supplies
    // physical bit 16; bit 0 of the page is dropped to make room. Page 03h with base address 8000h
    // gives 20000h | 10000h = 30000h.
    return static_cast<uint32_t>(c.page & 0xFE) << 16 | static_cast<uint32_t>(c.base_address) << 1;
}

uint32_t Dma::unit_physical(int channel) const
{
    const Channel& c = channels_[channel];
    // The page does not step: a buffer wraps inside its 64 KB (128 KB) block.
    if (channel < 4)
        return static_cast<uint32_t>(c.page) << 16 | c.address;
    return static_cast<uint32_t>(c.page & 0xFE) << 16 | static_cast<uint32_t>(c.address) << 1;
}

uint8_t* Dma::memory_at(uint32_t physical)
{
    if (physical < Memory::conventional_size)
        return memory_.conventional() + physical;
    // The message appears once per object, since reset() leaves the flag alone; later stray reads
    // only yield null, which read() turns into FFh.
    if (!reported_outside_) {
        reported_outside_ = true;
        std::fprintf(stderr, "machine: DMA transfer from %06Xh, where no memory is fitted (reads FFh)\n", physical);
    }
    return nullptr;
}

Dma::Transfer Dma::read(int channel, uint8_t* out, size_t units)
{
    Transfer done;
    Channel& c = channels_[channel];
    const size_t width = unit_bytes(channel);
    // The conditions are checked again for each unit, because a terminal count inside the loop can
    // mask the channel.
    while (done.units < units && ready(channel) && memory_to_device(channel)) {
        uint32_t physical = unit_physical(channel);
        for (size_t i = 0; i < width; i++) {
            const uint8_t* byte = memory_at(physical + static_cast<uint32_t>(i));
            *out++ = byte ? *byte : 0xFF;
        }
        // The cast keeps the address to 16 bits, so FFFFh steps to 0000h within the same page.
        // Only the unit address runs backwards in decrement mode; the two bytes of a word are
        // still copied low address first.
        c.address = static_cast<uint16_t>(c.mode & mode_decrement ? c.address - 1 : c.address + 1);
        c.transfers++;
        done.units++;
        // The count is tested before it is decremented, so a base count of 3 moves four units (3,
        // 2, 1, 0) and terminal count comes with the last.
        if (c.count-- == 0) {
            done.terminal = true;
            controllers_[controller_of(channel)].status |= static_cast<uint8_t>(1 << (channel & 3));
            if (!auto_init(channel)) {
                // Set directly and not through set_mask(), so the listener is not called from
                // inside the device's own read; the caller learns of the end from `terminal`.
                c.masked = true; // current count FFFFh, address base + N
                break;
            }
            // The loop goes on after the reload, so one call can pass the end of a short buffer
            // several times, with `terminal` staying true.
            c.address = c.base_address;
            c.count = c.base_count;
        }
    }
    return done;
}

void Dma::notify(int channel)
{
    if (channels_[channel].changed)
        channels_[channel].changed();
}

void Dma::catch_up(int channel)
{
    if (channels_[channel].catch_up)
        channels_[channel].catch_up();
}

void Dma::set_mask(int channel, bool masked)
{
    // Writing the mask a channel already has does not notify its device. A change on channel 4
    // notifies channels 0-3 as well, since their readiness depends on it.
    if (channels_[channel].masked == masked)
        return;
    channels_[channel].masked = masked;
    notify(channel);
    if (channel == cascade_channel)
        for (int low = 0; low < 4; low++)
            notify(low);
}

uint8_t Dma::read_port(uint16_t port)
{
    if (port < 0x10)
        return read_register(0, port);
    if (port >= 0xC0) {
        if (port & 1)
            return 0xFF;
        // The registers sit on even ports, so halving the offset gives the same numbering as the
        // first controller: port D4h is register 10.
        return read_register(1, (port - 0xC0) >> 1);
    }
    for (int channel = 0; channel < channel_count; channel++)
        if (page_ports[channel] == port)
            return channels_[channel].page;
    return extra_pages_[port - 0x80];
}

void Dma::write_port(uint16_t port, uint8_t value)
{
    if (port < 0x10) {
        write_register(0, port, value);
        return;
    }
    if (port >= 0xC0) {
        if (!(port & 1))
            write_register(1, (port - 0xC0) >> 1, value);
        return;
    }
    for (int channel = 0; channel < channel_count; channel++) {
        if (page_ports[channel] == port) {
            // Transfers already due must be taken from the old page before the new one is stored.
            catch_up(channel);
            channels_[channel].page = value;
            notify(channel);
            return;
        }
    }
    extra_pages_[port - 0x80] = value;
}

uint8_t Dma::read_register(int controller, int reg)
{
    Controller& ctl = controllers_[controller];
    if (reg < 8) {
        int channel = controller * 4 + reg / 2;
        catch_up(channel);
        Channel& c = channels_[channel];
        uint16_t word = reg % 2 == 0 ? c.address : c.count;
        // Reading either byte of the address counts as asking for the position; reading the count
        // does not.
        if (reg % 2 == 0) {
            c.acknowledged = c.transfers;
            c.asked = true;
        }
        // The flip-flop is shared by the controller's four channels: a word of 1234h reads as 34h,
        // then 12h, and an odd number of accesses leaves the next one on the high byte.
        uint8_t byte = static_cast<uint8_t>(ctl.flip_flop ? word >> 8 : word);
        ctl.flip_flop = !ctl.flip_flop;
        return byte;
    }
    switch (reg) {
    case 8: { // status; reading clears the terminal count bits
        // Catching up first lets terminal counts that are already due show in this status; the
        // requests survive the read, and only the terminal count bits are cleared.
        for (int i = 0; i < 4; i++)
            catch_up(controller * 4 + i);
        uint8_t status = static_cast<uint8_t>(ctl.status | ctl.request << 4);
        ctl.status = 0;
        return status;
    }
    case 13: return 0; // temporary register (memory-to-memory only)
    default: return 0xFF;
    }
}

void Dma::write_register(int controller, int reg, uint8_t value)
{
    Controller& ctl = controllers_[controller];
    const int first = controller * 4;
    auto catch_up_all = [&] {
        for (int i = 0; i < 4; i++)
            catch_up(first + i);
    };
    if (reg < 8) {
        int channel = first + reg / 2;
        catch_up(channel);
        Channel& c = channels_[channel];
        uint16_t& base = reg % 2 == 0 ? c.base_address : c.base_count;
        uint16_t& current = reg % 2 == 0 ? c.address : c.count;
        // Each byte written replaces half of the base and reloads the whole current register. With
        // a base of 1234h, writing 78h and then 56h gives 1278h, then 5678h, and the listener runs
        // after both writes.
        base = ctl.flip_flop ? static_cast<uint16_t>((base & 0x00FF) | value << 8)
                             : static_cast<uint16_t>((base & 0xFF00) | value);
        current = base;
        ctl.flip_flop = !ctl.flip_flop;
        c.transfers = 0;
        c.acknowledged = 0;
        c.asked = false;
        notify(channel);
        return;
    }
    switch (reg) {
    case 8: // command
        catch_up_all();
        ctl.command = value;
        for (int i = 0; i < 4; i++)
            notify(first + i);
        break;
    case 9: // request register: software DREQ bits (no memory-to-memory transfers)
        // Bit 2 chooses set or clear and bits 0-1 the channel: 06h sets request 2, 02h clears it.
        ctl.request = static_cast<uint8_t>(value & 4 ? ctl.request | 1 << (value & 3) : ctl.request & ~(1 << (value & 3)));
        break;
    case 10: // single mask
        catch_up(first + (value & 3));
        set_mask(first + (value & 3), value & 4);
        break;
    case 11: { // mode
        int channel = first + (value & 3);
        catch_up(channel);
        // The value is stored whole, channel bits included. On the first controller 59h selects
        // channel 1, memory to device, with auto-initialise.
        channels_[channel].mode = value;
        channels_[channel].transfers = 0;
        channels_[channel].acknowledged = 0;
        channels_[channel].asked = false;
        notify(channel);
        break;
    }
    case 12: ctl.flip_flop = false; break;
    case 13: // master clear
        catch_up_all();
        // This also returns the flip-flop to the low byte. It comes after the catch-up, which
        // needs the old state, and before the masking, so listeners see the cleared controller.
        ctl = Controller{};
        for (int i = 0; i < 4; i++)
            set_mask(first + i, true);
        break;
    case 14: // clear all masks
        catch_up_all();
        for (int i = 0; i < 4; i++)
            set_mask(first + i, false);
        break;
    case 15: // write all masks
        catch_up_all();
        for (int i = 0; i < 4; i++)
            set_mask(first + i, value & (1 << i));
        break;
    default: break;
    }
}

} // namespace machine

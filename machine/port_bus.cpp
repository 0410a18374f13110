// Port dispatch. Accesses come from the program thread and from interrupt
// handlers on the machine thread; one lock keeps each access whole.
#include "machine/port_bus.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace machine {

// Routes byte accesses to device handlers through a table that holds one device index per port.
// claim fills the table and returns a Claim, whose destruction empties the range again, so the bus
// must outlive its claims. Handlers run with the bus lock held; as the lock is recursive, a
// handler may use the bus again on the same thread.
PortBus::PortBus() : owner_(65536, -1), reported_(65536, false) {}

// The source loses its bus pointer, so the range is released once, by the new owner.
PortBus::Claim::Claim(Claim&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)), first_(other.first_), count_(other.count_)
{
}

PortBus::Claim& PortBus::Claim::operator=(Claim&& other) noexcept
{
    if (this != &other) {
        // The range held so far is given up before the new one is taken over. Without the self
        // test an object would release the ports it is meant to keep.
        release();
        bus_ = std::exchange(other.bus_, nullptr);
        first_ = other.first_;
        count_ = other.count_;
    }
    return *this;
}

PortBus::Claim::~Claim() { release(); }

void PortBus::Claim::release()
{
    if (bus_)
        bus_->release(first_, count_);
    bus_ = nullptr;
}

PortBus::Claim PortBus::claim(uint16_t first, uint32_t count, PortReader reader, PortWriter writer)
{
    std::lock_guard lock(mutex_);
    if (first + count > 65536)
        throw std::logic_error("port range beyond FFFFh");
    // The whole range is checked before any port is assigned, so a conflict leaves the table
    // unchanged.
    for (uint32_t p = first; p < first + count; p++)
        if (owner_[p] >= 0)
            throw std::logic_error("port claimed twice");
    int32_t index;
    // Released slots are reused instead of erased, since erasing would shift the indices that
    // owner_ holds for other devices.
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
        devices_[size_t(index)] = {std::move(reader), std::move(writer)};
    } else {
        devices_.push_back({std::move(reader), std::move(writer)});
        index = static_cast<int32_t>(devices_.size() - 1);
    }
    for (uint32_t p = first; p < first + count; p++)
        owner_[p] = index;
    return Claim(this, first, count);
}

void PortBus::release(uint16_t first, uint32_t count)
{
    // An empty range owns no port, and owner_[first] could name another claim's device, whose
    // handlers would then be dropped.
    if (count == 0)
        return;
    std::lock_guard lock(mutex_);
    // A claim owns its whole range and nothing else: its handlers (and what
    // they capture) go with it, and the slot serves the next claim.
    int32_t index = owner_[first];
    for (uint32_t p = first; p < first + count; p++)
        owner_[p] = -1;
    if (index >= 0) {
        devices_[size_t(index)] = {};
        free_.push_back(index);
    }
}

uint8_t PortBus::in8(uint16_t port)
{
    std::lock_guard lock(mutex_);
    int32_t index = owner_[port];
    if (index < 0 || !devices_[index].reader) {
        // One flag serves both directions, so a port logged for a read stays quiet on a later
        // write.
        if (debug && !reported_[port]) {
            reported_[port] = true;
            std::fprintf(stderr, "machine: read of unclaimed port %04Xh\n", port);
        }
        return 0xFF;
    }
    return devices_[index].reader(port);
}

void PortBus::out8(uint16_t port, uint8_t value)
{
    std::lock_guard lock(mutex_);
    int32_t index = owner_[port];
    if (index < 0 || !devices_[index].writer) {
        if (debug && !reported_[port]) {
            reported_[port] = true;
            std::fprintf(stderr, "machine: write of %02Xh to unclaimed port %04Xh\n", value, port);
        }
        return;
    }
    devices_[index].writer(port, value);
}

uint16_t PortBus::in16(uint16_t port)
{
    // The byte calls lock again on the same thread; holding the lock here keeps other threads from
    // getting between the two halves.
    std::lock_guard lock(mutex_);
    uint8_t low = in8(port);
    uint8_t high = in8(static_cast<uint16_t>(port + 1));
    return static_cast<uint16_t>(low | high << 8);
}

void PortBus::out16(uint16_t port, uint16_t value)
{
    std::lock_guard lock(mutex_);
    out8(port, static_cast<uint8_t>(value));
    out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

} // namespace machine

// The I/O port bus: 64K byte ports dispatched to device models. A 16-bit
// access is two byte accesses, low byte at the port, high byte at port + 1,
// as on the ISA bus. An unclaimed port reads FFh and ignores writes.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace machine {

using PortReader = std::function<uint8_t(uint16_t port)>;
using PortWriter = std::function<void(uint16_t port, uint8_t value)>;

class PortBus {
public:
    // Ownership of a claimed port range; the range is released when it dies.
    class Claim {
    public:
        Claim() = default;
        Claim(Claim&& other) noexcept;
        Claim& operator=(Claim&& other) noexcept;
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
        ~Claim();

    private:
        friend class PortBus;
        Claim(PortBus* bus, uint16_t first, uint32_t count) : bus_(bus), first_(first), count_(count) {}
        void release();
        PortBus* bus_ = nullptr;
        uint16_t first_ = 0;
        uint32_t count_ = 0;
    };

    PortBus();

    // Claims ports first .. first + count - 1; a port claimed twice is a wiring fault.
    [[nodiscard]] Claim claim(uint16_t first, uint32_t count, PortReader reader, PortWriter writer);

    // Holds the bus: no port access runs until the lock is released (devices'
    // advance calls run under it, so they never overlap their port handlers).
    [[nodiscard]] std::unique_lock<std::recursive_mutex> hold() { return std::unique_lock(mutex_); }

    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);
    uint16_t in16(uint16_t port);
    void out16(uint16_t port, uint16_t value);

    // Ports that were accessed without a device (logged once each in debug mode).
    bool debug = false;

private:
    struct Device {
        PortReader reader;
        PortWriter writer;
    };
    void release(uint16_t first, uint32_t count);

    std::recursive_mutex mutex_;
    std::vector<int32_t> owner_;       // device index per port, -1 when unclaimed
    std::vector<Device> devices_;
    std::vector<int32_t> free_;        // slots of released claims
    std::vector<bool> reported_;
};

} // namespace machine

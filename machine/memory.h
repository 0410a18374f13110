// The PC's memory as the program sees it through linear addresses: 1 MB of
// conventional memory in one host block (video memory at A0000h, the BIOS
// data area at 400h, DPMI 0100h blocks) and physical regions of devices that
// DPMI 0800h maps (the VESA frame buffer). Any other address is a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace machine {

class Memory {
public:
    static constexpr uint32_t conventional_size = 0x100000;

    // Conventional memory of its own (device tests), or the block `external`
    // of conventional_size bytes that outlives the Memory (the PC's own).
    Memory();
    explicit Memory(uint8_t* external);

    uint8_t* conventional() { return conventional_; }

    // Host pointer for `bytes` bytes at `linear`; stops the machine with a
    // message when the range is not mapped.
    void* pointer(uint32_t linear, size_t bytes);

    // A device's memory at a physical address (not yet visible to the program).
    void add_physical(uint32_t physical, uint8_t* host, size_t size);
    void remove_physical(uint32_t physical);

    // DPMI 0800h / 0801h: make physical memory reachable; returns the linear
    // address (0 when no device memory lies there).
    uint32_t map_physical(uint32_t physical, uint32_t size);
    bool unmap_physical(uint32_t linear);
    size_t mapping_count();

    // Back to the state after power-on: conventional memory zeroed, no mappings.
    void reset();

private:
    struct Region {
        uint32_t physical;
        uint8_t* host;
        size_t size;
    };
    struct Mapping {
        uint32_t linear;
        uint32_t size;
        uint8_t* host;
    };

    std::vector<uint8_t> owned_;
    uint8_t* conventional_;
    std::mutex mutex_;
    std::vector<Region> regions_;
    std::vector<Mapping> mappings_;
};

} // namespace machine

// Linear-address translation of the emulated PC.
#include "machine/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace machine {

// Translates linear addresses into host pointers. Addresses in the first megabyte index one
// conventional block directly, while higher ones are searched in mappings_, which map_physical
// fills from regions that were registered with add_physical. A registered region is therefore not
// reachable through pointer until it has been mapped. The mutex guards both lists, and a range
// that neither path covers ends the process.
Memory::Memory() : owned_(conventional_size, 0), conventional_(owned_.data()) {}

Memory::Memory(uint8_t* external) : conventional_(external) {}

void* Memory::pointer(uint32_t linear, size_t bytes)
{
    // The sum is formed in 64 bits, so a range near FFFFFFFFh cannot wrap to a small value and
    // pass as conventional memory.
    if (static_cast<uint64_t>(linear) + bytes <= conventional_size)
        return conventional_ + linear;
    {
        std::lock_guard lock(mutex_);
        for (const auto& m : mappings_)
            if (linear >= m.linear && static_cast<uint64_t>(linear) + bytes <= static_cast<uint64_t>(m.linear) + m.size)
                return m.host + (linear - m.linear);
    }
    std::fprintf(stderr, "machine: access to unmapped linear address %08Xh (%zu bytes)\n", linear, bytes);
    std::abort();
}

void Memory::add_physical(uint32_t physical, uint8_t* host, size_t size)
{
    std::lock_guard lock(mutex_);
    regions_.push_back({physical, host, size});
}

void Memory::remove_physical(uint32_t physical)
{
    std::lock_guard lock(mutex_);
    std::erase_if(regions_, [&](const Region& r) { return r.physical == physical; });
    std::erase_if(mappings_, [&](const Mapping& m) { return m.linear == physical; });
}

uint32_t Memory::map_physical(uint32_t physical, uint32_t size)
{
    std::lock_guard lock(mutex_);
    for (const auto& r : regions_) {
        // The first test keeps the unsigned subtraction from wrapping, so the second compares a
        // true offset into the region.
        if (physical >= r.physical && physical - r.physical < r.size) {
            // Linear = physical: the host maps device memory one to one above 1 MB.
            size_t available = r.size - (physical - r.physical);
            // A request beyond the region's end is shortened, not refused: 8 MB asked for 1 MB
            // into a 4 MB region maps 3 MB.
            uint32_t mapped = static_cast<uint32_t>(std::min<size_t>(size, available));
            mappings_.push_back({physical, mapped, r.host + (physical - r.physical)});
            return physical;
        }
    }
    return 0;
}

bool Memory::unmap_physical(uint32_t linear)
{
    std::lock_guard lock(mutex_);
    auto it = std::find_if(mappings_.begin(), mappings_.end(), [&](const Mapping& m) { return m.linear == linear; });
    if (it == mappings_.end())
        return false;
    // One mapping goes per call, so an address mapped twice stays reachable until the second call.
    mappings_.erase(it);
    return true;
}

size_t Memory::mapping_count()
{
    std::lock_guard lock(mutex_);
    return mappings_.size();
}

void Memory::reset()
{
    std::fill(conventional_, conventional_ + conventional_size, 0);
    std::lock_guard lock(mutex_);
    mappings_.clear();
}

} // namespace machine

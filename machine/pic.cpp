// 8259A pair: initialisation words, masks, EOI and the IRR/ISR read select.
#include "machine/pic.h"

namespace machine {

namespace {
// Models two interrupt controllers as two register sets. A request set by raise waits in irr until
// acknowledge moves it to isr and returns its vector. Port accesses pick the chip by address and
// feed either the initialisation sequence or the command decoding. eligible decides for one chip,
// and eligible_master folds the slave's answer into the master, so pending and acknowledge rest on
// the same decision. The private helpers expect the caller to hold the mutex.
constexpr int cascade_input = 2;

// Bit 0 has the highest priority, so the lowest set bit wins: 28h gives 3.
int lowest_bit(uint8_t bits)
{
    for (int level = 0; level < 8; level++)
        if (bits & (1 << level))
            return level;
    return -1;
}
} // namespace

Pic::Pic(PortBus& ports)
{
    // The registers are set before the ports are claimed, because the handlers can run from then
    // on.
    reset();
    auto reader = [this](uint16_t port) -> uint8_t {
        std::lock_guard lock(mutex_);
        Chip& chip = chips_[port >= 0xA0 ? 1 : 0];
        if (port & 1)
            return chip.imr;
        return chip.read_isr ? chip.isr : chip.irr;
    };
    auto writer = [this](uint16_t port, uint8_t value) {
        std::lock_guard lock(mutex_);
        Chip& chip = chips_[port >= 0xA0 ? 1 : 0];
        if (port & 1)
            write_data(chip, value);
        else
            write_command(chip, value);
    };
    master_claim_ = ports.claim(0x20, 2, reader, writer);
    slave_claim_ = ports.claim(0xA0, 2, reader, writer);
}

void Pic::reset()
{
    std::lock_guard lock(mutex_);
    chips_[0] = Chip{};
    chips_[1] = Chip{};
    chips_[0].base = 0x08;
    chips_[1].base = 0x70;
    chips_[0].imr = static_cast<uint8_t>(~0x07); // IRQ 0, 1, 2
    chips_[1].imr = static_cast<uint8_t>(~0x03); // IRQ 8, and IRQ 9 that the BIOS passes on as IRQ 2
}

void Pic::write_command(Chip& chip, uint8_t value)
{
    // Bit 4 is tested before bit 3, so 18h starts an initialisation and is not taken as OCW3.
    if (value & 0x10) { // ICW1
        chip.imr = 0;
        chip.isr = 0;
        chip.irr = 0;
        chip.read_isr = false;
        chip.auto_eoi = false;
        chip.single = value & 0x02;
        chip.expect_icw4 = value & 0x01;
        chip.init_step = 2;
        return;
    }
    if (value & 0x08) { // OCW3
        // Without bit 1 the earlier selection stays; 0Ah selects IRR and 0Bh selects ISR.
        if ((value & 0x02) != 0)
            chip.read_isr = value & 0x01;
        return;
    }
    // OCW2: bits 7-5 select the EOI kind; rotation is not modelled.
    switch (value & 0xE0) {
    case 0x20: // non-specific EOI; ignored with nothing in service
    case 0xA0: {
        // A request must have a lower level than the one in service to interrupt it, so the lowest
        // set bit is the interrupt that started last and ends first.
        int level = lowest_bit(chip.isr);
        if (level >= 0)
            chip.isr = static_cast<uint8_t>(chip.isr & ~(1 << level));
        break;
    }
    case 0x60: // specific EOI
    case 0xE0:
        chip.isr = static_cast<uint8_t>(chip.isr & ~(1 << (value & 7)));
        break;
    default:
        break;
    }
}

void Pic::write_data(Chip& chip, uint8_t value)
{
    switch (chip.init_step) {
    case 2:
        chip.base = value & 0xF8;
        // A single chip gets no cascade word, so step 3 is skipped for it.
        chip.init_step = chip.single ? (chip.expect_icw4 ? 4 : 0) : 3;
        return;
    case 3:
        chip.init_step = chip.expect_icw4 ? 4 : 0;
        return;
    case 4:
        chip.auto_eoi = value & 0x02;
        chip.init_step = 0;
        return;
    default:
        chip.imr = value; // OCW1
    }
}

int Pic::eligible(const Chip& chip)
{
    int request = lowest_bit(static_cast<uint8_t>(chip.irr & ~chip.imr));
    if (request < 0)
        return -1;
    int serving = lowest_bit(chip.isr);
    // Equal levels block too: a request repeated while its own handler runs stays in irr until the
    // EOI.
    if (serving >= 0 && serving <= request)
        return -1;
    return request;
}

int Pic::eligible_master()
{
    // The slave's output is master input 2 while it has an eligible request.
    Chip master = chips_[0];
    // The bit goes into a copy, so the real master irr holds no stale cascade request after the
    // slave's line falls.
    if (eligible(chips_[1]) >= 0)
        master.irr |= 1 << cascade_input;
    return eligible(master);
}

void Pic::raise(int irq)
{
    std::lock_guard lock(mutex_);
    if (irq < 8) {
        chips_[0].irr |= static_cast<uint8_t>(1 << irq);
    } else {
        chips_[1].irr |= static_cast<uint8_t>(1 << (irq - 8));
    }
}

void Pic::lower(int irq)
{
    std::lock_guard lock(mutex_);
    Chip& chip = chips_[irq < 8 ? 0 : 1];
    chip.irr = static_cast<uint8_t>(chip.irr & ~(1 << (irq & 7)));
}

bool Pic::pending()
{
    std::lock_guard lock(mutex_);
    return eligible_master() >= 0;
}

int Pic::acknowledge()
{
    std::lock_guard lock(mutex_);
    int level = eligible_master();
    if (level < 0)
        return -1;
    Chip& master = chips_[0];
    // A clear bit in the real irr shows that the request came from the slave, which is therefore
    // known to have an eligible level under this same lock.
    if (level == cascade_input && (master.irr & (1 << cascade_input)) == 0) {
        Chip& slave = chips_[1];
        int slave_level = eligible(slave);
        slave.irr = static_cast<uint8_t>(slave.irr & ~(1 << slave_level));
        if (!slave.auto_eoi)
            slave.isr |= static_cast<uint8_t>(1 << slave_level);
        // The cascade input goes into service as well, so without auto EOI a slave interrupt needs
        // an EOI on both chips.
        if (!master.auto_eoi)
            master.isr |= 1 << cascade_input;
        // Base 70h and slave level 4 (IRQ 12) give vector 74h.
        return slave.base + slave_level;
    }
    master.irr = static_cast<uint8_t>(master.irr & ~(1 << level));
    if (!master.auto_eoi)
        master.isr |= static_cast<uint8_t>(1 << level);
    return master.base + level;
}

uint8_t Pic::irr(int chip)
{
    std::lock_guard lock(mutex_);
    return chips_[chip].irr;
}

uint8_t Pic::isr(int chip)
{
    std::lock_guard lock(mutex_);
    return chips_[chip].isr;
}

uint8_t Pic::imr(int chip)
{
    std::lock_guard lock(mutex_);
    return chips_[chip].imr;
}

} // namespace machine

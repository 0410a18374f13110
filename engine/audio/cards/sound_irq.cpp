// Interrupt controller masks, the vector and end-of-interrupt.
#include "audio/cards/sound_irq.h"

#include "audio/mixer.h"

// Routes the card's IRQ to the driver's handler and undoes it. Installing records the mask bytes,
// interrupt number and old vector in MixerState, and restoring writes those back, so an install
// must come first. A handler finishes through sound_end_of_interrupt, which chooses the
// controllers to acknowledge from the same IRQ number.
uint16_t sound_data_selector = 0;

namespace {
constexpr uint16_t master_command = 0x20, master_mask = 0x21;
constexpr uint16_t slave_command = 0xA0, slave_mask = 0xA1;
constexpr uint8_t end_of_interrupt = 0x20;
constexpr uint8_t read_in_service = 0x0B;
constexpr int cascade_bit = 2;
} // namespace

void sound_irq_install(InterruptHandler handler)
{
    MixerState.handler = handler;
    sound_data_selector = data_selector();
    MixerState.saved_masks[0] = inp8(master_mask);
    MixerState.saved_masks[1] = inp8(slave_mask);
    disable_interrupts();
    const int irq = MixerState.irq;
    if (irq < 8) {
        // A clear mask bit lets the line through: for IRQ 5 a mask of 0xFF becomes 0xDF.
        outp8(master_mask, static_cast<uint8_t>(MixerState.saved_masks[0] & ~(1 << irq)));
        MixerState.interrupt_number = irq + 8;
    } else {
        outp8(master_mask, static_cast<uint8_t>(MixerState.saved_masks[0] & ~(1 << cascade_bit)));
        outp8(slave_mask, static_cast<uint8_t>(MixerState.saved_masks[1] & ~(1 << (irq - 8))));
        // The slave's vectors start at 0x70, so IRQ 10 gives 0x72.
        MixerState.interrupt_number = irq + 0x68;
    }
    MixerState.old_handler = get_vector(MixerState.interrupt_number);
    set_vector(MixerState.interrupt_number, code_address(handler));
    enable_interrupts();
}

void sound_irq_restore()
{
    disable_interrupts();
    outp8(master_mask, MixerState.saved_masks[0]);
    outp8(slave_mask, MixerState.saved_masks[1]);
    set_vector(MixerState.interrupt_number, MixerState.old_handler);
    enable_interrupts();
}

void sound_end_of_interrupt()
{
    MixerState.interrupt_count.fetch_add(1);
    if (MixerState.irq < 8) {
        outp8(master_command, end_of_interrupt);
        return;
    }
    outp8(slave_command, end_of_interrupt);
    // After this command the slave's port reads back its in-service bits. While one is set, the
    // master's cascade input must stay unacknowledged.
    outp8(slave_command, read_in_service);
    if (inp8(slave_command) == 0)
        outp8(master_command, end_of_interrupt);
}

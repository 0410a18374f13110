// Timer interrupt handler, its installation and the keyboard poll.
#include "core/timer.h"

#include "core/fatal.h"
#include "core/locked_regions.h"
#include "core/settings.h"
#include "platform/platform.h"

std::atomic<uint32_t>* FrameClock = static_cast<std::atomic<uint32_t>*>(linear_pointer(0x46C, 4));

static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free,
              "the frame clock is the plain 32-bit BIOS word");

namespace {
constexpr int timer_vector = 8;
constexpr uint16_t pit_control = 0x43, pit_counter0 = 0x40, pic_command = 0x20;
constexpr uint8_t counter0_rate_generator = 0x34; // counter 0, LSB then MSB, mode 2, binary
constexpr uint8_t end_of_interrupt = 0x20;

// Handler state, locked while installed.
void (*tickcallback)() = nullptr;
uint16_t tickstep = 0;
uint16_t tickaccumulator = 0;
uint16_t handlerdata = 0;
FarPtr oldhandler;

void timerhandler()
{
    (void)handlerdata; // the flat model's data selector: nothing to load
    enable_interrupts();
    // Acknowledged before the callback, so the interrupt controller can deliver further interrupts
    // while a long callback runs.
    outp8(pic_command, end_of_interrupt);
    tickcallback();
    // The sum is wider than 16 bits so that the carry shows: with a step of 0x8000 every second
    // interrupt reaches 0x10000 and is passed on, which keeps the BIOS clock at its usual pace.
    unsigned sum = static_cast<unsigned>(tickaccumulator) + tickstep;
    tickaccumulator = static_cast<uint16_t>(sum);
    if (sum > 0xFFFF)
        chain_to(oldhandler);
}

// Whatever the handler itself touches belongs in this table, since a page fault inside the
// interrupt could not be served reliably. The callback's own code and data are not covered.
const LockedRegion locked_regions[] = {
    routine_region(timerhandler),   object_region(tickstep),    object_region(tickcallback),
    object_region(tickaccumulator), object_region(handlerdata), object_region(oldhandler),
};

void program_counter0(uint16_t divisor)
{
    outp8(pit_control, counter0_rate_generator);
    outp8(pit_counter0, static_cast<uint8_t>(divisor));
    outp8(pit_counter0, static_cast<uint8_t>(divisor >> 8));
}
} // namespace

int hooktimer(uint16_t divisor, void (*callback)())
{
    if (EngineSettings.timerhooked)
        return 1;
    if (!lock_regions(locked_regions))
        return 0; // install nothing, keep nothing locked
    // The handler's state is complete before the vector changes, because the first interrupt may
    // follow at once.
    tickcallback = callback;
    tickstep = divisor;
    tickaccumulator = 0;
    handlerdata = data_selector();
    oldhandler = get_vector(timer_vector);

    disable_interrupts();
    set_vector(timer_vector, code_address(timerhandler));
    program_counter0(divisor);
    enable_interrupts();

    EngineSettings.timerhooked = 1;
    onfatal(unhooktimer);
    return 1;
}

void unhooktimer()
{
    if (!EngineSettings.timerhooked)
        return;
    disable_interrupts();
    set_vector(timer_vector, oldhandler);
    program_counter0(0); // 65536: the BIOS rate of 18.2 Hz
    enable_interrupts();
    // Unlocked only after the old vector is back, when no new interrupt can enter the handler.
    unlock_regions(locked_regions);
    EngineSettings.timerhooked = 0;
}

void settimerrate(uint8_t a)
{
    // The same byte serves as low and high half: a = 0x40 gives 0x4040 = 16448, about 72.5
    // interrupts a second.
    outp8(pit_control, counter0_rate_generator);
    outp8(pit_counter0, a);
    outp8(pit_counter0, a);
}

int keywaiting() { return dos_keywaiting(); }

// The timer interrupt and the frame clock. The engine's handler on interrupt 8
// (IRQ 0) calls the tick callback on every interrupt and passes the carries of
// a 16-bit accumulator, stepping by the divisor given at installation, on to
// the BIOS handler, which advances the BIOS tick count: the frame clock.
#pragma once

#include <atomic>
#include <cstdint>

// The BIOS tick count at linear 46Ch. The productions read it once a frame and
// write 0 at every scene start, each a single 32-bit access.
extern std::atomic<uint32_t>* FrameClock;

// Installs the handler and programs the timer with `divisor` (mode 2). Returns
// 1 when installed or already installed, 0 when a memory lock failed (then
// nothing is installed). Registers unhooktimer as a fatal-exit undo step.
int hooktimer(uint16_t divisor, void (*callback)());

// Puts the previous handler back, restores the standard rate (divisor 65536)
// and unlocks the memory; does nothing when the handler is not installed.
void unhooktimer();

// Reprograms the timer with the divisor a x 257; the handler keeps its step.
void settimerrate(uint8_t a);

// Nonzero while a key is waiting (DOS int 21h 0Bh); the key is never read.
int keywaiting();

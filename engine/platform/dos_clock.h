// A clock of the DOS door that the program's own timer settings cannot move:
// the real-time clock's periodic interrupt (IRQ 8) counted at 1024 Hz. Used
// for the frame log; the engine's frame clock (the BIOS tick) is reset and
// sped up by the productions themselves.
#pragma once

// Starts counting (hooks IRQ 8 until the program exits).
void dos_clock_start();
// Seconds since dos_clock_start.
double dos_clock_seconds();

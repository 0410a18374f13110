// The fatal-exit path: every stop of the engine ends here. Before the program
// exits, whatever it changed on the machine is put back (timer vector and rate,
// sound output, text mode), so a failure never leaves the PC half set up.
#pragma once

// Register an undo step for machine state a subsystem has just changed; steps
// run newest first on a fatal exit. Registering the same step twice keeps one.
void onfatal(void (*restore)());

// Switch the display to BIOS text mode 3 (int 10h AX=0003h through DPMI).
void textmode();

// Run the undo steps, return to text mode and end the program with `code`.
[[noreturn]] void fatalexit(int code);

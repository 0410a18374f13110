// What the host offers, for the defaults of MACHINE_VIDEO and MACHINE_AUDIO.
#pragma once

namespace machine {

// A graphical display to open a window on (X11 or Wayland).
bool display_available();
// An audio output device; probed only when MACHINE_AUDIO is unset.
bool audio_available();

} // namespace machine

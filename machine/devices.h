// Where device families join the machine at boot.
#pragma once

namespace machine {

class Machine;

// Creates the devices that `machine.config()` asks for (video, sound).
void install_devices(Machine& machine);

} // namespace machine

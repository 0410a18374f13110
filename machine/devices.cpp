// Device families install themselves through one function each.
#include "machine/devices.h"

#include "machine/machine.h"
#include "machine/sound_install.h"
#include "machine/video/install.h"

namespace machine {

void install_devices(Machine& machine)
{
    install_video(machine);
    install_sound(machine);
}

} // namespace machine

// Device families install themselves through one function each; a family
// whose header is not in the tree yet is simply absent from the machine.
#include "machine/devices.h"

#include "machine/machine.h"

#if __has_include("machine/video/install.h")
#include "machine/video/install.h"
#define MACHINE_HAS_VIDEO 1
#endif
#if __has_include("machine/sound_install.h")
#include "machine/sound_install.h"
#define MACHINE_HAS_SOUND 1
#endif

namespace machine {

void install_devices([[maybe_unused]] Machine& machine)
{
#ifdef MACHINE_HAS_VIDEO
    install_video(machine);
#endif
#ifdef MACHINE_HAS_SOUND
    install_sound(machine);
#endif
}

} // namespace machine

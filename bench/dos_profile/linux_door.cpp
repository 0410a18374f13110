// The platform door for profiling the DOS build's own object files as a Linux
// i386 program: memory below 1 MB is an array, the files are the host's,
// ports read 0 and DPMI calls fail. Enough for SCENEFRM, which draws frames
// without a display, a card or a timer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

uint8_t lowmemory[0x110000];
std::string tail;

} // namespace

uint8_t inp8(uint16_t) { return 0; }
void outp8(uint16_t, uint8_t) {}
uint16_t inp16(uint16_t) { return 0; }
void outp16(uint16_t, uint16_t) {}
void disable_interrupts() {}
void enable_interrupts() {}
FarPtr get_vector(int) { return {}; }
void set_vector(int, FarPtr) {}
FarPtr code_address(InterruptHandler) { return {}; }
void chain_to(FarPtr) {}
uint16_t data_selector() { return 0; }
void dpmi(DpmiRegs& regs) { regs.carry = true; }
bool dpmi_lock(const void*, size_t) { return true; }
void dpmi_unlock(const void*, size_t) {}

void* linear_pointer(uint32_t linear, size_t bytes)
{
    if (linear > sizeof lowmemory || bytes > sizeof lowmemory - linear) {
        std::fprintf(stderr, "linux_door: linear %#x (%zu bytes) is not below 1 MB\n", linear, bytes);
        std::exit(3);
    }
    return lowmemory + linear;
}

void dos_write(const char* bytes, size_t count) { std::fwrite(bytes, 1, count, stdout); }
int dos_keywaiting() { return 0; }
int dos_readchar() { return 0; }
void dos_exit(int code) { std::exit(code); }
const char* dos_getenv(const char* name) { return std::getenv(name); }
const char* dos_command_tail() { return tail.c_str(); }
void frame_complete() {}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
        tail += (i > 1 ? " " : "") + std::string(argv[i]);
    return program_main();
}

// The DOS start-up sets the x87 to 53-bit precision; the runtime's x87 paths
// (fsqrt, frndint, fscale) are tested under the same control word.
namespace {

struct DoublePrecision {
    DoublePrecision()
    {
        const unsigned short control = 0x027F;
        __asm__ volatile("fldcw %0" : : "m"(control));
    }
} double_precision;

} // namespace

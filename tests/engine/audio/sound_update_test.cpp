// The ring refill: which regions sound_update mixes, its guards, the output
// conversion through the clip table and the ring format.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/mixer.h"
#include "test_device.h"

namespace {

using test_device::make_sample16;
using test_device::unwritten;

// The channel plays at the ring's own rate, so one 4-byte stereo ring frame uses up one 2-byte
// sample. The tests rely on this to check the channel position against the number of ring bytes
// mixed.
class SoundUpdate : public MixerTest {
protected:
    void SetUp() override
    {
        // The base has to run first: starting the test device silences every channel and would
        // drop a sample already playing.
        MixerTest::SetUp();
        // A loud constant sample on channel 0, so that every mixed byte differs
        // from the ring's initial contents.
        sample = make_sample16(std::vector<int16_t>(44100, 16000));
        // The checks need both bytes of each output word to differ from the unwritten marker, so
        // another amplitude, volume or panning has to be checked against 0xA5.
        channel_play(sample.get(), 0, 44100, 64, 128);
    }
    // True when ring bytes [from, to) are all still unwritten.
    static bool untouched(uint32_t from, uint32_t to)
    {
        auto& ring = test_device::ring();
        return std::all_of(ring.begin() + from, ring.begin() + to, [](uint8_t b) { return b == unwritten; });
    }
    // Stricter than the negation of untouched: a single unmixed byte in the range makes it false,
    // so a partly mixed range fails both checks.
    static bool written(uint32_t from, uint32_t to)
    {
        auto& ring = test_device::ring();
        return std::none_of(ring.begin() + from, ring.begin() + to, [](uint8_t b) { return b == unwritten; });
    }

    // Channel 0 reads from this memory, so it has to outlive the mixing. It is freed with the
    // fixture object, after TearDown has stopped the mixer.
    test_device::SamplePtr sample;
};

TEST_F(SoundUpdate, RingIsOneTwentiethOfASecond)
{
    // 44100 frames of 4 bytes give 8820 bytes for a twentieth of a second, and the mask of -32
    // rounds that down to 8800.
    EXPECT_EQ(MixerState.ring_size, 8800u);
    EXPECT_EQ(MixerState.bytes_per_frame, 4);
    EXPECT_EQ(MixerState.alignment_mask, -32);
}

// Equal positions count as nothing played, not as a full lap of the ring. The channel must not
// advance either.
TEST_F(SoundUpdate, EqualPositionsMixNothing)
{
    MixerState.last_write = 640;
    test_device::set_position(640);
    sound_update();
    EXPECT_TRUE(untouched(0, MixerState.ring_size + test_device::guard_bytes));
    EXPECT_EQ(sound_channels[0].position, sample->data);
}

TEST_F(SoundUpdate, MixesWhatTheCardHasPlayed)
{
    MixerState.last_write = 320;
    test_device::set_position(1000); // aligned down to 992
    sound_update();
    EXPECT_TRUE(untouched(0, 320));
    EXPECT_TRUE(written(320, 992));
    EXPECT_TRUE(untouched(992, MixerState.ring_size + test_device::guard_bytes));
    // The 8 bytes between 992 and 1000 stay due: last_write holds the aligned position, so the
    // next update starts there.
    EXPECT_EQ(MixerState.last_write, 992u);
    // 672 ring bytes are 168 frames, which is 336 bytes of the 16-bit sample.
    EXPECT_EQ(sound_channels[0].position, sample->data + 2 * (992 - 320) / 4);
}

// A position below last_write means the card has wrapped. With the position at 0 the head region
// is empty, and the guard bytes show that the tail stops at the ring's end.
TEST_F(SoundUpdate, WrapToPositionZeroMixesOnlyTheTail)
{
    uint32_t size = MixerState.ring_size;
    MixerState.last_write = size - 320;
    test_device::set_position(0);
    sound_update();
    EXPECT_TRUE(untouched(0, size - 320));
    EXPECT_TRUE(written(size - 320, size));
    EXPECT_TRUE(untouched(size, size + test_device::guard_bytes));
    EXPECT_EQ(MixerState.last_write, 0u);
    EXPECT_EQ(sound_channels[0].position, sample->data + 2 * 80);
}

TEST_F(SoundUpdate, WrapMixesTailThenHead)
{
    uint32_t size = MixerState.ring_size;
    MixerState.last_write = size - 320;
    test_device::set_position(128);
    sound_update();
    EXPECT_TRUE(written(0, 128));
    EXPECT_TRUE(untouched(128, size - 320));
    EXPECT_TRUE(written(size - 320, size));
    EXPECT_EQ(MixerState.last_write, 128u);
    // The head continues where the tail left off: 80 + 32 frames.
    EXPECT_EQ(sound_channels[0].position, sample->data + 2 * 112);
}

TEST_F(SoundUpdate, DoesNothingUnlessRunning)
{
    // The position differs from last_write, so a call that got past the guards would leave marks
    // in the ring.
    test_device::set_position(640);
    MixerState.initialised.store(false);
    sound_update();
    // Set back before the second call, so that the device type alone has to stop it.
    MixerState.initialised.store(true);
    MixerState.device_type = DeviceType::none;
    sound_update();
    EXPECT_TRUE(untouched(0, MixerState.ring_size));
    EXPECT_EQ(MixerState.last_write, 0u);
}

int nested_reads = 0;
uint32_t nested_position()
{
    nested_reads++;
    // This runs while the outer update holds in_update. Without that guard the inner call would
    // read the position again and recurse without end.
    sound_update(); // as if the timer fired again while the update runs
    return 64;
}

TEST_F(SoundUpdate, NestedCallReturnsAtOnce)
{
    nested_reads = 0;
    MixerState.play_position = nested_position;
    sound_update();
    EXPECT_EQ(nested_reads, 1);
    EXPECT_EQ(MixerState.last_write, 64u);
    EXPECT_EQ(MixerState.in_update.load(), 0);
    // The position still equals last_write, so nothing is mixed, but reading it a second time
    // proves that the call got past the guard.
    sound_update(); // the guard was released
    EXPECT_EQ(nested_reads, 2);
}

int device_updates = 0;
void count_device_update() { device_updates++; }

// The device type is still Sound Blaster 16 here, so it is the non-null hook that takes over. The
// position of 640 would otherwise cause mixing and move last_write.
TEST_F(SoundUpdate, DeviceUpdateReplacesTheRingBookkeeping)
{
    device_updates = 0;
    MixerState.ultrasound_update = count_device_update;
    test_device::set_position(640);
    sound_update();
    EXPECT_EQ(device_updates, 1);
    EXPECT_TRUE(untouched(0, MixerState.ring_size));
    EXPECT_EQ(MixerState.last_write, 0u);
}

using MixOutput = MixerTest;
using RingFormat = MixerTest;
using MixerTables = MixerTest;

// Output conversion: each accumulator through the clip table (4x, clamped on
// the low 16 bits).
TEST_F(MixOutput, FourFullScaleChannelsReachFullScaleAndAFifthClips)
{
    struct Case {
        int16_t value;
        int channels;
        int16_t expected;
    };
    // At volume 64 a channel adds value >> 4. For 32767 that is 2047, so one channel gives 4 *
    // 2047 = 8188 and four give 32752. Five would give 40940 and are clamped to 32767. On the
    // negative side four channels land exactly on -32768.
    const Case cases[] = {
        {-32768, 1, -8192}, {-32768, 4, -32768}, {-32768, 5, -32768},
        {32767, 1, 8188},   {32767, 4, 32752},   {32767, 5, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels of " << c.value);
        // Restarting for each case also clears the channels of the case before, whose sample was
        // freed at the end of its loop pass.
        test_device::start(44100, mix_16bit_mono, MixQuality::normal);
        auto sample = make_sample16(std::vector<int16_t>(64, c.value));
        for (int ch = 0; ch < c.channels; ch++)
            channel_play(sample.get(), static_cast<uint32_t>(ch), 44100, 64, 128);
        // The length is in bytes: 16 bytes are 8 mono frames of 16 bits.
        mix_region(MixerState.ring, 16);
        for (uint32_t i = 0; i < 8; i++)
            EXPECT_EQ(test_device::sample16(i), c.expected);
    }
}

TEST_F(MixOutput, EightBitOutputIsUnsigned)
{
    test_device::start(44100, mix_8bit_stereo, MixQuality::normal);
    // The values around zero show the rounding: -16 becomes -2, then -8 >> 8 = -1, so 127, while
    // 15 and 16 both stay at 128. At the top, 32767 becomes 4095, then 16380 >> 8 = 63, so 191.
    auto sample = make_sample16({-32768, -16, 0, 15, 16, 1024, 8191, 32767});
    channel_play(sample.get(), 0, 44100, 64, 0); // row 128: v >> 3 on the left only
    mix_region(MixerState.ring, 16);
    // left: (4 * (v >> 3)) >> 8, plus 128; right: silence, 128
    const uint8_t left[] = {64, 127, 128, 128, 128, 130, 143, 191};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(test_device::ring()[2 * i], left[i]) << "frame " << i;
        EXPECT_EQ(test_device::ring()[2 * i + 1], 128) << "frame " << i;
    }
}

TEST_F(MixOutput, UltraSoundStereoWritesTwoMonoRuns)
{
    test_device::start(44100, mix_16bit_stereo, MixQuality::normal);
    MixerState.device_type = DeviceType::ultrasound;
    // The format has to be worked out again after the device type changes: the coarser UltraSound
    // mask shrinks the ring from 8800 to 8768 bytes.
    sound_ring_format();
    // The right run starts 32 bytes after the middle, at 4384 + 32 = 4416, and so ends 32 bytes
    // past ring_size. The test device's own ring has no room for this plus a full guard.
    std::vector<uint8_t> ring(MixerState.ring_size + 64 + test_device::guard_bytes, unwritten);
    MixerState.ring = ring.data();
    auto left = make_sample16(std::vector<int16_t>(64, 1024));
    auto right = make_sample16(std::vector<int16_t>(64, -2048));
    channel_play(left.get(), 0, 44100, 64, 0);
    channel_play(right.get(), 1, 44100, 64, 255);
    uint32_t half = MixerState.ring_size / 2;
    // The pointer and length describe both runs together: 64 bytes are 16 stereo frames, so 32
    // bytes go to each run at the same offset within it.
    mix_region(ring.data() + 64, 64); // 16 frames from run offset 64
    auto word = [&](uint32_t byte) {
        int16_t value;
        std::memcpy(&value, ring.data() + byte, 2);
        return value;
    };
    for (uint32_t i = 0; i < 16; i++) {
        // Each side hears one channel at v >> 3: 1024 gives 128 and -2048 gives -256, before the
        // factor 4 of the clip table.
        EXPECT_EQ(word(64 + 2 * i), 4 * 128) << "left " << i;
        EXPECT_EQ(word(half + 32 + 64 + 2 * i), -4 * 256) << "right " << i;
    }
    // These bytes lie directly before and after the two written runs, so a run that starts early
    // or is too long shows up here.
    EXPECT_EQ(ring[62], unwritten);
    EXPECT_EQ(ring[64 + 32], unwritten);
    EXPECT_EQ(ring[half + 32 + 62], unwritten);
    EXPECT_EQ(ring[half + 32 + 64 + 32], unwritten);
}

struct RingCase {
    uint32_t rate;
    uint8_t mode;
    DeviceType device;
    uint8_t bytes_per_frame;
    int32_t mask;
    uint32_t size;
};

// The size is rate * bytes per frame / 20, rounded down by the mask and kept within 512 to 65472.
// For 22050 Hz 8-bit stereo, 2205 becomes 2192 with the mask -16. The mask is minus eight frames
// for the Sound Blasters and -64 for the UltraSound whatever the mode.
TEST_F(RingFormat, SizeFromRateAndMode)
{
    const RingCase cases[] = {
        {44100, mix_16bit_stereo, DeviceType::sound_blaster_16, 4, -32, 8800},
        {44100, mix_8bit_mono, DeviceType::sound_blaster_16, 1, -8, 2200},
        {22050, mix_8bit_stereo, DeviceType::sound_blaster_pro, 2, -16, 2192},
        {21739, mix_8bit_mono, DeviceType::sound_blaster, 1, -8, 1080},
        {5000, mix_8bit_mono, DeviceType::sound_blaster, 1, -8, 512},  // raised to 512
        {5000, mix_16bit_stereo, DeviceType::sound_blaster_16, 4, -32, 992},
        {44100, mix_16bit_stereo, DeviceType::ultrasound, 4, -64, 8768},
        {5081, mix_8bit_mono, DeviceType::ultrasound, 1, -64, 512},
        {1000000, mix_16bit_stereo, DeviceType::sound_blaster_16, 4, -32, 65472}, // lowered to 65472
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, mode " << int(c.mode));
        MixerState.mixing_rate = c.rate;
        MixerState.mix_mode = c.mode;
        MixerState.device_type = c.device;
        // ring_size can now exceed the buffer the test device allocated, so nothing may be mixed
        // after this call.
        sound_ring_format();
        EXPECT_EQ(MixerState.bytes_per_frame, c.bytes_per_frame);
        EXPECT_EQ(MixerState.alignment_mask, c.mask);
        EXPECT_EQ(MixerState.ring_size, c.size);
    }
}

// The row is the volume and the column a sample byte read as signed; an entry is their product >>
// 2. Row 64 with 0x80 gives 64 * -128 / 4 = -2048.
TEST_F(MixerTables, VolumeTableIsAlignedAndScaled)
{
    MixerState.mix_mode = mix_16bit_stereo;
    ASSERT_TRUE(sound_build_tables());
    auto table = MixerState.volume_table;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % 1024, 0u);
    EXPECT_EQ(table[64][127], 2032);
    EXPECT_EQ(table[64][0x80], -2048);
    EXPECT_EQ(table[255][0x80], -8160);
    EXPECT_EQ(table[255][0x7F], 8096);
    EXPECT_EQ(table[3][0xFF], -1); // -3 >> 2 rounds toward minus infinity
    EXPECT_EQ(table[1][0x01], 0);
    EXPECT_EQ(table[0][0x80], 0);
}

TEST_F(MixerTables, ClipTableFollowsTheOutputWidth)
{
    struct Case {
        uint16_t index;
        int16_t sixteen;
        uint8_t eight;
    };
    // The index is the low 16 bits of a signed accumulator. 0x1FFF is 8191 and gives 32764, just
    // inside the range; 0x2000 would give 32768 and is clamped. The 8-bit entry is the clamped
    // value >> 8, plus 128: 0xFF00 is -256, which gives -1024, then -4, then 124.
    const Case cases[] = {
        {0x0000, 0, 128},       {0x0001, 4, 128},      {0xFFFF, -4, 127},    {0x0040, 256, 129},
        {0x1FFF, 32764, 255},   {0x2000, 32767, 255},  {0x7FFF, 32767, 255}, {0x8000, -32768, 0},
        {0xE000, -32768, 0},    {0xDFFF, -32768, 0},   {0xE001, -32764, 0},  {0xFF00, -1024, 124},
    };
    MixerState.mix_mode = mix_16bit_stereo;
    ASSERT_TRUE(sound_build_tables());
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<const int16_t*>(MixerState.clip_table)[c.index], c.sixteen) << std::hex << c.index;
    // The mode decides the element type of clip_table, so the tables are rebuilt before the
    // pointer is read as bytes.
    MixerState.mix_mode = mix_8bit_mono;
    ASSERT_TRUE(sound_build_tables());
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<const uint8_t*>(MixerState.clip_table)[c.index], c.eight) << std::hex << c.index;
}

TEST_F(MixerTables, RebuildingKeepsTheChannels)
{
    ASSERT_TRUE(sound_build_tables());
    sound_channels[9].master_volume = 10;
    sound_channels[9].mode.store(sample_on);
    ASSERT_TRUE(sound_build_tables());
    EXPECT_EQ(sound_channels[9].master_volume, 10);
    EXPECT_EQ(sound_channels[9].mode.load(), sample_on);
    // The channel was marked as playing without a sample, so it is silenced again before anything
    // can mix it.
    sound_channels[9].mode.store(0);
    sound_channels[9].master_volume = 64;
}

// The tables are allocated once per run, so this runs in a fresh process
// (the threadsafe death test style re-executes the test binary).
using MixerFirstBuild = support::MachineTest;

// The fixture is the plain MachineTest because MixerTest builds the tables in its SetUp, which
// would leave no first build to fail. The child's exit code tells what went wrong: 3 for tables
// already built, 1 for a failed build that kept its memory or reported success, 2 for a wrong
// later build, 0 for a pass.
TEST_F(MixerFirstBuild, FailureFreesWhatItGotAndALaterBuildResetsTheChannels)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (MixerState.tables_built)
                _exit(3);
            auto before = pc().dpmi.locked_regions();
            pc().dpmi.fail_locks_after(2); // the third of the three blocks fails
            bool failed = !sound_build_tables() && !MixerState.tables_built && pc().dpmi.locked_regions() == before;
            pc().dpmi.fail_locks_after(-1);
            sound_channels[3].mode.store(sample_on);
            sound_channels[3].master_volume = 7;
            bool built = sound_build_tables() && MixerState.tables_built && sound_channels[3].mode.load() == 0 &&
                         sound_channels[3].master_volume == 64 && pc().dpmi.locked_regions().size() == before.size() + 3;
            _exit(failed ? (built ? 0 : 2) : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

// The main production's scene arithmetic: effect amounts from the phase and
// the three index rules, including the cases that would divide by zero.
#include <gtest/gtest.h>

#include "scene/scene.h"
#include "tarnis/sceneloop.h"

namespace {

TEST(EffectAmounts, AtPhases100And4)
{
    struct Case {
        float phase;
        int32_t smoke, credits, doctor;
    };
    for (Case c : {Case{100.0f, 107, 174, -24}, Case{4.0f, 142, 70, 17}}) {
        SCOPED_TRACE(c.phase);
        EXPECT_EQ(smokeamount(c.phase), c.smoke);
        EXPECT_EQ(creditsamount(c.phase), c.credits);
        EXPECT_EQ(doctorshift(c.phase), c.doctor);
    }
}

TEST(EffectAmounts, StayInTheirRanges)
{
    int32_t smoke_lo = 1000, smoke_hi = -1000, credits_lo = 1000, credits_hi = -1000;
    for (float phase = 0; phase < 2000; phase += 1.0f) {
        smoke_lo = std::min(smoke_lo, smokeamount(phase));
        smoke_hi = std::max(smoke_hi, smokeamount(phase));
        credits_lo = std::min(credits_lo, creditsamount(phase));
        credits_hi = std::max(credits_hi, creditsamount(phase));
        EXPECT_LE(std::abs(doctorshift(phase)), 128);
    }
    EXPECT_EQ(smoke_lo, 18);
    EXPECT_GE(smoke_hi, 237);
    EXPECT_LE(smoke_hi, 238);
    // Scene 3 goes below the crossfade's range (the crossfade clamps it).
    EXPECT_GE(credits_lo, -2);
    EXPECT_LE(credits_lo, -1);
    EXPECT_GE(credits_hi, 177);
    EXPECT_LE(credits_hi, 178);
}

TEST(TrackIndex, Rules)
{
    struct Case {
        IndexRule rule;
        int32_t t, window, frames, expected;
    };
    const Case cases[] = {
        {IndexRule::cyclic, 0, 0, 900, 0},
        {IndexRule::cyclic, 899, 0, 900, 899},
        {IndexRule::cyclic, 900, 0, 900, 0},   // wraps at the frame count
        {IndexRule::cyclic, 5, 0, 0, 0},       // a track of no frames: index 0, no division
        {IndexRule::windowed, 499, 500, 600, 499},
        {IndexRule::windowed, 500, 500, 600, 0},
        {IndexRule::windowed, 450, 500, 300, 299}, // shorter track: stays on the last frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t << " frames=" << c.frames);
        EXPECT_EQ(trackindex(c.rule, c.t, c.window, c.frames), c.expected);
    }
}

TEST(TrackIndex, JitteredUsesOneFreshRandomValuePerFrame)
{
    seedrandom(1234);
    int32_t draws[64];
    for (int32_t& r : draws)
        r = nextrandom();
    seedrandom(1234);
    for (int32_t r : draws) {
        int32_t t = 150;
        int32_t expected = r > 0 ? (t % r) % 400 : 0;
        EXPECT_EQ(trackindex(IndexRule::jittered, t, 400, 1000), std::min(expected, 999));
    }
}

} // namespace

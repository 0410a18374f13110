// A fresh stepped machine with the soundtrack player's state back at program
// start: EngineSettings' player fields at their defaults, no file, no
// soundtrack samples, the decoder closed.
#pragma once

#include "audio/smpg/smpg.h"
#include "core/settings.h"
#include "core/timer.h"
#include "support/machine_harness.h"

inline void reset_soundtrack_player()
{
    smpg_close_stream();
    smpg_free_file();
    sample_free(SmpgOutput.left);
    sample_free(SmpgOutput.right);
    sample_free(SmpgOutput.mono);
    SmpgOutput = SmpgOutputRecord{};
    EngineSettingsRecord defaults;
    EngineSettings.mp3channels = defaults.mp3channels;
    EngineSettings.mp3downsample = defaults.mp3downsample;
    EngineSettings.mp3eightbit = defaults.mp3eightbit;
    EngineSettings.mp3code = defaults.mp3code;
    EngineSettings.stereo = defaults.stereo;
    EngineSettings.streamframes = defaults.streamframes;
    EngineSettings.decoded = defaults.decoded;
    EngineSettings.tickparity = defaults.tickparity;
}

class SmpgTest : public support::MachineTest {
protected:
    void SetUp() override
    {
        support::MachineTest::SetUp();
        reset_soundtrack_player();
    }
    void TearDown() override
    {
        unhooktimer();
        reset_soundtrack_player(); // frees the samples while their locks are on this machine
    }
};

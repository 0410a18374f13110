// Display tests on a fresh stepped machine: vmode.cfg files in a scratch
// folder, the display records reset around each test, and the picture the
// video card shows read back as RGB.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings.h"
#include "display/display.h"
#include "machine/video/install.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

namespace display_test {

// The 17 bytes of a vmode.cfg.
inline std::string vmode_bytes(int32_t mode, int32_t width, int32_t height, int32_t bpp, uint8_t emulation)
{
    std::string bytes;
    for (int32_t field : {mode, width, height, bpp})
        for (int i = 0; i < 4; i++)
            bytes += char(uint32_t(field) >> (8 * i) & 0xFF);
    bytes += char(emulation);
    return bytes;
}

class DisplayTest : public support::MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        DisplayState = DisplayStateRecord{};
        EngineSettings = EngineSettingsRecord{};
    }

    void TearDown() override
    {
        vbefreeblocks(); // the VBE blocks belong to this machine's DOS memory
        std::free(DisplayState.emulationbuffer);
        DisplayState = DisplayStateRecord{};
        EngineSettings = EngineSettingsRecord{};
    }

    // Writes `bytes` as a file of the scratch folder; returns its path.
    std::string write_file(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder_.file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string write_vmode(int32_t mode, int32_t width, int32_t height, int32_t bpp, uint8_t emulation)
    {
        return write_file("vmode.cfg", vmode_bytes(mode, width, height, bpp, emulation));
    }

    std::filesystem::path folder() const { return folder_.path(); }

    machine::VideoSystem& video() { return *machine::installed_video(pc()); }

    machine::VideoFrame screen()
    {
        machine::VideoFrame frame;
        video().card().snapshot(frame);
        return frame;
    }

private:
    support::TempDir folder_;
};

} // namespace display_test

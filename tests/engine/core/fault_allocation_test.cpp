// Allocation failures at start-up: every heap block of the scene tables, the
// render lists and the doubling buffer, made to fail one at a time in a child.
// Each stop must print its message, exit with code 1 and give the machine
// back (text mode, the BIOS's timer) before it ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/timer.h"
#include "display/display.h"
#include "fault_machine.h"
#include "scene/renderlist.h"
#include "scene/scene.h"
#include "support/calloc_hook.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

namespace {

void put32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string write_bytes(const support::TempDir& folder, const char* name, const std::string& bytes)
{
    const std::string path = folder.file(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

// One object of three points and one triangle.
std::string one_object_scene()
{
    std::string bytes = "Zo2-File.3D-OBJ";
    bytes += '\x01';
    bytes += 'o';
    bytes += '\0'; // no mapping
    put32(bytes, 0); // one triangle
    put32(bytes, 2); // three points
    for (int i = 0; i < 9; i++)
        put32(bytes, 0x3F800000u); // 1.0f
    for (uint32_t point : {0u, 1u, 2u})
        put32(bytes, point);
    return bytes;
}

std::string two_frame_track()
{
    std::string bytes = "TJA-File.";
    put32(bytes, 2);
    bytes.append(2 * 28, '\0');
    return bytes;
}

void no_callback() {}

const std::string vga_lines = "\xFE Initializing VEDA engine 32 (software emulation)\n"
                              "\xFE VGA mode: 19 320x200x8 \n";

struct Stage {
    const char* name;
    // Where the production is when it makes these allocations: set up the
    // display and hook the timer (the later scenes load after the show started)?
    bool show_running;
    std::function<void(const support::TempDir&)> allocate;
    std::vector<int> codes; // memerror code of each allocation in turn
};

class AllocationFaultTest : public support::MachineTest {
protected:
    void SetUp() override
    {
        support::MachineTest::SetUp();
        fault::reset_display_records();
        freelist3d();
    }
    void TearDown() override
    {
        freescene();
        for (int t = 0; t < maxtracks; t++)
            freetrack(t);
        freelist3d();
        fault::reset_display_records();
    }

    support::ChildResult run_failing(const Stage& stage, int passes)
    {
        return support::run_in_child([&] {
            if (stage.show_running) {
                initdisplay(fault::write_vmode(folder, 19, 320, 200, 8, 0).c_str());
                hooktimer(13240, no_callback);
            }
            fault::report_machine_at_exit();
            calloc_hook::fail_after(passes);
            stage.allocate(folder);
        });
    }

    support::TempDir folder;
};

TEST_F(AllocationFaultTest, EveryAllocationStopsWithItsCodeAndGivesTheMachineBack)
{
    const Stage stages[] = {
        {"object arrays of a later scene", true,
         [](const support::TempDir& f) { read32dfile(write_bytes(f, "scene.32d", one_object_scene()).c_str()); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"track arrays of a later scene", true,
         [](const support::TempDir& f) { readtjafile(write_bytes(f, "scene.tja", two_frame_track()).c_str()); },
         {12, 13, 14, 15, 16, 17, 18}},
        {"render lists at start-up", false, [](const support::TempDir&) { initlist3d(40000, 40000, 260); },
         {15, 15, 16, 17, 18, 22, 23, 24, 25, 26, 27, 28, 30, 31, 32, 34, 35, 38, 39, 40}},
    };
    for (const Stage& stage : stages) {
        const std::string before = stage.show_running ? vga_lines : "";
        for (size_t k = 0; k < stage.codes.size(); k++) {
            SCOPED_TRACE(std::string(stage.name) + ", allocation " + std::to_string(k + 1));
            const support::ChildResult result = run_failing(stage, static_cast<int>(k));
            EXPECT_TRUE(result.exited);
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_EQ(result.console, before + "Memory allotcation failure " + std::to_string(stage.codes[k]) +
                                          "...." + fault::restored);
        }
        // One allocation more than the stage makes: nothing fails, the stage returns.
        SCOPED_TRACE(stage.name);
        const support::ChildResult result = run_failing(stage, static_cast<int>(stage.codes.size()));
        EXPECT_TRUE(result.returned);
        EXPECT_EQ(result.console, before);
    }
}

TEST_F(AllocationFaultTest, NoMemoryForTheDoublingBufferStopsInTextMode)
{
    const support::ChildResult result = support::run_in_child([&] {
        fault::report_machine_at_exit();
        calloc_hook::fail_after(0);
        initdisplay(fault::write_vmode(folder, 0x101, 640, 480, 8, 1).c_str());
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.console, "\xFE Initializing VESA engine 3.0 (hardware support)\n"
                              "\xFE VESA mode: 257 320x240x8 \n"
                              "\xFE 1 to 4 pixel software Emulation\n" +
                                  folder.file("vmode.cfg") + ": no memory for the 640x480 doubling buffer\n" +
                                  fault::restored);
}

} // namespace

// Shared fixture of the scene tests: a fresh stepped machine, a fresh scene and
// fresh settings for each test, and a scratch folder for files made with the
// scenefiles writer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "core/settings.h"
#include "scene/scene.h"
#include "scenefiles/writer.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

class SceneTest : public support::MachineTest {
protected:
    void SetUp() override
    {
        support::MachineTest::SetUp();
        EngineSettings = EngineSettingsRecord{};
    }

    void TearDown() override
    {
        freescene();
        for (int t = 0; t < maxtracks; t++)
            freetrack(t);
        EngineSettings = EngineSettingsRecord{};
    }

    // Writes `bytes` as a file in the scratch folder and returns its path.
    std::string file(const std::string& name, const scenefiles::Bytes& bytes)
    {
        const std::string path = folder_.file(name);
        scenefiles::write_file(path, bytes);
        return path;
    }

    std::string missing(const std::string& name) const { return folder_.file(name); }

private:
    support::TempDir folder_;
};

// How a statement stopped the program: exit status and console bytes.
struct Stop {
    int code;
    std::string console;
    bool operator==(const Stop&) const = default;
};

inline void PrintTo(const Stop& stop, std::ostream* out)
{
    *out << "exit " << stop.code << ", console " << testing::PrintToString(stop.console);
}

// Runs `statement` in a child process on the current machine; a statement
// that returns instead of stopping gives code -1, a crash -100 - signal.
Stop stopof(const std::function<void()>& statement);

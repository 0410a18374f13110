// Render lists, scene objects and settings backed by test-owned storage, so the
// pipeline runs without initlist3d and without the machine.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/settings.h"

struct Vec3f {
    float x, y, z;
};

struct Face {
    int32_t a, b, c;
};

// Storage of one scene object; objects[n] points into it.
struct TestMesh {
    std::vector<int32_t> pa, pb, pc;
    std::vector<float> x, y, z, nx, ny, nz, tu, tv;
};

class PipelineTest : public ::testing::Test {
protected:
    // Lists of these capacities; identity camera; default settings.
    void SetUp() override;
    // Settings, display state, camera, scene counters and list pointers put back.
    void TearDown() override;

    // Point the render-list globals at fresh arrays of these capacities.
    void makelists(int32_t faces, int32_t points, int32_t entries);
    // Scene object n from points and faces; normals (0, 0, 0), tu = 10 x
    // point number x 65536, tv = 20 x point number x 65536.
    TestMesh& setobject(int32_t n, const std::vector<Vec3f>& points, const std::vector<Face>& faces);
    // Omnilight l at position p with colour (b, g, r) and flare size.
    void setlight(int32_t l, Vec3f p, float b, float g, float r, float size = 2500.0f);
    // Camera from a one-frame track: position, target, roll in degrees.
    void lookfrom(Vec3f position, Vec3f target, float roll = 0.0f);
    // The three point numbers of face f.
    Face faceat(int32_t f) const;
    // Twice the signed screen area of face f, counter-clockwise positive.
    double facearea(int32_t f) const;

    static constexpr int32_t defaultfaces = 256, defaultpoints = 256, defaultentries = 16;

private:
    EngineSettingsRecord savedsettings_{};
    DisplayStateRecord saveddisplay_{};
    std::vector<float> pointstore_[10];
    std::vector<int32_t> facestore_[5];
    std::vector<Image32> imagestore_;
    std::vector<uint32_t> image2store_;
    std::vector<int32_t> firststore_, endstore_;
    std::vector<uint8_t> modestore_;
    std::deque<TestMesh> meshes_;
    std::array<std::vector<float>, 7> trackstore_;
};

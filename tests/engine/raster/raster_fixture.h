// Shared set-up of the rasterizer tests: a frame of the render size, the
// blend tables, textures whose texels name their own coordinates, and direct
// access to the FaceSetup corners.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/settings.h"
#include "image/tables.h"
#include "raster/raster.h"

namespace rastertest {

constexpr uint32_t untouched = 0xDEADBEEF; // frame fill that no filler writes here
constexpr uint32_t coordtag = 0xAB000000;  // top byte of every coordinate texel

// Texel (column c, row r) holds coordtag | r << 8 | c.
inline std::vector<uint32_t> coordtexture()
{
    std::vector<uint32_t> tex(65536);
    for (uint32_t r = 0; r < 256; ++r)
        for (uint32_t c = 0; c < 256; ++c) tex[r * 256 + c] = coordtag | r << 8 | c;
    return tex;
}

inline std::vector<uint32_t> constanttexture(uint32_t texel) { return std::vector<uint32_t>(65536, texel); }

inline std::vector<uint32_t> randomtexture(uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<uint32_t> tex(65536);
    for (uint32_t& t : tex) t = static_cast<uint32_t>(gen());
    return tex;
}

inline int texcol(uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }
inline int texrow(uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }

class RasterTest : public testing::Test {
protected:
    void SetUp() override
    {
        saveddisplay = DisplayState;
        savedsettings = EngineSettings;
        buildtables();
        setsize(320, 200);
        FaceSetup = FaceSetupRecord{};
    }

    void TearDown() override
    {
        freedepthid();
        DisplayState = saveddisplay;
        EngineSettings = savedsettings;
    }

    void setsize(int32_t w, int32_t h, uint32_t fill = untouched)
    {
        DisplayState.width = w;
        DisplayState.height = h;
        frame.assign(static_cast<size_t>(w) * static_cast<size_t>(h), fill);
    }

    int32_t width() const { return DisplayState.width; }
    int32_t height() const { return DisplayState.height; }
    uint32_t& at(int32_t x, int32_t y) { return frame[static_cast<size_t>(y) * width() + x]; }

    // Corner i at screen x and frame row y, texture (u, v) in texels, depth z.
    static void corner(int i, float x, float y, float u = 0.0f, float v = 0.0f, float z = 1.0f)
    {
        FaceSetup.x[i] = x;
        FaceSetup.y[i] = y;
        FaceSetup.u[i] = u * 65536.0f;
        FaceSetup.v[i] = v * 65536.0f;
        FaceSetup.z[i] = z;
    }

    static void light(int i, float red, float green, float blue) // levels, 0 to 255
    {
        FaceSetup.red[i] = red * 65536.0f;
        FaceSetup.green[i] = green * 65536.0f;
        FaceSetup.blue[i] = blue * 65536.0f;
    }

    int32_t countchanged() const
    {
        int32_t n = 0;
        for (uint32_t p : frame) n += p != untouched;
        return n;
    }

    std::vector<uint32_t> frame;
    DisplayStateRecord saveddisplay;
    EngineSettingsRecord savedsettings;
};

} // namespace rastertest

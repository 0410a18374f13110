// The lens-flare pass: which lights get flares and where the four elements go.
#include "raster_fixture.h"
#include "scene/scene.h"

namespace {

using namespace rastertest;

// The large flare adds 1 to blue, each small flare 1 to green, so every pixel
// tells how many elements of each kind cover it.
class FlareTest : public RasterTest {
protected:
    void SetUp() override
    {
        RasterTest::SetUp();
        savedcount = numomnilights;
        for (int i = 0; i < maxomnilights; ++i) savedlights[i] = omnilights[i];
        setflareimages(large.data(), small.data());
        setsize(320, 200, 0);
        numomnilights = 0;
    }

    void TearDown() override
    {
        setflareimages(nullptr, nullptr);
        numomnilights = savedcount;
        for (int i = 0; i < maxomnilights; ++i) omnilights[i] = savedlights[i];
        RasterTest::TearDown();
    }

    // A light whose stamp survived: its centre pixel holds the stamp value.
    Omnilight& visiblelight(float sx, float sy, float size)
    {
        Omnilight& l = omnilights[numomnilights++];
        l.sx = sx;
        l.sy = sy;
        l.sw = l.sh = size;
        l.stampx = static_cast<int32_t>(sx);
        l.stampy = height() - static_cast<int32_t>(sy);
        l.stamppixel = 0x01000000;
        at(l.stampx, l.stampy) = l.stamppixel;
        return l;
    }

    struct Rect {
        int x0, x1, y0, y1; // inclusive
        bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    };

    void expectframe(const std::vector<Rect>& largerects, const std::vector<Rect>& smallrects)
    {
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                uint32_t want = 0;
                for (const Rect& r : largerects) want += r.holds(x, y);
                for (const Rect& r : smallrects) want += r.holds(x, y) << 8;
                ASSERT_EQ(at(x, y), want) << x << "," << y;
            }
    }

    std::vector<uint32_t> large = constanttexture(0x00000001);
    std::vector<uint32_t> small = constanttexture(0x00000100);
    int32_t savedcount = 0;
    Omnilight savedlights[maxomnilights];
};

TEST_F(FlareTest, LightAtTheCentreDrawsAllFourElementsOnIt)
{
    visiblelight(160, 100, 64);
    drawflares(frame.data());
    // Sizes 0.5 (large), then 1, 0.25 and 0.125 of 64, all centred on (160, 100).
    expectframe({{144, 175, 84, 115}}, {{128, 191, 68, 131}, {152, 167, 92, 107}, {156, 163, 96, 103}});
}

TEST_F(FlareTest, ElementsLieOnTheLineThroughTheMirrorPoint)
{
    visiblelight(40, 150, 32); // frame position (40, 50); mirror point M = (280, 150)
    drawflares(frame.data());
    EXPECT_EQ(at(40, 50), 0x01000000u) << "the stamp itself is left alone";
    at(40, 50) = 0;
    // The large flare at M; t = 2 and t = 8 fall outside the frame; t = 1/7
    // puts an 8 x 8 element at (177.14, 107.14), which rounds to 7 x 7 pixels.
    expectframe({{272, 287, 142, 157}}, {{174, 180, 104, 110}});
}

TEST_F(FlareTest, HiddenOrMissingLightsGetNoFlares)
{
    struct Case {
        const char* what;
        void (*change)(Omnilight&, std::vector<uint32_t>&);
    };
    const Case cases[] = {
        {"centre covered after the sprite",
         [](Omnilight& l, std::vector<uint32_t>& f) { f[l.stampy * 320 + l.stampx] = 0x00FFFFFF; }},
        {"not drawn this frame (cleared pixel)",
         [](Omnilight& l, std::vector<uint32_t>& f) { f[l.stampy * 320 + l.stampx] = 0; }},
        {"stamp left of the frame", [](Omnilight& l, std::vector<uint32_t>&) { l.stampx = -1; }},
        {"stamp below the frame", [](Omnilight& l, std::vector<uint32_t>&) { l.stampy = 200; }},
        {"behind the camera", [](Omnilight& l, std::vector<uint32_t>&) { l.sw = l.sh = -64; }},
    };
    for (const Case& c : cases) {
        setsize(320, 200, 0);
        numomnilights = 0;
        Omnilight& l = visiblelight(100, 120, 64);
        c.change(l, frame);
        const std::vector<uint32_t> before = frame;
        drawflares(frame.data());
        EXPECT_EQ(frame, before) << c.what;
    }
}

TEST_F(FlareTest, OnlyTheSceneLightsWithImagesSetAreDrawn)
{
    visiblelight(160, 100, 64);
    numomnilights = 0;
    drawflares(frame.data());
    EXPECT_EQ(at(160, 100), 0x01000000u) << "light beyond numomnilights";
    numomnilights = 1;
    setflareimages(nullptr, small.data());
    drawflares(frame.data());
    EXPECT_EQ(at(160, 100), 0x01000000u) << "no large flare image";
}

TEST_F(FlareTest, FlaresOfSeveralLightsAddUp)
{
    visiblelight(160, 100, 64);
    Omnilight& second = visiblelight(160, 100, 64);
    second.stampx = second.stampy = 5; // stamped where no flare reaches
    at(5, 5) = second.stamppixel;
    drawflares(frame.data());
    EXPECT_EQ(at(160, 100), 0x00000602u); // two large and six small elements
    EXPECT_EQ(at(129, 69), 0x00000200u);
}

} // namespace

// The draw dispatch over a hand-made render list: entry lookup, the
// horizontal reject, the fields each mode fills, omnilight sprites and
// stamps, the point and line modes.
#include <algorithm>
#include <cmath>
#include <set>

#include "raster_fixture.h"
#include "scene/renderlist.h"
#include "scene/scene.h"

namespace {

using namespace rastertest;

// Points the engine's global render list at vectors owned by the test, and puts the old pointers,
// counts and lights back afterwards. A test appends corners with point(), joins them with face(),
// closes the range with entry(), then calls drawlist3d, which reads the globals. The order
// matters: entry() covers only faces added before it. Results are read from the frame, from
// FaceSetup, which keeps the corners of the last face filled, or from the omnilights.
class DispatchTest : public RasterTest {
protected:
    // Size of each list array. point(), face() and entry() do not check it, so one case may add at
    // most 64 of each before resetlist().
    static constexpr int capacity = 64;

    void SetUp() override
    {
        RasterTest::SetUp();
        // Restored by index, so this order must match pointarrays in both SetUp and TearDown. The
        // same holds for savedfaces and facearrays.
        saved = {sx, sy, sz, au, av, tu, tv, lr, lg, lb};
        savedfaces = {pa, pb, pc, depthkey, order, firstface, endface};
        savedimage = image;
        savedimage2 = image2;
        savedmode = mode;
        savedcounts[0] = curpoint, savedcounts[1] = curface, savedcounts[2] = objs;
        for (int i = 0; i < maxomnilights; ++i) savedlights[i] = omnilights[i];
        // Addresses of the globals themselves, so the loop can redirect them. The globals then
        // hold raw pointers into the vectors, which must not be reallocated while the test runs;
        // later code only overwrites elements.
        float** pointarrays[] = {&sx, &sy, &sz, &au, &av, &tu, &tv, &lr, &lg, &lb};
        for (size_t k = 0; k < std::size(pointarrays); ++k) {
            points[k].assign(capacity, 0.0f);
            *pointarrays[k] = points[k].data();
        }
        int32_t** facearrays[] = {&pa, &pb, &pc, &depthkey, &order, &firstface, &endface};
        for (size_t k = 0; k < std::size(facearrays); ++k) {
            faces[k].assign(capacity, 0);
            *facearrays[k] = faces[k].data();
        }
        entryimages.assign(capacity, nullptr);
        entryvalues.assign(capacity, 0);
        entrymodes.assign(capacity, 0);
        image = entryimages.data();
        image2 = entryvalues.data();
        mode = entrymodes.data();
        curpoint = curface = objs = 0;
    }

    void TearDown() override
    {
        // Runs while the vectors still exist, so no global is left pointing into freed memory once
        // the fixture is destroyed.
        float** pointarrays[] = {&sx, &sy, &sz, &au, &av, &tu, &tv, &lr, &lg, &lb};
        for (size_t k = 0; k < std::size(pointarrays); ++k) *pointarrays[k] = saved[k];
        int32_t** facearrays[] = {&pa, &pb, &pc, &depthkey, &order, &firstface, &endface};
        for (size_t k = 0; k < std::size(facearrays); ++k) *facearrays[k] = savedfaces[k];
        image = savedimage;
        image2 = savedimage2;
        mode = savedmode;
        curpoint = savedcounts[0], curface = savedcounts[1], objs = savedcounts[2];
        for (int i = 0; i < maxomnilights; ++i) omnilights[i] = savedlights[i];
        RasterTest::TearDown();
    }

    // Empties the list and the frame between the cases of one test.
    void resetlist(uint32_t fill = untouched)
    {
        // Overwrites in place, which keeps the global pointers valid. Images, values and modes are
        // left as they are, because entry() sets all three for a slot as it counts it. The
        // omnilights also keep their contents, so a case that depends on them must set them.
        for (auto& v : points) std::fill(v.begin(), v.end(), 0.0f);
        for (auto& v : faces) std::fill(v.begin(), v.end(), 0);
        curpoint = curface = objs = 0;
        std::fill(frame.begin(), frame.end(), fill);
    }

    // A point at screen (x, y measured upward) and depth z.
    int32_t point(float x, float yup, float z = 1.0f)
    {
        const int32_t p = curpoint++;
        sx[p] = x;
        sy[p] = yup;
        sz[p] = z;
        return p;
    }

    // Draw order follows creation order until a test changes order[]. The returned number is the
    // one that entry ranges and the id buffer refer to.
    int32_t face(int32_t p0, int32_t p1, int32_t p2)
    {
        const int32_t f = curface++;
        pa[f] = p0;
        pb[f] = p1;
        pc[f] = p2;
        order[f] = f;
        return f;
    }

    // An object entry over the faces added since the previous entry.
    void entry(uint8_t drawmode, std::vector<uint32_t>& tex, uint32_t value = 0)
    {
        // Only the texture's address is stored, so the vector must outlive the drawlist3d call.
        const int32_t j = objs++;
        image[j] = tex.data();
        image2[j] = value;
        mode[j] = drawmode;
        // Ranges are half open. A first entry after one face gets 0 to 1, and the next one starts
        // at 1. Calling entry() twice with no face between gives the second an empty range.
        firstface[j] = j == 0 ? 0 : endface[j - 1];
        endface[j] = curface;
    }

    // A triangle over most of the frame (frame rows 10 to 190).
    int32_t bigface(float z = 1.0f)
    {
        // C++ leaves the order of the three point() calls open, so the point numbers may vary
        // between compilers, but each corner still lands in its own place. With a frame of 200
        // rows, y 190 is row 10 and y 10 is row 190.
        return face(point(10, 190, z), point(300, 170, z), point(40, 10, z));
    }

    // An omnilight face: the centre and sprite width, then its number and height.
    void omnilightface(int n, float x, float yup, float w, float h, std::vector<uint32_t>& flare)
    {
        // Light 3 at (100.6, 149.4), 8 wide and 6 high, becomes the corners (100.6, 149.4, 8) and
        // (3, 3, 6), with the first repeated as the third.
        const int32_t p = point(x, yup, w);
        const int32_t q = point(static_cast<float>(n), static_cast<float>(n), h);
        face(p, q, p);
        entry(9, flare);
    }

    std::vector<float> points[10];
    std::vector<int32_t> faces[7];
    std::vector<Image32> entryimages;
    std::vector<uint32_t> entryvalues;
    std::vector<uint8_t> entrymodes;
    std::vector<float*> saved;
    std::vector<int32_t*> savedfaces;
    Image32* savedimage = nullptr;
    uint32_t* savedimage2 = nullptr;
    uint8_t* savedmode = nullptr;
    int32_t savedcounts[3] = {};
    Omnilight savedlights[maxomnilights];
    std::vector<uint32_t> tex = coordtexture();
};

TEST_F(DispatchTest, EmptyListsDrawNothing)
{
    for (int empty = 0; empty < 3; ++empty) {
        resetlist();
        bigface();
        entry(4, tex);
        // Set after entry(), so the entry's range still names face 0 and only the zero counter can
        // stop the drawing. The same goes for the other two counters.
        if (empty == 0) curface = 0;
        if (empty == 1) curpoint = 0;
        if (empty == 2) objs = 0;
        drawlist3d(frame.data());
        EXPECT_EQ(countchanged(), 0) << "counter " << empty;
    }
}

TEST_F(DispatchTest, ModesSampleTheirOwnCoordinates)
{
    struct Case {
        uint8_t mode;
        int col, row; // au/av name texel (10, 20), tu/tv texel (30, 40)
    };
    for (const Case c : {Case{3, 10, 20}, Case{4, 30, 40}}) {
        resetlist();
        bigface();
        for (int p = 0; p < curpoint; ++p) {
            // All three corners get the same 16.16 coordinates, so every pixel of the face samples
            // one texel, and the half keeps the sample away from texel edges. Mode 3 must show tag
            // | 0x140A (row 20, column 10), mode 4 tag | 0x281E (row 40, column 30).
            au[p] = 10.5f * 65536, av[p] = 20.5f * 65536, tu[p] = 30.5f * 65536, tv[p] = 40.5f * 65536;
        }
        entry(c.mode, tex);
        drawlist3d(frame.data());
        EXPECT_EQ(at(100, 100), coordtag | c.row << 8 | c.col) << "mode " << int(c.mode);
        EXPECT_EQ(at(100, 195), untouched) << "below the face";
        EXPECT_EQ(FaceSetup.y[0], 10.0f) << "rows run down from the top";
    }
}

TEST_F(DispatchTest, UnknownModesDrawNothing)
{
    // Mostly the neighbours of the modes drawn in the other tests (3, 4, 5, 9, 10, 11, 14 and 26),
    // so a dispatch that is off by one shows up here.
    for (int m : {0, 1, 2, 6, 7, 8, 12, 13, 15, 25, 27, 255}) {
        resetlist();
        bigface();
        for (int p = 0; p < curpoint; ++p) lr[p] = lg[p] = lb[p] = au[p] = 100 * 65536.0f;
        entry(static_cast<uint8_t>(m), tex);
        drawlist3d(frame.data());
        EXPECT_EQ(countchanged(), 0) << "mode " << m;
    }
}

TEST_F(DispatchTest, EntriesAreFoundByFaceRangeInDrawOrder)
{
    std::vector<uint32_t> red = constanttexture(0x00FF0000);
    std::vector<uint32_t> blue = constanttexture(0x000000FF);
    face(point(0, 200), point(320, 200), point(0, 0)); // face 0: the upper left half
    entry(4, red);
    bigface(); // face 1
    entry(4, blue);
    // order[] lists face numbers from first drawn to last. Pixel (300, 5) lies only in face 0,
    // (100, 150) only in face 1 and (50, 50) in both, so the last one shows which was drawn later.
    order[0] = 1;
    order[1] = 0;
    drawlist3d(frame.data());
    EXPECT_EQ(at(300, 5), 0x00FF0000u);
    EXPECT_EQ(at(100, 150), 0x000000FFu);
    EXPECT_EQ(at(50, 50), 0x00FF0000u) << "face 0, drawn last, covers face 1";
}

// Ranges that overlap, leave faces out or reach past the list: each face
// takes the first entry whose range holds it, and a face of none is skipped.
TEST_F(DispatchTest, FacesTakeTheFirstEntryWhoseRangeHoldsThem)
{
    std::vector<uint32_t> textures[4] = {constanttexture(0x00FF0000), constanttexture(0x0000FF00),
                                         constanttexture(0x000000FF), constanttexture(0x00FFFFFF)};
    struct Case {
        int32_t ranges[4][2];
        uint32_t colour[4]; // of faces 0 to 3, untouched where none draws
    };
    // In the first case face 2 is held by entries 1 (0 to 3) and 2 (2 to 4) and takes entry 1,
    // green. In the last case {4, 4} and {3, 1} hold nothing, so faces 1 and 2 stay undrawn, while
    // {3, 40} still serves face 3.
    const Case cases[] = {
        {{{1, 2}, {0, 3}, {2, 4}, {5, 9}}, {0x0000FF00, 0x00FF0000, 0x0000FF00, 0x000000FF}},
        {{{0, 1}, {1, 2}, {3, 4}, {2, 3}}, {0x00FF0000, 0x0000FF00, 0x00FFFFFF, 0x000000FF}},
        {{{-5, 1}, {4, 4}, {3, 1}, {3, 40}}, {0x00FF0000, untouched, untouched, 0x00FFFFFF}},
    };
    for (const Case& c : cases) {
        resetlist();
        for (int f = 0; f < 4; ++f) {
            const float x = 80.0f * f;
            face(point(x, 150), point(x + 60, 150), point(x, 50)); // frame rows 50 to 150
        }
        for (int j = 0; j < 4; ++j) {
            entry(4, textures[j]);
            // Must follow entry(), which writes its own range into the same slots.
            firstface[j] = c.ranges[j][0];
            endface[j] = c.ranges[j][1];
        }
        drawlist3d(frame.data());
        // The faces are 60 wide and 80 apart, so they do not overlap, and the pixel 10 right of
        // each left edge in row 60 belongs to face f alone.
        for (int f = 0; f < 4; ++f) EXPECT_EQ(at(80 * f + 10, 60), c.colour[f]) << "face " << f;
    }
}

// A mode 26 face draws lines at truncated coordinates even for x in (-1, 0),
// so it shows whether the dispatch rejected the face by its rounded corners.
TEST_F(DispatchTest, FacesWhollyBesideTheScreenAreRejected)
{
    struct Case {
        float x[3];
        bool drawn;
    };
    const Case cases[] = {
        {{-0.6f, -0.9f, -0.51f}, false}, // all round to -1
        {{-0.6f, -0.9f, -0.4f}, true},   // one rounds to 0
        {{319.6f, 319.5f, 400.0f}, false}, // all round to 320 or more (319.5 rounds to even)
        {{319.4f, 330.0f, 400.0f}, true},
        {{-0.0f, -0.0f, -0.0f}, true},                           // rounds to 0
        {{2147483520.0f, 330.0f, 320.0f}, false},                // the last float below 2^31
        {{3e9f, 1e10f, 2147483648.0f}, false},                   // no integer: INT32_MIN, left
        {{INFINITY, -INFINITY, NAN}, false},
        {{-NAN, -0.6f, 3e9f}, false},
    };
    for (const Case& c : cases) {
        resetlist();
        // Mode 26 uses y directly as the buffer row, without turning it over, so 2, 10 and 18 fit
        // the 20 rows given below.
        face(point(c.x[0], 2), point(c.x[1], 10), point(c.x[2], 18));
        entry(26, tex);
        std::vector<uint8_t> aux(auxpitch * 20, 0);
        drawlist3d(frame.data(), aux.data(), 20);
        EXPECT_EQ(std::count(aux.begin(), aux.end(), 55) > 0, c.drawn) << c.x[0] << " " << c.x[2];
    }
}

// Faces whose rows all lie above or all below the frame are left out before
// their values are filled in: the walk would find no row of theirs. Faces
// reaching into the frame are drawn, in every mode that walks the triangle.
TEST_F(DispatchTest, FacesWhollyAboveOrBelowTheFrameAreRejectedAndEdgeRowsDrawn)
{
    const float last = static_cast<float>(height() - 1);
    struct Case {
        float row[3]; // frame rows of the corners
        bool drawn;
    };
    const Case cases[] = {
        {{-1.0f, -5.0f, -30.0f}, false},
        {{-1.0f, 0.5f, -30.0f}, true}, // one corner past row 0
        {{-INFINITY, -1.0f, -3e9f}, false},
        {{std::nextafter(last, 1e9f), last + 10.0f, last + 50.0f}, false},
        {{last - 0.5f, last + 10.0f, last + 50.0f}, true}, // reaches the last row
        {{INFINITY, 3e9f, last + 0.5f}, false},
        {{-30.0f, 100.0f, last + 50.0f}, true},
    };
    for (uint8_t drawmode : {3, 4, 5, 10}) {
        for (const Case& c : cases) {
            resetlist();
            // Turns frame rows back into upward coordinates. The row just past 199 becomes a y
            // just under 1, and the subtraction is exact there, so the dispatch sees a row still
            // beyond the last one.
            const float up = static_cast<float>(height());
            face(point(100.0f, up - c.row[0]), point(300.0f, up - c.row[1]), point(160.0f, up - c.row[2]));
            for (int32_t p = 0; p < 3; ++p) lr[p] = lg[p] = lb[p] = au[p] = 128.0f;
            entry(drawmode, tex);
            drawlist3d(frame.data());
            EXPECT_EQ(countchanged() > 0, c.drawn) << "mode " << int(drawmode) << ", rows " << c.row[0] << " "
                                              << c.row[1] << " " << c.row[2];
        }
    }
}

TEST_F(DispatchTest, ZeroDepthsReachTheFillerAsOne)
{
    // Both signs of zero are tried. The third depth shows that other values pass unchanged and
    // that the corners keep their order.
    face(point(10, 190, -0.0f), point(300, 170, 0.0f), point(40, 10, 5.0f));
    entry(4, tex);
    drawlist3d(frame.data());
    EXPECT_EQ(FaceSetup.z[0], 1.0f);
    EXPECT_EQ(FaceSetup.z[1], 1.0f);
    EXPECT_EQ(FaceSetup.z[2], 5.0f);
}

TEST_F(DispatchTest, LightValuesAreClampedBelowOnly)
{
    std::vector<uint32_t> white = constanttexture(0x33FFFFFF);
    struct Case {
        uint8_t mode;
        float value;    // every light value of every corner
        float passed;   // what the filler receives
        uint32_t pixel; // the white texel through that light row, on a black frame
    };
    const Case cases[] = {
        {5, -5.0f, 0.0f, 0x33000000},           // unclamped, -5 would select row 255
        {5, 300 * 65536.0f, 300 * 65536.0f, 0x33575757}, // row 300 & 255 = 44: 44 * 255 >> 7 = 87
        {10, -5.0f, 0.0f, 0x33000000},
    };
    for (const Case& c : cases) {
        resetlist();
        bigface();
        for (int p = 0; p < curpoint; ++p) lr[p] = lg[p] = lb[p] = au[p] = c.value;
        entry(c.mode, white);
        // resetlist() has just filled the frame with the untouched colour. On black, a filler that
        // adds to what is already there leaves only its own share in the pixel.
        std::fill(frame.begin(), frame.end(), 0);
        drawlist3d(frame.data());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(FaceSetup.red[i], c.passed);
            EXPECT_EQ(FaceSetup.green[i], c.passed);
            EXPECT_EQ(FaceSetup.blue[i], c.passed);
        }
        EXPECT_EQ(at(100, 100), c.pixel) << "mode " << int(c.mode) << " light " << c.value;
    }
}

TEST_F(DispatchTest, OmnilightDrawsItsSpriteAndStampsTheCentre)
{
    std::vector<uint32_t> flare = constanttexture(0x00102030);
    // The frame is cleared to 0, so each nonzero pixel belongs to the sprite. The stamp lies
    // inside the sprite and adds none to the count of 48. The centre is rounded, not truncated:
    // (100.6, 50.6) gives (101, 51).
    setsize(320, 200, 0);
    omnilightface(3, 100.6f, 149.4f, 8, 6, flare); // frame centre (100.6, 50.6)
    drawlist3d(frame.data());
    const Omnilight& l = omnilights[3];
    EXPECT_EQ(l.stampx, 101);
    EXPECT_EQ(l.stampy, 51);
    EXPECT_EQ(at(101, 51), 0x01102030u) << "top byte 1, colour from the sprite";
    EXPECT_EQ(l.stamppixel, 0x01102030u);
    int sprite = 0;
    for (uint32_t p : frame) sprite += p != 0;
    EXPECT_EQ(sprite, 8 * 6);
}

TEST_F(DispatchTest, OmnilightSizesOfZeroBecomeOnePixel)
{
    std::vector<uint32_t> flare = constanttexture(0x00102030);
    setsize(320, 200, 0);
    omnilightface(0, 100.5f, 99.5f, -0.0f, 0.0f, flare); // frame centre (100.5, 100.5)
    drawlist3d(frame.data());
    int sprite = 0;
    // The stamp's top byte is masked off, so only pixels with sprite colour count.
    for (uint32_t p : frame) sprite += (p & 0xFFFFFF) != 0;
    EXPECT_EQ(sprite, 1);
    EXPECT_EQ(at(100, 100), 0x01102030u);
}

TEST_F(DispatchTest, OffScreenStampsAreStoredButStampNothing)
{
    struct Case {
        float x, yup;
        int stampx, stampy;
    };
    // The stored position is the rounded centre, even off the frame: y 200.6 gives row -0.6,
    // stored as -1, and y 0.4 gives row 199.6, stored as 200. The second corner's x is the light
    // number 0, so these faces are not wholly beside the screen even where their centre is.
    const Case cases[] = {{-3.0f, 100.0f, -3, 100}, {320.0f, 100.0f, 320, 100}, {100.0f, 200.6f, 100, -1},
                          {100.0f, 0.4f, 100, 200}};
    std::vector<uint32_t> flare = constanttexture(0x00010101);
    for (const Case& c : cases) {
        resetlist(0);
        // A marker value that must survive, which proves that stamppixel is written only when the
        // centre is on the frame.
        omnilights[0].stamppixel = 0x12345678;
        omnilightface(0, c.x, c.yup, 40, 40, flare);
        drawlist3d(frame.data());
        EXPECT_EQ(omnilights[0].stampx, c.stampx);
        EXPECT_EQ(omnilights[0].stampy, c.stampy);
        EXPECT_EQ(omnilights[0].stamppixel, 0x12345678u);
        int sprite = 0;
        for (uint32_t p : frame) {
            // A stamp would set the top byte to 1, making the pixel at least 0x01000000 and so
            // above this limit.
            ASSERT_LE(p, 0x00010101u) << "no stamp anywhere";
            sprite += p != 0;
        }
        EXPECT_GT(sprite, 0) << "the sprite reaches into the frame";
    }
}

TEST_F(DispatchTest, OmnilightBehindTheCameraOnlyStamps)
{
    std::vector<uint32_t> flare = constanttexture(0x00FFFFFF);
    setsize(320, 200, 0x00050505);
    // Negative sizes give no sprite at all, so the single changed pixel is the stamp: the
    // background 0x00050505 with top byte 1.
    omnilightface(1, 60.0f, 80.0f, -30, -25, flare);
    drawlist3d(frame.data());
    EXPECT_EQ(omnilights[1].stampx, 60);
    EXPECT_EQ(omnilights[1].stampy, 120);
    EXPECT_EQ(at(60, 120), 0x01050505u);
    EXPECT_EQ(omnilights[1].stamppixel, 0x01050505u);
    int changed = 0;
    for (uint32_t p : frame) changed += p != 0x00050505;
    EXPECT_EQ(changed, 1);
}

TEST_F(DispatchTest, LightHiddenByANearerFaceLosesItsFlares)
{
    // A sprite of zeros leaves the colour beneath it as it was, so the final pixel shows only the
    // flat face and the flares.
    std::vector<uint32_t> flare = constanttexture(0x00000000);
    std::vector<uint32_t> flat = constanttexture(0x00404040);
    std::vector<uint32_t> large = constanttexture(0x00000001);
    std::vector<uint32_t> small = constanttexture(0x00000100);
    // The fixture does not restore numomnilights, so this test does it at its end. No ASSERT may
    // stand in between, because its early return would skip that.
    const int32_t savedlightcount = numomnilights;
    setflareimages(large.data(), small.data());
    numomnilights = 1;
    for (bool covered : {false, true}) {
        resetlist(0);
        omnilightface(0, 160, 100, 64, 64, flare);
        Omnilight& l = omnilights[0]; // as the pipeline leaves it for the flare pass
        l.sx = 160;
        l.sy = 100;
        l.sw = l.sh = 64;
        bigface(); // over the light's centre
        entry(4, flat);
        // The light is face 0 and the big face is face 1. In the order they were added the big
        // face overwrites the stamp, and drawflares finds another value at the centre; swapped,
        // the stamp is written last and survives.
        if (!covered) std::swap(order[0], order[1]); // the light drawn last
        drawlist3d(frame.data());
        drawflares(frame.data());
        // Uncovered, the four elements centred on the light add 1 to blue and 3 to green.
        EXPECT_EQ(at(160, 100), covered ? 0x00404040u : 0x00404341u) << "covered " << covered;
    }
    numomnilights = savedlightcount;
    // The flare images are local vectors, so the engine must let go of them before they are
    // destroyed.
    setflareimages(nullptr, nullptr);
}

TEST_F(DispatchTest, ModeElevenWritesTheObjectValueAndFaceNumber)
{
    ASSERT_EQ(initdepthid(), 1);
    // Takes face number 0, so the mode 11 face is number 1 and an id left at zero cannot pass. Its
    // three corners share depth 50, which makes the stored 1/z the same 0.02 over the whole face.
    bigface(100.0f);
    entry(4, tex);
    const int32_t f = bigface(50.0f);
    entry(11, tex, 0x00ABCDEF);
    drawlist3d(frame.data());
    EXPECT_EQ(at(100, 100), 0x00ABCDEFu);
    EXPECT_EQ(idbuffer[100 * width() + 100], f);
    EXPECT_EQ(depthbuffer[100 * width() + 100], 1.0f / 50.0f);
}

TEST_F(DispatchTest, ModeFourteenMarksTheCornersOnScreen)
{
    // The corners round to (10, 10), (320, 100) and (50, 200). Only the first is inside a frame of
    // 320 x 200.
    face(point(10.4f, 189.6f), point(319.5f, 100.0f), point(50.2f, -0.2f));
    entry(14, tex);
    drawlist3d(frame.data());
    EXPECT_EQ(at(10, 10), 0x00FFFFFFu);
    EXPECT_EQ(countchanged(), 1) << "x 319.5 and row 200.2 round off the frame";
}

TEST_F(DispatchTest, ModeTwentySixDrawsTheThreeEdgesIntoTheAuxBuffer)
{
    face(point(10.9f, 5.7f), point(20.2f, 5.1f), point(10.5f, 15.9f)); // truncated: (10,5) (20,5) (10,15)
    entry(26, tex);
    std::vector<uint8_t> aux(auxpitch * 40, 0);
    drawlist3d(frame.data(), aux.data(), 40);
    // Each line leaves out its end point, so (20, 5) and (10, 15) stay empty. The diagonal moves
    // before it writes and steps in x first, running from (11, 15) to (20, 6). (10, 5) starts two
    // lines, so the three runs of 10 give 29 distinct bytes.
    std::set<int> want;
    for (int x = 10; x < 20; ++x) want.insert(x + auxpitch * 5);          // P0 -> P1
    for (int i = 1; i <= 10; ++i) want.insert(10 + i + auxpitch * (16 - i)); // P2 -> P1
    for (int y = 5; y < 15; ++y) want.insert(10 + auxpitch * y);          // P0 -> P2
    std::set<int> got;
    for (int i = 0; i < static_cast<int>(aux.size()); ++i)
        if (aux[i]) {
            EXPECT_EQ(aux[i], 55);
            got.insert(i);
        }
    EXPECT_EQ(got, want);
    EXPECT_EQ(countchanged(), 0) << "the frame is not touched";
}

} // namespace

// Every filler gives bit for bit the frame its plain statement gives, on
// random faces: from under a pixel to more than the frame, across every
// frame edge, with corners on and off pixel centres, random and coordinate
// textures, texture coordinates that wrap and some past the int32 range of
// 16.16, depths that differ, light that differs per corner and channel, and
// (for glass) a frame that is already drawn. Several run lengths, the usual
// 16 among them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "raster_fixture.h"
#include "reference_fillers.h"

namespace rastertest {
namespace {

struct Filler {
    const char* name;
    void (*fast)(Image32, Image32);
    void (*reference)(Image32, const uint32_t*);
};

void PrintTo(const Filler& filler, std::ostream* out) { *out << filler.name; }

const Filler fillers[] = {
    {"affine", face_affine, referenceaffine},
    {"persp", face_persp, referencepersp},
    {"lit", face_lit, referencelit},
    {"glass", face_glass, referenceglass},
};

class RandomFaces {
public:
    explicit RandomFaces(uint32_t seed) : random_(seed) {}

    // A random face in FaceSetup for a frame of width x height.
    void next(int32_t width, int32_t height)
    {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f), share(0.0f, 1.0f);
        const float size = std::exp(std::uniform_real_distribution<float>(std::log(0.3f), std::log(700.0f))(random_));
        const float cx = (share(random_) * 1.6f - 0.3f) * static_cast<float>(width);
        const float cy = (share(random_) * 1.6f - 0.3f) * static_cast<float>(height);
        // Some faces reach to where 16.16 coordinates pass the int32 range
        // (32768 texels): there the steps wrap as the processor's adds do.
        const float pick = share(random_);
        const float texels = pick < 0.1f ? 32767.0f : pick < 0.3f ? 3000.0f : 300.0f;
        const bool flat = share(random_) < 0.2f; // parallel to the screen
        const float depth = 0.3f + 60.0f * share(random_);
        for (int i = 0; i < 3; i++) {
            FaceSetup.x[i] = onpixel(cx + size * unit(random_));
            FaceSetup.y[i] = onpixel(cy + size * unit(random_));
            FaceSetup.u[i] = texels * unit(random_) * 65536.0f;
            FaceSetup.v[i] = texels * unit(random_) * 65536.0f;
            FaceSetup.z[i] = flat ? depth : 0.3f + 60.0f * share(random_);
            FaceSetup.red[i] = 255.0f * share(random_) * 65536.0f;
            FaceSetup.green[i] = 255.0f * share(random_) * 65536.0f;
            FaceSetup.blue[i] = 255.0f * share(random_) * 65536.0f;
        }
    }

    void fill(std::vector<uint32_t>& pixels)
    {
        for (uint32_t& p : pixels) p = static_cast<uint32_t>(random_());
    }

private:
    // Some corners exactly on a pixel centre or halfway between two.
    float onpixel(float a)
    {
        const uint32_t pick = random_() % 8;
        return pick == 0 ? std::round(a) : pick == 1 ? std::floor(a) + 0.5f : a;
    }

    std::mt19937 random_;
};

// The first differing pixel, for the message.
std::string firstdifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int32_t width)
{
    for (size_t i = 0; i < got.size(); i++)
        if (got[i] != want[i])
            return testing::PrintToString(testing::Message()
                                          << "pixel (" << i % width << ", " << i / width << ") " << std::hex
                                          << got[i] << " against " << want[i]);
    return "";
}

std::string describeface()
{
    std::ostringstream out;
    for (int i = 0; i < 3; i++)
        out << "(" << FaceSetup.x[i] << ", " << FaceSetup.y[i] << ", z " << FaceSetup.z[i] << ") ";
    return out.str();
}

class FillerReference : public RasterTest, public testing::WithParamInterface<Filler> {};

TEST_P(FillerReference, RandomFacesGiveTheReferenceFrame)
{
    const Filler& filler = GetParam();
    const std::vector<uint32_t> textures[] = {randomtexture(5), coordtexture()};
    RandomFaces faces(17);
    const struct {
        int32_t width, height;
    } sizes[] = {{320, 240}, {73, 41}};
    for (int32_t shift : {4, 2, 5}) {
        EngineSettings.spanshift = shift;
        buildtables();
        for (auto size : sizes) {
            setsize(size.width, size.height);
            int32_t drawn = 0;
            for (int32_t n = 0; n < 250; n++) {
                faces.next(width(), height());
                const std::vector<uint32_t>& texture = textures[n % 2];
                faces.fill(frame);
                const std::vector<uint32_t> before = frame;
                std::vector<uint32_t> want = frame;
                const FaceSetupRecord corners = FaceSetup;
                filler.reference(want.data(), texture.data());
                FaceSetup = corners;
                filler.fast(frame.data(), const_cast<uint32_t*>(texture.data()));
                drawn += frame != before;
                ASSERT_TRUE(frame == want) << filler.name << " run length " << (1 << shift) << ", frame "
                                           << width() << " x " << height() << ", face " << n << ": "
                                           << describeface() << firstdifference(frame, want, width());
            }
            EXPECT_GT(drawn, 50) << "too few faces reached the frame to show anything";
        }
    }
}

TEST_F(RasterTest, DepthIdGivesTheReferenceFrameAndBuffers)
{
    RandomFaces faces(23);
    setsize(97, 61);
    ASSERT_EQ(initdepthid(), 1);
    const size_t pixels = frame.size();
    std::vector<float> depth(pixels);
    std::vector<int32_t> id(pixels, -1);
    std::mt19937 random(3);
    for (float& q : depth) q = std::uniform_real_distribution<float>(0.0f, 2.0f)(random);
    std::memcpy(depthbuffer, depth.data(), pixels * sizeof(float));
    std::memcpy(idbuffer, id.data(), pixels * sizeof(int32_t));
    std::vector<uint32_t> want = frame;
    for (int32_t n = 0; n < 300; n++) {
        faces.next(width(), height());
        const FaceSetupRecord corners = FaceSetup;
        referencedepthid(want.data(), 0x1000u + static_cast<uint32_t>(n), n, depth.data(), id.data());
        FaceSetup = corners;
        face_depthid(frame.data(), 0x1000u + static_cast<uint32_t>(n), n);
        ASSERT_TRUE(frame == want) << "face " << n << ": " << describeface() << firstdifference(frame, want, width());
        ASSERT_EQ(std::memcmp(depthbuffer, depth.data(), pixels * sizeof(float)), 0) << "face " << n;
        ASSERT_EQ(std::memcmp(idbuffer, id.data(), pixels * sizeof(int32_t)), 0) << "face " << n;
    }
    EXPECT_GT(countchanged(), static_cast<int32_t>(pixels / 4));
}

INSTANTIATE_TEST_SUITE_P(Fillers, FillerReference, testing::ValuesIn(fillers),
                         [](const testing::TestParamInfo<Filler>& info) { return std::string(info.param.name); });

} // namespace
} // namespace rastertest

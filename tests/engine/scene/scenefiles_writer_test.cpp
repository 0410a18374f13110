// The writer's byte layout, checked against hand-assembled files so that the
// readers' tests do not rest on a writer that shares their mistakes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "scenefiles/writer.h"

using scenefiles::Bytes;

namespace {

// Takes ints so that a braced list can mix values such as 0xFF and 'c' without casts; each is cut
// to its low byte.
void put(Bytes& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(static_cast<uint8_t>(b));
}

// Leaves out the closing zero, since tags and signatures stand in the files without one.
void puttext(Bytes& out, const char* text)
{
    while (*text)
        out.push_back(static_cast<uint8_t>(*text++));
}

} // namespace

TEST(ScenefilesWriter, ObjectSceneFileLayout)
{
    scenefiles::Scene32d scene;
    // The two bytes of 0x0302 differ, so a wrong byte order would show: they must come out as 2,
    // 3.
    scene.cameras.push_back({"c", {1, 0x0302, 0, 0, 0, 0, 0, 0, 0, 0xFFFF}});
    scene.objects.push_back({"ob", true, {{1.0f, -2.0f, 0.5f}}, {{10.5f, 0.0f}}, {{0, 1, 2}}});
    scene.lights.push_back({"", {0.0f, 0.0f, 2.0f}, 1});

    Bytes expected;
    puttext(expected, "Zo2-File.");
    puttext(expected, "CAMERA");
    put(expected, {1, 'c', 1, 0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    puttext(expected, "3D-OBJ");
    put(expected, {2, 'o', 'b', 1});
    // Counts are last indices, so one face and one point store 0 each. The face count comes first
    // although the point records precede the faces.
    put(expected, {0, 0, 0, 0, 0, 0, 0, 0});                   // F = 0, P = 0
    // Single floats, low byte first: 1.0 is 0x3F800000, hence 00 00 80 3F.
    put(expected, {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0x3F}); // 1, -2, 0.5
    put(expected, {0, 0, 0x28, 0x41, 0, 0, 0, 0});             // 10.5, 0
    put(expected, {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0});
    puttext(expected, "DLIGHT");
    // An empty name is a bare zero length byte. Three floats follow, the last being 2.0
    // (0x40000000), then the light's last byte, 1.
    put(expected, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 1});

    EXPECT_EQ(scenefiles::encode_32d(scene), expected);
}

TEST(ScenefilesWriter, EmptyObjectStoresMinusOne)
{
    Bytes out;
    scenefiles::append_object(out, {"", false, {}, {}, {}});
    Bytes expected;
    puttext(expected, "3D-OBJ");
    put(expected, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(out, expected);
}

TEST(ScenefilesWriter, TrackFileLayout)
{
    scenefiles::Track track{{{{1.0f, 0, 0}, {0, 0, 0}, -2.0f}}};
    Bytes expected;
    puttext(expected, "TJA-File.");
    put(expected, {1, 0, 0, 0, 0, 0, 0x80, 0x3F});
    // Five zero floats lie between the frame's first value, 1.0, and its last, -2.0: 4 + 20 + 4 =
    // 28 bytes.
    for (int i = 0; i < 20; i++)
        expected.push_back(0);
    put(expected, {0, 0, 0, 0xC0});
    EXPECT_EQ(scenefiles::encode_track(track), expected);

    // A declared count replaces the real one and leaves the size alone. -7 is 0xFFFFFFF9, so byte
    // 9 is F9 and byte 12 is FF.
    const Bytes declared = scenefiles::encode_track(track, -7);
    ASSERT_EQ(declared.size(), expected.size());
    EXPECT_EQ(declared[9], 0xF9);
    EXPECT_EQ(declared[12], 0xFF);
}

TEST(ScenefilesWriter, WorldCoordinatesSwapAxesAndWinding)
{
    // Swapping two axes mirrors the space, so a triangle's last two corners are swapped as well to
    // keep its facing side.
    const scenefiles::Vec3 p = scenefiles::from_world(1, 2, 3);
    EXPECT_EQ(p.first, 1);
    EXPECT_EQ(p.second, 3);
    EXPECT_EQ(p.third, 2);
    const scenefiles::Triangle t = scenefiles::triangle_from_world(4, 5, 6);
    EXPECT_EQ(t.first, 4);
    EXPECT_EQ(t.second, 6);
    EXPECT_EQ(t.third, 5);
}

TEST(ScenefilesWriter, RefusesWhatTheFormatCannotHold)
{
    Bytes out;
    // The name's length is stored in one byte, so 256 is the first length that does not fit.
    EXPECT_THROW(scenefiles::append_object(out, {std::string(256, 'n'), false, {}, {}, {}}), std::invalid_argument);
    // Texture pairs must agree with the flag: a mapped object with a point but no pair is refused,
    // and so is an unmapped one with a pair.
    EXPECT_THROW(scenefiles::append_object(out, {"m", true, {{0, 0, 0}}, {}, {}}), std::invalid_argument);
    EXPECT_THROW(scenefiles::append_object(out, {"u", false, {{0, 0, 0}}, {{0, 0}}, {}}), std::invalid_argument);
    EXPECT_THROW(scenefiles::append_light(out, {std::string(300, 'l'), {}, 0}), std::invalid_argument);
    // Each refusal must come before the first byte is appended, so that a caught exception leaves
    // no half chunk behind.
    EXPECT_TRUE(out.empty());
    EXPECT_THROW(scenefiles::write_file("/nonexistent-folder/x.32d", {}), std::runtime_error);
}

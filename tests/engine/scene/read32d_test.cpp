// Reading object scene files into the scene tables.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "scene_fixture.h"
#include "support/calloc_hook.h"

using scenefiles::Bytes;
using scenefiles::Object;

namespace {

// Returns just the nine header bytes, so a test can append raw tags, objects or stray bytes behind
// them and still have a file the reader accepts. Offsets into such a buffer therefore start at 9.
Bytes magic()
{
    return Bytes(scenefiles::magic_32d, scenefiles::magic_32d + 9);
}

// One unmapped object with three points and one face. The nine coordinates all differ, so a
// swapped axis or a reader that has lost its place in the file shows up as a wrong number.
Object triangle(const std::string& name)
{
    return {name, false, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {}, {{0, 1, 2}}};
}

} // namespace

using Read32d = SceneTest;

// Sets all five counters to 3 first, so the zeros below can only come from the reader resetting
// them, even when no tag follows the header.
TEST_F(Read32d, MagicAloneGivesAnEmptyScene)
{
    numobjects = numomnilights = numtracks = totalface = totalpoint = 3;
    read32dfile(file("empty.32d", magic()).c_str());
    EXPECT_EQ(numobjects, 0);
    EXPECT_EQ(numomnilights, 0);
    EXPECT_EQ(numtracks, 0);
    EXPECT_EQ(totalface, 0);
    EXPECT_EQ(totalpoint, 0);
}

// File point (1, 2, 3) at scale 8 becomes x = 8, y = 3 * 8 = 24, z = 2 * 8 = 16: the file's second
// and third axes trade places. Texture coordinates are stored times 65536 without wrapping or
// clamping, so 10.5 gives 688128 and -1 stays negative. A face keeps its first corner and swaps
// the other two, so (2, 0, 1) is stored as (2, 1, 0).
TEST_F(Read32d, SwapsAxesScalesAndReversesWinding)
{
    EngineSettings.scenescale = 8.0f;
    scenefiles::Scene32d scene;
    scene.objects.push_back({"mapped", true, {{1, 2, 3}, {-0.5f, 0, 4}, {0, 0, 0}}, {{10.5f, 3}, {0, 255}, {-1, 0}},
                             {{0, 1, 2}, {2, 0, 1}}});
    scene.objects.push_back(triangle("plain"));
    read32dfile(file("s.32d", scenefiles::encode_32d(scene)).c_str());

    ASSERT_EQ(numobjects, 2);
    EXPECT_EQ(totalface, 3);
    EXPECT_EQ(totalpoint, 6);
    const SceneObject& o = objects[0];
    EXPECT_STREQ(o.name, "mapped");
    EXPECT_EQ(o.numfaces, 2);
    EXPECT_EQ(o.numpoints, 3);
    EXPECT_EQ(o.hasuv, 1);
    EXPECT_EQ(o.doublesided, 0);
    EXPECT_EQ(o.x[0], 8.0f);
    EXPECT_EQ(o.y[0], 24.0f);
    EXPECT_EQ(o.z[0], 16.0f);
    EXPECT_EQ(o.x[1], -4.0f);
    EXPECT_EQ(o.y[1], 32.0f);
    EXPECT_EQ(o.z[1], 0.0f);
    EXPECT_EQ(o.tu[0], 688128.0f);
    EXPECT_EQ(o.tv[0], 196608.0f);
    EXPECT_EQ(o.tv[1], 16711680.0f);
    EXPECT_EQ(o.tu[2], -65536.0f);
    EXPECT_EQ(o.pa[0], 0);
    EXPECT_EQ(o.pb[0], 2);
    EXPECT_EQ(o.pc[0], 1);
    EXPECT_EQ(o.pa[1], 2);
    EXPECT_EQ(o.pb[1], 1);
    EXPECT_EQ(o.pc[1], 0);
    EXPECT_EQ(objects[1].hasuv, 0);
    EXPECT_EQ(objects[1].x[2], 56.0f);
}

TEST_F(Read32d, ArraysHaveTwoSpareElements)
{
    // The file is written before recording starts, so that only the reader's own allocations are
    // captured.
    const std::string path = file("s.32d", scenefiles::encode_32d({{triangle("t")}, {}, {}}));
    calloc_hook::start_recording();
    read32dfile(path.c_str());
    calloc_hook::stop_recording();
    // One block per array, each one byte larger than its elements: three
    // face arrays of 1 + 2 int32 and eight point arrays of 3 + 2 floats.
    const SceneObject& o = objects[0];
    ASSERT_EQ(o.numfaces, 1);
    ASSERT_EQ(o.numpoints, 3);
    // The recorded count may exceed what the hook has room to store, so the copy is limited to its
    // capacity.
    std::vector<size_t> sizes(calloc_hook::sizes, calloc_hook::sizes + std::min(calloc_hook::recorded_count(), calloc_hook::capacity));
    std::vector<size_t> expected(3, 3 * sizeof(int32_t) + 1);
    // Growing the vector keeps the three face sizes of 3 * 4 + 1 = 13 bytes and appends eight
    // point sizes of 5 * 4 + 1 = 21. The comparison is ordered, so the face arrays have to be
    // allocated before the point arrays.
    expected.resize(11, 5 * sizeof(float) + 1);
    EXPECT_EQ(sizes, expected);
    // Writing the spare elements is legal (the sanitizers check the bounds).
    for (int i = 0; i < o.numpoints + 2; i++)
        o.x[i] = o.y[i] = o.z[i] = o.nx[i] = o.ny[i] = o.nz[i] = o.tu[i] = o.tv[i] = 1.0f;
    for (int i = 0; i < o.numfaces + 2; i++)
        o.pa[i] = o.pb[i] = o.pc[i] = 1;
}

// An object with no points and no faces still takes a table slot, so the next one lands at index 1
// and the total of 3 points comes from that one alone.
TEST_F(Read32d, EmptyObjectStillCounts)
{
    read32dfile(file("e.32d", scenefiles::encode_32d({{{"none", false, {}, {}, {}}, triangle("t")}, {}, {}})).c_str());
    EXPECT_EQ(numobjects, 2);
    EXPECT_EQ(objects[0].numfaces, 0);
    EXPECT_EQ(objects[0].numpoints, 0);
    EXPECT_EQ(objects[1].numpoints, 3);
    EXPECT_EQ(totalpoint, 3);
}

// The longest name, 255 characters, leaves just element 255 for the terminator. The differing last
// letter exposes a name that lost its end.
TEST_F(Read32d, NamesOfEveryLength)
{
    for (size_t length : {0u, 1u, 254u, 255u}) {
        SCOPED_TRACE(length);
        std::string name(length, 'n');
        // An empty name has no last letter, and length - 1 would wrap around because the type is
        // unsigned.
        if (length > 0)
            name[length - 1] = 'z';
        read32dfile(file("n.32d", scenefiles::encode_32d({{triangle(name)}, {}, {}})).c_str());
        EXPECT_EQ(std::string(objects[0].name), name);
        EXPECT_EQ(objects[0].name[255], '\0');
    }
}

TEST_F(Read32d, OnlyFlagOneMeansMapping)
{
    struct Case {
        uint8_t flag;
        uint8_t hasuv;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{255, 0}}) {
        SCOPED_TRACE(int{c.flag});
        Object o = triangle("m");
        // Coordinates are written to the file for flag 1 alone. If the reader took 2 or 255 as
        // mapped as well, it would consume bytes of the next object, and the checks on "after"
        // would fail.
        if (c.flag == 1) {
            o.mapped = true;
            o.uvs = {{1, 2}, {3, 4}, {5, 6}};
        }
        Bytes bytes = magic();
        scenefiles::append_object(bytes, o);
        // The flag sits behind the nine header bytes, the six-byte tag and the two bytes taken by
        // a one-letter name, at offset 17. A longer name in this test would move it.
        bytes[9 + 6 + 1 + 1] = c.flag;
        scenefiles::append_object(bytes, triangle("after"));
        read32dfile(file("m.32d", bytes).c_str());
        ASSERT_EQ(numobjects, 2);
        EXPECT_EQ(objects[0].hasuv, c.hasuv);
        EXPECT_STREQ(objects[1].name, "after");
        EXPECT_EQ(objects[1].x[1], 32.0f);
        if (c.hasuv) {
            EXPECT_EQ(objects[0].tv[2], 393216.0f);
        }
    }
}

// Lights are kept only when their last value is 0; 1 and 7 are both dropped without leaving a gap,
// so the fourth light in the list becomes entry 1. Positions get the same axis swap and scale as
// object points: (1, 2, 3) at scale 2 gives (2, 6, 4). The camera adds nothing to the object
// count.
TEST_F(Read32d, LightsAndCameras)
{
    EngineSettings.scenescale = 2.0f;
    scenefiles::Scene32d scene;
    scene.cameras.push_back({"cam", {}});
    scene.objects.push_back(triangle("t"));
    scene.lights.push_back({"dropped", {9, 9, 9}, 1});
    scene.lights.push_back({"used", {1, 2, 3}, 0});
    scene.lights.push_back({"also dropped", {9, 9, 9}, 7});
    scene.lights.push_back({"", {-4, 0, 0.25f}, 0});
    read32dfile(file("l.32d", scenefiles::encode_32d(scene)).c_str());
    EXPECT_EQ(numobjects, 1);
    ASSERT_EQ(numomnilights, 2);
    EXPECT_EQ(omnilights[0].x, 2.0f);
    EXPECT_EQ(omnilights[0].y, 6.0f);
    EXPECT_EQ(omnilights[0].z, 4.0f);
    EXPECT_EQ(omnilights[1].x, -8.0f);
    EXPECT_EQ(omnilights[1].y, 0.5f);
    EXPECT_EQ(omnilights[1].z, 0.0f);
}

TEST_F(Read32d, LightSizeComesFromTheTruncatedRange)
{
    struct Case {
        float lightrange;
        float size;
    };
    // The range loses its fraction before an integer division by 4: 10.7 becomes 10 and gives 2,
    // not 2.675. Both steps round toward zero, so -9 gives -2 rather than -3.
    for (Case c : {Case{10000.0f, 2500.0f}, Case{10.7f, 2.0f}, Case{3.9f, 0.0f}, Case{-9.0f, -2.0f}}) {
        SCOPED_TRACE(c.lightrange);
        EngineSettings.lightrange = c.lightrange;
        read32dfile(file("r.32d", scenefiles::encode_32d({{}, {{"l", {0, 0, 0}, 0}}, {}})).c_str());
        ASSERT_EQ(numomnilights, 1);
        EXPECT_EQ(omnilights[0].size, c.size);
    }
}

// Each light carries its index as x, so the last entry shows that the first maxomnilights lights
// are kept and later ones do not overwrite them. The object must still load.
TEST_F(Read32d, LightsBeyondTheTableAreIgnored)
{
    scenefiles::Scene32d scene;
    for (int i = 0; i < maxomnilights + 3; i++)
        scene.lights.push_back({"l", {static_cast<float>(i), 0, 0}, 0});
    scene.objects.push_back(triangle("t"));
    read32dfile(file("many.32d", scenefiles::encode_32d(scene)).c_str());
    EXPECT_EQ(numomnilights, maxomnilights);
    EXPECT_EQ(omnilights[maxomnilights - 1].x, 8.0f * (maxomnilights - 1));
    EXPECT_EQ(numobjects, 1);
}

TEST_F(Read32d, UnknownTagIsSkippedSixBytesAtATime)
{
    Bytes bytes = magic();
    // The text has 13 characters; dropping the last leaves exactly two tags of six. Any other
    // remainder would put the reader out of step with the object tag that follows.
    for (char c : std::string("BOGUS!ANDTHIS"))
        bytes.push_back(static_cast<uint8_t>(c));
    bytes.pop_back(); // two unknown six-byte tags
    scenefiles::append_object(bytes, triangle("seen"));
    for (char c : std::string("XXXXXX"))
        bytes.push_back(static_cast<uint8_t>(c)); // and one right at the end
    read32dfile(file("u.32d", bytes).c_str());
    ASSERT_EQ(numobjects, 1);
    EXPECT_STREQ(objects[0].name, "seen");
}

// The second file has fewer objects and no lights, so a counter that carried over would be too
// high. The track count is set by hand because a scene file must clear that too.
TEST_F(Read32d, ASecondSceneStartsFromEmptyCounters)
{
    read32dfile(file("a.32d", scenefiles::encode_32d({{triangle("first"), triangle("second")}, {{"l", {}, 0}}, {}})).c_str());
    numtracks = 2;
    read32dfile(file("b.32d", scenefiles::encode_32d({{{"new", false, {{5, 5, 5}}, {}, {}}}, {}, {}})).c_str());
    EXPECT_EQ(numobjects, 1);
    EXPECT_EQ(numomnilights, 0);
    EXPECT_EQ(numtracks, 0);
    EXPECT_EQ(totalface, 0);
    EXPECT_EQ(totalpoint, 1);
    EXPECT_STREQ(objects[0].name, "new");
    EXPECT_EQ(objects[0].numpoints, 1);
    EXPECT_EQ(objects[0].x[0], 40.0f);
}

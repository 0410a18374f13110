// Every stop of the scene code: the message bytes on the console and exit
// status 1, for missing, foreign, truncated and hostile files and for
// allocation failures.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/renderlist.h"
#include "scene_fixture.h"

using scenefiles::Bytes;
using scenefiles::Object;

namespace {

// strlen ends the copy at the first zero byte, so a literal with zeros inside is cut there:
// "TJA-File.\0\0\0\0" gives nine bytes, a signature with no count after it.
Bytes text(const char* t)
{
    return Bytes(t, t + std::strlen(t));
}

Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Low byte first, as the files store integers: -2 becomes FE FF FF FF.
Bytes le32(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

// An object chunk header with raw counts and no records.
Bytes objectheader(int32_t f, int32_t p, uint8_t flag = 0)
{
    // A one-letter name behind its length byte, then the flag. Both counts are stored as the last
    // index, so -1 means none and 1 means two.
    return cat(cat(cat(text("3D-OBJ"), {1, 'o', flag}), le32(f)), le32(p));
}

// Two triangles over four points, with a texture pair for each point. Its chunk takes 122 bytes:
// 18 of header, 48 of points, 32 of texture pairs and 24 of faces.
Object square()
{
    return {"sq", true, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2}, {0, 2, 3}}};
}

} // namespace

using SceneStops = SceneTest;

TEST_F(SceneStops, MissingFiles)
{
    const std::string a = missing("chapel3.32d"), b = missing("chapel3.tja");
    EXPECT_EQ(stopof([&] { read32dfile(a.c_str()); }), (Stop{1, a + " could not be found\n"}));
    EXPECT_EQ(stopof([&] { readtjafile(b.c_str()); }), (Stop{1, b + " could not be found\n"}));
}

// DOS opens no folder as a file: the scene is missing.
TEST_F(SceneStops, FolderInsteadOfAFile)
{
    const std::string a = missing("folder.32d"), b = missing("folder.tja");
    // A POSIX host can open a folder for reading, so a successful open alone does not prove that
    // there is a file.
    std::filesystem::create_directory(a);
    std::filesystem::create_directory(b);
    EXPECT_EQ(stopof([&] { read32dfile(a.c_str()); }), (Stop{1, a + " could not be found\n"}));
    EXPECT_EQ(stopof([&] { readtjafile(b.c_str()); }), (Stop{1, b + " could not be found\n"}));
}

TEST_F(SceneStops, ForeignObjectSceneFiles)
{
    // Empty, too short, wrong in letter case, another format's signature, and wrong in the ninth
    // byte alone: the comparison must cover all nine bytes and their case.
    for (const char* start : {"", "Zo2", "Zo2-FILE.", "zo2-File.", "TJA-File.\0\0\0\0", "Zo2-File,3D-OBJ"}) {
        SCOPED_TRACE(start);
        const std::string path = file("x.32d", text(start));
        // The console holds code page 865 bytes, hence the 0x92. The escape ends there because V
        // is no hexadecimal digit.
        EXPECT_EQ(stopof([&] { read32dfile(path.c_str()); }),
                  (Stop{1, "Eh... J\x92VLA DUST!!!!!!!! " + path + " var IKKE EN HELVETES ZO2-fil!\n"}));
    }
}

TEST_F(SceneStops, ForeignTrackFiles)
{
    for (const char* start : {"", "TJA", "TJA-FILE.", "Zo2-File.\3\0\0\0"}) {
        SCOPED_TRACE(start);
        const std::string path = file("x.tja", text(start));
        EXPECT_EQ(stopof([&] { readtjafile(path.c_str()); }),
                  (Stop{1, "Er du HELT DuSt!??... " + path + " er faen ikke noen TJA-fil!\n"}));
    }
}

TEST_F(SceneStops, ObjectOverflowBeforeTheChunkIsRead)
{
    Bytes bytes(scenefiles::magic_32d, scenefiles::magic_32d + 9);
    for (int n = 0; n < maxobjects; n++)
        scenefiles::append_object(bytes, {"", false, {}, {}, {}});
    // The 261st chunk is only a tag: nothing after it is read.
    const std::string path = file("full.32d", cat(bytes, text("3D-OBJ")));
    // The 260 is written out here while the loop goes by maxobjects, so the two have to be kept in
    // step.
    EXPECT_EQ(stopof([&] { read32dfile(path.c_str()); }),
              (Stop{1, "Wupz! Wake Up BreAd HeAd-> engine maxobjs: 260 ..objectfile objectoverflow\n"}));
    // 260 are fine.
    read32dfile(file("ok.32d", bytes).c_str());
    EXPECT_EQ(numobjects, maxobjects);
}

TEST_F(SceneStops, ObjectSceneFileCutAnywhere)
{
    scenefiles::Scene32d scene;
    scene.cameras.push_back({"cam", {}});
    scene.objects.push_back(square());
    scene.lights.push_back({"light", {1, 2, 3}, 0});
    const Bytes whole = scenefiles::encode_32d(scene);
    // Signature, tag, name with its length byte, ten 16-bit words: 39.
    const size_t camera_end = 9 + 6 + 4 + 20;
    // Counted back from the end: the light's tag, name with length byte, three floats and last
    // byte make 25, so the object ends at 186 - 25 = 161.
    const size_t object_end = whole.size() - (6 + 6 + 12 + 1);
    for (size_t cut = 10; cut < whole.size(); cut++) {
        SCOPED_TRACE(cut);
        const std::string path = file("cut.32d", Bytes(whole.begin(), whole.begin() + cut));
        if (cut == camera_end || cut == object_end) {
            read32dfile(path.c_str()); // ends between chunks: a shorter scene
            // The stops happen in child processes and leave this process's scene alone, so the
            // count comes from the loads in this branch: 0 at cut 39, 1 at cut 161.
            EXPECT_EQ(numobjects, cut == object_end ? 1 : 0);
            continue;
        }
        // A tag is six bytes. Cuts 10 to 14, 40 to 44 and 162 to 166 leave one incomplete; once
        // its sixth byte is there, as at 15, the message names the chunk instead.
        const char* part = cut < 15 || (cut > camera_end && cut < camera_end + 6) || (cut > object_end && cut < object_end + 6)
                               ? "a chunk tag"
                           : cut < camera_end ? "a CAMERA chunk"
                           : cut < object_end ? "a 3D-OBJ chunk"
                                              : "a DLIGHT chunk";
        EXPECT_EQ(stopof([&] { read32dfile(path.c_str()); }), (Stop{1, path + " ends inside " + part + "\n"}));
    }
}

TEST_F(SceneStops, UnknownTagThenEndMidTag)
{
    // The six unknown bytes make a whole tag, which must not stop the reader; the three after them
    // are half a tag, and the message is about those.
    const std::string path = file("u.32d", cat(Bytes(scenefiles::magic_32d, scenefiles::magic_32d + 9), text("WHAT?!3D-")));
    EXPECT_EQ(stopof([&] { read32dfile(path.c_str()); }), (Stop{1, path + " ends inside a chunk tag\n"}));
}

TEST_F(SceneStops, HostileObjectCounts)
{
    struct Case {
        int32_t f, p;
        uint8_t flag;
        int records;   // bytes of records present after the counts
        bool damaged;  // impossible counts, else counts the file cannot hold
    };
    // A count is a last index, so anything below -1 is impossible. 0x1FFFFFFF claims 536870912
    // faces and is refused as damage, while fifteen fewer are merely more than the file holds. The
    // last two cases are one byte short: two faces and two points need 24 + 24 = 48 bytes, or 64
    // with 16 of texture pairs.
    const std::vector<Case> cases = {
        {-2, 0, 0, 24, true},          {0, -2, 0, 24, true},          {INT32_MIN, -1, 0, 0, true},
        {-1, INT32_MIN, 0, 0, true},   {INT32_MAX, -1, 0, 0, true},   {-1, INT32_MAX, 0, 0, true},
        {INT32_MAX - 2, -1, 0, 0, true}, {0x1FFFFFFF, 0, 0, 24, true}, {0, 0x3FFFFFFF, 1, 32, true},
        {0x1FFFFFF0, 0, 0, 24, false}, {0, 0x1FFFFFF0, 1, 32, false}, {1, 1, 0, 47, false},
        {1, 1, 1, 63, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f << ", " << c.p);
        Bytes bytes = cat(Bytes(scenefiles::magic_32d, scenefiles::magic_32d + 9), objectheader(c.f, c.p, c.flag));
        bytes.resize(bytes.size() + c.records);
        const std::string path = file("h.32d", bytes);
        // Widened before one is added: INT32_MAX + 1 would overflow in 32 bits, and the message
        // must show 2147483648.
        const std::string expected = c.damaged ? path + " is damaged: object 0 claims " + std::to_string(int64_t{c.f} + 1) +
                                                     " faces and " + std::to_string(int64_t{c.p} + 1) + " points\n"
                                               : path + " ends inside a 3D-OBJ chunk\n";
        EXPECT_EQ(stopof([&] { read32dfile(path.c_str()); }), (Stop{1, expected}));
    }
    // The same counts with all their records are fine.
    Bytes exact = cat(Bytes(scenefiles::magic_32d, scenefiles::magic_32d + 9), objectheader(1, 1, 1));
    // One byte more than the last refused case has.
    exact.resize(exact.size() + 64);
    read32dfile(file("fits.32d", exact).c_str());
    EXPECT_EQ(objects[0].numpoints, 2);
}

TEST_F(SceneStops, TrackFileCutAnywhere)
{
    // Nine signature bytes, four of count and two frames of seven floats, 28 bytes each: 69 in
    // all.
    const Bytes whole = scenefiles::encode_track({{{{1, 2, 3}, {4, 5, 6}, 7}, {{1, 2, 3}, {4, 5, 6}, 7}}});
    for (size_t cut = 9; cut < whole.size(); cut++) {
        SCOPED_TRACE(cut);
        const std::string path = file("cut.tja", Bytes(whole.begin(), whole.begin() + cut));
        // These cuts fall between records, so no frame is torn and the stop is about the count
        // instead: (13 - 13) / 28 = 0 frames held, (41 - 13) / 28 = 1.
        if (cut == 13 || cut == 41) {
            EXPECT_EQ(stopof([&] { readtjafile(path.c_str()); }),
                      (Stop{1, path + " is damaged: it claims 2 frames and holds " + std::to_string((cut - 13) / 28) + "\n"}));
            continue;
        }
        const std::string part = cut < 13 ? "its frame count" : "a frame record";
        EXPECT_EQ(stopof([&] { readtjafile(path.c_str()); }), (Stop{1, path + " ends inside " + part + "\n"}));
    }
}

TEST_F(SceneStops, HostileFrameCounts)
{
    for (int32_t n : {-2, INT32_MIN, INT32_MAX, 0x1FFFFFFF, 4}) {
        SCOPED_TRACE(n);
        // The second argument replaces the stored count while three frames are written. 4 is the
        // near miss, one more than the file holds.
        const std::string path = file("h.tja", scenefiles::encode_track({{{}, {}, {}}}, n));
        EXPECT_EQ(stopof([&] { readtjafile(path.c_str()); }),
                  (Stop{1, path + " is damaged: it claims " + std::to_string(n) + " frames and holds 3\n"}));
    }
}

TEST_F(SceneStops, SixthTrack)
{
    const std::string path = file("t.tja", scenefiles::encode_track({{{}}}));
    // These loads run in the test process and fill the track table, so the child starts with no
    // free slot. TearDown releases the tracks.
    for (int t = 0; t < maxtracks; t++)
        readtjafile(path.c_str());
    EXPECT_EQ(stopof([&] { readtjafile(path.c_str()); }),
              (Stop{1, path + " does not fit: engine maxtracks: 5\n"}));
}

TEST_F(SceneStops, InvalidFaces)
{
    struct Case {
        int32_t a, b, c;  // engine order
        int32_t bad;      // the first offending index, tested a, b, c
    };
    // With three points the valid indices are 0 to 2, so 3 is the first one too high. Where
    // several are wrong, as in 7, 8, 9, the message names the first in the order a, b, c.
    for (Case c : {Case{-1, 0, 0, -1}, Case{0, 3, 0, 3}, Case{0, 1, 3, 3}, Case{7, 8, 9, 7}, Case{0, INT32_MIN, 9, INT32_MIN}}) {
        SCOPED_TRACE(c.bad);
        allocobject(0, 2, 3);
        objects[0].numpoints = 3;
        objects[0].numfaces = 2;
        // Face 0 is valid, so the check has to go past it to reach the bad face 1.
        objects[0].pa[0] = 0;
        objects[0].pb[0] = 1;
        objects[0].pc[0] = 2;
        objects[0].pa[1] = c.a;
        objects[0].pb[1] = c.b;
        objects[0].pc[1] = c.c;
        // Counted so that freescene in TearDown releases the object's arrays.
        numobjects = 1;
        EXPECT_EQ(stopof([] { prepobject(0); }),
                  (Stop{1, "ERROR: invalid faces (face: 1 points to invalid point: " + std::to_string(c.bad) + ")\n"}));
    }
}

TEST_F(SceneStops, FaceIndexFromAFileIsCheckedByPrepobject)
{
    Object o = square();
    // The square has points 0 to 3, so 4 is one past the end. File order swaps the last two
    // corners, which is why the third index lands in pb.
    o.triangles[1].third = 4; // becomes pb
    const std::string path = file("f.32d", scenefiles::encode_32d({{o}, {}, {}}));
    EXPECT_EQ(stopof([&] {
                  read32dfile(path.c_str());
                  prepobject(0);
              }),
              (Stop{1, "ERROR: invalid faces (face: 1 points to invalid point: 4)\n"}));
}

TEST_F(SceneStops, AllocationFailuresNameTheirArray)
{
    struct Case {
        const char* what;
        void (*run)();
        int32_t code;
    };
    // A size of -1 makes an allocation fail without using up memory, and its position picks the
    // array: faces, points, objects for initlist3d. The code is the one part of the message that
    // tells the arrays apart, so these numbers pin it.
    const Case cases[] = {
        {"object faces", [] { allocobject(0, -1, 3); }, 1},
        {"object points", [] { allocobject(0, 3, -1); }, 4},
        {"track", [] { alloctrack(0, -1); }, 12},
        {"list objects", [] { initlist3d(10, 10, -1); }, 15},
        {"list faces", [] { initlist3d(-1, 10, 10); }, 17},
        {"list points", [] { initlist3d(10, -1, 10); }, 22},
        {"direct", [] { memerror(38); }, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Unlike the other messages tested here, this one ends without a newline.
        EXPECT_EQ(stopof(c.run), (Stop{1, "Memory allotcation failure " + std::to_string(c.code) + "...."}));
    }
}

// Reading track files into the track table.
#include "scene_fixture.h"

using scenefiles::TrackFrame;
using FileTrack = scenefiles::Track;

namespace {

// Frame k holds (k, 2k, 3k), (-k, 0, 1) and roll 10k, so expected values follow from the index
// alone.
FileTrack frames(int count)
{
    FileTrack track;
    for (int k = 0; k < count; k++) {
        const float f = static_cast<float>(k);
        track.frames.push_back({{f, 2 * f, 3 * f}, {-f, 0, 1}, 10 * f});
    }
    return track;
}

} // namespace

using Readtja = SceneTest;

// The position and the second triple both get the axis swap and the scale: (10, 20, 30) at 5
// becomes (50, 150, 100), and (1, -2, 0.5) becomes (5, 2.5, -10).
TEST_F(Readtja, StoresRecordsSwappedAndScaled)
{
    EngineSettings.scenescale = 5.0f;
    FileTrack track = frames(3);
    track.frames[1] = TrackFrame{{10, 20, 30}, {0, 0, 0}, 45};
    track.frames[2] = TrackFrame{{0, 0, 0}, {1, -2, 0.5f}, -720};
    EXPECT_EQ(readtjafile(file("t.tja", scenefiles::encode_track(track)).c_str()), 3);
    EXPECT_EQ(numtracks, 1);
    const Track& k = tracks[0];
    EXPECT_EQ(k.px[1], 50.0f);
    EXPECT_EQ(k.py[1], 150.0f);
    EXPECT_EQ(k.pz[1], 100.0f);
    EXPECT_EQ(k.tx[1], 0.0f);
    EXPECT_EQ(k.ty[1], 0.0f);
    EXPECT_EQ(k.tz[1], 0.0f);
    EXPECT_EQ(k.roll[1], 45.0f);
    EXPECT_EQ(k.tx[2], 5.0f);
    EXPECT_EQ(k.ty[2], 2.5f);
    EXPECT_EQ(k.tz[2], -10.0f);
    EXPECT_EQ(k.roll[2], -720.0f); // roll is not scaled
    EXPECT_EQ(k.tz[0], 0.0f);
    EXPECT_EQ(k.ty[0], 5.0f);
    // Element N exists and stays empty.
    EXPECT_EQ(k.px[3], 0.0f);
    EXPECT_EQ(k.roll[3], 0.0f);
}

TEST_F(Readtja, ReturnsTheHeaderCount)
{
    struct Case {
        int32_t declared;
        int records;
        int stored; // records that land in the arrays (at most N + 1)
    };
    // The result is the declared count even when the file holds more records. Storage stops after
    // element N, so 1 declared with 5 present stores 2. A count of -1 leaves no element to store,
    // yet the track is still counted.
    for (Case c : {Case{3, 3, 3}, Case{2, 3, 3}, Case{1, 5, 2}, Case{0, 0, 0}, Case{0, 2, 1}, Case{-1, 0, 0},
                   Case{-1, 4, 0}}) {
        SCOPED_TRACE(testing::Message() << c.declared << " of " << c.records);
        // Each case has to land in track 0, where the loop below looks, and the table would
        // otherwise fill up.
        numtracks = 0;
        const std::string path = file("n.tja", scenefiles::encode_track(frames(c.records), c.declared));
        EXPECT_EQ(readtjafile(path.c_str()), c.declared);
        EXPECT_EQ(numtracks, 1);
        for (int e = 0; e < c.declared + 1; e++)
            EXPECT_EQ(tracks[0].roll[e], e < c.stored ? 10.0f * e : 0.0f) << e;
    }
}

// Tracks are appended at numtracks, and reading a scene sets that back to 0. Load the scene first,
// then its tracks; in the other order the tracks are lost. The four-frame file proves track 0 was
// replaced: its frame 3 has x = 3 * 8 = 24.
TEST_F(Readtja, FollowsTheSceneFileIntoTrackZero)
{
    const std::string a = file("a.tja", scenefiles::encode_track(frames(2)));
    const std::string b = file("b.tja", scenefiles::encode_track(frames(4)));
    readtjafile(a.c_str());
    readtjafile(a.c_str());
    read32dfile(file("s.32d", scenefiles::encode_32d({})).c_str());
    EXPECT_EQ(numtracks, 0);
    readtjafile(b.c_str());
    readtjafile(a.c_str());
    EXPECT_EQ(numtracks, 2);
    EXPECT_EQ(tracks[0].px[3], 24.0f);
    EXPECT_EQ(tracks[1].px[1], 8.0f);
}

// Fills the table exactly, so the last load uses the last slot.
TEST_F(Readtja, FillsAllFiveTracks)
{
    const std::string a = file("a.tja", scenefiles::encode_track(frames(1)));
    for (int t = 0; t < maxtracks; t++)
        readtjafile(a.c_str());
    EXPECT_EQ(numtracks, maxtracks);
}

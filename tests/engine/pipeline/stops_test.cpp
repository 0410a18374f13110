// The render-list guards of the pipeline: exact console bytes and exit status
// 1, run in a child process on the stepped machine.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pipeline/light.h"
#include "pipeline/submit.h"
#include "pipeline_fixture.h"
#include "scene/renderlist.h"
#include "scene/scene.h"
#include "support/machine_harness.h"

namespace {

// Drives addobject3d and addlight3d into each condition that must end the program and checks how
// it ends. The test prepares lists and scene in the parent; the body then sets the counters or
// flags and makes the failing call in the child. What the body changes is lost with the child, so
// several stops can be provoked in one test. expectstop compares the outcome with the expected
// text byte for byte.
class StopTest : public PipelineTest {
protected:
    void SetUp() override
    {
        // The machine is booted first, so the fixture's default settings replace whatever booting
        // leaves in them.
        support::boot_machine(support::stepped_config());
        PipelineTest::SetUp();
    }

    // Run `body` in a child; it must end through exit status 1 with `console`.
    void expectstop(const std::function<void()>& body, const std::string& console)
    {
        const support::ChildResult result = support::run_in_child(body);
        // Separate non-fatal checks, so a failure tells whether the body came back, crashed, or
        // ended with the wrong status or text.
        EXPECT_FALSE(result.returned) << "the program went on";
        EXPECT_EQ(result.signal, 0) << "the program crashed";
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.console, console);
    }
};

// The escapes stand for single bytes above 0x7F that must arrive unchanged. The character after
// each is no hex digit, so the escape ends where intended.
const std::string notready =
    "oi da.. du glemte visst \x86 kj\x9Bre initlist3d(int maxnumfaces, int maxnumpoints, "
    "int maxnumobjs), DIN J\x92VLA IDIOT!!!\n";

// A square of two faces that both pass the default winding test.
const std::vector<Vec3f> square = {{-10, -10, 500}, {-10, 10, 500}, {10, 10, 500}, {10, -10, 500}};

TEST_F(StopTest, ListsNotInitialised)
{
    setobject(0, square, {{0, 1, 2}});
    expectstop(
        [] {
            // makelists has set this flag to 1, so it is cleared in the child just before the
            // call.
            EngineSettings.listsready = 0;
            addobject3d(0, 0, 0, 0, 5, nullptr);
        },
        notready);
    // Freed lists count as not initialised.
    expectstop(
        [] {
            // Cleared so that initlist3d starts from lists marked as not ready, not from the
            // fixture's own arrays.
            EngineSettings.listsready = 0;
            initlist3d(100, 100, 10);
            freelist3d();
            addobject3d(0, 0, 0, 0, 5, nullptr);
        },
        notready);
}

TEST_F(StopTest, TooManyObjectEntries)
{
    makelists(defaultfaces, defaultpoints, 260);
    setobject(0, {}, {}); // stops before anything of the object is looked at
    expectstop(
        [] {
            // Entries 0 to 259 are taken, so a count equal to the maximum already has to stop; the
            // message shows 260 twice.
            objs = 260;
            addobject3d(0, 0, 0, 0, 5, nullptr);
        },
        "wupzie... litt mange objs der ja.. hehe.. J\x92VLA TOSK!\nobjs: 260    max: 260\n");
}

TEST_F(StopTest, FacePointingPastTheSubmittedPoints)
{
    // With 5 earlier points and 4 of its own, the object may use points 5 to 8. Corner 7 becomes
    // 12, corner 4 becomes 9 and corner -1 becomes 4, all outside. Where no points are appended
    // even corner 0, point 5, is invalid, so face 0 is reported. The text "set to 2" is expected
    // when the first corner is the bad one, but not for the second or third.
    const struct {
        const char* what;
        int32_t drawmode;
        uint8_t doublesided;
        Face second;
        std::string console;
    } cases[] = {
        {"pa", 5, 0, {7, 1, 2},
         "weird.. DANG! faceno 1 points to invalid point 12\ncurpoint=5\nobject no: 3\n"
         "object faces: 2 set to 2\nobject verts: 4\n"},
        {"pb", 5, 0, {0, 4, 2},
         "weird.. DANG! faceno 1 points to invalid point 9\ncurpoint=5\nobject no: 3\n"
         "object faces: 2\nobject verts: 4\n"},
        {"pc", 4, 0, {0, 1, 4},
         "weird.. DANG! faceno 1 points to invalid point 9\ncurpoint=5\nobject no: 3\n"
         "object faces: 2\nobject verts: 4\n"},
        {"negative pa, into the previous points", 5, 0, {-1, 1, 2},
         "weird.. DANG! faceno 1 points to invalid point 4\ncurpoint=5\nobject no: 3\n"
         "object faces: 2 set to 2\nobject verts: 4\n"},
        {"double-sided mode 11 appends no points", 11, 1, {0, 1, 2},
         "weird.. DANG! faceno 0 points to invalid point 5\ncurpoint=5\nobject no: 3\n"
         "object faces: 2 set to 2\nobject verts: 4\n"},
        {"mode 7 appends no points", 7, 0, {0, 1, 2},
         "weird.. DANG! faceno 0 points to invalid point 5\ncurpoint=5\nobject no: 3\n"
         "object faces: 2 set to 2\nobject verts: 4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // setobject zeroes the object, so doublesided can only be set after it.
        setobject(3, square, {{0, 1, 2}, c.second});
        objects[3].doublesided = c.doublesided;
        const int32_t drawmode = c.drawmode;
        expectstop(
            [drawmode] {
                curpoint = 5; // points of earlier objects
                addobject3d(3, 0, 0, 0, drawmode, nullptr);
            },
            c.console);
    }
}

TEST_F(StopTest, FrameLargerThanTheLists)
{
    const struct {
        const char* what;
        int32_t faces, points, entries;
        std::function<void()> body;
        std::string console;
    } cases[] = {
        {"object points", 16, 10, 4, [] {
             // 7 points in use plus the square's 4 make 11, one more than the list holds.
             curpoint = 7;
             addobject3d(0, 0, 0, 0, 5, nullptr);
         },
         "render list full: too many points\npoints: 11    max: 10\n"},
        {"points made by clipping", 16, 4, 4, [] {
             // The 4 corners fill the list exactly; cutting the first face asks for 2 more points,
             // hence 6.
             objects[0].z[0] = -850.0f; // depth 50 with the offset 900: cut
             addobject3d(0, 0, 0, 0, 5, nullptr);
         },
         "render list full: too many points\npoints: 6    max: 4\n"},
        {"faces", 1, 16, 4, [] { addobject3d(0, 0, 0, 0, 5, nullptr); },
         "render list full: too many faces\nfaces: 2    max: 1\n"},
        {"sprite points", 16, 5, 4, [] {
             // A sprite takes 2 points, 1 face and 1 entry. Here 4 + 2 exceeds 5; the next two
             // cases start with a full face list and a full entry list.
             curpoint = 4;
             addlight3d(0, 0, 0, 0);
         },
         "render list full: too many points\npoints: 6    max: 5\n"},
        {"sprite faces", 3, 16, 4, [] {
             curface = 3;
             addlight3d(0, 0, 0, 0);
         },
         "render list full: too many faces\nfaces: 4    max: 3\n"},
        {"sprite entries", 16, 16, 4, [] {
             objs = 4;
             addlight3d(0, 0, 0, 0);
         },
         "render list full: too many objs\nobjs: 5    max: 4\n"},
        {"sprite before initlist3d", 0, 0, 0, [] {
             EngineSettings.listsready = 0;
             // With every capacity at 0 the point limit is the one that stops the sprite, so its
             // message is expected.
             maxnumfaces = maxnumpoints = maxnumobjs = 0;
             addlight3d(0, 0, 0, 0);
         },
         "render list full: too many points\npoints: 2    max: 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Also resets the counters, so each case starts from empty lists of its own size.
        makelists(c.faces, c.points, c.entries);
        setobject(0, square, {{0, 1, 2}, {0, 2, 3}});
        setlight(0, {0, 0, 1000}, 1, 1, 1);
        expectstop(c.body, c.console);
    }
}

} // namespace

// makecontent as a program: the files it writes, that it writes the same
// bytes on every run whatever the thread count, and how it refuses bad
// command lines and folders it cannot write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "tool_run.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> listed_names()
{
    const support::ProcessResult r = support::run_process(support::built_program("makecontent"), {"--list"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> names;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    return names;
}

// Every file that tarnis and velloc open.
const char* const files_read[] = {
    "vmode.cfg",   "song1.mp3",   "thx.mp3",     "splash1.bmp",  "ashwood.bmp", "brume4.bmp",  "plinta.bmp",
    "brume5.bmp",  "text01.bmp",  "kirke.bmp",   "bah.bmp",      "glyph32.bmp", "credx32.bmp", "frame32.bmp",
    "flue.bmp",    "flare2.bmp",  "flare32.bmp", "flare.bmp",    "doctor.bmp",  "endlogo.bmp", "thx1.bmp",
    "thx2.bmp",    "chapel3.32d", "chapel3.tja", "roa.32d",      "roa.tja",     "boxworld.32d", "boxworld.tja",
    "yoman.32d",   "yoman.tja",
};

TEST(ContentPack, ListsEveryFileTheProductionsRead)
{
    const std::vector<std::string> names = listed_names();
    for (const char* file : files_read)
        EXPECT_NE(std::find(names.begin(), names.end(), file), names.end()) << file;
    EXPECT_EQ(names.size(), std::size(files_read));
}

// A second run, on another number of threads, writes the build's pack again
// byte for byte.
TEST(ContentPack, WritesTheSameBytesOnEveryRun)
{
    support::TempDir dir;
    const support::ProcessResult r =
        support::run_process(support::built_program("makecontent"), {"--threads", "3", dir.path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const std::string& name : listed_names()) {
        if (name == "vmode.cfg")
            continue; // the build's may be the user's (see below)
        const std::vector<uint8_t> fresh = read_file(dir.file(name)), built = read_file(support::content_path(name));
        ASSERT_FALSE(built.empty()) << name << " missing from the build's pack";
        EXPECT_TRUE(fresh == built) << name << " differs between runs";
    }
    size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        written += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(written, std::size(files_read)) << "no other files (no leftovers of the atomic writes)";
}

// A vmode.cfg that vedasetup wrote into the pack's folder survives the next
// making of the pack; every other file is made again.
TEST(ContentPack, KeepsTheUsersVmodeCfg)
{
    support::TempDir dir;
    const std::string chosen("\x13\0\0\0\x40\x01\0\0\xC8\0\0\0\x08\0\0\0\0", 17); // mode 19, 320x200x8
    tooltest::write_bytes(dir.file("vmode.cfg"), chosen);
    tooltest::write_bytes(dir.file("song1.mp3"), "stale");
    const support::ProcessResult r = support::run_process(support::built_program("makecontent"), {dir.path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("kept " + dir.file("vmode.cfg")), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir.file("vmode.cfg")), std::vector<uint8_t>(chosen.begin(), chosen.end()));
    EXPECT_EQ(read_file(dir.file("song1.mp3")), read_file(support::content_path("song1.mp3")));
}

struct BadCall {
    const char* what;
    std::vector<std::string> args;
    int exit_code;
    const char* message; // part of standard error
};
void PrintTo(const BadCall& c, std::ostream* out) { *out << c.what; }

class ContentPackCommandLine : public ::testing::TestWithParam<BadCall> {};

TEST_P(ContentPackCommandLine, RefusesWithAMessage)
{
    const BadCall& call = GetParam();
    const support::ProcessResult r = support::run_process(support::built_program("makecontent"), call.args);
    EXPECT_EQ(r.exit_code, call.exit_code);
    EXPECT_NE(r.err.find(call.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ContentPackCommandLine,
    ::testing::Values(BadCall{"no_folder", {}, 2, "usage: makecontent"},
                      BadCall{"two_folders", {"a", "b"}, 2, "unexpected argument 'b'"},
                      BadCall{"unknown_switch", {"--fast", "a"}, 2, "unexpected argument '--fast'"},
                      BadCall{"zero_threads", {"--threads", "0", "a"}, 2, "--threads needs a number from 1 to 256"},
                      BadCall{"threads_not_a_number", {"--threads", "4x", "a"}, 2, "--threads needs a number"},
                      BadCall{"threads_missing", {"--threads"}, 2, "--threads needs a number"}),
    [](const ::testing::TestParamInfo<BadCall>& info) { return std::string(info.param.what); });

TEST(ContentPack, HelpDescribesTheCall)
{
    const support::ProcessResult r = support::run_process(support::built_program("makecontent"), {"--help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("usage: makecontent [--threads N] FOLDER"), std::string::npos) << r.out;
}

// A folder below a plain file cannot be made: the run fails with the reason
// and writes nothing.
TEST(ContentPack, FolderThatCannotBeMadeFailsCleanly)
{
    support::TempDir dir;
    std::ofstream(dir.file("plain")) << "a file, not a folder";
    const support::ProcessResult r =
        support::run_process(support::built_program("makecontent"), {dir.file("plain") + "/pack"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.rfind("makecontent: ", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("plain") + "/pack"));
}

// A pack file whose name is taken by a folder cannot be replaced: the run
// fails naming it and leaves no half-written file behind.
TEST(ContentPack, UnwritableFileFailsWithoutLeftovers)
{
    support::TempDir dir;
    std::filesystem::create_directories(dir.file("song1.mp3/inside"));
    const support::ProcessResult r = support::run_process(support::built_program("makecontent"), {dir.path()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("song1.mp3"), std::string::npos) << r.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

} // namespace

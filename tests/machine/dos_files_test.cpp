// The program's files through the PC's DOS: only regular files open (a FIFO
// would otherwise hold the open for ever), and every failed open or read is
// reported at exit with its reason.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "machine/machine.h"
#include "platform/platform.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

namespace {

// Calls the C library's own fopen, fread and fclose and checks what the machine's DOS file layer
// makes of them. Each test puts its files in its own temporary folder, and failures are read back
// from pc().dos.files in the order they happened. The two tests of the exit report run the program
// part in a child, because dos_exit ends the process, and then compare the text the child wrote as
// errors.
class DosFilesTest : public support::MachineTest {
protected:
    support::TempDir dir;
    std::string make_file(const std::string& name, const std::string& bytes = "DOS")
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before its path is returned.
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
        return dir.file(name);
    }
};

TEST_F(DosFilesTest, OnlyRegularFilesOpenAndOthersReadAsMissing)
{
    const std::string fifo = dir.file("song1.mp3"), fifo2 = dir.file("thx.mp3"), folder = dir.file("chapel3.32d");
    // Both FIFOs must exist, or their cases below would fail with the reason for a missing file
    // instead.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(fifo2.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    struct Case {
        std::string path;
        const char* mode;
        bool opens;
        std::string reason;
    };
    // The order matters: recorded failures are compared with this table one after another. Five of
    // the seven cases fail; the last opens although nothing made the file, because "wb" creates
    // it.
    const Case cases[] = {
        {make_file("splash1.bmp"), "rb", true, ""},
        {fifo, "rb", false, "a FIFO, not a regular file (DOS has only those)"}, // blocked here before
        {fifo2, "wb", false, "a FIFO, not a regular file (DOS has only those)"},
        {folder, "rb", false, "a folder, not a regular file (DOS has only those)"},
        {"/dev/zero", "rb", false, "a character device, not a regular file (DOS has only those)"},
        {dir.file("vmode.cfg"), "rb", false, "No such file or directory"},
        {dir.file("new.txt"), "wb", true, ""},
    };
    for (const Case& c : cases) {
        std::FILE* file = std::fopen(c.path.c_str(), c.mode);
        EXPECT_EQ(file != nullptr, c.opens) << c.path << " " << c.mode;
        if (file) {
            std::fclose(file);
        } else {
            // The program gets ENOENT whatever the cause; the real reason, such as a FIFO or a
            // folder, is kept only in the failure list.
            EXPECT_EQ(errno, ENOENT) << "the program sees a missing file";
        }
    }
    auto failures = pc().dos.files.failures();
    ASSERT_EQ(failures.size(), 5u);
    // Counts failures, not cases: the first case opens and is skipped, so failures[0] belongs to
    // cases[1], the first FIFO.
    size_t i = 0;
    for (const Case& c : cases) {
        if (c.opens)
            continue;
        EXPECT_EQ(failures[i].name, c.path);
        EXPECT_EQ(failures[i].reason, c.reason);
        EXPECT_FALSE(failures[i].reading);
        i++;
    }
}

TEST_F(DosFilesTest, ARegularFileReadsAsUsual)
{
    const std::string path = make_file("text01.bmp", "BM-and-more");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Zero-filled, so the 11 bytes read are followed by a terminator and can be compared as a
    // string.
    char bytes[32] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 11u); // blocking reads again after the open
    EXPECT_EQ(std::string(bytes), "BM-and-more");
    // The read above ran into the end of the file; seeking clears that state, so three bytes from
    // offset 2 can be read.
    EXPECT_EQ(std::fseek(file, 2, SEEK_SET), 0);
    EXPECT_EQ(std::fread(bytes, 1, 3, file), 3u);
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_TRUE(pc().dos.files.failures().empty()) << "a short read at the end is no failure";
}

TEST_F(DosFilesTest, AFailedReadIsRememberedWithItsReason)
{
    // A regular file whose first page cannot be read: the start of the process's own memory.
    std::FILE* file = std::fopen("/proc/self/mem", "rb");
    ASSERT_NE(file, nullptr);
    char byte;
    // Offset 0 stands for address 0, which is not mapped, so the read fails although the open
    // succeeded.
    EXPECT_EQ(std::fread(&byte, 1, 1, file), 0u);
    std::fclose(file);
    auto failures = pc().dos.files.failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].name, "/proc/self/mem");
    // Tells a failed read from a failed open, which has this flag false.
    EXPECT_TRUE(failures[0].reading);
    EXPECT_EQ(failures[0].reason, "Input/output error");
}

TEST_F(DosFilesTest, FilesLeftOpenAreClosedAsDosDoesAtTheProgramsEnd)
{
    std::FILE* left = std::fopen(make_file("roa.32d").c_str(), "rb");
    ASSERT_NE(left, nullptr);
    // The descriptor is noted beforehand, since the FILE must not be used once close_all has
    // closed it.
    const int fd = fileno(left);
    pc().dos.files.close_all();
    // Asking for the flags of a closed descriptor gives -1 with EBADF, which proves that the
    // descriptor itself is gone.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(DosFilesTest, ExitReportNamesEveryFailedFileOnceAndKeepsTheProgramsCode)
{
    const std::string missing = dir.file("flare.bmp");
    auto result = support::run_in_child([&] {
        for (int i = 0; i < 3; i++)
            std::fopen(missing.c_str(), "rb"); // asked again: reported once
        dos_exit(0);
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 0);
    // The whole error output is compared, so a second line for the repeated opens would fail the
    // test.
    EXPECT_EQ(result.errors, "machine: the program could not open \"" + missing + "\": No such file or directory\n");
}

TEST_F(DosFilesTest, WrongFolderIsNamedWithTheFolderTheBuildMade)
{
    // The test's own folder holds none of the pack's files; a folder holding
    // one of them is not the wrong folder, however many files it misses.
    const std::filesystem::path content = VEDA_DEFAULT_CONTENT; // where this build made the pack
    ASSERT_TRUE(std::filesystem::exists(content / "splash1.bmp"));
    const auto here = std::filesystem::current_path();
    // The empty folder must come first: the file made in the second round stays in the folder.
    for (bool holds_one : {false, true}) {
        if (holds_one)
            make_file("vmode.cfg");
        // The current folder belongs to the whole process and the child inherits it, so it is
        // changed before the child starts and put back right after.
        std::filesystem::current_path(dir.path());
        auto result = support::run_in_child([] {
            std::fopen("splash1.bmp", "rb");
            dos_exit(0);
        });
        std::filesystem::current_path(here);
        const std::string notice = "machine: the current folder " + dir.path() +
                                   " holds none of the program's files; this build made them in " +
                                   content.string() + ": run the program from there\n";
        EXPECT_EQ(result.exit_code, 0);
        // The notice must be there in the first round and absent in the second.
        EXPECT_EQ(result.errors.find(notice) != std::string::npos, !holds_one) << result.errors;
        // Searching backwards from position 0 can match only at the start, so the failed open must
        // be the first thing reported, ahead of any notice.
        EXPECT_EQ(result.errors.rfind("machine: the program could not open \"splash1.bmp\": No such file", 0), 0u);
    }
}

} // namespace

// The runtime's stdio over a memory file system standing in for the DOS
// handle calls: buffering, read-ahead and positions, mode switches, errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dos_files.h"

extern "C" {
// Exercises the runtime's buffered streams from above and plays the operating system below. A test
// calls the stream functions, these call the dos_ functions defined here, and those work on files
// held in memory in the global disk. The tests can therefore compare what a stream reports with
// the bytes that reached a file or the separate writes that reached the console. The fixture
// replaces disk before a test, which discards files, open handles and limits. The stream type
// stays opaque, so only pointers to it are used.
struct DosStream;
DosStream* dosrt_fopen(const char*, const char*);
int dosrt_fclose(DosStream*);
size_t dosrt_fread(void*, size_t, size_t, DosStream*);
size_t dosrt_fwrite(const void*, size_t, size_t, DosStream*);
int dosrt_fseek(DosStream*, long, int);
long dosrt_ftell(DosStream*);
void dosrt_rewind(DosStream*);
int dosrt_fflush(DosStream*);
int dosrt_feof(DosStream*);
int dosrt_ferror(DosStream*);
void dosrt_clearerr(DosStream*);
int dosrt_fgetc(DosStream*);
int dosrt_ungetc(int, DosStream*);
char* dosrt_fgets(char*, int, DosStream*);
int dosrt_fputc(int, DosStream*);
int dosrt_fputs(const char*, DosStream*);
int dosrt_puts(const char*);
int dosrt_fprintf(DosStream*, const char*, ...);
int dosrt_printf(const char*, ...);
void dosrt_perror(const char*);
int dosrt_remove(const char*);
extern DosStream* dosrt_stdout;
extern DosStream* dosrt_stderr;
}

namespace {

// What belongs to one handle: which file and where in it. The bytes stay in Disk::files, so two
// handles on one file see the same data.
struct OpenFile {
    std::string name;
    long position = 0;
};

struct Disk {
    std::map<std::string, std::vector<unsigned char>> files;
    std::map<int, OpenFile> open;
    std::vector<std::string> console[3]; // each write to handles 1 and 2
    // DOS gives handles 0 to 4 to its standard devices, so files start at 5.
    int next_handle = 5;
    size_t capacity = SIZE_MAX; // bytes a file may hold (a full disk)
    int reads = 0;
} disk;

} // namespace

// Opens existing files only and ignores the mode, so the access rights of a stream have to be
// enforced by the stdio layer above.
extern "C" int dos_open(const char* path, int)
{
    if (!disk.files.count(path)) {
        errno = ENOENT;
        return -1;
    }
    disk.open[disk.next_handle] = {path, 0};
    return disk.next_handle++;
}

extern "C" int dos_create(const char* path)
{
    // The index operator adds the file if it is missing, and clear empties it if it was there.
    disk.files[path].clear();
    disk.open[disk.next_handle] = {path, 0};
    return disk.next_handle++;
}

extern "C" long dos_read(int handle, void* buffer, size_t bytes)
{
    disk.reads++;
    // at throws for a handle that is not open, so using a closed handle does not go unnoticed.
    OpenFile& f = disk.open.at(handle);
    auto& data = disk.files[f.name];
    // A position past the end leaves nothing to read instead of wrapping the unsigned difference
    // round, and the resulting 0 means end of file.
    size_t available = f.position < static_cast<long>(data.size()) ? data.size() - f.position : 0;
    size_t n = std::min(bytes, available);
    std::memcpy(buffer, data.data() + f.position, n);
    f.position += static_cast<long>(n);
    return static_cast<long>(n);
}

extern "C" long dos_write(int handle, const void* buffer, size_t bytes)
{
    if (handle == 1 || handle == 2) {
        // One entry per call, so the tests can count writes as well as compare their text.
        disk.console[handle].emplace_back(static_cast<const char*>(buffer), bytes);
        return static_cast<long>(bytes);
    }
    OpenFile& f = disk.open.at(handle);
    auto& data = disk.files[f.name];
    // Capacity cuts a write short, as a full disk does. With a capacity of 100, 150 bytes at
    // position 0 store 100 and return 100, and the next write returns 0.
    size_t end = std::min(static_cast<size_t>(f.position) + bytes, disk.capacity);
    size_t n = end > static_cast<size_t>(f.position) ? end - f.position : 0;
    // Grows the file only when the write passes its end. A gap left by seeking past the end is
    // filled with zeros.
    if (data.size() < end)
        data.resize(end);
    std::memcpy(data.data() + f.position, buffer, n);
    f.position += static_cast<long>(n);
    return static_cast<long>(n);
}

extern "C" long dos_seek(int handle, long offset, int origin)
{
    OpenFile& f = disk.open.at(handle);
    long base = origin == 0 ? 0 : origin == 1 ? f.position : static_cast<long>(disk.files[f.name].size());
    // A target before the start is refused and the position stays put. One past the end is
    // accepted, as the file grows only on a write.
    if (base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    f.position = base + offset;
    return f.position;
}

// erase returns the number of entries removed, so a handle that is not open yields 0 and takes the
// error branch.
extern "C" int dos_close(int handle) { return disk.open.erase(handle) ? 0 : (errno = EBADF, -1); }

extern "C" int dos_rename(const char* from, const char* to)
{
    // Taking the node out of the map lets its key change without copying the file's contents.
    auto node = disk.files.extract(from);
    if (node.empty()) {
        errno = ENOENT;
        return -1;
    }
    node.key() = to;
    disk.files.insert(std::move(node));
    return 0;
}

extern "C" int dos_delete(const char* path)
{
    if (!disk.files.erase(path)) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

namespace {

class DosStdio : public ::testing::Test {
protected:
    void SetUp() override { disk = Disk{}; }
    static std::string content(const char* name)
    {
        // at throws for a missing file, so it cannot pass for an empty one.
        auto& d = disk.files.at(name);
        return std::string(d.begin(), d.end());
    }
};

TEST_F(DosStdio, WriteThenReadBack)
{
    DosStream* f = dosrt_fopen("A.TXT", "wb");
    ASSERT_NE(f, nullptr);
    std::string want;
    for (int i = 0; i < 3000; i++) {
        dosrt_fprintf(f, "%d,", i);
        want += std::to_string(i) + ",";
        if (i % 500 == 0) {
            std::string big(5000, static_cast<char>('a' + i % 26)); // past the buffer: written straight
            // The small pieces still waiting in the buffer have to go out before this block, or
            // the file's order would differ from want.
            dosrt_fwrite(big.data(), 1, big.size(), f);
            want += big;
        }
    }
    // The position must include bytes that are still in the buffer.
    EXPECT_EQ(dosrt_ftell(f), static_cast<long>(want.size()));
    EXPECT_EQ(dosrt_fclose(f), 0);
    EXPECT_EQ(content("A.TXT"), want);

    f = dosrt_fopen("A.TXT", "rb");
    std::string got(want.size() + 10, '\0');
    EXPECT_EQ(dosrt_fread(got.data(), 1, 7, f), 7u);
    // Starts with a partly used buffer and asks for 10 bytes more than the file has, so the count
    // is short and the end-of-file mark is set.
    EXPECT_EQ(dosrt_fread(got.data() + 7, 1, got.size() - 7, f), want.size() - 7);
    got.resize(want.size());
    EXPECT_EQ(got, want);
    EXPECT_TRUE(dosrt_feof(f));
    EXPECT_FALSE(dosrt_ferror(f));
    dosrt_fclose(f);
}

TEST_F(DosStdio, PositionsOverReadAhead)
{
    std::string text;
    for (int i = 0; i < 2000; i++)
        text += "line " + std::to_string(i) + "\n";
    disk.files["B.TXT"].assign(text.begin(), text.end());
    DosStream* f = dosrt_fopen("B.TXT", "rb");
    char line[64];
    ASSERT_NE(dosrt_fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "line 0\n");
    EXPECT_EQ(dosrt_ftell(f), 7) << "the stream's position, not the handle's after the read-ahead";
    // Counts from the stream's position: 7 + 3 is 10, although the handle is already further on.
    EXPECT_EQ(dosrt_fseek(f, 3, SEEK_CUR), 0);
    EXPECT_EQ(dosrt_fgetc(f), text[10]);
    // The pushed-back character moves the position from 11 to 10 and is read next in place of the
    // file's own byte.
    EXPECT_EQ(dosrt_ungetc('Z', f), 'Z');
    EXPECT_EQ(dosrt_ftell(f), 10);
    EXPECT_EQ(dosrt_fgetc(f), 'Z');
    // Data read ahead earlier must not be used after this seek: exactly the file's last five bytes
    // should follow.
    EXPECT_EQ(dosrt_fseek(f, -5, SEEK_END), 0);
    EXPECT_EQ(dosrt_fread(line, 1, sizeof line, f), 5u);
    EXPECT_EQ(std::string(line, 5), text.substr(text.size() - 5));
    EXPECT_TRUE(dosrt_feof(f));
    // rewind clears the end-of-file mark as well as moving to the start.
    dosrt_rewind(f);
    EXPECT_FALSE(dosrt_feof(f));
    EXPECT_EQ(dosrt_fgetc(f), 'l');
    // The text is under 19000 bytes long, so this lands past its end. The seek itself succeeds,
    // and only the read reports the end.
    EXPECT_EQ(dosrt_fseek(f, 100000, SEEK_SET), 0);
    EXPECT_EQ(dosrt_fgetc(f), EOF);
    EXPECT_TRUE(dosrt_feof(f));
    dosrt_clearerr(f);
    EXPECT_FALSE(dosrt_feof(f));
    dosrt_fclose(f);
}

TEST_F(DosStdio, ReadThenWriteInUpdateMode)
{
    disk.files["C.BIN"] = std::vector<unsigned char>(10000, '.');
    DosStream* f = dosrt_fopen("C.BIN", "r+b");
    char buffer[5];
    dosrt_fread(buffer, 1, 5, f); // reads ahead a whole buffer
    // C requires a positioning call between reading and writing on one stream. Here it also has to
    // bring the handle back from the end of the read-ahead to byte 5, or XY would land in the
    // wrong place.
    dosrt_fseek(f, 0, SEEK_CUR);
    dosrt_fwrite("XY", 1, 2, f);
    EXPECT_EQ(dosrt_ftell(f), 7);
    dosrt_fseek(f, 0, SEEK_CUR);
    EXPECT_EQ(dosrt_fgetc(f), '.');
    dosrt_fclose(f);
    EXPECT_EQ(content("C.BIN").substr(0, 10), ".....XY...");
    // An unchanged size shows that the two bytes replaced others and were not added at the end.
    EXPECT_EQ(content("C.BIN").size(), 10000u);
}

TEST_F(DosStdio, AppendWritesAtTheEnd)
{
    disk.files["D.TXT"] = {'a', 'b'};
    // Append mode must keep the existing contents, so "cd" follows "ab".
    DosStream* f = dosrt_fopen("D.TXT", "a");
    dosrt_fputs("cd", f);
    dosrt_fclose(f);
    f = dosrt_fopen("NEW.TXT", "a");
    ASSERT_NE(f, nullptr) << "append creates a missing file";
    dosrt_fputs("x", f);
    dosrt_fclose(f);
    EXPECT_EQ(content("D.TXT"), "abcd");
    EXPECT_EQ(content("NEW.TXT"), "x");
}

TEST_F(DosStdio, ConsoleBuffering)
{
    dosrt_printf("abc");
    EXPECT_TRUE(disk.console[1].empty()) << "stdout waits for the end of the line";
    // The newline releases what has been gathered, including the "ghi" after it, in a single
    // write.
    dosrt_printf("def\nghi");
    ASSERT_EQ(disk.console[1].size(), 1u);
    EXPECT_EQ(disk.console[1][0], "abcdef\nghi");
    // An empty string still prints its newline, which causes the second write.
    dosrt_puts("");
    EXPECT_EQ(disk.console[1].size(), 2u);
    // The number and the string are formatted separately but must arrive as one write. The next
    // call has no newline and is written at once all the same.
    dosrt_fprintf(dosrt_stderr, "error %d: %s\n", 5, "text");
    dosrt_fputs("second", dosrt_stderr);
    ASSERT_EQ(disk.console[2].size(), 2u) << "stderr: one write per call";
    EXPECT_EQ(disk.console[2][0], "error 5: text\n");
    errno = ENOENT;
    dosrt_perror("fopen()");
    EXPECT_EQ(disk.console[2].back(), "fopen(): No such file or directory\n");
}

TEST_F(DosStdio, ErrorsAreReported)
{
    errno = 0;
    EXPECT_EQ(dosrt_fopen("MISSING.TXT", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // A mode that does not start with r, w or a must be refused.
    EXPECT_EQ(dosrt_fopen("X.TXT", "q"), nullptr);
    disk.capacity = 100; // the disk fills up
    DosStream* f = dosrt_fopen("FULL.BIN", "wb");
    std::string block(50, 'x');
    for (int i = 0; i < 3; i++)
        dosrt_fwrite(block.data(), 1, block.size(), f);
    // Three blocks of 50 make 150 bytes for a disk that holds 100. The streams are buffered, so
    // the shortage need not show in fwrite, but the flush has to report it.
    EXPECT_NE(dosrt_fflush(f), 0);
    EXPECT_TRUE(dosrt_ferror(f));
    // Closing has to report the lost data too, as a program may check nothing else.
    EXPECT_NE(dosrt_fclose(f), 0);
    DosStream* r = dosrt_fopen("FULL.BIN", "rb");
    // The handle calls here would accept this write, so the refusal has to come from the stream.
    EXPECT_EQ(dosrt_fwrite("x", 1, 1, r), 0u) << "a read-only stream refuses writes";
    EXPECT_TRUE(dosrt_ferror(r));
    dosrt_fclose(r);
    EXPECT_EQ(dosrt_remove("FULL.BIN"), 0);
    EXPECT_NE(dosrt_remove("FULL.BIN"), 0);
}

TEST_F(DosStdio, StreamsAreReusedAfterClose)
{
    disk.files["E.TXT"] = {'e'};
    for (int i = 0; i < 100; i++) { // more than the stream table holds at once
        DosStream* f = dosrt_fopen("E.TXT", "rb");
        ASSERT_NE(f, nullptr) << i;
        EXPECT_EQ(dosrt_fgetc(f), 'e');
        dosrt_fclose(f);
    }
    // An empty table shows that fclose closed the handle too, and did not just free the stream's
    // slot.
    EXPECT_TRUE(disk.open.empty());
}

} // namespace

// The DOS file service of the emulated PC: the C library's file opens of a
// program on the PC (fopen, fread, fclose) come here. The program's build is
// linked with the machine's wrappers of those functions (machine/CMakeLists.txt,
// dos_files_wrap.cpp); while a machine has booted they reach the service of
// its DOS, else the host's C library directly.
//
// DOS has only regular files: a FIFO, a device or a folder in place of one is
// refused as a missing file, so that a program never blocks in an open or
// reads a device for ever. Every open or read that failed is remembered, with
// its reason, for the report at exit: the programs' own messages name no file.
#pragma once

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace machine {

class DosFiles {
public:
    DosFiles() = default;
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    // Forgets the failures of an earlier run, and serves the program's opens
    // from now on.
    void reset();

    // The service of the booted machine, or null.
    static DosFiles* serving();

    // fopen: the file `name` opened in `mode`, or null (errno set, the failure
    // remembered). Only a regular file opens.
    std::FILE* open(const char* name, const char* mode);
    // fread returned short with the stream in error: remember why.
    void read_failed(std::FILE* file, int error);
    // fclose: the stream is gone.
    void closed(std::FILE* file);
    // Closes every file the program left open, as DOS does when a program
    // ends (a harness that runs many programs in one process needs it).
    void close_all();

    struct Failure {
        std::string name;
        bool reading = false; // the file opened, a read failed
        std::string reason;
        bool missing = false; // no such file
    };
    std::vector<Failure> failures();

    // At exit: the failed opens and reads on stderr; and when the program
    // looked in the current folder for a file of `content_dir` (where the
    // build put the programs' files) and the folder holds none of them, a
    // word on where they are.
    void report(const std::string& content_dir);

private:
    void remember(Failure failure);

    std::mutex mutex_;
    std::map<std::FILE*, std::string> open_;
    std::vector<Failure> failures_;
};

// Opens a file of the host side (capture outputs, logs) around the service.
std::FILE* host_fopen(const char* name, const char* mode);

} // namespace machine

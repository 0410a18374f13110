// DOS files on host files. A read open takes the file without blocking
// (O_NONBLOCK: a FIFO with no writer would hold the open), checks that it is a
// regular file and then reads it as usual; a write open creates a regular file
// or truncates one.
#include "machine/dos_files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace machine {

namespace {
std::atomic<DosFiles*> current{nullptr};

// What a file that is not a regular file is.
const char* kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a file";
}

std::string refusal(mode_t mode) { return std::string(kind_of(mode)) + ", not a regular file (DOS has only those)"; }
} // namespace

DosFiles::~DosFiles()
{
    DosFiles* self = this;
    current.compare_exchange_strong(self, nullptr);
}

void DosFiles::reset()
{
    {
        std::lock_guard lock(mutex_);
        failures_.clear();
    }
    current.store(this);
}

DosFiles* DosFiles::serving() { return current.load(); }

std::FILE* DosFiles::open(const char* name, const char* mode)
{
    const bool reading = mode[0] == 'r' && !std::strchr(mode, '+');
    std::FILE* file = nullptr;
    int error = 0;      // the host's reason, or
    std::string kind;   // what stands there in place of a regular file
    if (reading) {
        int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
        struct stat status {};
        if (fd < 0 || fstat(fd, &status) != 0) {
            error = errno;
        } else if (!S_ISREG(status.st_mode)) {
            kind = refusal(status.st_mode);
        } else {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            if (!(file = fdopen(fd, mode)))
                error = errno;
        }
        if (!file && fd >= 0)
            ::close(fd);
    } else {
        struct stat status {};
        if (stat(name, &status) == 0 && !S_ISREG(status.st_mode))
            kind = refusal(status.st_mode);
        else if (!(file = host_fopen(name, mode)))
            error = errno;
    }
    if (!file) {
        remember({name, false, kind.empty() ? std::strerror(error) : kind, error == ENOENT});
        errno = ENOENT; // as DOS says of what it cannot open as a file
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    open_[file] = name;
    return file;
}

void DosFiles::read_failed(std::FILE* file, int error)
{
    std::string name;
    {
        std::lock_guard lock(mutex_);
        auto it = open_.find(file);
        if (it == open_.end())
            return; // not a file of the program
        name = it->second;
    }
    remember({name, true, std::strerror(error), false});
}

void DosFiles::closed(std::FILE* file)
{
    std::lock_guard lock(mutex_);
    open_.erase(file);
}

void DosFiles::close_all()
{
    std::map<std::FILE*, std::string> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(open_);
    }
    for (const auto& [file, name] : left)
        std::fclose(file);
}

void DosFiles::remember(Failure failure)
{
    std::lock_guard lock(mutex_);
    for (const auto& known : failures_)
        if (known.name == failure.name && known.reading == failure.reading && known.reason == failure.reason)
            return;
    failures_.push_back(std::move(failure));
}

std::vector<DosFiles::Failure> DosFiles::failures()
{
    std::lock_guard lock(mutex_);
    return failures_;
}

namespace {
// No file of the build's content folder is in `folder` (nor is it that folder).
bool holds_none_of(const std::filesystem::path& folder, const std::filesystem::path& content_dir)
{
    std::error_code error;
    if (std::filesystem::equivalent(folder, content_dir, error))
        return false;
    bool any = false;
    for (const auto& entry : std::filesystem::directory_iterator(content_dir, error)) {
        if (!entry.is_regular_file(error))
            continue;
        any = true;
        if (std::filesystem::exists(folder / entry.path().filename(), error))
            return false;
    }
    return any;
}
} // namespace

void DosFiles::report(const std::string& content_dir)
{
    // A file of the pack the program looked for in the current folder.
    bool missed = false;
    std::error_code error;
    for (const auto& failure : failures()) {
        std::fprintf(stderr, "machine: the program could not %s \"%s\": %s\n", failure.reading ? "read" : "open",
                     failure.name.c_str(), failure.reason.c_str());
        const std::filesystem::path name(failure.name);
        missed = missed || (failure.missing && name.is_relative() &&
                            std::filesystem::is_regular_file(std::filesystem::path(content_dir) / name, error));
    }
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (missed && !error && holds_none_of(here, content_dir))
        std::fprintf(stderr,
                     "machine: the current folder %s holds none of the program's files; this build made them in %s: "
                     "run the program from there\n",
                     here.c_str(), content_dir.c_str());
}

} // namespace machine

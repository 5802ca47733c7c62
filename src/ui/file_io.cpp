#include "ui/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <tuple>
#include <vector>

#include "command/command_error.h"
#include "ui/temporary_file.h"

namespace nobr {
namespace {

[[noreturn]] void failToOpen(const std::string& path, const FileNameCodec& names) {
    throw CommandError(QStringLiteral("Cannot open file %1").arg(names.shown(fullFileName(path))));
}

[[noreturn]] void failToCreate(const std::string& path, const FileNameCodec& names) {
    throw CommandError(QStringLiteral("Cannot create file %1").arg(names.shown(fullFileName(path))));
}

[[noreturn]] void failToRead() { throw CommandError(QStringLiteral("Stream read error")); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_;
};

// Up to `size` bytes, fewer only at the end of the file.
std::size_t readSome(int fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0) return std::size_t(got);
        if (errno != EINTR) failToRead();
    }
}

std::string readKnownSize(int fd, std::size_t size, const std::function<void(std::size_t)>& checkSize) {
    if (checkSize) checkSize(size);
    std::string bytes(size, '\0');
    std::size_t read = 0;
    while (read < size) {
        const std::size_t got = readSome(fd, bytes.data() + read, size - read);
        if (got == 0) break;  // a file that shrank while being read gives what it still had
        read += got;
    }
    bytes.resize(read);
    return bytes;
}

// Files of /proc and the like report size 0 and are made as they are read.
std::string readToEnd(int fd, const std::function<void(std::size_t)>& checkSize) {
    std::string bytes;
    std::vector<char> chunk(64 * 1024);
    while (const std::size_t got = readSome(fd, chunk.data(), chunk.size())) {
        if (checkSize) checkSize(bytes.size() + got);
        bytes.append(chunk.data(), got);
    }
    return bytes;
}

// Where a save puts the text: the name itself, or the regular file its
// links lead to, and that file's state; nothing when no file has the name.
struct Destination {
    std::string path;
    std::optional<struct stat> existing;
};

// Links are followed one at a time, as the system would, so that a link
// stays a link and the file it leads to gets the text; a loop of links
// gives up where the system would.
Destination destinationOf(const std::string& path, const FileNameCodec& names) {
    constexpr int kMostLinks = 40;
    std::filesystem::path at(path);
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat status;
        if (::lstat(at.c_str(), &status) != 0) {
            // A link to nothing is refused too: it may lead anywhere.
            if (errno == ENOENT && links == 0) return {path, std::nullopt};
            failToCreate(path, names);
        }
        if (S_ISREG(status.st_mode)) return {at.native(), status};
        if (!S_ISLNK(status.st_mode)) failToCreate(path, names);
        std::error_code unreadable;
        const std::filesystem::path target = std::filesystem::read_symlink(at, unreadable);
        if (unreadable) failToCreate(path, names);
        at = at.parent_path() / target;  // an absolute target replaces the whole path
    }
    failToCreate(path, names);
}

// The permissions a new file gets, as any program's new file would.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The temporary file takes over the old file's owner and group first, and
// its mode after, since a change of owner clears the set-user-ID bit. Only
// the superuser may give a file away; anyone may keep it in a group of
// their own, and where not even that is allowed the file is the user's, in
// the group it was made in: the save goes on as any program's would, so the
// last try's answer is not wanted.
void takeOverState(int fd, const std::optional<struct stat>& existing) {
    if (!existing) {
        ::fchmod(fd, newFileMode());
        return;
    }
    if (::fchown(fd, existing->st_uid, existing->st_gid) != 0)
        std::ignore = ::fchown(fd, uid_t(-1), existing->st_gid);
    ::fchmod(fd, existing->st_mode & 07777);
}

// On the disk before it takes the old file's place, so that a crash leaves
// the old text or the new, never an empty file. A file system that cannot
// sync at all says so with EINVAL, and that is no reason to fail the save.
bool syncToDisk(int fd) { return ::fsync(fd) == 0 || errno == EINVAL; }

// The pieces one after another, straight from where they lie, about a
// megabyte to a call: as fast as the system writes (much larger calls were
// measured to take several times as long now and then), the rest of a piece
// written only in part carried over to the next call.
bool writeAll(int fd, std::span<const std::string_view> pieces) {
    constexpr std::size_t kBytesAtOnce = std::size_t{1} << 20;
    std::vector<iovec> left;
    left.reserve(pieces.size());
    for (const std::string_view piece : pieces)
        if (!piece.empty()) left.push_back({const_cast<char*>(piece.data()), piece.size()});
    const std::size_t mostPieces = std::size_t(std::max(1L, ::sysconf(_SC_IOV_MAX)));
    for (std::size_t first = 0; first < left.size();) {
        std::size_t count = 0;
        for (std::size_t bytes = 0; first + count < left.size() && count < mostPieces && bytes < kBytesAtOnce; ++count)
            bytes += left[first + count].iov_len;
        const ssize_t written = ::writev(fd, left.data() + first, int(count));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        std::size_t done = std::size_t(written);
        for (; first < left.size() && done >= left[first].iov_len; ++first) done -= left[first].iov_len;
        if (done > 0) {
            left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
            left[first].iov_len -= done;
        }
    }
    return true;
}

}  // namespace

std::string readWholeFile(const std::string& path, const FileNameCodec& names,
                          const std::function<void(std::size_t)>& checkSize) {
    // Looked at before it is opened: opening a device can do things of its
    // own, and opening a FIFO waits for a writer. The open itself does not
    // wait, and the file is looked at again once open, in case the name was
    // given to something else meanwhile.
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) failToOpen(path, names);
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) failToOpen(path, names);
    if (status.st_size > 0) return readKnownSize(file.get(), std::size_t(status.st_size), checkSize);
    return readToEnd(file.get(), checkSize);
}

void writeWholeFile(const std::string& path, const FileNameCodec& names, std::span<const std::string_view> pieces) {
    const Destination destination = destinationOf(path, names);
    // Replacing through a temporary file would get past a file's read-only
    // mark; that mark is the user's word that the file must not change, so
    // it holds even for the superuser, whom the system lets write anywhere.
    if (destination.existing && (::access(destination.path.c_str(), W_OK) != 0 ||
                                 (destination.existing->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
        failToCreate(path, names);
    const std::filesystem::path target(destination.path);
    if (!target.has_filename()) failToCreate(path, names);

    TemporaryFile file(target.has_parent_path() ? target.parent_path().native() : ".");
    if (!file.isOpen()) failToCreate(path, names);
    takeOverState(file.descriptor(), destination.existing);
    // Every result is checked: a short write must never replace the file.
    if (!writeAll(file.descriptor(), pieces) || !syncToDisk(file.descriptor()) ||
        !file.replace(target.filename().native()))
        throw CommandError(QStringLiteral("Stream write error"));
}

void writeWholeFile(const std::string& path, const FileNameCodec& names, std::string_view bytes) {
    writeWholeFile(path, names, std::span<const std::string_view>(&bytes, 1));
}

}  // namespace nobr

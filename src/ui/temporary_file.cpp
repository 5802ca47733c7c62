#include "ui/temporary_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

namespace nobr {
namespace {

// The signals that ask a program to end and that a program may catch: the
// session closing (SIGHUP), Ctrl+C in a terminal (SIGINT), `kill` and a
// desktop's logout (SIGTERM).
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t kSignalCount = std::size(kEndingSignals);

constexpr char kNamePrefix[] = ".nobr-";
constexpr std::size_t kRandomLetters = 6;
constexpr std::size_t kNameSize = sizeof kNamePrefix - 1 + kRandomLetters;

// The name a signal must remove, in plain memory that the handler may read:
// set just before the name is made, cleared once it is gone or taken.
struct WatchedName {
    volatile std::sig_atomic_t set = 0;
    int folder = -1;
    char name[kNameSize + 1] = {};
};
WatchedName watched;
struct sigaction before[kSignalCount];
bool caught[kSignalCount] = {};

void removeWatchedName(int signal) {
    const int savedErrno = errno;
    if (watched.set) ::unlinkat(watched.folder, watched.name, 0);
    watched.set = 0;
    for (std::size_t i = 0; i < kSignalCount; ++i)
        if (kEndingSignals[i] == signal) ::sigaction(signal, &before[i], nullptr);
    // Blocked while this handler runs, the signal comes again as soon as it
    // returns, to what it met before: as a rule, the end of the program.
    ::raise(signal);
    errno = savedErrno;
}

void watch(int folder, const std::string& name) {
    watched.folder = folder;
    name.copy(watched.name, kNameSize);
    watched.name[std::min(name.size(), kNameSize)] = '\0';
    watched.set = 1;
    struct sigaction removing {};
    removing.sa_handler = removeWatchedName;
    sigemptyset(&removing.sa_mask);
    for (const int signal : kEndingSignals) sigaddset(&removing.sa_mask, signal);
    removing.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        // A signal the program ignores (nohup's SIGHUP) asks for nothing.
        struct sigaction current {};
        ::sigaction(kEndingSignals[i], nullptr, &current);
        caught[i] = current.sa_handler != SIG_IGN || (current.sa_flags & SA_SIGINFO);
        if (caught[i]) ::sigaction(kEndingSignals[i], &removing, &before[i]);
    }
}

void unwatch() {
    for (std::size_t i = 0; i < kSignalCount; ++i)
        if (std::exchange(caught[i], false)) ::sigaction(kEndingSignals[i], &before[i], nullptr);
    watched.set = 0;
}

// ".nobr-" and six letters or digits, a name a folder is unlikely to hold.
std::string randomName() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kRandomLetters];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        auto mixed = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (std::uint64_t(::getpid()) << 40);
        for (unsigned char& byte : random) byte = static_cast<unsigned char>(mixed >>= 7);
    }
    std::string name = kNamePrefix;
    for (const unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    return name;
}

// Closes `file` in the background: the one that let it go waits for
// nothing. Where no thread can start, it is closed at once.
void letGo(int file) {
    try {
        std::thread([file] { ::close(file); }).detach();
    } catch (const std::system_error&) {
        ::close(file);
    }
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& folder, Kind kind)
    : folder_(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    if (folder_ < 0) return;
    if (kind == Kind::UnnamedWherePossible) {
        file_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        // Linked by its /proc name in the end, as only the superuser may
        // link a bare descriptor: without /proc it could never be saved.
        const std::string proc = "/proc/self/fd/" + std::to_string(file_);
        struct stat status;
        if (file_ >= 0 && ::stat(proc.c_str(), &status) != 0) ::close(std::exchange(file_, -1));
        if (file_ >= 0) return;
    }
    takeOwnName();
}

TemporaryFile::~TemporaryFile() {
    if (file_ >= 0) ::close(file_);
    if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
    forgetName();
    if (folder_ >= 0) ::close(folder_);
}

bool TemporaryFile::replace(const std::string& name) {
    if (name_.empty()) {
        // Nothing of that name to replace: the file takes it in one step.
        if (linkAs(name.c_str())) return ::close(std::exchange(file_, -1)) == 0;
        if (errno != EEXIST || !takeOwnName()) return false;
    }
    // Closed before the rename: a file system on the network may report a
    // failed write only then.
    if (::close(std::exchange(file_, -1)) != 0) return false;
    // The old file, held open across the rename, goes only when it is let
    // go: the system then drops its pages from the cache, which for a large
    // file takes a good part of the time its writing took, so that is left
    // to a thread of its own.
    const int old = ::openat(folder_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (::renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) {
        if (old >= 0) ::close(old);
        return false;
    }
    forgetName();
    if (old >= 0) letGo(old);
    return true;
}

// Made under a random name that no file has: a new file, or a link to the
// unnamed one. Watched from just before, so that an ending signal removes
// it; a name that some file has already is given up without being watched
// for long, and another tried.
bool TemporaryFile::takeOwnName() {
    constexpr int kMostTries = 100;
    for (int tries = 0; tries < kMostTries; ++tries) {
        const std::string name = randomName();
        watch(folder_, name);
        const bool made = file_ < 0 ? (file_ = ::openat(folder_, name.c_str(),
                                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600)) >= 0
                                    : linkAs(name.c_str());
        if (made) {
            name_ = name;
            return true;
        }
        const int error = errno;
        unwatch();
        if (error != EEXIST) return false;
    }
    return false;
}

// Gives the unnamed file a name in its folder; fails with EEXIST where the
// name is taken.
bool TemporaryFile::linkAs(const char* name) {
    if (::linkat(file_, "", folder_, name, AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
    const std::string proc = "/proc/self/fd/" + std::to_string(file_);
    return ::linkat(AT_FDCWD, proc.c_str(), folder_, name, AT_SYMLINK_FOLLOW) == 0;
}

void TemporaryFile::forgetName() {
    if (!name_.empty()) unwatch();
    name_.clear();
}

}  // namespace nobr

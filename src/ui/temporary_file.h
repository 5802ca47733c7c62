#pragma once

#include <string>

namespace nobr {

// The file a save writes its text into before the text takes the old file's
// place: a new file in the folder of the file it will replace, so that the
// last step is a rename within one file system.
//
// Where the file system allows (O_TMPFILE: ext4, XFS, Btrfs, tmpfs…) it has
// no name at all until it is complete, whatever the length of the name it
// will take, and nothing of it is left however the program ends. Elsewhere
// it has a short name of its own, ".nobr-" and six letters or digits: then
// SIGTERM, SIGINT and SIGHUP remove it before they end the program as they
// would have, and only what no program can catch (SIGKILL, a crash, a power
// cut) leaves it. An unnamed file also takes that name for the instant
// between being linked into the folder and renamed over an existing file.
// Not thread-safe: one save at a time.
class TemporaryFile {
public:
    // A name from the start, for file systems without unnamed files; tests
    // ask for it to try that way where the file system has them.
    enum class Kind { UnnamedWherePossible, Named };

    // Opens a new, empty file in `folder`, writable and readable by the user
    // only. isOpen() says whether it could.
    explicit TemporaryFile(const std::string& folder, Kind kind = Kind::UnnamedWherePossible);
    // A file that never took its place goes: its name, if it has one, is
    // removed.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isOpen() const { return file_ >= 0; }
    int descriptor() const { return file_; }
    // Its name in the folder, empty while it has none.
    const std::string& name() const { return name_; }

    // Makes it the file `name` of its folder, in place of any file of that
    // name, in one step, and closes it. False, with the old file as it was,
    // when the system refuses any step.
    bool replace(const std::string& name);

private:
    bool takeOwnName();
    bool linkAs(const char* name);
    void forgetName();

    int folder_ = -1;
    int file_ = -1;
    std::string name_;
};

}  // namespace nobr

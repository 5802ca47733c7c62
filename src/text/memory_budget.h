#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace nobr {

// What the program does with a text in proportion to its size. Each holds,
// at its peak, a number of copies of the text beside what was there before
// it; memoryPeak() says how many.
enum class MemoryUse {
    Load,   // a file read, its lines joined, shown
    Paste,  // the paste command: the clipboard's text joined and shown
    Join,   // the join command on the text the box holds
    Copy,   // the selection onto the clipboard, through Qt's
    Serve,  // the selection onto the X clipboard the program serves itself
    Cut,    // the selection onto the clipboard, then taken out, undoably
    Undo,   // an undo that puts back what an edit took out
    Redo,   // a redo that puts back what an undo took out
    Edit,   // the user's own edit: Ctrl+V, a drop, typing, kept for undo
};

// Copies of the text `use` holds at its peak, as nobr_window_bench measures.
double memoryPeak(MemoryUse use);

// Makes every block of a megabyte or more pages of its own, handed back to
// the system as soon as it is freed. glibc otherwise moves such blocks into
// its heap once one that size has been freed, and a text let go there stays
// held: the peaks would then depend on what came before. Called once, at
// start-up, before any text is taken in.
void giveLargeBlocksBack();

// Texts smaller than this are never checked: typing must not read /proc at
// every key, and a megabyte always fits.
inline constexpr std::size_t kUncheckedBytes = std::size_t{1} << 20;

// Something is always left over for the rest of the program and the system.
inline constexpr std::size_t kMemoryMargin = std::size_t{64} << 20;

// Where the budget's figures come from: the machine, or a test's own.
class MemorySource {
public:
    virtual ~MemorySource() = default;
    // The bytes the program may still take, now; none when nothing says.
    virtual std::optional<std::size_t> available() const = 0;
};

// The machine's figures, read anew at each question (a few small files, a
// few microseconds; only operations of a megabyte or more ask): the least
// of MemAvailable, the room left under every cgroup memory limit on the
// process, and the address space left under its RLIMIT_AS (its limit in
// /proc/self/limits less VmSize). `root` stands for "/", so that tests can
// put fixture files in place of /proc and /sys.
class SystemMemory final : public MemorySource {
public:
    explicit SystemMemory(std::filesystem::path root = "/") : root_(std::move(root)) {}
    std::optional<std::size_t> available() const override;

private:
    std::filesystem::path root_;
};

// The source every check reads: the machine's, unless a test set its own.
const MemorySource& memorySource();
// Makes `source` the one every check reads (nullptr: the machine's again);
// gives back the one before.
const MemorySource* setMemorySource(const MemorySource* source);

// Memory the program holds but can do without: the text box's undo
// history. While it lives, a check that would fail may let it go (see
// fitsInMemory). `bytes` says how much it holds now; `letGo` frees it.
class SpareMemory {
public:
    SpareMemory(std::function<std::size_t()> bytes, std::function<void()> letGo);
    ~SpareMemory();
    SpareMemory(const SpareMemory&) = delete;
    SpareMemory& operator=(const SpareMemory&) = delete;

    std::size_t bytes() const { return bytes_(); }
    void letGo() { letGo_(); }

private:
    std::function<std::size_t()> bytes_;
    std::function<void()> letGo_;
};

// Whether `use` of a text of `bytes`, with `extra` bytes more kept beside it
// (an undo step), fits in what the source says is available, the margin
// kept aside, `held` bytes of the text being in memory already (counted in
// what is no longer available); true when the source cannot tell.
//
// A check that fails, but would pass with the spare memory counted as room,
// lets that go (the undo history is cleared, the memory freed handed back
// to the system) and is made again on the figures read afresh: a command is
// worth more than the steps that would undo older ones. Where even that
// would not fit, the spare memory stays. An undo or a redo, which takes its
// step from the history, never lets it go.
bool fitsInMemory(MemoryUse use, std::size_t bytes, std::size_t extra = 0, std::size_t held = 0);
// The same against `available` bytes.
bool fitsIn(std::size_t available, MemoryUse use, std::size_t bytes, std::size_t extra = 0);

// ---- The readers, on the text of the files they read.

// MemAvailable of a /proc/meminfo text, in bytes; none if it has none.
std::optional<std::size_t> memAvailableIn(std::string_view meminfo);

// The page cache of a cgroup's memory.stat text (v1 or v2) that the kernel
// gives back before it kills a program of the group, in bytes: the file
// pages on its lists, inactive and active, as MemAvailable counts them for
// the whole machine, less those it cannot simply drop: pages that programs
// have mapped (their own code, which they would read back at once) and
// pages not yet on the disk (dirty or being written). A cgroup charges the
// cache a read brings in to the reader, so without this a file just read
// would count twice against the limit.
std::size_t reclaimableCacheIn(std::string_view memoryStat);

// The room left under the memory limits of the cgroups the process is in
// (/proc/self/cgroup under `root`), each of them and every one above it up
// to the root of its hierarchy under root/sys/fs/cgroup: cgroup v2
// memory.max less memory.current, cgroup v1 memory.limit_in_bytes less
// memory.usage_in_bytes, the reclaimable cache of the group's memory.stat
// counted as room. None when no limit applies.
std::optional<std::size_t> cgroupRoom(const std::filesystem::path& root);

}  // namespace nobr

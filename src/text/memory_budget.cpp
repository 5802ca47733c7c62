#include "text/memory_budget.h"

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <charconv>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace nobr {
namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kNoV1Limit = std::size_t{1} << 62;

std::optional<std::string> fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A file that holds one number, as the cgroup files do; "max" (cgroup v2's
// word for no limit) and anything unreadable are none.
std::optional<std::size_t> numberIn(const std::filesystem::path& path) {
    const std::optional<std::string> text = fileText(path);
    if (!text) return std::nullopt;
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end == text->data()) return std::nullopt;
    return value;
}

// The number of a "name 123" line of a memory.stat text; the first of
// `names` that it has, or none.
std::optional<std::size_t> statField(std::string_view stat, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        for (std::size_t at = stat.find(name); at != std::string_view::npos; at = stat.find(name, at + 1)) {
            const std::size_t after = at + name.size();
            // The whole name at the start of a line: "dirty" is also the end
            // of "total_dirty".
            if ((at != 0 && stat[at - 1] != '\n') || after >= stat.size() || stat[after] != ' ') continue;
            std::size_t value = 0;
            const auto [end, error] = std::from_chars(stat.data() + after + 1, stat.data() + stat.size(), value);
            if (error == std::errc() && end != stat.data() + after + 1) return value;
        }
    }
    return std::nullopt;
}

// What one cgroup's files are called in each version.
struct CgroupFiles {
    const char* limit;
    const char* usage;
};
constexpr CgroupFiles kV2Files{"memory.max", "memory.current"};
constexpr CgroupFiles kV1Files{"memory.limit_in_bytes", "memory.usage_in_bytes"};

// The room under the limits of a cgroup folder and of every folder above it
// up to `top`: the limit less what is in use, the page cache the kernel
// would give back not counted as use; the least of them. A folder that is
// not there (the process's path as the host names it, seen from a
// container) is passed over; `top`, the container's own group, still counts.
std::size_t roomUpTo(const std::filesystem::path& top, std::filesystem::path folder, const CgroupFiles& files) {
    std::size_t room = kNoLimit;
    for (;;) {
        // cgroup v1 says "no limit" with a number near 2^63; the usage and
        // the cache, which cost the kernel a sum to tell, are read only
        // under a real limit.
        const std::optional<std::size_t> limit = numberIn(folder / files.limit);
        if (limit && *limit < kNoV1Limit) {
            const std::size_t usage = numberIn(folder / files.usage).value_or(0);
            const std::optional<std::string> stat = fileText(folder / "memory.stat");
            const std::size_t used = usage - std::min(usage, stat ? reclaimableCacheIn(*stat) : 0);
            room = std::min(room, *limit - std::min(*limit, used));
        }
        if (folder == top || !folder.has_relative_path() || folder.parent_path() == folder) break;
        folder = folder.parent_path();
    }
    return room;
}

// The process's own path in a hierarchy, as /proc/self/cgroup names it,
// made relative so that it goes under the hierarchy's folder.
std::filesystem::path relativeGroup(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return std::filesystem::path(std::string(path));
}

bool namesMemoryController(std::string_view controllers) {
    for (std::size_t at = 0; at <= controllers.size();) {
        const std::size_t comma = std::min(controllers.find(',', at), controllers.size());
        if (controllers.substr(at, comma - at) == "memory") return true;
        at = comma + 1;
    }
    return false;
}

// The number of a "Name:   123 kB" line of a /proc file, in bytes.
std::optional<std::size_t> kibibyteField(std::string_view text, std::string_view key) {
    std::size_t at = text.find(key);
    // Only at the start of a line: a name may end in another's.
    while (at != std::string_view::npos && at != 0 && text[at - 1] != '\n') at = text.find(key, at + 1);
    if (at == std::string_view::npos) return std::nullopt;

    std::string_view rest = text.substr(at + key.size());
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
    std::size_t kib = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
    if (error != std::errc() || end == rest.data()) return std::nullopt;
    // The kernel writes "kB" and means KiB.
    if (kib > kNoLimit / 1024) return kNoLimit;
    return kib * 1024;
}

// The address space left under RLIMIT_AS (`prlimit --as`, `ulimit -v`): the
// soft limit of /proc/self/limits less VmSize of /proc/self/status.
std::size_t addressSpaceRoom(const std::filesystem::path& root) {
    const std::optional<std::string> limits = fileText(root / "proc/self/limits");
    if (!limits) return kNoLimit;
    constexpr std::string_view key = "Max address space";
    const std::size_t at = limits->find(key);
    if (at == std::string::npos) return kNoLimit;
    std::string_view soft = std::string_view(*limits).substr(at + key.size());
    soft.remove_prefix(std::min(soft.size(), soft.find_first_not_of(' ')));
    std::size_t cap = 0;
    const auto [end, error] = std::from_chars(soft.data(), soft.data() + soft.size(), cap);
    if (error != std::errc() || end == soft.data()) return kNoLimit;  // "unlimited"
    const std::optional<std::string> status = fileText(root / "proc/self/status");
    const std::size_t used = status ? kibibyteField(*status, "VmSize:").value_or(0) : 0;
    return cap - std::min(cap, used);
}

const SystemMemory theMachine;
const MemorySource* current = &theMachine;
std::vector<SpareMemory*> spares;

std::size_t plus(std::size_t a, std::size_t b) { return b > kNoLimit - a ? kNoLimit : a + b; }

// Gives the pages of freed memory back to the system, so that the figures
// read next see them: a text's 64 KiB chunks are freed into the heap, which
// keeps them otherwise.
void handBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

// The peak of each use, in copies of its text above what the program held
// before it, as nobr_window_bench measured it on HTML (`nobr_window_bench
// peaks`), for lines ended by LF, CR and CR LF, rounded up to the next
// quarter above the largest:
//
//                   paste  load  join  copy   cut  undo  redo  Ctrl+V
//   16 MiB  LF       2.01  2.00  1.96  2.02  2.85  0.99  1.02    3.03
//           CR       2.00  2.00  1.96  2.01  2.85  1.00  1.02    3.03
//           CR LF    1.96  2.00  1.93  1.96  2.81  0.98  1.00    3.00
//  256 MiB  LF       2.01  2.01  1.97  1.87  2.85  1.00  1.02    3.04
//           CR       2.01  2.01  1.97  1.87  2.85  1.00  1.02    3.04
//           CR LF    1.97  2.00  1.95  1.85  2.81  0.98  1.00    3.00
//
// The figures are the same at every size because a freed text goes back to
// the system at once (giveLargeBlocksBack). The cut there is of the joined
// line; of a text of many lines it is 3.22.
//
// The bench runs offscreen, where the clipboard stays in the program. On a
// desktop, the clipboard's text arrives from the other program as the
// paste's first copy, checked as it comes; but a copy is handed over later,
// as UTF-8 made inside Qt, one more copy that copy counts here. A cut's is
// made once the cut is over, two copies above where it began (the
// clipboard's UTF-16 text, the step's copy in place of the text taken out),
// so that 4 holds both its own peak and the handover's. Ctrl+V's
// figure holds the pasted text kept for undo, which the check counts apart
// (EditHistory::apply).
// A copy the program serves on X itself holds no copy of its text: the
// clipboard shares the chunks the text is stored in (TextBuffer::
// sharedBytes), and the owner converts one window of under a MiB at a time,
// whatever the number of readers (x11_clipboard_owner.h); the margin holds
// that. Measured in the real program (tests/e2e/clipboard_serving.sh) on
// 53 MB of text: the copy grew it by less than 1 MiB, two readers of it at
// once, one of UTF-8 and one of Latin-1, by 0.4 MiB. The clipboard may keep
// the text's chunks once the text has changed, as the undo history does;
// every later check sees that memory in use.
constexpr double kServePeak = 0.0;

double memoryPeak(MemoryUse use) {
    switch (use) {
    case MemoryUse::Load: return 2.25;
    case MemoryUse::Paste: return 2.25;
    case MemoryUse::Join: return 2.25;
    case MemoryUse::Copy: return 2.25 + 1;
    case MemoryUse::Serve: return kServePeak;
    case MemoryUse::Cut: return 4.0;
    case MemoryUse::Undo: return 1.25;
    case MemoryUse::Redo: return 1.25;
    case MemoryUse::Edit: return 3.25 - 1;
    }
    return 3.25;
}

void giveLargeBlocksBack() {
#ifdef M_MMAP_THRESHOLD
    mallopt(M_MMAP_THRESHOLD, int(kUncheckedBytes));
#endif
}

std::optional<std::size_t> memAvailableIn(std::string_view meminfo) {
    return kibibyteField(meminfo, "MemAvailable:");
}

std::size_t reclaimableCacheIn(std::string_view memoryStat) {
    // cgroup v1 counts a group's own pages in "inactive_file" and those of
    // the groups below it too in "total_inactive_file", as its usage does;
    // cgroup v2 has only the latter, under the former's name.
    const auto field = [&](std::initializer_list<std::string_view> names) {
        return statField(memoryStat, names).value_or(0);
    };
    const std::size_t cache =
        field({"total_inactive_file", "inactive_file"}) + field({"total_active_file", "active_file"});
    const std::size_t kept = field({"total_mapped_file", "mapped_file", "file_mapped"}) +
                             field({"total_dirty", "dirty", "file_dirty"}) +
                             field({"total_writeback", "writeback", "file_writeback"});
    return cache - std::min(cache, kept);
}

std::optional<std::size_t> cgroupRoom(const std::filesystem::path& root) {
    const std::optional<std::string> groups = fileText(root / "proc/self/cgroup");
    if (!groups) return std::nullopt;
    const std::filesystem::path hierarchies = root / "sys/fs/cgroup";
    std::size_t room = kNoLimit;
    // Each line: hierarchy ID, controllers, path. cgroup v2's one line is
    // "0::/path"; a cgroup v1 line names its controllers, "memory" among them.
    std::string_view rest = *groups;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(rest.size(), end + 1));
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::filesystem::path group = relativeGroup(line.substr(second + 1));
        if (line.substr(0, first) == "0" && controllers.empty()) {
            room = std::min(room, roomUpTo(hierarchies, hierarchies / group, kV2Files));
        } else if (namesMemoryController(controllers)) {
            // Mounted under its controllers' names, "memory" alone mostly.
            std::filesystem::path top = hierarchies / std::string(controllers);
            if (!std::filesystem::is_directory(top)) top = hierarchies / "memory";
            room = std::min(room, roomUpTo(top, top / group, kV1Files));
        }
    }
    if (room == kNoLimit) return std::nullopt;
    return room;
}

std::optional<std::size_t> SystemMemory::available() const {
    std::optional<std::size_t> available;
    if (const std::optional<std::string> meminfo = fileText(root_ / "proc/meminfo"))
        available = memAvailableIn(*meminfo);
    if (!available) {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0) available = static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
    }
    std::size_t least = available.value_or(kNoLimit);
    least = std::min(least, cgroupRoom(root_).value_or(kNoLimit));
    least = std::min(least, addressSpaceRoom(root_));
    if (least == kNoLimit) return std::nullopt;
    return least;
}

const MemorySource& memorySource() { return *current; }

const MemorySource* setMemorySource(const MemorySource* source) {
    const MemorySource* before = current == &theMachine ? nullptr : current;
    current = source ? source : &theMachine;
    return before;
}

bool fitsIn(std::size_t available, MemoryUse use, std::size_t bytes, std::size_t extra) {
    if (available < kMemoryMargin) return false;
    const double room = double(available - kMemoryMargin);
    return memoryPeak(use) * double(bytes) + double(extra) <= room;
}

SpareMemory::SpareMemory(std::function<std::size_t()> bytes, std::function<void()> letGo)
    : bytes_(std::move(bytes)), letGo_(std::move(letGo)) {
    spares.push_back(this);
}

SpareMemory::~SpareMemory() { std::erase(spares, this); }

bool fitsInMemory(MemoryUse use, std::size_t bytes, std::size_t extra, std::size_t held) {
    std::optional<std::size_t> available = memorySource().available();
    if (!available || fitsIn(plus(*available, held), use, bytes, extra)) return true;
    if (use == MemoryUse::Undo || use == MemoryUse::Redo) return false;
    std::size_t spare = 0;
    for (const SpareMemory* memory : spares) spare = plus(spare, memory->bytes());
    if (spare == 0 || !fitsIn(plus(plus(*available, held), spare), use, bytes, extra)) return false;
    for (SpareMemory* memory : spares) memory->letGo();
    handBackFreedMemory();
    available = memorySource().available();
    return !available || fitsIn(plus(*available, held), use, bytes, extra);
}

}  // namespace nobr

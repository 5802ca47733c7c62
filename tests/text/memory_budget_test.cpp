/*
 * Tests for the memory budget. It reads free memory from meminfo text, from cgroup v1 and v2
 * limit, usage and stat files, and from the process's address-space limit, then checks whether a
 * use's peak plus a fixed margin fits in that figure. FakeRoot builds a temporary folder tree
 * holding the files the readers open, so each reader takes a root path in place of "/". Tests that
 * install their own MemorySource through setMemorySource put the previous source back before
 * returning. The SpareMemory cases check that an owner's spare memory is let go only when the
 * check would pass without it, at most once, and only while its owner lives.
 */
#include "text/memory_budget.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>
#include <optional>
#include <string>

#include "case_name.h"

namespace nobr {
namespace {

// One meminfo text and the bytes expected from it; nullopt where the MemAvailable line is absent
// or its number cannot be read.
struct MeminfoCase {
    std::string name;
    std::string meminfo;
    std::optional<std::size_t> available;
};

class MemAvailable : public testing::TestWithParam<MeminfoCase> {};

// The figure is in kB and comes back in bytes: 22575252 kB gives 22575252 * 1024.
TEST_P(MemAvailable, IsReadInKibibytes) { EXPECT_EQ(memAvailableIn(GetParam().meminfo), GetParam().available); }

// Only a line that starts with "MemAvailable:" counts, so "XMemAvailable: 5" is skipped and the
// answer is 7 kB. Twenty digits overflow the count and give nullopt. 18014398509481984 kB is 2^54
// kB, which is 2^64 bytes: one past a 64-bit size_t, so the figure saturates at the maximum rather
// than wrapping to zero.
INSTANTIATE_TEST_SUITE_P(
    MemoryBudget, MemAvailable,
    testing::Values(
        MeminfoCase{"AsTheKernelWritesIt",
                    "MemTotal:       24683788 kB\nMemFree:        22200000 kB\nMemAvailable:   22575252 kB\n"
                    "Buffers:           12345 kB\n",
                    std::size_t{22575252} * 1024},
        MeminfoCase{"FirstLine", "MemAvailable: 1 kB\n", 1024},
        MeminfoCase{"OldKernelWithoutIt", "MemTotal: 1000 kB\nMemFree: 500 kB\n", std::nullopt},
        MeminfoCase{"OnlyAtTheStartOfALine", "XMemAvailable: 5 kB\nMemAvailable: 7 kB\n", 7 * 1024},
        MeminfoCase{"NoNumber", "MemAvailable: kB\n", std::nullopt},
        MeminfoCase{"TooLargeToCount", "MemAvailable: 99999999999999999999 kB\n", std::nullopt},
        MeminfoCase{"LargerThanBytesCanSay", "MemAvailable: 18014398509481984 kB\n",
                    std::numeric_limits<std::size_t>::max()}),
    caseName<MeminfoCase>);

// 1048576 bytes; every figure below is written in these units.
constexpr std::size_t kMiB = std::size_t{1} << 20;

// An available figure, a use with its text size, extra bytes held beside it (an undo step), and
// whether the check should pass.
struct FitCase {
    std::string name;
    std::size_t available;
    MemoryUse use;
    std::size_t bytes;
    std::size_t extra;
    bool fits;
};

class FitsIn : public testing::TestWithParam<FitCase> {};

// A case fits when available >= margin + peak + extra. The boundary cases pin this down: the exact
// sum fits, and one byte less does not.
TEST_P(FitsIn, WhenTheUsesPeakAndTheMarginFit) {
    const FitCase& c = GetParam();
    EXPECT_EQ(fitsIn(c.available, c.use, c.bytes, c.extra), c.fits);
}

// The use's peak factor times the text size, truncated to whole bytes. The exact-peak and
// one-byte-over cases need fitsIn to arrive at this same figure.
std::size_t peakOf(MemoryUse use, std::size_t bytes) { return std::size_t(memoryPeak(use) * double(bytes)); }

// "Nothing" shows that zero bytes fit in exactly the margin, while one byte or one byte less of
// margin does not. "NoOverflow" passes the largest available figure with the largest size: the sum
// of margin and peak must not wrap round to a small number that would pass.
INSTANTIATE_TEST_SUITE_P(
    MemoryBudget, FitsIn,
    testing::Values(
        FitCase{"Nothing", kMemoryMargin, MemoryUse::Paste, 0, 0, true},
        FitCase{"AByteWithOnlyTheMargin", kMemoryMargin, MemoryUse::Paste, 1, 0, false},
        FitCase{"LessThanTheMargin", kMemoryMargin - 1, MemoryUse::Paste, 0, 0, false},
        FitCase{"ThePastesPeakExactly", kMemoryMargin + peakOf(MemoryUse::Paste, 100 * kMiB), MemoryUse::Paste,
                100 * kMiB, 0, true},
        FitCase{"AByteOverThePastesPeak", kMemoryMargin + peakOf(MemoryUse::Paste, 100 * kMiB) - 1,
                MemoryUse::Paste, 100 * kMiB, 0, false},
        // Each use counts its own peak: what a copy fits in, a cut does not.
        FitCase{"CopyWhereACutDoesNot", kMemoryMargin + peakOf(MemoryUse::Copy, 100 * kMiB), MemoryUse::Copy,
                100 * kMiB, 0, true},
        FitCase{"CutWhereOnlyACopyFits", kMemoryMargin + peakOf(MemoryUse::Copy, 100 * kMiB), MemoryUse::Cut,
                100 * kMiB, 0, false},
        // An undo step kept beside the edit counts too.
        FitCase{"AnEditWithItsUndoStep", kMemoryMargin + peakOf(MemoryUse::Edit, 10 * kMiB) + 20 * kMiB,
                MemoryUse::Edit, 10 * kMiB, 20 * kMiB, true},
        FitCase{"AnEditWhoseUndoStepDoesNotFit", kMemoryMargin + peakOf(MemoryUse::Edit, 10 * kMiB) + 20 * kMiB,
                MemoryUse::Edit, 10 * kMiB, 20 * kMiB + 1, false},
        FitCase{"NoOverflow", std::numeric_limits<std::size_t>::max(), MemoryUse::Load,
                std::numeric_limits<std::size_t>::max(), 0, false}),
    caseName<FitCase>);

// Each factor is above 1, so no use is ever judged to need only the text's own size.
TEST(MemoryBudget, EveryUseNeedsMoreThanTheTextItself) {
    for (MemoryUse use : {MemoryUse::Load, MemoryUse::Paste, MemoryUse::Join, MemoryUse::Copy, MemoryUse::Cut,
                          MemoryUse::Undo, MemoryUse::Redo, MemoryUse::Edit})
        EXPECT_GT(memoryPeak(use), 1.0) << int(use);
}

// A folder standing for "/", with the files the readers read.
class FakeRoot {
public:
    // mkdtemp replaces the XXXXXX in the buffer with a unique name and creates the folder, so the
    // pattern string becomes the root. On failure it returns null, which becomes an exception
    // before any file is written.
    FakeRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nobr-root-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    // Removes the whole tree with every fixture file. Copying is deleted because two copies would
    // remove the same tree twice.
    ~FakeRoot() { std::filesystem::remove_all(root_); }
    FakeRoot(const FakeRoot&) = delete;
    FakeRoot& operator=(const FakeRoot&) = delete;

    // Creates the missing parent folders first, so a case can name a file at any depth under the
    // root. Binary mode writes each "\n" byte as given.
    void write(const std::string& path, const std::string& text) const {
        const std::filesystem::path file = root_ / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    const std::filesystem::path& path() const { return root_; }

private:
    std::filesystem::path root_;
};

// The files to lay down and the expected room; nullopt means no limit was found.
struct CgroupCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // path under the root, text
    std::optional<std::size_t> room;
};

class CgroupRoom : public testing::TestWithParam<CgroupCase> {};

// The room at each level from the process's group upward is limit minus usage plus reclaimable
// cache, and the least of these is the answer. In V2ParentsLimit the parent leaves 1024 - 600 =
// 424 MiB and the child's "max" sets no bound, so the answer is 424 MiB.
TEST_P(CgroupRoom, IsTheLeastRoomUnderAnyLimitUpTheHierarchy) {
    const FakeRoot root;
    for (const auto& [path, text] : GetParam().files) root.write(path, text);
    EXPECT_EQ(cgroupRoom(root.path()), GetParam().room);
}

// kV2 is the unified mount and kV1 is the memory controller's own mount.
const std::string kV2 = "sys/fs/cgroup/";
const std::string kV1 = "sys/fs/cgroup/memory/";
// Limit and usage files hold one decimal byte count and a newline.
std::string bytesText(std::size_t bytes) { return std::to_string(bytes) + "\n"; }

// The group's own fields are zero and only the total_ lines carry the case's numbers, so the
// expected room comes out right only if the total_ figures are the ones read.
std::string v1Stat(std::size_t inactive, std::size_t active, std::size_t mapped, std::size_t dirty,
                   std::size_t writeback) {
    return "cache 0\nrss 0\nmapped_file 0\ninactive_file 0\nactive_file 0\ntotal_mapped_file " +
           std::to_string(mapped) + "\ntotal_dirty " + std::to_string(dirty) + "\ntotal_writeback " +
           std::to_string(writeback) + "\ntotal_inactive_file " + std::to_string(inactive) +
           "\ntotal_active_file " + std::to_string(active) + "\n";
}

// The v2 file names its fields file_mapped, file_dirty and file_writeback where v1 uses
// mapped_file, dirty and writeback.
std::string v2Stat(std::size_t inactive, std::size_t active, std::size_t mapped, std::size_t dirty,
                   std::size_t writeback) {
    return "anon 0\nfile 0\nfile_mapped " + std::to_string(mapped) + "\nfile_dirty " + std::to_string(dirty) +
           "\nfile_writeback " + std::to_string(writeback) + "\ninactive_anon 0\nactive_anon 0\ninactive_file " +
           std::to_string(inactive) + "\nactive_file " + std::to_string(active) + "\n";
}

// In V2OwnLimitTighter the child leaves 300 - 100 = 200 MiB, less than the parent's 424. When
// usage is above the limit, 100 - 101 clamps to 0. In V1MemoryHierarchy only the memory line of
// proc/self/cgroup is used; the parent's huge limit leaves more than the child's 800 - 300 = 500
// MiB. V1UnderItsControllersNames: the mount folder is named by the joined list "memory,hugetlb",
// giving 64 - 32 = 32 MiB.
INSTANTIATE_TEST_SUITE_P(
    MemoryBudget, CgroupRoom,
    testing::Values(
        CgroupCase{"V2ParentsLimit",
                   {{"proc/self/cgroup", "0::/user.slice/app.scope\n"},
                    {kV2 + "user.slice/memory.max", bytesText(1024 * kMiB)},
                    {kV2 + "user.slice/memory.current", bytesText(600 * kMiB)},
                    {kV2 + "user.slice/app.scope/memory.max", "max\n"},
                    {kV2 + "user.slice/app.scope/memory.current", bytesText(500 * kMiB)}},
                   424 * kMiB},
        CgroupCase{"V2OwnLimitTighter",
                   {{"proc/self/cgroup", "0::/user.slice/app.scope\n"},
                    {kV2 + "user.slice/memory.max", bytesText(1024 * kMiB)},
                    {kV2 + "user.slice/memory.current", bytesText(600 * kMiB)},
                    {kV2 + "user.slice/app.scope/memory.max", bytesText(300 * kMiB)},
                    {kV2 + "user.slice/app.scope/memory.current", bytesText(100 * kMiB)}},
                   200 * kMiB},
        CgroupCase{"V2NoLimit",
                   {{"proc/self/cgroup", "0::/user.slice\n"},
                    {kV2 + "user.slice/memory.max", "max\n"},
                    {kV2 + "user.slice/memory.current", bytesText(600 * kMiB)}},
                   std::nullopt},
        CgroupCase{"V2UsageAboveTheLimit",
                   {{"proc/self/cgroup", "0::/box\n"},
                    {kV2 + "box/memory.max", bytesText(100 * kMiB)},
                    {kV2 + "box/memory.current", bytesText(101 * kMiB)}},
                   0},
        // In a container with its own cgroup namespace, the process is at "/"
        // and its group's files are at the top of the mount.
        CgroupCase{"V2AtTheTop",
                   {{"proc/self/cgroup", "0::/\n"},
                    {kV2 + "memory.max", bytesText(512 * kMiB)},
                    {kV2 + "memory.current", bytesText(12 * kMiB)}},
                   500 * kMiB},
        CgroupCase{"V1MemoryHierarchy",
                   {{"proc/self/cgroup", "12:pids:/user.slice\n4:memory:/user.slice/app\n3:cpu,cpuacct:/\n"},
                    {kV1 + "user.slice/app/memory.limit_in_bytes", bytesText(800 * kMiB)},
                    {kV1 + "user.slice/app/memory.usage_in_bytes", bytesText(300 * kMiB)},
                    {kV1 + "user.slice/memory.limit_in_bytes", "9223372036854771712\n"},
                    {kV1 + "user.slice/memory.usage_in_bytes", bytesText(2048 * kMiB)}},
                   500 * kMiB},
        // Seen from inside a container without its own namespace, the path
        // is the host's, which is not there; the container's group is the
        // mount's top.
        CgroupCase{"V1HostPathInAContainer",
                   {{"proc/self/cgroup", "9:memory:/docker/0123abcd\n"},
                    {kV1 + "memory.limit_in_bytes", bytesText(256 * kMiB)},
                    {kV1 + "memory.usage_in_bytes", bytesText(56 * kMiB)}},
                   200 * kMiB},
        CgroupCase{"V1UnderItsControllersNames",
                   {{"proc/self/cgroup", "5:memory,hugetlb:/job\n"},
                    {"sys/fs/cgroup/memory,hugetlb/job/memory.limit_in_bytes", bytesText(64 * kMiB)},
                    {"sys/fs/cgroup/memory,hugetlb/job/memory.usage_in_bytes", bytesText(32 * kMiB)}},
                   32 * kMiB},
        // A file just read is in the group's page cache, charged to it; the
        // kernel drops that cache before it kills, so it is room.
        CgroupCase{"V1CacheIsRoom",
                   {{"proc/self/cgroup", "4:memory:/job\n"},
                    {kV1 + "job/memory.limit_in_bytes", bytesText(1024 * kMiB)},
                    {kV1 + "job/memory.usage_in_bytes", bytesText(900 * kMiB)},
                    {kV1 + "job/memory.stat", v1Stat(300 * kMiB, 100 * kMiB, 20 * kMiB, 10 * kMiB, 5 * kMiB)}},
                   (1024 - 900 + 300 + 100 - 20 - 10 - 5) * kMiB},
        CgroupCase{"V2CacheIsRoom",
                   {{"proc/self/cgroup", "0::/job\n"},
                    {kV2 + "job/memory.max", bytesText(1024 * kMiB)},
                    {kV2 + "job/memory.current", bytesText(900 * kMiB)},
                    {kV2 + "job/memory.stat", v2Stat(300 * kMiB, 100 * kMiB, 20 * kMiB, 10 * kMiB, 5 * kMiB)}},
                   (1024 - 900 + 300 + 100 - 20 - 10 - 5) * kMiB},
        // Each level counts its own cache: the parent's room is the least.
        CgroupCase{"V2ParentsCacheCountsForTheParent",
                   {{"proc/self/cgroup", "0::/user.slice/app.scope\n"},
                    {kV2 + "user.slice/memory.max", bytesText(1024 * kMiB)},
                    {kV2 + "user.slice/memory.current", bytesText(1000 * kMiB)},
                    {kV2 + "user.slice/memory.stat", v2Stat(100 * kMiB, 0, 0, 0, 0)},
                    {kV2 + "user.slice/app.scope/memory.max", bytesText(800 * kMiB)},
                    {kV2 + "user.slice/app.scope/memory.current", bytesText(700 * kMiB)},
                    {kV2 + "user.slice/app.scope/memory.stat", v2Stat(600 * kMiB, 0, 0, 0, 0)}},
                   124 * kMiB},
        // Read a moment after the usage, the cache may have grown past it:
        // never more room than the limit.
        CgroupCase{"V1CacheAboveTheUsage",
                   {{"proc/self/cgroup", "4:memory:/job\n"},
                    {kV1 + "job/memory.limit_in_bytes", bytesText(512 * kMiB)},
                    {kV1 + "job/memory.usage_in_bytes", bytesText(100 * kMiB)},
                    {kV1 + "job/memory.stat", v1Stat(150 * kMiB, 0, 0, 0, 0)}},
                   512 * kMiB},
        CgroupCase{"NoCgroupFile", {}, std::nullopt}),
    caseName<CgroupCase>);

// memory.stat as each version writes it, this machine's cgroup v1 order.
struct StatCase {
    // A memory.stat text and the bytes of cache the kernel could reclaim.
    std::string name;
    std::string stat;
    std::size_t reclaimable;
};

class ReclaimableCache : public testing::TestWithParam<StatCase> {};

// Reclaimable is inactive plus active file cache minus mapped, dirty and writeback, floored at 0,
// with the total_ figures preferred in v1. V1WithTheGroupsBelow: 5000000 + 3000000 - 100000 -
// 36864 - 4096 = 7859040. V2: 4000 + 5000 - 100 - 200 - 300 = 8400.
TEST_P(ReclaimableCache, IsTheFileCacheNotMappedNorWaitingForTheDisk) {
    EXPECT_EQ(reclaimableCacheIn(GetParam().stat), GetParam().reclaimable);
}

// AllMapped floors at 0: 100 + 100 - 300 must not wrap. WholeNamesOnly: xinactive_file and
// nr_dirty match no field whole, so only inactive_file 7 counts. An empty text gives 0.
INSTANTIATE_TEST_SUITE_P(
    MemoryBudget, ReclaimableCache,
    testing::Values(
        // The group's own figures come first, then with its children's
        // ("total_"), which its usage counts too.
        StatCase{"V1WithTheGroupsBelow",
                 "cache 1781760\nrss 1757184\nmapped_file 4096\ndirty 8192\nwriteback 0\n"
                 "inactive_file 1000000\nactive_file 2000000\n"
                 "total_cache 9000000\ntotal_mapped_file 100000\ntotal_dirty 36864\ntotal_writeback 4096\n"
                 "total_inactive_file 5000000\ntotal_active_file 3000000\n",
                 8000000 - 100000 - 36864 - 4096},
        StatCase{"V1GroupAlone", "mapped_file 10\ndirty 20\nwriteback 30\ninactive_file 1000\nactive_file 500\n",
                 1500 - 60},
        StatCase{"V2",
                 "anon 1000\nfile 9000\nshmem 0\nfile_mapped 100\nfile_dirty 200\nfile_writeback 300\n"
                 "inactive_anon 10\nactive_anon 20\ninactive_file 4000\nactive_file 5000\n"
                 "slab_reclaimable 777\n",
                 9000 - 600},
        StatCase{"OnlyInactive", "inactive_file 4096\n", 4096},
        StatCase{"AllMapped", "inactive_file 100\nactive_file 100\nfile_mapped 300\n", 0},
        // "dirty" is only ever the whole name, not the end of another.
        StatCase{"WholeNamesOnly", "xinactive_file 5\ninactive_file 7\nnr_dirty 9\n", 7},
        StatCase{"Empty", "", 0}),
    caseName<StatCase>);

// The machine's figures through a root of fixture files: the least of
// MemAvailable, the cgroup room and the address space left.
struct SystemCase {
    // A /proc/self/limits text and the figure expected once it is combined with the fixed fixture
    // files.
    std::string name;
    std::string limits;
    std::optional<std::size_t> available;
};

class SystemMemoryFigures : public testing::TestWithParam<SystemCase> {};

// The fixtures give MemAvailable 1048576 kB = 1 GiB, cgroup room 900 - 100 = 800 MiB and VmSize
// 716800 kB = 700 MiB already mapped. With no address limit the cgroup's 800 MiB is least. With a
// soft limit of 1200 MiB, 1200 - 700 = 500 MiB is least, and the unlimited hard limit plays no
// part.
TEST_P(SystemMemoryFigures, AreTheLeastOfAllThatLimitTheProcess) {
    const FakeRoot root;
    root.write("proc/meminfo", "MemTotal: 8000000 kB\nMemAvailable: 1048576 kB\n");  // 1 GiB
    root.write("proc/self/cgroup", "0::/app\n");
    root.write(kV2 + "app/memory.max", bytesText(900 * kMiB));
    root.write(kV2 + "app/memory.current", bytesText(100 * kMiB));  // 800 MiB left
    root.write("proc/self/status", "Name: nobr\nVmSize:   716800 kB\n");  // 700 MiB
    root.write("proc/self/limits", GetParam().limits);
    EXPECT_EQ(SystemMemory(root.path()).available(), GetParam().available);
}

// The header line as the kernel aligns it; the rows below keep the same column widths.
const std::string kLimitsHead = "Limit                     Soft Limit           Hard Limit           Units     \n";

INSTANTIATE_TEST_SUITE_P(
    MemoryBudget, SystemMemoryFigures,
    testing::Values(SystemCase{"TheCgroupWhereNoAddressLimit",
                               kLimitsHead + "Max address space         unlimited            unlimited            bytes     \n",
                               800 * kMiB},
                    SystemCase{"TheAddressSpaceLeft",
                               kLimitsHead + "Max address space         " + std::to_string(1200 * kMiB) +
                                   "           unlimited            bytes     \n",
                               500 * kMiB}),
    caseName<SystemCase>);

// setMemorySource returns the source it replaces so the test can restore it; fitsInMemory asks
// whichever source is installed. With exactly the margin plus the Load peak of 10 MiB available,
// 10 MiB fits and 11 MiB does not. Once the previous source is restored, memorySource() must no
// longer point at the local object, which dies at the end of the test.
TEST(MemoryBudget, ChecksReadTheSourceATestSets) {
    struct Fixed final : MemorySource {
        std::optional<std::size_t> bytes;
        std::optional<std::size_t> available() const override { return bytes; }
    } fixed;
    const MemorySource* before = setMemorySource(&fixed);
    fixed.bytes = kMemoryMargin + peakOf(MemoryUse::Load, 10 * kMiB);
    EXPECT_TRUE(fitsInMemory(MemoryUse::Load, 10 * kMiB));
    EXPECT_FALSE(fitsInMemory(MemoryUse::Load, 11 * kMiB));
    fixed.bytes.reset();  // a source that cannot tell lets everything through
    EXPECT_TRUE(fitsInMemory(MemoryUse::Load, std::numeric_limits<std::size_t>::max()));
    setMemorySource(before);
    EXPECT_NE(&memorySource(), static_cast<const MemorySource*>(&fixed));
}

// Memory that a check may let go of, and a source whose figures see it let
// go: what the box's undo history and the system do.
struct SpareCase {
    // Each case gives the use and text size, the bytes already held, the free memory beside the
    // margin, the spare bytes the owner reports, the expected result, and whether the release
    // should run once.
    std::string name;
    MemoryUse use;
    std::size_t bytes;
    std::size_t held;  // of the text, in memory already
    std::size_t available;  // beside the margin, the spare memory in use
    // Bytes the spare memory reports holding, returned to the machine when it is let go.
    std::size_t spare;
    bool fits;
    bool letGo;
};

class SpareMemoryLetGo : public testing::TestWithParam<SpareCase> {};

// SpareMemory takes one callback that reports the bytes held and one that releases them. This
// release adds the held bytes to the machine's free figure and zeroes the count, as the system
// would see memory come back.
TEST_P(SpareMemoryLetGo, OnlyWhenTheCheckPassesWithoutIt) {
    const SpareCase& c = GetParam();
    struct Machine final : MemorySource {
        std::size_t free = 0;
        std::optional<std::size_t> available() const override { return free; }
    } machine;
    // Free memory is the margin plus the case's figure, so the case's numbers are all beside the
    // margin.
    machine.free = kMemoryMargin + c.available;
    std::size_t spareHeld = c.spare;
    int letGo = 0;
    const MemorySource* before = setMemorySource(&machine);
    {
        // Built inside its own block so that its owner is gone before the checks that follow,
        // which must not call it.
        const SpareMemory spare([&] { return spareHeld; },
                                [&] {
                                    ++letGo;
                                    machine.free += spareHeld;
                                    spareHeld = 0;
                                });
        // Passes extra 0 and the bytes of text already held. TheTextHeldCountedAsWell traces this:
        // peak - 15 MiB free plus 5 MiB let go is peak - 10 MiB, which fits only because the 10
        // MiB held count toward the peak.
        EXPECT_EQ(fitsInMemory(c.use, c.bytes, 0, c.held), c.fits);
        EXPECT_EQ(letGo, c.letGo ? 1 : 0);
    }
    // Gone with its owner: it is never let go again.
    machine.free = kMemoryMargin;
    spareHeld = 100 * kMiB;
    EXPECT_FALSE(fitsInMemory(MemoryUse::Load, 10 * kMiB));
    EXPECT_EQ(letGo, c.letGo ? 1 : 0);
    setMemorySource(before);
}

// Keep-or-let-go boundaries: the exact peak fits without letting go; one byte short lets 50 MiB
// go; 5 MiB short with exactly 5 MiB spare fits; with 5 MiB - 1 spare nothing is let go and the
// check fails. Undo and Redo never let go, even with 100 MiB spare.
INSTANTIATE_TEST_SUITE_P(
    MemoryBudget, SpareMemoryLetGo,
    testing::Values(
        SpareCase{"KeptWhenTheUseFitsBesideIt", MemoryUse::Load, 10 * kMiB, 0, peakOf(MemoryUse::Load, 10 * kMiB),
                  50 * kMiB, true, false},
        SpareCase{"LetGoWhenTheUseFitsOnlyWithoutIt", MemoryUse::Load, 10 * kMiB, 0,
                  peakOf(MemoryUse::Load, 10 * kMiB) - 1, 50 * kMiB, true, true},
        SpareCase{"AllOfItJustEnough", MemoryUse::Paste, 10 * kMiB, 0, peakOf(MemoryUse::Paste, 10 * kMiB) - 5 * kMiB,
                  5 * kMiB, true, true},
        SpareCase{"KeptWhenEvenWithoutItTheUseDoesNotFit", MemoryUse::Paste, 10 * kMiB, 0,
                  peakOf(MemoryUse::Paste, 10 * kMiB) - 5 * kMiB, 5 * kMiB - 1, false, false},
        // The text that arrived is counted once, the spare memory beside it.
        SpareCase{"TheTextHeldCountedAsWell", MemoryUse::Paste, 10 * kMiB, 10 * kMiB,
                  peakOf(MemoryUse::Paste, 10 * kMiB) - 15 * kMiB, 5 * kMiB, true, true},
        SpareCase{"EveryUseButUndoAndRedo", MemoryUse::Cut, 10 * kMiB, 0, 0, 100 * kMiB, true, true},
        SpareCase{"NeverForAnUndo", MemoryUse::Undo, 10 * kMiB, 0, 0, 100 * kMiB, false, false},
        SpareCase{"NeverForARedo", MemoryUse::Redo, 10 * kMiB, 0, 0, 100 * kMiB, false, false},
        SpareCase{"NothingToLetGo", MemoryUse::Load, 10 * kMiB, 0, 0, 0, false, false}),
    caseName<SpareCase>);

// Let go, it may not give back all it held (the heap keeps some): the check
// is made again on the figures read afresh.
TEST(MemoryBudget, AfterLettingGoTheFiguresAreReadAgain) {
    // The release reports 100 MiB but gives back only 10 MiB. Because every peak is above 1, a 10
    // MiB Load still needs more than margin + 10 MiB, so the check must fail on the figures read
    // again after the release.
    struct Machine final : MemorySource {
        std::size_t free = kMemoryMargin;
        std::optional<std::size_t> available() const override { return free; }
    } machine;
    const MemorySource* before = setMemorySource(&machine);
    bool letGo = false;
    {
        const SpareMemory spare([] { return 100 * kMiB; },
                                [&] {
                                    letGo = true;
                                    machine.free += 10 * kMiB;
                                });
        EXPECT_FALSE(fitsInMemory(MemoryUse::Load, 10 * kMiB));
    }
    EXPECT_TRUE(letGo);
    setMemorySource(before);
}

}  // namespace
}  // namespace nobr

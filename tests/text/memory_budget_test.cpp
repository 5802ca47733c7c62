#include "text/memory_budget.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "case_name.h"

namespace nobr {
namespace {

struct MeminfoCase {
    std::string name;
    std::string meminfo;
    std::optional<std::size_t> available;
};

class MemAvailable : public testing::TestWithParam<MeminfoCase> {};

TEST_P(MemAvailable, IsReadInKibibytes) { EXPECT_EQ(memAvailableIn(GetParam().meminfo), GetParam().available); }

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

struct FitCase {
    std::string name;
    std::size_t bytes;
    std::size_t available;
    bool fits;
};

class TextFits : public testing::TestWithParam<FitCase> {};

TEST_P(TextFits, WhenItsCopiesAndTheMarginFit) {
    EXPECT_EQ(textFits(GetParam().bytes, GetParam().available), GetParam().fits);
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

INSTANTIATE_TEST_SUITE_P(
    MemoryBudget, TextFits,
    testing::Values(FitCase{"Nothing", 0, kMemoryMargin, true},
                    FitCase{"AByteWithOnlyTheMargin", 1, kMemoryMargin, false},
                    FitCase{"Exactly", 100 * kMiB, kMemoryMargin + kCopiesWhileTaking * 100 * kMiB, true},
                    FitCase{"AByteOver", 100 * kMiB + 1, kMemoryMargin + kCopiesWhileTaking * 100 * kMiB, false},
                    FitCase{"LessThanTheMargin", 0, kMemoryMargin - 1, false},
                    FitCase{"NoOverflow", std::numeric_limits<std::size_t>::max(),
                            std::numeric_limits<std::size_t>::max(), false}),
    caseName<FitCase>);

TEST(MemoryBudget, TheSystemSaysHowMuchItHas) {
    // Linux always answers; whatever it says, a modest text fits in it and
    // one as large as the address space does not.
    const std::optional<std::size_t> available = availableMemory();
    ASSERT_TRUE(available.has_value());
    EXPECT_GT(*available, kMemoryMargin);
    EXPECT_TRUE(textFitsInMemory(kMiB));
    EXPECT_FALSE(textFitsInMemory(std::numeric_limits<std::size_t>::max() / 2));
}

}  // namespace
}  // namespace nobr

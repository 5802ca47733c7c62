#include "memo/model/block_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "case_name.h"

namespace nobr {
namespace {

using Index = BlockIndex<std::int64_t>;

constexpr std::size_t kBlockBytes = 4;
// The character before a change may pair with what came in.
constexpr std::size_t kContext = 1;

// A text in a code page of its own: '<' and the byte after it are one
// character, as a lead byte and its second byte are; every other byte is
// one. The measure of a block is its number of characters; a block ends
// where a character begins, the first at or after where it would best end.
struct Toy {
    explicit Toy(std::string bytes) : text(std::move(bytes)) {}

    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> measured;  // each block measured, in order

    std::size_t characterLength(std::size_t at) const { return text[at] == '<' && at + 1 < text.size() ? 2 : 1; }
    Index::Measured operator()(std::size_t from, std::size_t wanted) {
        std::size_t at = from;
        std::int64_t characters = 0;
        while (at < wanted) {
            at += characterLength(at);
            ++characters;
        }
        measured.emplace_back(from, at);
        return {at, characters};
    }
    Index measureAfresh() {
        Index index;
        index.remeasure(text.size(), {}, kBlockBytes, *this);
        measured.clear();
        return index;
    }
};

// The index answers for `text` as counting its characters from the start
// does: every character boundary lies in the block that says how many come
// before it, and every count in the block whose sums hold it.
void expectAsCounted(const Index& index, const Toy& toy) {
    ASSERT_EQ(index.size(), toy.text.size());
    std::vector<std::size_t> boundaries = {0};
    for (std::size_t at = 0; at < toy.text.size(); at += toy.characterLength(at)) {
        boundaries.push_back(at + toy.characterLength(at));
    }
    const std::int64_t characters = std::int64_t(boundaries.size()) - 1;
    ASSERT_EQ(index.total(), characters);
    for (std::size_t block = 0; block < index.blockCount(); ++block) {
        EXPECT_TRUE(std::find(boundaries.begin(), boundaries.end(), index.start(block)) != boundaries.end())
            << "block " << block << " starts inside a character, at " << index.start(block);
    }
    for (std::int64_t before = 0; before < characters; ++before) {
        const std::size_t at = boundaries[std::size_t(before)];
        const std::size_t block = index.blockHolding(at);
        ASSERT_LE(index.start(block), at);
        ASSERT_LT(at, index.end(block));
        std::int64_t counted = index.sumBefore(block);
        for (std::size_t i = index.start(block); i < at; i += toy.characterLength(i)) ++counted;
        EXPECT_EQ(counted, before) << "at " << at;

        const std::size_t holding = index.blockHoldingSum(before);
        EXPECT_LE(index.sumBefore(holding), before);
        EXPECT_LT(before, index.sumBefore(holding + 1)) << "count " << before;
    }
}

TEST(BlockIndex, FindsTheBlockOfAnOffsetAndOfASum) {
    Toy toy("<a<b<c<dxyz");
    const Index index = toy.measureAfresh();
    // Blocks [0, 4) [4, 8) [8, 11) with 0, 2 and 4 characters before them.
    ASSERT_EQ(index.blockCount(), 3u);
    const std::vector<std::pair<std::size_t, std::size_t>> byOffset = {{0, 0}, {3, 0}, {4, 1},  {7, 1},
                                                                        {8, 2}, {10, 2}, {11, 2}, {99, 2}};
    for (const auto& [offset, block] : byOffset) EXPECT_EQ(index.blockHolding(offset), block) << offset;
    const std::vector<std::pair<std::int64_t, std::size_t>> bySum = {{0, 0}, {1, 0}, {2, 1}, {3, 1},
                                                                      {4, 2}, {6, 2}, {7, 2}};
    for (const auto& [sum, block] : bySum) EXPECT_EQ(index.blockHoldingSum(sum), block) << sum;
    EXPECT_EQ(index.total(), 7);
    expectAsCounted(index, toy);
}

struct EditCase {
    std::string name;
    std::string before;
    std::size_t from;
    std::size_t removed;
    std::string inserted;
    // The bytes measured anew, in the text after the edit.
    std::size_t measuredFrom;
    std::size_t measuredTo;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

// An edit measures anew from the block before it up to where a block ends
// on an old boundary, moved by the edit, and reuses the rest.
class BlockIndexEdited : public testing::TestWithParam<EditCase> {};

TEST_P(BlockIndexEdited, MeasuresOnlyAroundTheChange) {
    const EditCase& c = GetParam();
    Toy toy(c.before);
    Index index = toy.measureAfresh();
    toy.text.replace(c.from, c.removed, c.inserted);
    index.edited(c.from, c.removed, c.inserted.size(), kContext, kBlockBytes, toy);

    if (c.measuredFrom == c.measuredTo) {
        EXPECT_TRUE(toy.measured.empty());
    } else {
        ASSERT_FALSE(toy.measured.empty());
        EXPECT_EQ(toy.measured.front().first, c.measuredFrom);
        EXPECT_EQ(toy.measured.back().second, c.measuredTo);
    }
    expectAsCounted(index, toy);
}

const std::string kLetters = "abcdefghijklmnop";  // blocks [0, 4) [4, 8) [8, 12) [12, 16)
const std::string kLeadBytes(16, '<');            // the same blocks, of two characters each

INSTANTIATE_TEST_SUITE_P(
    Edits, BlockIndexEdited,
    testing::Values(
        EditCase{"InsideABlock", kLetters, 5, 1, "F", 4, 8},
        EditCase{"BeforeAllBlocks", kLetters, 0, 0, "xy", 0, 6},
        // The last character may pair with what is added after it.
        EditCase{"AfterAllBlocks", kLetters, 16, 0, "xy", 12, 18},
        EditCase{"AcrossBlocks", kLetters, 3, 10, "", 0, 6},
        // One byte before a run of pairs: the pairs stay as they were.
        EditCase{"LinesUpWithAMovedBoundary", kLeadBytes, 0, 0, "x", 0, 5},
        // One lead byte more before them: every pair after it parts and
        // pairs anew, and no moved boundary is one any more.
        EditCase{"NeverLinesUp", kLeadBytes, 0, 0, "<", 0, 17},
        EditCase{"IntoAnEmptyText", "", 0, 0, "abc", 0, 3},
        EditCase{"EverythingRemoved", kLetters, 0, 16, "", 0, 0}),
    caseName<EditCase>);

// A line joined with the next one: the blocks of the first hold up to the
// change, those of the second after it.
TEST(BlockIndex, ReusesTheHeadOfOneIndexAndTheTailOfAnother) {
    Toy first("abcdefghij"), second("klmnopqrst");
    const Index head = first.measureAfresh(), tail = second.measureAfresh();
    // "abcdefghij\r\nklmnopqrst" lost its line break at 10.
    Toy joined(first.text + second.text);
    Index::Reuse reuse;
    reuse.head = &head;
    reuse.keepUpTo = 10 - kContext;
    reuse.tail = &tail;
    reuse.tailShift = 12 - 2;  // the second line began at 12; two bytes went before it
    reuse.reuseFrom = 10 + kContext;
    Index index;
    index.remeasure(joined.text.size(), reuse, kBlockBytes, joined);

    ASSERT_EQ(joined.measured.size(), 1u);
    EXPECT_EQ(joined.measured.front(), std::make_pair(std::size_t(8), std::size_t(14)));
    expectAsCounted(index, joined);
}

TEST(BlockIndex, AFailedMeasureLeavesTheIndexAsItWas) {
    Toy toy(kLeadBytes);
    Index index = toy.measureAfresh();
    const Index before = index;
    toy.text.insert(0, "<");
    int measures = 0;
    EXPECT_THROW(index.edited(0, 0, 1, kContext, kBlockBytes,
                              [&](std::size_t from, std::size_t wanted) {
                                  if (++measures == 2) throw std::bad_alloc();
                                  return toy(from, wanted);
                              }),
                 std::bad_alloc);
    ASSERT_EQ(index.blockCount(), before.blockCount());
    for (std::size_t block = 0; block <= before.blockCount(); ++block) {
        EXPECT_EQ(index.start(block), before.start(block));
        EXPECT_EQ(index.sumBefore(block), before.sumBefore(block));
    }
}

}  // namespace
}  // namespace nobr

#include "text/text_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "case_name.h"
#include "text/memo_capacity_error.h"

namespace nobr {
namespace {

TextBuffer bufferHolding(std::string_view text) {
    TextBuffer buffer;
    buffer.replaceSelection(text);  // takes the bytes as they are
    return buffer;
}

std::vector<std::string> linesOf(const TextBuffer& buffer) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < buffer.lineCount(); ++i) lines.emplace_back(buffer.lineAt(i));
    return lines;
}

struct LinesCase {
    std::string text;
    std::vector<std::string> lines;
};

class LineRule : public testing::TestWithParam<LinesCase> {};

TEST_P(LineRule, CountsAndReadsLinesBetweenCrLfPairs) {
    const TextBuffer buffer = bufferHolding(GetParam().text);
    EXPECT_EQ(buffer.lineCount(), GetParam().lines.size());
    EXPECT_EQ(linesOf(buffer), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    TextBuffer, LineRule,
    testing::Values(LinesCase{"", {}}, LinesCase{"a", {"a"}}, LinesCase{"a\r\n", {"a"}},
                    LinesCase{"a\r\nb", {"a", "b"}}, LinesCase{"\r\n", {""}},
                    LinesCase{"\r\n\r\n", {"", ""}}, LinesCase{"a\r\n\r\n", {"a", ""}},
                    // A lone CR or LF is an ordinary character, not a break.
                    LinesCase{"a\rb\nc", {"a\rb\nc"}}, LinesCase{"a\r\r\nb\n", {"a\r", "b\n"}},
                    LinesCase{"\t x \r\n", {"\t x "}}));

TEST(TextBuffer, ReadsLinesInAnyOrderAfterReadingForward) {
    const TextBuffer buffer = bufferHolding("one\r\ntwo\r\nthree");
    EXPECT_EQ(buffer.lineAt(2), "three");
    EXPECT_EQ(buffer.lineAt(0), "one");
    EXPECT_EQ(buffer.lineAt(1), "two");
    EXPECT_EQ(buffer.lineAt(1), "two");
}

// Thousands of short lines in each chunk, looked up back and forth as a
// scrolling view does, and after edits: each answer is the plain count's.
TEST(TextBuffer, FindsShortLinesInAnyOrderWithinLargeChunks) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += (i % 7 == 3 ? "\r\r\n" : i % 11 == 5 ? "\n<td>\r\n" : "<td>") + std::to_string(i) + "\r\n";
    for (const std::size_t chunkSize : {std::size_t{1000}, std::size_t{4099}, TextBuffer::kChunkSize}) {
        SCOPED_TRACE(chunkSize);
        TextBuffer buffer(CodePage::utf8(), std::nullopt, chunkSize);
        std::string model = text;
        buffer.replace(0, 0, model);
        for (int round = 0; round < 3; ++round) {
            std::vector<std::size_t> starts{0};
            for (std::size_t at = model.find("\r\n"); at != std::string::npos; at = model.find("\r\n", at + 2))
                starts.push_back(at + 2);
            ASSERT_EQ(buffer.lineTotal(), starts.size());
            for (std::size_t step = 0; step < 20000; ++step) {
                const std::size_t piece = (step * 7919 + (step % 3 == 0 ? 0 : step % 40)) % starts.size();
                ASSERT_EQ(buffer.lineStart(piece), starts[piece]) << piece;
                const std::size_t offset = (step * 104729) % (model.size() + 1);
                const auto expected = std::size_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1);
                ASSERT_EQ(buffer.lineOf(offset), expected) << offset;
            }
            // Lines added and taken in the middle move every answer after them.
            const std::size_t at = starts[starts.size() / 3];
            const std::string added = round == 1 ? "" : "x\r\ny\r\n\r";
            buffer.replace(at, round == 1 ? 40 : 0, added);
            model.replace(at, round == 1 ? 40 : 0, added);
        }
    }
}

TEST(TextBuffer, ReturnsAVeryLongLineWhole) {
    const std::string longLine(200'000, 'x');
    const TextBuffer buffer = bufferHolding("a\r\n" + longLine + "\r\nb");
    EXPECT_EQ(buffer.lineAt(1), longLine);
}

struct AppendCase {
    std::string before;
    std::string line;
    std::string after;
};

class AppendLine : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendLine, AddsTheLineWithOneBreakAndPutsTheCaretAfterIt) {
    TextBuffer buffer = bufferHolding(GetParam().before);
    buffer.appendLine(GetParam().line);
    EXPECT_EQ(buffer.wholeText(), GetParam().after);
    EXPECT_EQ(buffer.selection(), (TextBuffer::Selection{GetParam().after.size(), 0}));
}

INSTANTIATE_TEST_SUITE_P(TextBuffer, AppendLine,
                         testing::Values(AppendCase{"", "x", "x\r\n"},
                                         AppendCase{"a", "x", "a\r\nx"},
                                         AppendCase{"a\r\n", "x", "a\r\nx\r\n"},
                                         AppendCase{"", "", "\r\n"},
                                         AppendCase{"a\r", "x", "a\r\r\nx"}));

TEST(TextBuffer, ClearEmptiesTextAndSelection) {
    TextBuffer buffer = bufferHolding("a\r\nb");
    buffer.selectAll();
    buffer.clear();
    EXPECT_EQ(buffer.wholeText(), "");
    EXPECT_EQ(buffer.lineCount(), 0u);
    EXPECT_EQ(buffer.selection(), (TextBuffer::Selection{0, 0}));
}

TEST(TextBuffer, ReplaceWholeTextNormalisesAndCutsAtNul) {
    TextBuffer buffer = bufferHolding("old");
    buffer.replaceWholeText("a\nb\rc\r\nd");
    EXPECT_EQ(buffer.wholeText(), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(buffer.lineCount(), 4u);

    buffer.replaceWholeText(std::string_view("ab\0cd", 5));
    EXPECT_EQ(buffer.wholeText(), "ab");
}

TEST(TextBuffer, ReplaceWholeTextBeyondCapacityFailsAndKeepsTheText) {
    TextBuffer buffer(CodePage::utf8(), 4);
    buffer.replaceWholeText("a\nb");  // 4 bytes once normalised: fits
    EXPECT_EQ(buffer.wholeText(), "a\r\nb");

    try {
        buffer.replaceWholeText("a\nbc");  // 5 bytes once normalised
        FAIL() << "expected MemoCapacityError";
    } catch (const MemoCapacityError& error) {
        EXPECT_STREQ(error.what(), "Text exceeds memo capacity");
    }
    EXPECT_EQ(buffer.wholeText(), "a\r\nb");

    // The capacity counts the text that is kept, after the cut at NUL.
    buffer.replaceWholeText(std::string_view("abcd\0efgh", 9));
    EXPECT_EQ(buffer.wholeText(), "abcd");
}

// Each way of replacing the whole text gives back the text it replaced,
// which the buffer takes back in exchange for its own: bytes, lines and
// pieces as they were, the selection held to the text.
struct GivenBackCase {
    const char* name;
    std::function<TextBuffer::StoredText(TextBuffer&)> replace;
    std::string after;
};

class GivesBackTheOldText : public testing::TestWithParam<GivenBackCase> {};

TEST_P(GivesBackTheOldText, AndTakesItBackInExchange) {
    // Chunks of 4 bytes, so that the texts span several and a CR LF pair
    // straddles two.
    TextBuffer buffer(CodePage::utf8(), std::nullopt, 4);
    const std::string before = "one\r\ntwo\r\nthree\r\n";
    buffer.replaceSelection(before);
    buffer.select(2, 9);
    TextBuffer::StoredText old = GetParam().replace(buffer);
    const std::string after = GetParam().after;
    EXPECT_EQ(buffer.wholeText(), after);
    EXPECT_EQ(old.byteCount(), before.size());

    const std::uint64_t revision = buffer.revision();
    buffer.exchange(old);
    EXPECT_NE(buffer.revision(), revision);
    EXPECT_EQ(buffer.wholeText(), before);
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(buffer.lineTotal(), 4u);
    EXPECT_EQ(buffer.lineStart(2), 10u);
    EXPECT_EQ(buffer.lineOf(9), 1u);
    EXPECT_EQ(buffer.lineOf(10), 2u);
    EXPECT_EQ(old.byteCount(), after.size());

    buffer.select(before.size(), 3);
    buffer.exchange(old);
    EXPECT_EQ(buffer.wholeText(), after);
    EXPECT_EQ(linesOf(buffer), linesOf(bufferHolding(after)));
    EXPECT_EQ(buffer.lineTotal(), bufferHolding(after).lineTotal());
    EXPECT_EQ(buffer.anchor(), after.size()) << "the selection was not held to the text";
    EXPECT_EQ(buffer.caret(), std::min<std::size_t>(3, after.size()));
    // Edited after the exchange, it still counts its lines right.
    buffer.replace(0, 0, "x\r\n");
    EXPECT_EQ(buffer.lineAt(0), "x");
    EXPECT_EQ(buffer.wholeText(), "x\r\n" + after);
}

INSTANTIATE_TEST_SUITE_P(
    TextBuffer, GivesBackTheOldText,
    testing::Values(
        GivenBackCase{"ReplaceWhole", [](TextBuffer& b) { return b.replaceWhole("a\r\nb"); }, "a\r\nb"},
        GivenBackCase{"ReplaceWholeByNothing", [](TextBuffer& b) { return b.replaceWhole(""); }, ""},
        GivenBackCase{"TakeText", [](TextBuffer& b) { return b.takeText("joined\r\n"); }, "joined\r\n"},
        GivenBackCase{"ReplaceWholeText", [](TextBuffer& b) { return b.replaceWholeText("a\nb\rlonger"); },
                      "a\r\nb\r\nlonger"}),
    caseName<GivenBackCase>);

TEST(TextBuffer, ReplaceWholePutsTheCaretAfterTheTextAndKeepsItsCapacity) {
    TextBuffer buffer(CodePage::utf8(), 4);
    buffer.replaceSelection("ab");
    EXPECT_THROW(buffer.replaceWhole("abcde"), MemoCapacityError);
    EXPECT_EQ(buffer.wholeText(), "ab");
    const TextBuffer::StoredText old = buffer.replaceWhole(std::string_view("xyz\0w", 5));
    EXPECT_EQ(buffer.wholeText(), "xyz");
    EXPECT_EQ(buffer.selection(), (TextBuffer::Selection{3, 0}));
    EXPECT_EQ(old.byteCount(), 2u);
}

TEST(TextBuffer, SelectAllThenSelectedTextIsTheWholeText) {
    TextBuffer buffer = bufferHolding("a\r\nb\r\n");
    buffer.selectAll();
    EXPECT_EQ(buffer.selectedText(), "a\r\nb\r\n");
    EXPECT_EQ(buffer.wholeText(), "a\r\nb\r\n");
}

struct ReplaceSelectionCase {
    std::string before;
    TextBuffer::Selection selection;
    std::string inserted;
    std::string after;
    std::size_t caret;
};

class ReplaceSelection : public testing::TestWithParam<ReplaceSelectionCase> {};

TEST_P(ReplaceSelection, InsertsTheBytesAsTheyAreAndPutsTheCaretAfterThem) {
    const auto& c = GetParam();
    TextBuffer buffer = bufferHolding(c.before);
    buffer.select(c.selection.start, c.selection.start + c.selection.length);
    buffer.replaceSelection(c.inserted);
    EXPECT_EQ(buffer.wholeText(), c.after);
    EXPECT_EQ(buffer.selection(), (TextBuffer::Selection{c.caret, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    TextBuffer, ReplaceSelection,
    testing::Values(ReplaceSelectionCase{"", {0, 0}, "a\nb\r", "a\nb\r", 4},
                    ReplaceSelectionCase{"abcd", {1, 2}, "XY\r\n", "aXY\r\nd", 5},
                    ReplaceSelectionCase{"abcd", {4, 0}, "e", "abcde", 5},
                    ReplaceSelectionCase{"abcd", {0, 4}, "", "", 0},
                    ReplaceSelectionCase{"ab", {1, 0}, std::string("x\0y", 3), "axb", 2},
                    // A selection past the end is held to the text.
                    ReplaceSelectionCase{"ab", {7, 9}, "c", "abc", 3}));

struct SelectCase {
    std::string name;
    std::function<void(TextBuffer&)> select;
    std::size_t anchor;
    std::size_t caret;
    TextBuffer::Selection selection;
};

class SelectionOfAnchorAndCaret : public testing::TestWithParam<SelectCase> {};

TEST_P(SelectionOfAnchorAndCaret, SpansFromTheNearerToTheFartherOfTheTwo) {
    TextBuffer buffer = bufferHolding("abcdef");
    const std::uint64_t revision = buffer.revision();
    GetParam().select(buffer);
    EXPECT_EQ(buffer.anchor(), GetParam().anchor);
    EXPECT_EQ(buffer.caret(), GetParam().caret);
    EXPECT_EQ(buffer.selection(), GetParam().selection);
    EXPECT_EQ(buffer.revision(), revision) << "selecting changed no byte";
}

INSTANTIATE_TEST_SUITE_P(
    TextBuffer, SelectionOfAnchorAndCaret,
    testing::Values(
        SelectCase{"Forward", [](TextBuffer& b) { b.select(2, 5); }, 2, 5, {2, 3}},
        SelectCase{"Backward", [](TextBuffer& b) { b.select(5, 2); }, 5, 2, {2, 3}},
        SelectCase{"CaretOnly", [](TextBuffer& b) { b.select(4, 4); }, 4, 4, {4, 0}},
        SelectCase{"HeldToTheText", [](TextBuffer& b) { b.select(9, 1); }, 6, 1, {1, 5}},
        SelectCase{"StartAndLengthAnchorsAtItsStart", [](TextBuffer& b) { b.select(1, 1 + 3); }, 1, 4, {1, 3}},
        SelectCase{"StartAndLengthHeldToTheText", [](TextBuffer& b) { b.select(4, 4 + 9); }, 4, 6, {4, 2}},
        SelectCase{"SelectAll", [](TextBuffer& b) { b.selectAll(); }, 0, 6, {0, 6}}),
    caseName<SelectCase>);

struct ChangeCase {
    std::string name;
    std::function<void(TextBuffer&)> change;
    std::string after;
    std::size_t caret;  // the anchor is there too
};

class CaretAfterAChange : public testing::TestWithParam<ChangeCase> {};

TEST_P(CaretAfterAChange, EndsAfterWhatWasInsertedOrAtTheStart) {
    TextBuffer buffer = bufferHolding("abcdef");
    buffer.select(5, 1);
    GetParam().change(buffer);
    EXPECT_EQ(buffer.wholeText(), GetParam().after);
    EXPECT_EQ(buffer.anchor(), GetParam().caret);
    EXPECT_EQ(buffer.caret(), GetParam().caret);
}

INSTANTIATE_TEST_SUITE_P(
    TextBuffer, CaretAfterAChange,
    testing::Values(ChangeCase{"Replace", [](TextBuffer& b) { b.replace(2, 1, "XYZ"); }, "abXYZdef", 5},
                    ChangeCase{"ReplaceHeldToTheText", [](TextBuffer& b) { b.replace(9, 9, "g"); }, "abcdefg", 7},
                    ChangeCase{"ReplaceSelectionMadeBackward", [](TextBuffer& b) { b.replaceSelection("-"); }, "a-f", 2},
                    ChangeCase{"AppendLine", [](TextBuffer& b) { b.appendLine("g"); }, "abcdef\r\ng", 9},
                    ChangeCase{"Clear", [](TextBuffer& b) { b.clear(); }, "", 0},
                    ChangeCase{"ReplaceWholeText", [](TextBuffer& b) { b.replaceWholeText("x\ny"); }, "x\r\ny", 0}),
    caseName<ChangeCase>);

TEST(TextBuffer, AnOffsetBetweenCrAndLfIsStillInTheLineBefore) {
    const TextBuffer buffer = bufferHolding("ab\r\ncd");
    EXPECT_EQ(buffer.lineOf(2), 0u);
    EXPECT_EQ(buffer.lineOf(3), 0u);
    EXPECT_EQ(buffer.lineOf(4), 1u);
    EXPECT_EQ(buffer.lineEnd(0), 2u);
    EXPECT_EQ(buffer.lineStart(1), 4u);
}

TEST(TextBuffer, EditsBothEndsAndTheMiddleOfALineOfManyChunks) {
    // At the store's own chunk size: a line cut into chunks, edited where
    // the edits land inside a chunk, across two and at the very ends.
    std::string model(5 * TextBuffer::kChunkSize + 123, 'x');
    for (std::size_t i = 0; i < model.size(); i += 7) model[i] = static_cast<char>('a' + i % 26);
    TextBuffer buffer = bufferHolding(model);
    // Where the two first differ, rather than both whole.
    auto firstDifference = [&](const std::string& text) {
        const auto [a, b] = std::mismatch(text.begin(), text.end(), model.begin(), model.end());
        return a == text.end() && b == model.end() ? std::string::npos : std::size_t(a - text.begin());
    };
    auto edit = [&](std::size_t from, std::size_t length, const std::string& text) {
        buffer.replace(from, length, text);
        model.replace(from, length, text);
        ASSERT_EQ(firstDifference(buffer.wholeText()), std::string::npos) << "after replacing at " << from;
        ASSERT_EQ(firstDifference(buffer.lineAt(0) + (buffer.lineTotal() > 1 ? "\r\n" + buffer.lineAt(1) : "")),
                  std::string::npos) << "lines after replacing at " << from;
    };
    edit(0, 0, "<");
    edit(model.size(), 0, ">");
    edit(model.size() / 2, 0, "\r\n");
    edit(TextBuffer::kChunkSize - 3, 10, "across");
    edit(1, model.size() - 2, "");
    EXPECT_EQ(buffer.wholeText(), "<>");
}

TEST(TextBuffer, SharedBytesStayAsTheyWereThroughEditsOfTheText) {
    // A clipboard's share of a stretch across chunks, then every kind of
    // edit over it: inside a chunk with room to spare (which is done in
    // place when the chunk is not shared), across chunks, the whole text.
    std::string model(3 * TextBuffer::kChunkSize, 'x');
    for (std::size_t i = 0; i < model.size(); i += 5) model[i] = static_cast<char>('a' + i % 26);
    TextBuffer buffer = bufferHolding(model);
    buffer.replace(10, 5, "");  // room to grow in the first chunk
    model.replace(10, 5, "");
    const std::size_t from = 3, length = TextBuffer::kChunkSize + 100;
    const TextBuffer::SharedBytes shared = buffer.sharedBytes(from, length);
    ASSERT_EQ(shared.size, length);
    const auto read = [&](std::size_t at, std::size_t count) {
        std::string out;
        shared.appendTo(at, count, out);
        return out;
    };
    EXPECT_EQ(read(0, length), model.substr(from, length));
    EXPECT_EQ(read(TextBuffer::kChunkSize - 10, 50), model.substr(from + TextBuffer::kChunkSize - 10, 50));
    EXPECT_EQ(read(length - 1, 10), model.substr(from + length - 1, 1));
    buffer.replace(12, 1, "yy");
    buffer.replace(TextBuffer::kChunkSize - 2, 4, "across");
    buffer.replaceWhole("new");
    EXPECT_EQ(read(0, length), model.substr(from, length));
    EXPECT_EQ(buffer.wholeText(), "new");
}

TEST(TextBuffer, AnEditBeyondCapacityFailsAndChangesNothing) {
    TextBuffer buffer(CodePage::utf8(), 4);
    buffer.replaceSelection("abc");
    buffer.select(3, 1);
    const std::uint64_t revision = buffer.revision();

    EXPECT_THROW(buffer.replace(3, 0, "de"), MemoCapacityError);
    EXPECT_THROW(buffer.replaceSelection("wxyz"), MemoCapacityError);  // 1 + 4 bytes
    EXPECT_EQ(buffer.wholeText(), "abc");
    EXPECT_EQ(buffer.anchor(), 3u);
    EXPECT_EQ(buffer.caret(), 1u);
    EXPECT_EQ(buffer.revision(), revision);

    buffer.replaceSelection("xyz");  // exactly full
    EXPECT_EQ(buffer.wholeText(), "axyz");
    buffer.replace(0, 1, "");  // taking bytes out always works
    EXPECT_EQ(buffer.wholeText(), "xyz");
}

TEST(TextBuffer, RequireRoomForMeasuresATextAgainstTheCapacity) {
    const TextBuffer buffer(CodePage::utf8(), 4);
    EXPECT_NO_THROW(buffer.requireRoomFor(4));
    EXPECT_THROW(buffer.requireRoomFor(5), MemoCapacityError);
}

TEST(TextBuffer, WithoutAFixedCapacityATextMustFitInTheMemoryThereIs) {
    TextBuffer buffer;
    buffer.replaceSelection("abc");
    EXPECT_NO_THROW(buffer.requireRoomFor(1 << 20));
    // More than any machine has: refused at once, without trying.
    EXPECT_THROW(buffer.requireRoomFor(std::numeric_limits<std::size_t>::max() / 2), MemoCapacityError);
    EXPECT_EQ(buffer.wholeText(), "abc");
}

TEST(TextBuffer, RevisionChangesWithTheBytesOnly) {
    TextBuffer buffer = bufferHolding("abc");
    std::uint64_t revision = buffer.revision();
    auto changed = [&] {
        const bool moved = buffer.revision() != revision;
        revision = buffer.revision();
        return moved;
    };
    buffer.selectAll();
    EXPECT_FALSE(changed());
    buffer.replace(1, 0, "");
    EXPECT_FALSE(changed()) << "nothing was put in or taken out";
    buffer.replace(1, 1, "B");
    EXPECT_TRUE(changed()) << "same length, other bytes";
    buffer.appendLine("");
    EXPECT_TRUE(changed());
    buffer.clear();
    EXPECT_TRUE(changed());
}

// A save writes the chunks as they lie: in order, they must be the text,
// whatever edits cut and merged them.
TEST(TextBuffer, TheChunksInOrderAreTheWholeText) {
    TextBuffer buffer(CodePage::utf8(), std::nullopt, 4);
    const auto joinedChunks = [&] {
        std::string joined;
        for (std::size_t i = 0; i < buffer.chunkCount(); ++i) {
            EXPECT_FALSE(buffer.chunk(i).empty()) << "chunk " << i;
            joined += buffer.chunk(i);
        }
        return joined;
    };
    EXPECT_EQ(buffer.chunkCount(), 0u);
    buffer.replaceWholeText("<table>\n<tr><td>a</td></tr>\n</table>");
    EXPECT_GT(buffer.chunkCount(), 2u);
    EXPECT_EQ(joinedChunks(), buffer.wholeText());
    buffer.replace(3, 20, "x");
    buffer.replace(0, 0, "\r\n");
    buffer.replace(buffer.byteCount(), 0, "end");
    EXPECT_EQ(joinedChunks(), buffer.wholeText());
    buffer.takeText("one");
    EXPECT_EQ(joinedChunks(), "one");
}

}  // namespace
}  // namespace nobr

#include "text/text_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    buffer.setSelection(c.selection);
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

}  // namespace
}  // namespace nobr

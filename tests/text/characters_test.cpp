#include "text/characters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

// A text and where its characters begin, its end included.
struct CharactersCase {
    std::string name;
    std::string charset;
    std::string bytes;
    std::vector<std::size_t> boundaries;
};

class Characters : public testing::TestWithParam<CharactersCase> {
protected:
    void SetUp() override { buffer_.replaceSelection(GetParam().bytes); }

    // The boundary at or before `offset`.
    std::size_t boundaryAtOrBefore(std::size_t offset) const {
        const auto& b = GetParam().boundaries;
        return *std::prev(std::upper_bound(b.begin(), b.end(), offset));
    }

    TextBuffer buffer_{CodePage::fromCharset(GetParam().charset)};
};

TEST_P(Characters, StepForwardThroughEachCharacter) {
    std::vector<std::size_t> walked{0};
    for (std::size_t at = 0; at < buffer_.byteCount();) {
        const std::size_t next = nextCharacter(buffer_, at);
        ASSERT_GT(next, at);
        walked.push_back(at = next);
    }
    EXPECT_EQ(walked, GetParam().boundaries);
}

TEST_P(Characters, StepBackThroughEachCharacter) {
    std::vector<std::size_t> walked{buffer_.byteCount()};
    for (std::size_t at = buffer_.byteCount(); at > 0;) {
        const std::size_t previous = previousCharacter(buffer_, at);
        ASSERT_LT(previous, at);
        walked.insert(walked.begin(), at = previous);
    }
    EXPECT_EQ(walked, GetParam().boundaries);
}

TEST_P(Characters, SnapEveryOffsetToTheStartOfItsCharacter) {
    // From inside a character too: a click or a stale offset lands anywhere.
    const auto& boundaries = GetParam().boundaries;
    for (std::size_t offset = 0; offset <= buffer_.byteCount(); ++offset) {
        const std::size_t start = boundaryAtOrBefore(offset);
        EXPECT_EQ(characterStart(buffer_, offset), start) << offset;
        if (offset < buffer_.byteCount()) {
            const auto next = *std::upper_bound(boundaries.begin(), boundaries.end(), start);
            EXPECT_EQ(nextCharacter(buffer_, offset), next) << offset;
        }
        if (offset > 0) {
            EXPECT_EQ(previousCharacter(buffer_, offset), boundaryAtOrBefore(offset - 1)) << offset;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    TextBuffer, Characters,
    testing::Values(
        CharactersCase{"Utf8Ascii", "UTF-8", "ab", {0, 1, 2}},
        CharactersCase{"Utf8CrLfIsOne", "UTF-8", "a\r\nb", {0, 1, 3, 4}},
        CharactersCase{"Utf8LoneCrAndLf", "UTF-8", "\r\r\n\n\r", {0, 1, 3, 4, 5}},
        CharactersCase{"Utf8ThreeBytes", "UTF-8", "a\xE4\xB8\xAD" "b", {0, 1, 4, 5}},
        CharactersCase{"Utf8TwoAndFour", "UTF-8", "\xC2\xA0\xF0\x9F\x98\x80", {0, 2, 6}},
        CharactersCase{"Utf8Overlong", "UTF-8", "\xC0\x80\xE0\x80\x80", {0, 1, 2, 3, 4, 5}},
        CharactersCase{"Utf8Surrogate", "UTF-8", "\xED\xA0\x80\xED\x9F\xBF", {0, 1, 2, 3, 6}},
        CharactersCase{"Utf8PastU10FFFF", "UTF-8", "\xF4\x90\x80\x80\xF4\x8F\xBF\xBF", {0, 1, 2, 3, 4, 8}},
        CharactersCase{"Utf8CutSequence", "UTF-8", "\xE4\xB8" "a\xE4\xB8", {0, 1, 2, 3, 4, 5}},
        CharactersCase{"Utf8StrayContinuations", "UTF-8", "\xE4\xB8\xAD\x80\x80\x80\x80",
                       {0, 3, 4, 5, 6, 7}},
        CharactersCase{"Utf8NotALead", "UTF-8", "\xF5\x80\xFF", {0, 1, 2, 3}},
        // 功 is A5 5C: its second byte is a backslash and stays with it.
        CharactersCase{"Big5BackslashSecondByte", "BIG5", "a\xA5\x5C" "b", {0, 1, 3, 4}},
        // No character has CR or LF as its second byte.
        CharactersCase{"Big5LeadBeforeCrLf", "BIG5", "\xA4\r\n\xA4\r", {0, 1, 3, 4, 5}},
        CharactersCase{"Big5LeadBeforeLf", "BIG5", "\xA4\n\xA4\xA4", {0, 1, 2, 4}},
        // A run of bytes that can each lead or follow pairs from its start,
        // and its last lead takes the ASCII letter after it.
        CharactersCase{"Big5RunPairsFromItsStart", "BIG5", "a\xA4\xA4\xA4\xA4\xA4" "b", {0, 1, 3, 5, 7}},
        CharactersCase{"Big5OddRunAtTheEnd", "BIG5", "\xA4\xA4\xA4", {0, 2, 3}},
        // 81 can only lead, so it begins a character whatever came before.
        CharactersCase{"Big5LeadThatCannotFollow", "BIG5", "\xA4\x81\x40\xA4\x7F", {0, 1, 3, 4, 5}},
        CharactersCase{"ShiftJisBackslashSecondByte", "SJIS", "\x83\x5C\x82\xA0", {0, 2, 4}},
        // Half-width katakana are single bytes.
        CharactersCase{"ShiftJisHalfWidthKana", "SJIS", "\xB1\x83\x41\xB1", {0, 1, 3, 4}},
        CharactersCase{"ShiftJisLeadAtTheEnd", "SJIS", "a\x83", {0, 1, 2}},
        CharactersCase{"SingleBytePage", "ISO-8859-1", "\xE4\xB8\r\n\xAD", {0, 1, 2, 4, 5}},
        CharactersCase{"Empty", "UTF-8", "", {0}}),
    caseName<CharactersCase>);

TEST(Characters, StepBackAcrossAChunkBorderInALongRun) {
    // Resynchronising walks back over a chunk border and a long run of
    // double-byte characters with no ASCII among them.
    TextBuffer buffer(CodePage::fromCharset("BIG5"), std::nullopt, 16);
    std::string text = "x";
    for (int i = 0; i < 200; ++i) text += "\xA4\xA4";
    buffer.replaceSelection(text);
    EXPECT_EQ(previousCharacter(buffer, text.size()), text.size() - 2);
    EXPECT_EQ(characterStart(buffer, text.size() - 1), text.size() - 2);
    EXPECT_EQ(characterStart(buffer, 200), 199u);
    EXPECT_EQ(nextCharacter(buffer, 200), 201u);
}

}  // namespace
}  // namespace nobr

/*
 * Checks nextCharacter, previousCharacter and characterStart against the expected boundaries of
 * each shared case, stepping both ways and from every byte offset. A second suite checks that key
 * presses built on these calls take or pass whole characters. A last test steps back through a
 * long double-byte run split across chunk borders.
 */
#include "text/characters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "text/character_cases.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

class Characters : public testing::TestWithParam<CharactersCase> {
protected:
    // The buffer starts empty, so replacing its selection makes the case's bytes its whole text.
    void SetUp() override { buffer_.replaceSelection(GetParam().bytes); }

    // The boundary at or before `offset`.
    std::size_t boundaryAtOrBefore(std::size_t offset) const {
        const auto& b = GetParam().boundaries;
        // upper_bound finds the first boundary after `offset`, and the one before it is at or
        // before `offset`; with {0, 1, 3, 4}, offset 2 gives 1. Every list starts at 0, so prev
        // stays inside it.
        return *std::prev(std::upper_bound(b.begin(), b.end(), offset));
    }

    TextBuffer buffer_{CodePage::fromCharset(GetParam().charset)};
};

TEST_P(Characters, StepForwardThroughEachCharacter) {
    std::vector<std::size_t> walked{0};
    for (std::size_t at = 0; at < buffer_.byteCount();) {
        const std::size_t next = nextCharacter(buffer_, at);
        // Each step must advance, or the walk would never end.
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
            // From inside a character, nextCharacter goes to the start of the next one; with {0,
            // 1, 3, 4}, offset 2 snaps to 1 and expects 3.
            const auto next = *std::upper_bound(boundaries.begin(), boundaries.end(), start);
            EXPECT_EQ(nextCharacter(buffer_, offset), next) << offset;
        }
        if (offset > 0) {
            // Stepping back from `offset` reaches the start of the character that holds offset -
            // 1; with {0, 1, 3, 4}, offset 3 gives 1.
            EXPECT_EQ(previousCharacter(buffer_, offset), boundaryAtOrBefore(offset - 1)) << offset;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TextBuffer, Characters, testing::ValuesIn(kCharactersCases), caseName<CharactersCase>);

class Keystrokes : public testing::TestWithParam<KeystrokesCase> {};

TEST_P(Keystrokes, TakeAndPassWholeCharacters) {
    TextBuffer text(CodePage::fromCharset(GetParam().charset));
    text.replaceWholeText(GetParam().bytes);
    // The caret is put at 0 so that the keys act from the start of the text.
    text.select(0, 0);
    pressKeys(text, GetParam().keys);
    EXPECT_EQ(text.wholeText(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(TextBuffer, Keystrokes, testing::ValuesIn(kKeystrokesCases), caseName<KeystrokesCase>);

TEST(Characters, StepBackAcrossAChunkBorderInALongRun) {
    // Resynchronising walks back over a chunk border and a long run of
    // double-byte characters with no ASCII among them.
    TextBuffer buffer(CodePage::fromCharset("BIG5"), std::nullopt, 16);
    std::string text = "x";
    for (int i = 0; i < 200; ++i) text += "\xA4\xA4";
    buffer.replaceSelection(text);
    // The text is 401 bytes long and its pairs start at the odd offsets 1 to 399, so the last pair
    // starts at 399.
    EXPECT_EQ(previousCharacter(buffer, text.size()), text.size() - 2);
    EXPECT_EQ(characterStart(buffer, text.size() - 1), text.size() - 2);
    // Offset 200 is the second byte of the pair at 199, so it snaps back to 199 and steps forward
    // to 201.
    EXPECT_EQ(characterStart(buffer, 200), 199u);
    EXPECT_EQ(nextCharacter(buffer, 200), 201u);
}

}  // namespace
}  // namespace nobr

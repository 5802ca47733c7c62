#include "text/line_breaks.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "text/characters.h"
#include "text/text_buffer.h"

#include <string>
#include <tuple>

namespace nobr {
namespace {

using namespace std::string_literals;

struct NormaliseCase {
    std::string name;
    std::string in;
    std::string out;
};

// The same in every code page: none has CR or LF inside a character, so a
// CR or LF after a lead byte is a line break and the lead byte stands alone;
// the text of that code page then breaks its lines there, each CR LF one
// character of its own.
class Normalise : public testing::TestWithParam<std::tuple<const char*, NormaliseCase>> {};

TEST_P(Normalise, MakesEveryCrAndLfABreakAndCutsAtNul) {
    const auto& [charset, c] = GetParam();
    EXPECT_EQ(normaliseLineBreaks(c.in), c.out);
    EXPECT_EQ(normalisedSize(c.in), c.out.size());
    std::string inPlace = c.in;
    normaliseLineBreaksInPlace(inPlace);
    EXPECT_EQ(inPlace, c.out);

    TextBuffer text(CodePage::fromCharset(charset));
    text.replaceWholeText(c.in);
    ASSERT_EQ(text.wholeText(), c.out);
    std::size_t breaks = 0;
    for (std::size_t at = c.out.find(kLineBreak); at != std::string::npos; at = c.out.find(kLineBreak, at + 2)) {
        EXPECT_EQ(characterStart(text, at), at) << at;
        EXPECT_EQ(characterStart(text, at + 1), at) << at;
        EXPECT_EQ(nextCharacter(text, at), at + 2) << at;
        EXPECT_EQ(text.lineEnd(breaks), at);
        ++breaks;
    }
    EXPECT_EQ(text.lineTotal(), breaks + 1);
}

// 0xA4 0xA4 is Big5's 中; 0xA5 0x5C is 功, whose second byte is a backslash;
// 0xE4 0xB8 0xAD is UTF-8's 中, whose bytes are all Big5 lead bytes.
const NormaliseCase kNormaliseCases[] = {
    {"Empty", "", ""},
    {"NoBreak", "<td>x</td>", "<td>x</td>"},
    {"Mixed", "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd"},
    {"LfCrIsTwoBreaks", "\n\r", "\r\n\r\n"},
    {"CrCrLfIsTwoBreaks", "\r\r\n", "\r\n\r\n"},
    {"TrailingLoneCr", "a\r", "a\r\n"},
    {"OnlyLfs", "\n\n\n", "\r\n\r\n\r\n"},
    {"CutAtFirstNul", "ab\0cd\0"s, "ab"},
    {"NulFirst", "\0abc"s, ""},
    {"CrBeforeNulStillBreaks", "a\r\0\n"s, "a\r\n"},
    // UTF-16 text: only the bytes before the first zero byte.
    {"Utf16Le", "\xFF\xFEh\0i\0"s, "\xFF\xFEh"},
    {"Big5Characters", "\xA4\xA4\n\xA5\x5C\r", "\xA4\xA4\r\n\xA5\x5C\r\n"},
    {"LeadBeforeLf", "\xA4\n", "\xA4\r\n"},
    {"LeadBeforeCr", "\xA4\r", "\xA4\r\n"},
    {"LeadBeforeCrLf", "\xA4\r\n", "\xA4\r\n"},
    {"PairThenLeadBeforeCr", "\xA4\xA4\xA4\r", "\xA4\xA4\xA4\r\n"},
    {"LeadRunBeforeLf", "\xA4\xA4\xA4\xA4\xA4\n\n", "\xA4\xA4\xA4\xA4\xA4\r\n\r\n"},
    {"Utf8ChineseEndsTheLine", "<td>\xE4\xB8\xAD\n</td>\r\n", "<td>\xE4\xB8\xAD\r\n</td>\r\n"},
    {"LeadAtTheEnd", "x\xA4", "x\xA4"},
    {"NulAfterALeadCuts", "a\xA4\0b"s, "a\xA4"},
    // Bytes of no character set still pass unchanged.
    {"InvalidBytesKept", "\xA4\n\xFF\r", "\xA4\r\n\xFF\r\n"},
    // GB18030's four-byte form (81 30 81 30 is U+0080) cut by line breaks.
    {"FourBytesCutByLf", "\x81\x30\n\x81\x30", "\x81\x30\r\n\x81\x30"},
    {"FourBytesCutByCr", "\x81\x30\x81\r\x30", "\x81\x30\x81\r\n\x30"},
    {"FourBytesWhole", "\x81\x30\x81\x30\r", "\x81\x30\x81\x30\r\n"},
};

INSTANTIATE_TEST_SUITE_P(LineBreaks, Normalise,
                         testing::Combine(testing::Values("UTF-8", "BIG5", "GBK", "SJIS", "EUC-KR", "ISO-8859-1", "GB18030",
                                                          "EUC-TW", "BIG5-HKSCS", "EUC-JP"),
                                          testing::ValuesIn(kNormaliseCases)),
                         [](const auto& tested) {
                             std::string charset = std::get<0>(tested.param);
                             std::erase(charset, '-');
                             return charset + "_" + std::get<1>(tested.param).name;
                         });

// A long text is made at its size, counted first, never grown as it goes:
// growing copies what was made so far again, three copies of the text at
// once. Text that keeps its length is not copied at all in place.
struct LongTextCase {
    const char* name;
    const char* line;
    std::size_t grows;  // bytes each line gains
};

class NormaliseLongText : public testing::TestWithParam<LongTextCase> {};

TEST_P(NormaliseLongText, TakesOnlyTheRoomOfItsResult) {
    std::string text;
    while (text.size() < (std::size_t{1} << 20)) text += GetParam().line;
    const std::size_t lines = text.size() / std::string_view(GetParam().line).size();
    const std::size_t size = text.size() + lines * GetParam().grows;

    const std::string out = normaliseLineBreaks(text);
    EXPECT_EQ(out.size(), size);
    EXPECT_LE(out.capacity(), size + 15) << "the result outgrew its room";

    const char* const held = text.data();
    const std::size_t room = text.capacity();
    normaliseLineBreaksInPlace(text);
    EXPECT_EQ(text, out);
    EXPECT_EQ(text.data() == held, GetParam().grows == 0) << "copied though nothing changed, or changed in place";
    EXPECT_LE(text.capacity(), GetParam().grows == 0 ? room : size + 15);
}

INSTANTIATE_TEST_SUITE_P(LineBreaks, NormaliseLongText,
                         testing::Values(LongTextCase{"Lf", "<tr><td>1</td></tr>\n", 1},
                                         LongTextCase{"OnlyLf", "\n", 1},
                                         LongTextCase{"Cr", "<td>\xE4\xB8\xAD</td>\r", 1},
                                         LongTextCase{"CrLf", "<tr><td>1</td></tr>\r\n", 0},
                                         LongTextCase{"NoBreak", "<td>1</td>", 0}),
                         caseName<LongTextCase>);

TEST(LineBreaks, InPlaceCutsAtTheNulWithoutACopy) {
    std::string text = "a\r\nb\0c\n"s;
    const char* const held = text.data();
    normaliseLineBreaksInPlace(text);
    EXPECT_EQ(text, "a\r\nb");
    EXPECT_EQ(text.data(), held);
}

TEST(LineBreaks, FindsOnlyCrLfPairs) {
    EXPECT_EQ(findLineBreak("a\rb\r\nc", 0), 3u);
    EXPECT_EQ(findLineBreak("a\r\nb\r\n", 2), 4u);
    EXPECT_EQ(findLineBreak("a\n\r", 0), std::string_view::npos);
}

}  // namespace
}  // namespace nobr

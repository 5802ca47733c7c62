#include "text/line_breaks.h"

#include <gtest/gtest.h>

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

// The same in every code page: no double-byte code page has CR or LF as a
// character's second byte, so a CR or LF after a lead byte is a line break
// and the lead byte stands alone.
class Normalise : public testing::TestWithParam<std::tuple<const char*, NormaliseCase>> {};

TEST_P(Normalise, MakesEveryCrAndLfABreakAndCutsAtNul) {
    const auto& [charset, c] = GetParam();
    EXPECT_EQ(normaliseLineBreaks(c.in, CodePage::fromCharset(charset)), c.out);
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
};

INSTANTIATE_TEST_SUITE_P(LineBreaks, Normalise,
                         testing::Combine(testing::Values("UTF-8", "BIG5", "GBK", "SJIS", "EUC-KR", "ISO-8859-1"),
                                          testing::ValuesIn(kNormaliseCases)),
                         [](const auto& tested) {
                             std::string charset = std::get<0>(tested.param);
                             std::erase(charset, '-');
                             return charset + "_" + std::get<1>(tested.param).name;
                         });

TEST(LineBreaks, FindsAndCountsOnlyCrLfPairs) {
    EXPECT_EQ(findLineBreak("a\rb\r\nc", 0), 3u);
    EXPECT_EQ(findLineBreak("a\r\nb\r\n", 2), 4u);
    EXPECT_EQ(findLineBreak("a\n\r", 0), std::string_view::npos);
    EXPECT_EQ(countLineBreaks("\r\r\n\n\r\n\r"), 2u);
    EXPECT_EQ(countLineBreaks(""), 0u);
}

}  // namespace
}  // namespace nobr

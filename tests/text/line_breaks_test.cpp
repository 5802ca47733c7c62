#include "text/line_breaks.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"

namespace nobr {
namespace {

using namespace std::string_literals;

struct NormaliseCase {
    std::string name;
    std::string in;
    std::string out;
};

class NormaliseSingleByte : public testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseSingleByte, MakesEveryBreakCrLfAndCutsAtNul) {
    EXPECT_EQ(normaliseLineBreaks(GetParam().in, CodePage::utf8()), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    LineBreaks, NormaliseSingleByte,
    testing::Values(NormaliseCase{"Empty", "", ""},
                    NormaliseCase{"NoBreak", "<td>x</td>", "<td>x</td>"},
                    NormaliseCase{"Mixed", "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd"},
                    NormaliseCase{"LfCrIsTwoBreaks", "\n\r", "\r\n\r\n"},
                    NormaliseCase{"CrCrLfIsTwoBreaks", "\r\r\n", "\r\n\r\n"},
                    NormaliseCase{"TrailingLoneCr", "a\r", "a\r\n"},
                    NormaliseCase{"OnlyLfs", "\n\n\n", "\r\n\r\n\r\n"},
                    NormaliseCase{"CutAtFirstNul", "ab\0cd\0"s, "ab"},
                    NormaliseCase{"NulFirst", "\0abc"s, ""},
                    NormaliseCase{"CrBeforeNulStillBreaks", "a\r\0\n"s, "a\r\n"},
                    // UTF-16 text: only the bytes before the first zero byte.
                    NormaliseCase{"Utf16Le", "\xFF\xFEh\0i\0"s, "\xFF\xFEh"},
                    NormaliseCase{"Utf8Kept", "\xE4\xB8\xAD\n\xE6\x96\x87",
                                  "\xE4\xB8\xAD\r\n\xE6\x96\x87"},
                    // Bytes of no character set still pass unchanged.
                    NormaliseCase{"InvalidBytesKept", "\xA4\n\xFF\r", "\xA4\r\n\xFF\r\n"}),
    caseName<NormaliseCase>);

class NormaliseBig5 : public testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseBig5, KeepsTheByteAfterALeadByteWithIt) {
    EXPECT_EQ(normaliseLineBreaks(GetParam().in, CodePage::fromCharset("BIG5")), GetParam().out);
}

// 0xA4 0xA4 is 中; 0xA5 0x5C is 功, whose second byte is a backslash.
INSTANTIATE_TEST_SUITE_P(
    LineBreaks, NormaliseBig5,
    testing::Values(NormaliseCase{"Characters", "\xA4\xA4\n\xA5\x5C\r", "\xA4\xA4\r\n\xA5\x5C\r\n"},
                    NormaliseCase{"LeadBeforeLf", "\xA4\n", "\xA4\n"},
                    NormaliseCase{"LeadBeforeCrLf", "\xA4\r\n", "\xA4\r\r\n"},
                    NormaliseCase{"PairThenLeadBeforeCr", "\xA4\xA4\xA4\r", "\xA4\xA4\xA4\r"},
                    NormaliseCase{"PairThenLf", "\xA4\xA4\xA4\xA4\n", "\xA4\xA4\xA4\xA4\r\n"},
                    NormaliseCase{"AsciiEndsTheRun", "\xA4" "a\xA4\n", "\xA4" "a\xA4\n"},
                    NormaliseCase{"LeadAtTheEnd", "x\xA4", "x\xA4"},
                    NormaliseCase{"NulAsSecondByteCuts", "a\xA4\0b"s, "a\xA4"},
                    NormaliseCase{"AfterAnEarlierBreak", "\xA4\xA4\r\n\xA4\n\n",
                                  "\xA4\xA4\r\n\xA4\n\r\n"}),
    caseName<NormaliseCase>);

TEST(LineBreaks, ShiftJisLeadBytesAreItsOwn) {
    const CodePage sjis = CodePage::fromCharset("Shift_JIS");
    // 0x81 leads in Shift_JIS; 0xA4 is a single half-width katakana there.
    EXPECT_EQ(normaliseLineBreaks("\x81\n", sjis), "\x81\n");
    EXPECT_EQ(normaliseLineBreaks("\xA4\n", sjis), "\xA4\r\n");
}

TEST(LineBreaks, FindsAndCountsOnlyCrLfPairs) {
    EXPECT_EQ(findLineBreak("a\rb\r\nc", 0), 3u);
    EXPECT_EQ(findLineBreak("a\r\nb\r\n", 2), 4u);
    EXPECT_EQ(findLineBreak("a\n\r", 0), std::string_view::npos);
    EXPECT_EQ(countLineBreaks("\r\r\n\n\r\n\r"), 2u);
    EXPECT_EQ(countLineBreaks(""), 0u);
}

}  // namespace
}  // namespace nobr

#include "text/code_page.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace nobr {
namespace {

struct CharsetCase {
    const char* name;
    LeadBytes kind;
    bool utf8;
};

class CharsetNames : public testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetNames, AreRecognisedWhateverTheirSpelling) {
    const CodePage page = CodePage::fromCharset(GetParam().name);
    EXPECT_EQ(page.leadBytes(), GetParam().kind);
    EXPECT_EQ(page.isUtf8(), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    CodePage, CharsetNames,
    testing::Values(CharsetCase{"UTF-8", LeadBytes::None, true},
                    CharsetCase{"utf8", LeadBytes::None, true},
                    CharsetCase{"", LeadBytes::None, true},
                    CharsetCase{"ANSI_X3.4-1968", LeadBytes::None, false},
                    CharsetCase{"ISO-8859-1", LeadBytes::None, false},
                    CharsetCase{"BIG5", LeadBytes::Big5, false},
                    CharsetCase{"Big5-HKSCS", LeadBytes::Big5, false},
                    CharsetCase{"CP950", LeadBytes::Big5, false},
                    CharsetCase{"GBK", LeadBytes::Gbk, false},
                    CharsetCase{"GB2312", LeadBytes::Gbk, false},
                    CharsetCase{"cp936", LeadBytes::Gbk, false},
                    CharsetCase{"SJIS", LeadBytes::ShiftJis, false},
                    CharsetCase{"Shift_JIS", LeadBytes::ShiftJis, false},
                    CharsetCase{"CP932", LeadBytes::ShiftJis, false},
                    CharsetCase{"EUC-KR", LeadBytes::Uhc, false},
                    CharsetCase{"UHC", LeadBytes::Uhc, false},
                    CharsetCase{"CP949", LeadBytes::Uhc, false}));

TEST(CodePage, LeadByteRangesFollowEachCharacterSet) {
    const CodePage big5 = CodePage::fromCharset("BIG5");
    const CodePage sjis = CodePage::fromCharset("SJIS");
    const CodePage utf8 = CodePage::utf8();
    for (int b : {0x00, 0x0A, 0x0D, 0x7F, 0x80, 0xFF}) EXPECT_FALSE(big5.isLeadByte(b)) << b;
    for (int b : {0x81, 0xA4, 0xFE}) EXPECT_TRUE(big5.isLeadByte(b)) << b;
    for (int b : {0x81, 0x9F, 0xE0, 0xFC}) EXPECT_TRUE(sjis.isLeadByte(b)) << b;
    for (int b : {0x80, 0xA0, 0xA4, 0xDF, 0xFD}) EXPECT_FALSE(sjis.isLeadByte(b)) << b;
    for (int b = 0; b < 256; ++b) EXPECT_FALSE(utf8.isLeadByte(static_cast<unsigned char>(b)));
}

TEST(CodePage, SystemCodePageFollowsTheLocale) {
    // C.UTF-8 is built into the C library, so every machine has it.
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_TRUE(systemCodePage().isUtf8());
    setenv("LC_ALL", "C", 1);
    EXPECT_FALSE(systemCodePage().isUtf8());
    EXPECT_FALSE(systemCodePage().isDoubleByte());
    unsetenv("LC_ALL");
}

}  // namespace
}  // namespace nobr

#include "text/code_page.h"

#include <gtest/gtest.h>

#include <clocale>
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
                    // The C and POSIX locales' ASCII is read as UTF-8.
                    CharsetCase{"ANSI_X3.4-1968", LeadBytes::None, true},
                    CharsetCase{"ASCII", LeadBytes::None, true},
                    CharsetCase{"US-ASCII", LeadBytes::None, true},
                    CharsetCase{"POSIX", LeadBytes::None, true},
                    CharsetCase{"ISO-8859-1", LeadBytes::None, false},
                    CharsetCase{"ISO-8859-15", LeadBytes::None, false},
                    CharsetCase{"KOI8-R", LeadBytes::None, false},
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

TEST(CodePage, TheCLocalesAsciiIsUtf8) {
    EXPECT_EQ(CodePage::fromCharset("ANSI_X3.4-1968"), CodePage::utf8());
    EXPECT_EQ(CodePage::fromCharset("ANSI_X3.4-1968").charset(), "UTF-8");
    EXPECT_EQ(CodePage::fromCharset("ISO-8859-1").charset(), "ISO-8859-1");
}

TEST(CodePage, SecondBytesNeverIncludeCrOrLfButDoIncludeAsciiLetters) {
    for (const char* name : {"BIG5", "GBK", "SJIS", "UHC", "UTF-8", "ISO-8859-1"}) {
        const CodePage page = CodePage::fromCharset(name);
        EXPECT_FALSE(page.isTrailByte('\r')) << name;
        EXPECT_FALSE(page.isTrailByte('\n')) << name;
        EXPECT_FALSE(page.isTrailByte('\0')) << name;
    }
    // 0xA5 0x5C is Big5's 功, 0x95 0x5C Shift_JIS's 表: a backslash that
    // belongs to the character before it.
    for (const char* name : {"BIG5", "GBK", "SJIS"}) EXPECT_TRUE(CodePage::fromCharset(name).isTrailByte(0x5C)) << name;
    EXPECT_TRUE(CodePage::fromCharset("UHC").isTrailByte('A'));
    EXPECT_FALSE(CodePage::fromCharset("UHC").isTrailByte('@'));
    EXPECT_FALSE(CodePage::fromCharset("BIG5").isTrailByte(0x80));
    EXPECT_TRUE(CodePage::fromCharset("GBK").isTrailByte(0x80));
    EXPECT_FALSE(CodePage::fromCharset("UTF-8").isTrailByte(0xA4));
}

TEST(CodePage, SystemCodePageFollowsTheLocale) {
    // C.UTF-8 is built into the C library, so every machine has it.
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_TRUE(systemCodePage().isUtf8());
    setenv("LC_ALL", "C", 1);
    EXPECT_TRUE(systemCodePage().isUtf8());
    setenv("LC_ALL", "POSIX", 1);
    EXPECT_TRUE(systemCodePage().isUtf8());
    unsetenv("LC_ALL");
    std::setlocale(LC_CTYPE, "C");
}

}  // namespace
}  // namespace nobr

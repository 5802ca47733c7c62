#include "text/code_page.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "text/utf8.h"

namespace nobr {
namespace {

// A name, and how long the first character of a few bytes is in the charset
// it names: what tells UTF-8, the double-byte sets, the ones learnt from the
// C library and those read a byte at a time apart.
struct CharsetCase {
    const char* name;
    bool utf8;
    std::string_view bytes;
    std::size_t firstLength;
};

class CharsetNames : public testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetNames, AreRecognisedWhateverTheirSpelling) {
    const CodePage page = CodePage::fromCharset(GetParam().name);
    EXPECT_EQ(page.isUtf8(), GetParam().utf8);
    EXPECT_EQ(page.characterLength(GetParam().bytes, 0), GetParam().firstLength);
}

// E4 B8 AD is UTF-8's 中; A4 A4 is Big5's; 81 30 81 30 is GB18030's U+0080.
INSTANTIATE_TEST_SUITE_P(
    CodePage, CharsetNames,
    testing::Values(CharsetCase{"UTF-8", true, "\xE4\xB8\xAD", 3},
                    CharsetCase{"utf8", true, "\xE4\xB8\xAD", 3},
                    CharsetCase{"", true, "\xE4\xB8\xAD", 3},
                    // The C locale's
                    CharsetCase{"ANSI_X3.4-1968", true, "\xE4\xB8\xAD", 3},
                    CharsetCase{"ASCII", true, "\xE4\xB8\xAD", 3},
                    CharsetCase{"US-ASCII", true, "\xE4\xB8\xAD", 3},
                    CharsetCase{"POSIX", true, "\xE4\xB8\xAD", 3},
                    CharsetCase{"ISO-8859-1", false, "\xA4\xA4", 1},
                    CharsetCase{"ISO-8859-15", false, "\xA4\xA4", 1},
                    CharsetCase{"KOI8-R", false, "\xA4\xA4", 1},
                    CharsetCase{"BIG5", false, "\xA4\xA4", 2},
                    CharsetCase{"Big5-HKSCS", false, "\x88\x62", 2},
                    CharsetCase{"CP950", false, "\xA4\xA4", 2},
                    CharsetCase{"GBK", false, "\xA4\xA4", 2},
                    CharsetCase{"GB2312", false, "\xA4\xA4", 2},
                    CharsetCase{"cp936", false, "\xA4\xA4", 2},
                    CharsetCase{"GB18030", false, "\x81\x30\x81\x30", 4},
                    CharsetCase{"gb18030", false, "\xA4\xA4", 2},
                    CharsetCase{"EUC-TW", false, "\x8E\xA2\xA1\xA1", 4},
                    CharsetCase{"EUC-JP", false, "\x8F\xB0\xA1", 3},
                    CharsetCase{"SJIS", false, "\x83\x5C", 2},
                    CharsetCase{"Shift_JIS", false, "\x83\x5C", 2},
                    CharsetCase{"CP932", false, "\x83\x5C", 2},
                    CharsetCase{"EUC-KR", false, "\xB0\xA1", 2},
                    CharsetCase{"UHC", false, "\x81\x41", 2},
                    CharsetCase{"CP949", false, "\x81\x41", 2},
                    // Stateful: the escapes into JIS X 0208 are bytes of their own.
                    CharsetCase{"ISO-2022-JP", false, "\x1B$B", 1},
                    CharsetCase{"NO-SUCH-CHARSET", false, "\xA4\xA4", 1}));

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

// Stepping back: the character that ends at a place, read from its first
// byte, or nothing inside a character or after a stray continuation byte.
TEST(Utf8, ReadsTheCharacterBeforeAPlace) {
    const std::string_view bytes = "a\xE4\xB8\xAD\xF0\x9F\x98\x80\x80" "b";  // a中😀, a stray byte, b
    const struct {
        std::size_t at;
        std::optional<char32_t> codePoint;
        std::size_t length;
    } cases[] = {{1, U'a', 1}, {2, std::nullopt, 0}, {4, U'\u4E2D', 3}, {6, std::nullopt, 0},
                 {8, U'\U0001F600', 4}, {9, std::nullopt, 0}, {10, U'b', 1}};
    for (const auto& c : cases) {
        const std::optional<Utf8Character> read = readUtf8Before(bytes, c.at);
        ASSERT_EQ(read.has_value(), c.codePoint.has_value()) << "before byte " << c.at;
        if (!read) continue;
        EXPECT_EQ(read->codePoint, *c.codePoint) << "before byte " << c.at;
        EXPECT_EQ(read->length, c.length) << "before byte " << c.at;
    }
}

}  // namespace
}  // namespace nobr

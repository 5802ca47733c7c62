#include "ui/byte_codec.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

#include <random>
#include <string>

#include "text/line_breaks.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

using test::bytes;

// Random byte strings as the box is given them: no NUL, every line break
// a CR LF (see normaliseLineBreaks).
std::string randomText(std::mt19937& random, std::size_t length) {
    std::uniform_int_distribution<int> byte(1, 255);
    std::string text;
    while (text.size() < length) {
        const char c = static_cast<char>(byte(random));
        if (c == '\r' || c == '\n') text += "\r\n";
        else text += c;
    }
    return text;
}

bool big5Available() { return QStringDecoder("Big5").isValid(); }

class ByteCodecRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(ByteCodecRoundTrip, AnyBytesComeBackUnchanged) {
    const CodePage page = CodePage::fromCharset(GetParam());
    if (!page.isUtf8() && !QStringDecoder(GetParam()).isValid())
        GTEST_SKIP() << "Qt here has no converter for " << GetParam();
    const ByteCodec codec(page);
    std::mt19937 random(20261215);
    for (int round = 0; round < 300; ++round) {
        const std::string text = normaliseLineBreaks(randomText(random, 1 + round % 97), page);
        EXPECT_EQ(codec.fromBox(codec.toBox(text)), text);
        EXPECT_EQ(codec.fromText(codec.toText(text)), text);
    }
}

INSTANTIATE_TEST_SUITE_P(ByteCodec, ByteCodecRoundTrip,
                         testing::Values("UTF-8", "BIG5", "GBK", "SJIS", "ISO-8859-1"));

TEST(ByteCodec, ShowsCharactersAsThemselves) {
    const ByteCodec codec;
    EXPECT_EQ(codec.toBox("<td>\xE4\xB8\xAD\xC2\xA0</td>\r\nx"), QString::fromUtf8("<td>中\u00A0</td>\nx"));
    EXPECT_EQ(codec.fromBox(QString::fromUtf8("中\n\U0001F600")), "\xE4\xB8\xAD\r\n\xF0\x9F\x98\x80");
}

TEST(ByteCodec, ShowsStrayBytesAsStandInsThatWriteBackTheSameBytes) {
    const ByteCodec codec;
    // Big5 on a UTF-8 system, a cut-off sequence, an overlong slash, and
    // U+2029, which the box would take for a paragraph break.
    const std::string stray = "\xA4\xA4|\xE4\xB8|\xC0\xAF|\xE2\x80\xA9";
    const QString shown = codec.toBox(stray);
    EXPECT_EQ(shown.size(), qsizetype(stray.size()));
    EXPECT_EQ(shown[0].unicode(), 0xDCA4);
    EXPECT_EQ(shown[2], u'|');
    EXPECT_EQ(codec.fromBox(shown), stray);
}

TEST(ByteCodec, BoxBreaksBecomeCrLfAndPlainTextKeepsItsOwn) {
    const ByteCodec codec;
    EXPECT_EQ(codec.toBox("a\r\nb\rc\nd"), QString("a\nb\nc\nd"));
    EXPECT_EQ(codec.fromBox(QString("a\nb") + QChar(0x2029) + "c"), "a\r\nb\r\nc");
    EXPECT_EQ(codec.toText("a\r\nb\n"), QString("a\r\nb\n"));
    EXPECT_EQ(codec.fromText(QString("a\r\nb\n")), "a\r\nb\n");
}

TEST(ByteCodec, ReadsBig5AsChineseAndKeepsItsTrailBytes) {
    if (!big5Available()) GTEST_SKIP() << "Qt here has no Big5 converter";
    const ByteCodec codec(CodePage::fromCharset("BIG5"));
    // 中文, then 功 whose second byte is a backslash, then a lead byte whose
    // second byte is CR: no Big5 character, shown as two stand-ins.
    const std::string text = bytes("\xA4\xA4\xA4\xE5\xA5\x5C\xA4\r\r\n", 10);
    const QString shown = codec.toBox(text);
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("中文功")));
    EXPECT_EQ(shown.mid(3), QString() + QChar(0xDCA4) + QChar(0xDC0D) + QChar('\n'));
    EXPECT_EQ(codec.fromBox(shown), text);
    EXPECT_EQ(codec.fromBox(QString::fromUtf8("中😀")), "\xA4\xA4?");
}

}  // namespace
}  // namespace nobr

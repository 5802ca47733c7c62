#include "charset/byte_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "case_name.h"
#include "text/charset_converter.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

using namespace std::string_literals;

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

// The C library's converters come with it; a system without one for a
// charset skips what needs it rather than failing.
bool converterAvailable(const char* charset) {
    return CodePage::fromCharset(charset).isUtf8() || CharsetConverter(charset).isValid();
}

class ByteCodecRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(ByteCodecRoundTrip, AnyBytesComeBackUnchanged) {
    if (!converterAvailable(GetParam())) GTEST_SKIP() << "no converter for " << GetParam();
    const CodePage page = CodePage::fromCharset(GetParam());
    const ByteCodec codec(page);
    std::mt19937 random(20261215);
    for (int round = 0; round < 300; ++round) {
        const std::string text = randomText(random, 1 + round % 97);
        EXPECT_EQ(codec.fromText(codec.toText(text)), text);
        EXPECT_EQ(codec.fromUserText(codec.toText(text)), text);
    }
}

INSTANTIATE_TEST_SUITE_P(ByteCodec, ByteCodecRoundTrip,
                         testing::Values("UTF-8", "BIG5", "BIG5-HKSCS", "GBK", "SJIS", "EUC-KR", "ISO-8859-1",
                                         "KOI8-R", "GB18030", "EUC-TW", "EUC-JP"));

// A codec that has met a character its code page cannot write (the no-break
// space a browser copies for &nbsp;, an emoji) goes on reading and writing
// everything else exactly as a fresh one does.
struct HistoryCase {
    const char* name;
    const char* charset;
    QString history;          // written first
    std::string historyBytes; // what it writes as
    std::string read;         // then these bytes are read
    QString readAs;
    QString written;          // and this text is written
    std::string writtenAs;
};

class ByteCodecHistory : public testing::TestWithParam<HistoryCase> {};

TEST_P(ByteCodecHistory, NeverChangesWhatComesAfter) {
    const HistoryCase& c = GetParam();
    if (!converterAvailable(c.charset)) GTEST_SKIP() << "no converter for " << c.charset;
    const ByteCodec used(CodePage::fromCharset(c.charset));
    EXPECT_EQ(used.fromText(c.history), c.historyBytes);
    used.toText("\x80\xFF\xA4\r\n\xA4\x81\x30\x81"s);  // and bytes that are no character

    EXPECT_EQ(used.toText(c.read), c.readAs);
    EXPECT_EQ(used.fromText(c.written), c.writtenAs);
    EXPECT_EQ(used.fromUserText(c.written), c.writtenAs);
    EXPECT_EQ(used.fromText(c.history), c.historyBytes);
}

const QString kEmoji = QString::fromUtf8("\U0001F600");
const QString kHalfwidthKatakanaN = QString::fromUtf8("\uFF9D");
const QString kHelloZhong = QString::fromUtf8("Hello中");

INSTANTIATE_TEST_SUITE_P(
    ByteCodec, ByteCodecHistory,
    testing::Values(
        HistoryCase{"Big5AfterHalfwidthKatakana", "BIG5", kHalfwidthKatakanaN, "?", "A", "A", kHelloZhong,
                    "Hello\xA4\xA4"},
        HistoryCase{"Big5AfterEmoji", "BIG5", kEmoji, "?", "A", "A", kHelloZhong, "Hello\xA4\xA4"},
        HistoryCase{"Big5AfterEAcute", "BIG5", QString::fromUtf8("é"), "?", "<ta>\xA4\xA4", QString::fromUtf8("<ta>中"),
                    kHelloZhong, "Hello\xA4\xA4"},
        HistoryCase{"Big5AfterNoBreakSpace", "BIG5", QString::fromUtf8("a\u00A0b"), "a?b", "<table>",
                    "<table>", "<tr><td>Hello</td></tr>", "<tr><td>Hello</td></tr>"},
        HistoryCase{"GbkAfterEmoji", "GBK", kEmoji, "?", "A\xD6\xD0", QString::fromUtf8("A中"), kHelloZhong,
                    "Hello\xD6\xD0"},
        HistoryCase{"ShiftJisAfterEmoji", "SJIS", kEmoji, "?", "A\x92\x86", QString::fromUtf8("A中"), kHelloZhong,
                    "Hello\x92\x86"},
        HistoryCase{"EucKrAfterEmoji", "EUC-KR", kEmoji, "?", "A\xF1\xE9", QString::fromUtf8("A中"), kHelloZhong,
                    "Hello\xF1\xE9"},
        // GB18030 holds every character; 😀 is 94 39 FC 36, 中 D6 D0.
        HistoryCase{"Gb18030AfterEmoji", "GB18030", kEmoji, "\x94\x39\xFC\x36", "A\xD6\xD0\x81\x30\x81\x30",
                    QString::fromUtf8("A中\u0080"), kHelloZhong, "Hello\xD6\xD0"},
        HistoryCase{"EucTwAfterEmoji", "EUC-TW", kEmoji, "?", "A\x8E\xA2\xA1\xA1", QString::fromUtf8("A\u4E42"),
                    kHelloZhong, "Hello\xC4\xE3"},
        // Big5-HKSCS: Ê̄ (U+00CA U+0304) is one character, 88 62; Ê alone 88 66.
        HistoryCase{"Big5HkscsAfterComposedPair", "BIG5-HKSCS", QString::fromUtf8("\u00CA\u0304\u00CA"),
                    "\x88\x62\x88\x66", "\x88\x62", QString::fromUtf8("\u00CA\u0304"), kHelloZhong,
                    "Hello\xA4\xA4"},
        // The C locale is read as UTF-8, where everything can be written.
        HistoryCase{"CLocaleAfterCafe", "ANSI_X3.4-1968", QString::fromUtf8("café"), "caf\xC3\xA9", "<b>x</b>",
                    "<b>x</b>", QString::fromUtf8("<b>é</b>"), "<b>\xC3\xA9</b>"}),
    caseName<HistoryCase>);

TEST(ByteCodec, ShowsCharactersAsThemselves) {
    const ByteCodec codec;
    EXPECT_EQ(codec.toText("<td>\xE4\xB8\xAD\xC2\xA0</td>\r\nx"), QString::fromUtf8("<td>中\u00A0</td>\r\nx"));
    EXPECT_EQ(codec.fromText(QString::fromUtf8("中\n\U0001F600")), "\xE4\xB8\xAD\n\xF0\x9F\x98\x80");
}

TEST(ByteCodec, ShowsStrayBytesAsStandInsThatWriteBackTheSameBytes) {
    const ByteCodec codec;
    // Big5 on a UTF-8 system, a cut-off sequence, an overlong slash.
    const std::string stray = "\xA4\xA4|\xE4\xB8|\xC0\xAF";
    const QString shown = codec.toText(stray);
    EXPECT_EQ(shown.size(), qsizetype(stray.size()));
    EXPECT_EQ(shown[0].unicode(), 0xDCA4);
    EXPECT_EQ(shown[2], u'|');
    EXPECT_EQ(codec.fromText(shown), stray);
}

TEST(ByteCodec, TextFromTheUserGetsTheBoxsLineBreaksAndEndsAtNul) {
    const ByteCodec codec;
    EXPECT_EQ(codec.fromUserText(QString("a\r\nb\rc\nd")), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(codec.fromUserText(QString("a") + QChar(0) + "b"), "a");
    EXPECT_EQ(codec.toText("a\r\nb\n"), QString("a\r\nb\n"));
    EXPECT_EQ(codec.fromText(QString("a\r\nb\n")), "a\r\nb\n");
}

// Text from outside may hold characters the code page cannot: each comes in
// as a numeric character reference, decimal as a browser writes it in a
// form whose charset cannot hold it; what the code page holds, and the
// stand-ins of bytes that are no character, come in as they are.
struct ReferenceCase {
    const char* name;
    const char* charset;
    QString text;
    std::string bytes;
};

class ByteCodecReferences : public testing::TestWithParam<ReferenceCase> {};

bool hasHalfACharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        else if (text[i].isSurrogate()) return true;
    }
    return false;
}

TEST_P(ByteCodecReferences, TextFromOutsideNamesWhatTheCodePageCannotHold) {
    const ReferenceCase& c = GetParam();
    if (!converterAvailable(c.charset)) GTEST_SKIP() << "no converter for " << c.charset;
    const ByteCodec codec(CodePage::fromCharset(c.charset));
    EXPECT_EQ(codec.fromUserText(c.text), c.bytes);
    if (!hasHalfACharacter(c.text)) {  // which UTF-8 cannot carry, nor a stand-in
        const QByteArray utf8 = c.text.toUtf8();
        EXPECT_EQ(codec.fromUserUtf8(utf8.toStdString()), c.bytes);
    }
    // The room is asked for the bytes as they will be, before they are made.
    std::vector<std::size_t> told;
    EXPECT_EQ(codec.fromUserText(c.text, [&](std::size_t bytes) { told.push_back(bytes); }), c.bytes);
    EXPECT_EQ(told, std::vector<std::size_t>{c.bytes.size()});
    // What is saved, copied or named stays as it was: '?'.
    if (c.bytes.find("&#") != std::string::npos) {
        EXPECT_NE(codec.fromText(c.text).find('?'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByteCodec, ByteCodecReferences,
    testing::Values(
        // Latin-1 letters, an emoji, a supplementary-plane ideograph, Hangul
        // and a Greek letter with a tonos are no Big5; Ω μ γ α are.
        ReferenceCase{"Big5", "BIG5",
                      QString::fromUtf8("Caf\u00E9 \u00DF / \U0001F600 \U0002000B \uD55C\uAD6D "
                                        "\u03A9\u03BC\u03AD\u03B3\u03B1"),
                      "Caf&#233; &#223; / &#128512; &#131083; &#54620;&#44397; \xA3\x5B\xA3\x67&#941;\xA3\x5E\xA3\x5C"},
        ReferenceCase{"Big5NoBreakSpace", "BIG5", QString::fromUtf8("<td>\u00A0</td>"), "<td>&#160;</td>"},
        ReferenceCase{"Big5StandInStaysItsByte", "BIG5", QString::fromUtf8("\u00E9") + QChar(0xDCA4), "&#233;\xA4"},
        ReferenceCase{"GbkEmoji", "GBK", QString::fromUtf8("\u4E2D\U0001F600"), "\xD6\xD0&#128512;"},
        ReferenceCase{"EucKrGreekTonos", "EUC-KR", QString::fromUtf8("\uD55C\u03AD"), "\xC7\xD1&#941;"},
        // Ê̄ is one Big5-HKSCS character; the emoji after it is not.
        ReferenceCase{"Big5HkscsPairThenEmoji", "BIG5-HKSCS", QString::fromUtf8("\u00CA\u0304\U0001F600"),
                      "\x88\x62&#128512;"},
        // GB18030 and UTF-8 hold every character.
        ReferenceCase{"Gb18030HoldsAll", "GB18030", QString::fromUtf8("\U0001F600"), "\x94\x39\xFC\x36"},
        ReferenceCase{"Utf8HoldsAll", "UTF-8", QString::fromUtf8("Caf\u00E9 \U0002000B"), "Caf\xC3\xA9 \xF0\xA0\x80\x8B"},
        // Half a character is the replacement character, as a browser
        // sends it; where that cannot be held, its reference.
        ReferenceCase{"Utf8HalfACharacter", "UTF-8", QString("a") + QChar(0xD83D) + "b", "a\xEF\xBF\xBD" "b"},
        ReferenceCase{"Big5HalfACharacter", "BIG5", QString("a") + QChar(0xD83D), "a&#65533;"}),
    caseName<ReferenceCase>);

// Big5-HKSCS holds some letters with a combining mark as one character:
// they are written as one run, and a character that cannot be written
// stays one '?' that changes nothing around it.
struct JoinedCase {
    const char* name;
    QString text;
    std::string bytes;
};

class ByteCodecJoined : public testing::TestWithParam<JoinedCase> {};

TEST_P(ByteCodecJoined, WritesComposedPairsAsOneCharacter) {
    if (!converterAvailable("BIG5-HKSCS")) GTEST_SKIP() << "no Big5-HKSCS converter";
    const ByteCodec codec(CodePage::fromCharset("BIG5-HKSCS"));
    EXPECT_EQ(codec.fromText(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    ByteCodec, ByteCodecJoined,
    testing::Values(JoinedCase{"Pair", QString::fromUtf8("\u00CA\u0304"), "\x88\x62"},
                    JoinedCase{"LetterAlone", QString::fromUtf8("\u00CA"), "\x88\x66"},
                    JoinedCase{"LetterThenAnother", QString::fromUtf8("\u00CA\u00CA\u030C"), "\x88\x66\x88\x64"},
                    JoinedCase{"LetterBeforeUnwritable", QString::fromUtf8("\u00CA\U0001F600\u00CA\u0304"),
                               "\x88\x66?\x88\x62"},
                    JoinedCase{"PairBeforeUnwritable", QString::fromUtf8("\u00CA\u0304\U0001F600a"), "\x88\x62?a"},
                    JoinedCase{"LetterBeforeStandIn", QString::fromUtf8("\u00CA") + QChar(0xDCFF), "\x88\x66\xFF"},
                    JoinedCase{"SmallLetterPair", QString::fromUtf8("\u00EA\u030C"), "\x88\xA5"}),
    caseName<JoinedCase>);

class ByteCodecNul : public testing::TestWithParam<const char*> {};

TEST_P(ByteCodecNul, PlainTextKeepsNulAsANulByte) {
    if (!converterAvailable(GetParam())) GTEST_SKIP() << "no converter for " << GetParam();
    const ByteCodec codec(CodePage::fromCharset(GetParam()));
    const QString text = QString("a") + QChar(0) + "b" + QChar(0);
    EXPECT_EQ(codec.fromText(text), "a\0b\0"s);
    EXPECT_EQ(codec.toText("a\0b\0"s), text);
}

INSTANTIATE_TEST_SUITE_P(ByteCodec, ByteCodecNul, testing::Values("UTF-8", "BIG5", "GBK", "SJIS", "EUC-KR"));

// UTF-8 as the X clipboard gives it: taken straight when it can be, the
// result is still exactly what Qt's UTF-16 string of it gives, odd bytes
// included, with the line breaks left as they are.
struct Utf8Case {
    const char* name;
    std::string utf8;
};

class ByteCodecFromUtf8 : public testing::TestWithParam<std::tuple<const char*, Utf8Case>> {};

TEST_P(ByteCodecFromUtf8, GivesWhatQtsStringOfItGives) {
    const auto& [charset, c] = GetParam();
    if (!converterAvailable(charset)) GTEST_SKIP() << "no converter for " << charset;
    const ByteCodec codec(CodePage::fromCharset(charset));
    EXPECT_EQ(codec.fromUtf8(c.utf8), codec.fromText(QString::fromUtf8(c.utf8.data(), qsizetype(c.utf8.size()))));
}

INSTANTIATE_TEST_SUITE_P(
    ByteCodec, ByteCodecFromUtf8,
    testing::Combine(
        testing::Values("UTF-8", "BIG5"),
        testing::Values(Utf8Case{"Empty", ""}, Utf8Case{"AsciiLongerThanAWord", "<table>\r\n<tr>\n</tr>\r"},
                        Utf8Case{"ChineseAndEmoji", "<td>\xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80</td>"},
                        Utf8Case{"ByteOrderMark", "\xEF\xBB\xBF" "ab"}, Utf8Case{"ByteOrderMarkInside", "a\xEF\xBB\xBF" "b"},
                        Utf8Case{"Nul", "a\0b\0"s},
                        Utf8Case{"Big5Bytes", "<td>\xA4\xA4\xA4\xE5</td>\r\n"},
                        Utf8Case{"LoneSecondByte", "ab\x80" "cdefghij"}, Utf8Case{"Overlong", "\xC0\xAF\xE0\x80\xAF"},
                        Utf8Case{"EncodedStandIn", "a\xED\xB3\xBF" "b"}, Utf8Case{"PastU10FFFF", "\xF4\x90\x80\x80"},
                        Utf8Case{"CutOffAtTheEnd", "abcdefgh\xE4\xB8"},
                        Utf8Case{"CutOffBeforeAscii", "\xE4\xB8<td>\xF0\x9F\x98"},
                        Utf8Case{"EdgesOfEachRange", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80"
                                                     "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
                        // Each just past a range, first in its text: what
                        // comes after the first bad byte is Qt's anyway.
                        Utf8Case{"OverlongOfTwo", "a\xC1\xBF"}, Utf8Case{"OverlongOfThree", "a\xE0\x9F\xBF"},
                        Utf8Case{"Surrogate", "a\xED\xA0\x80"}, Utf8Case{"OverlongOfFour", "a\xF0\x8F\xBF\xBF"},
                        Utf8Case{"PastU10FFFFByItsSecondByte", "a\xF4\x90\x80\x80"},
                        Utf8Case{"LeadPastF4", "a\xF5\x80\x80\x80"},
                        Utf8Case{"ThirdByteNoContinuation", "a\xE4\xB8" "b"},
                        Utf8Case{"FourthByteNoContinuation", "a\xF0\x9F\x98" "b"},
                        Utf8Case{"StrayByteThenByteOrderMark", "\xE4\xB8\xAD\xA4\xEF\xBB\xBF" "x\xE4\xB8\xAD"})),
    [](const auto& test) {
        return std::string(std::get<0>(test.param)) == "UTF-8" ? "Utf8_"s + std::get<1>(test.param).name
                                                              : "Big5_"s + std::get<1>(test.param).name;
    });

TEST(ByteCodec, FromUtf8KeepsWellFormedTextAndReplacesAStrayByte) {
    const ByteCodec codec;
    EXPECT_EQ(codec.fromUtf8("\xE4\xB8\xAD\r\nx\n"), "\xE4\xB8\xAD\r\nx\n");
    EXPECT_EQ(codec.fromUtf8("a\xA4" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(ByteCodec, ReadsBig5AsChineseAndALoneLeadByteAsAStandIn) {
    if (!converterAvailable("BIG5")) GTEST_SKIP() << "no Big5 converter";
    const ByteCodec codec(CodePage::fromCharset("BIG5"));
    // 中文, then 功 whose second byte is a backslash, then a lead byte before
    // a line break: the break stays a break, the lead byte stands alone.
    const std::string text = "\xA4\xA4\xA4\xE5\xA5\x5C\xA4\r\n\r\n";
    const QString shown = codec.toText(text);
    EXPECT_EQ(shown, QString::fromUtf8("中文功") + QChar(0xDCA4) + "\r\n\r\n");
    EXPECT_EQ(codec.fromText(shown), text);
    EXPECT_EQ(codec.fromText(QString::fromUtf8("中😀")), "\xA4\xA4?");
    // A lead byte before a byte that cannot follow it, and a pair that is
    // no character: each byte a stand-in of its own.
    EXPECT_EQ(codec.toText("\xA4 \xFE\xFE"), QString() + QChar(0xDCA4) + " " + QChar(0xDCFE) + QChar(0xDCFE));
}

struct SliceCase {
    const char* name;
    const char* charset;
    std::string bytes;
    QString text;
    std::vector<std::uint32_t> byteOffset;
};

class ByteCodecSlice : public testing::TestWithParam<SliceCase> {};

TEST_P(ByteCodecSlice, DecodesAsPlainTextWithEachUnitsByteOffset) {
    const SliceCase& c = GetParam();
    if (!converterAvailable(c.charset)) GTEST_SKIP() << "no converter for " << c.charset;
    const ByteCodec codec(CodePage::fromCharset(c.charset));
    const DecodedSlice slice = codec.decodeSlice(c.bytes);
    EXPECT_EQ(slice.text, c.text);
    EXPECT_EQ(slice.text, codec.toText(c.bytes));
    EXPECT_EQ(slice.byteOffset, c.byteOffset);
}

INSTANTIATE_TEST_SUITE_P(
    ByteCodec, ByteCodecSlice,
    testing::Values(
        SliceCase{"Empty", "UTF-8", "", "", {0}},
        SliceCase{"Ascii", "UTF-8", "<td>\r\n", "<td>\r\n", {0, 1, 2, 3, 4, 5, 6}},
        // A long run of ASCII, read eight bytes at a time, then a character.
        SliceCase{"LongAsciiThenChinese", "UTF-8", "0123456789\xE4\xB8\xAD", QString::fromUtf8("0123456789中"),
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13}},
        // The two units of an emoji share its offset; a stray byte has its own.
        SliceCase{"Utf8", "UTF-8", "a\xE4\xB8\xAD\xF0\x9F\x98\x80\xFF" "b",
                  QString::fromUtf8("a中😀") + QChar(0xDCFF) + "b", {0, 1, 4, 4, 8, 9, 10}},
        SliceCase{"Big5", "BIG5", "a\xA4\xA4\r\n\xA4\r", QString::fromUtf8("a中\r\n") + QChar(0xDCA4) + "\r",
                  {0, 1, 3, 4, 5, 6, 7}},
        // A pair that is no character is still one character of the text.
        SliceCase{"Big5PairOfNoCharacter", "BIG5", "\xFE\xFEx", QString() + QChar(0xDCFE) + QChar(0xDCFE) + "x",
                  {0, 0, 2, 3}},
        // GB18030: one, two and four bytes; a four-byte form of no
        // character is stand-ins at one offset, a lead byte cut off by the
        // end one of its own.
        SliceCase{"Gb18030", "GB18030", "A\x81\x5C\x94\x39\xFC\x36\x84\x31\xA5\x30\x81",
                  QString::fromUtf8("A乗😀") + QChar(0xDC84) + "1" + QChar(0xDCA5) + "0" + QChar(0xDC81),
                  {0, 1, 3, 3, 7, 8, 9, 10, 11, 12}},
        // Big5-HKSCS: Ê̄ is one character of two code points.
        SliceCase{"Big5HkscsComposedPair", "BIG5-HKSCS", "\x88\x62z", QString::fromUtf8("\u00CA\u0304z"), {0, 0, 2, 3}},
        // EUC-JP: three bytes of JIS X 0212, a half-width katakana in two.
        SliceCase{"EucJp", "EUC-JP", "\x8F\xB0\xA1\x8E\xB1", QString::fromUtf8("\u4E02\uFF71"), {0, 3, 5}},
        // Shift_JIS: a half-width katakana is one byte, あ two.
        SliceCase{"ShiftJis", "SJIS", "\xB1\x82\xA0z", QString::fromUtf8("\uFF71あz"), {0, 1, 3, 4}}),
    caseName<SliceCase>);

// A slice of a text from byte 100 answers in the text's offsets, held to its
// own bytes.
TEST(ByteCodecSlice, AnswersInTheOffsetsOfItsText) {
    const ByteCodec codec;
    const DecodedSlice slice = codec.decodeSlice("a\xE4\xB8\xAD\xF0\x9F\x98\x80" "b", 100);  // a中😀b
    EXPECT_EQ(slice.to(), 109u);
    const std::vector<std::pair<std::size_t, qsizetype>> units{
        {0, 0}, {99, 0}, {100, 0}, {101, 1}, {102, 2}, {104, 2}, {106, 4}, {108, 4}, {109, 5}, {200, 5}};
    for (const auto& [offset, unit] : units) EXPECT_EQ(slice.unitOf(offset), unit) << "at byte " << offset;
    const std::vector<std::pair<qsizetype, std::size_t>> offsets{{-1, 100}, {1, 101}, {2, 104}, {3, 104}, {4, 108}, {5, 109}, {9, 109}};
    for (const auto& [unit, offset] : offsets) EXPECT_EQ(slice.offsetOf(unit), offset) << "at unit " << unit;
    // The emoji is one code point from either side; its halves alone are units of their own.
    EXPECT_EQ(slice.codePointAt(2).value, char32_t(0x1F600));
    EXPECT_EQ(slice.codePointAt(2).units, 2);
    EXPECT_EQ(slice.codePointBefore(4).value, char32_t(0x1F600));
    EXPECT_EQ(slice.codePointBefore(4).units, 2);
    EXPECT_EQ(slice.codePointAt(3).units, 1);
    EXPECT_EQ(slice.codePointBefore(3).units, 1);
}

}  // namespace
}  // namespace nobr

#include "memo/model/utf16_offsets.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "charset/byte_codec.h"
#include "memo/model/decoded_range.h"
#include "text/text_buffer.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

const CodePage kBig5 = CodePage::fromCharset("BIG5");

using test::q;

struct OffsetsCase {
    std::string name;
    CodePage page;
    std::string bytes;
    QString read;  // as a screen reader reads it
};

void PrintTo(const OffsetsCase& c, std::ostream* out) { *out << c.name; }

class OffsetsRead : public testing::TestWithParam<OffsetsCase> {};

TEST_P(OffsetsRead, AsTheCodecDecodes) {
    const OffsetsCase& c = GetParam();
    TextBuffer buffer(c.page);
    buffer.replace(0, 0, c.bytes);
    const ByteCodec codec(c.page);
    Utf16Offsets offsets(buffer, codec);

    ASSERT_EQ(offsets.count(), c.read.size());
    EXPECT_EQ(offsets.text(0, offsets.count()), c.read);
    EXPECT_EQ(offsets.unitAt(buffer.byteCount()), c.read.size());
    // Every unit goes to where its character begins and back; a unit inside
    // a surrogate pair goes to the pair's first unit.
    for (qsizetype unit = 0; unit <= c.read.size(); ++unit) {
        const bool inPair = unit > 0 && unit < c.read.size() && c.read[unit - 1].isHighSurrogate();
        EXPECT_EQ(offsets.unitAt(offsets.byteAt(unit)), inPair ? unit - 1 : unit) << unit;
        EXPECT_EQ(offsets.text(unit, unit + 1), c.read.mid(unit, 1)) << unit;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OffsetsRead,
    testing::Values(
        OffsetsCase{"Utf8CrLfIsOneUnit", CodePage::utf8(), "a\xE4\xB8\xAD\r\nb", q(u"a\u4E2D\nb")},
        OffsetsCase{"Utf8BeyondTheBmpIsTwoUnits", CodePage::utf8(), "<\xF0\x9F\x98\x80>", q(u"<\U0001F600>")},
        OffsetsCase{"Utf8StrayBytesAreStandIns", CodePage::utf8(), "\xFF" "a\xE4\xB8", q(u"\xDCFF" u"a\xDCE4\xDCB8")},
        OffsetsCase{"LoneCrAndLfStayThemselves", CodePage::utf8(), "a\rb\nc", q(u"a\rb\nc")},
        OffsetsCase{"Big5Characters", kBig5, "A\xA4\xA4\r\nB", q(u"A\u4E2D\nB")},
        OffsetsCase{"Big5BackslashSecondByte", kBig5, "\xA5\x5C\\", q(u"\u529F\\")},
        OffsetsCase{"Big5LeadByteBeforeCrLf", kBig5, "\xA4\r\nx", q(u"\xDCA4\nx")}),
    caseName<OffsetsCase>);

// Each CR LF one "\n" at the CR's offset; a CR before another CR, and a lone
// LF, stay what they are.
TEST(ScreenReaderText, CountsEachCrLfAsOneUnit) {
    const ByteCodec codec;
    DecodedSlice slice = codec.decodeSlice("a\r\nb\r\r\n\n", 40);
    makeScreenReaderText(slice);
    EXPECT_EQ(slice.text, QStringLiteral("a\nb\r\n\n"));
    EXPECT_EQ(slice.byteOffset, (std::vector<std::uint32_t>{0, 1, 3, 4, 5, 7, 8}));
    EXPECT_EQ(slice.offsetOf(2), 43u);

    QString text = codec.toText("a\r\nb\r\r\n\n");
    makeScreenReaderText(text);
    EXPECT_EQ(text, slice.text);
}

}  // namespace
}  // namespace nobr

#include "memo/character_offsets.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "case_name.h"
#include "text/text_buffer.h"
#include "ui/byte_codec.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

const CodePage kBig5 = CodePage::fromCharset("BIG5");

QString q(const char16_t* text) { return QString::fromUtf16(text); }

// The whole text decoded at once, as readers count it: the reference the
// block by block measure must agree with.
QString readAtOnce(const TextBuffer& buffer, const ByteCodec& codec) {
    return codec.toText(buffer.wholeText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

struct OffsetsCase {
    std::string name;
    CodePage page;
    std::string bytes;
    QString read;  // as a reader reads it
};

void PrintTo(const OffsetsCase& c, std::ostream* out) { *out << c.name; }

class OffsetsRead : public testing::TestWithParam<OffsetsCase> {};

TEST_P(OffsetsRead, AsTheCodecDecodes) {
    const OffsetsCase& c = GetParam();
    TextBuffer buffer(c.page);
    buffer.replace(0, 0, c.bytes);
    const ByteCodec codec(c.page);
    CharacterOffsets offsets(buffer, codec);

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

// Random edits of a text of many blocks, each followed by edited(): the
// offsets kept up to date answer as ones measured afresh, and tell the
// change in units right. Runs of bytes that are both lead and second bytes
// in Big5 make an edit re-pair every byte after it up to the run's end.
struct EditsCase {
    std::string name;
    CodePage page;
    std::vector<std::string> pieces;
    std::size_t blockBytes;   // of the offsets kept up to date
    std::size_t textPieces;   // on each side of a run of 0xA4 bytes
    std::size_t runBytes;
};

void PrintTo(const EditsCase& c, std::ostream* out) { *out << c.name; }

class OffsetsAfterEdits : public testing::TestWithParam<EditsCase> {};

TEST_P(OffsetsAfterEdits, MatchAFreshMeasure) {
    const EditsCase& c = GetParam();
    std::mt19937 random(7);
    const auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    const auto randomText = [&](std::size_t pieces) {
        std::string text;
        for (std::size_t i = 0; i < pieces; ++i) text += c.pieces[pick(c.pieces.size())];
        return text;
    };
    TextBuffer buffer(c.page);
    buffer.replace(0, 0, randomText(c.textPieces) + std::string(c.runBytes, '\xA4') + randomText(c.textPieces));
    const ByteCodec codec(c.page);
    CharacterOffsets kept(buffer, codec, c.blockBytes);
    std::int64_t countBefore = kept.count();

    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const std::size_t size = buffer.byteCount();
        std::size_t from = pick(size + 1);
        // Often just after a lead byte, which the edit may pair with a
        // second byte or part from one.
        if (step % 3 == 1)
            while (from < size && from > 0 && buffer.byteAt(from - 1) != 0xA4) ++from;
        const std::size_t removed = std::min(size - from, step % 50 == 0 ? pick(size / 2 + 1) : pick(12));
        const std::string inserted = step % 7 == 0 ? std::string(1, '\xA4') : randomText(pick(4));
        buffer.replace(from, removed, inserted);
        const std::size_t insertedBytes = buffer.byteCount() - (size - removed);
        const auto change = kept.edited(from, removed, insertedBytes);
        ASSERT_TRUE(kept.upToDate()) << "kept up to date, not measured again";
        ASSERT_TRUE(change.has_value());

        CharacterOffsets fresh(buffer, codec);
        ASSERT_EQ(kept.count(), fresh.count());
        EXPECT_EQ(change->at, fresh.unitAt(from));
        EXPECT_EQ(change->inserted, fresh.unitAt(from + insertedBytes) - fresh.unitAt(from));
        EXPECT_EQ(change->removed, countBefore - fresh.count() + change->inserted);
        countBefore = fresh.count();
        for (int probe = 0; probe < 8; ++probe) {
            const std::size_t byte = pick(buffer.byteCount() + 1);
            ASSERT_EQ(kept.unitAt(byte), fresh.unitAt(byte)) << "byte " << byte;
            const std::int64_t unit = std::int64_t(pick(std::size_t(fresh.count()) + 1));
            ASSERT_EQ(kept.byteAt(unit), fresh.byteAt(unit)) << "unit " << unit;
        }
        if (step % 30 == 0) {
            const QString whole = readAtOnce(buffer, codec);
            ASSERT_EQ(fresh.text(0, fresh.count()), whole);
            const std::int64_t start = std::int64_t(pick(whole.size() + 1));
            EXPECT_EQ(kept.text(start, start + 5000), whole.mid(start, 5000));
        }
    }
}

const std::vector<std::string> kUtf8Pieces = {"<td>", "x", " ", "\r\n", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                              "\xFF", "\xE4\xB8", "\r"};
const std::vector<std::string> kBig5Pieces = {"<td>", "x", "\r\n", "\xA4\xA4", "\xA5\x5C", "\xA4", "\\",
                                              "\xA4\xA4\xA4", "\n"};

INSTANTIATE_TEST_SUITE_P(
    Pages, OffsetsAfterEdits,
    testing::Values(EditsCase{"Utf8", CodePage::utf8(), kUtf8Pieces, CharacterOffsets::kBlockBytes, 5000, 9000},
                    EditsCase{"Big5", kBig5, kBig5Pieces, CharacterOffsets::kBlockBytes, 5000, 9000},
                    EditsCase{"Utf8SmallBlocks", CodePage::utf8(), kUtf8Pieces, 16, 300, 100},
                    EditsCase{"Big5SmallBlocks", kBig5, kBig5Pieces, 16, 300, 100}),
    caseName<EditsCase>);

}  // namespace
}  // namespace nobr

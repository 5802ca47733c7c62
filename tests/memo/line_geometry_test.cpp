#include <gtest/gtest.h>

#include <QApplication>

#include <random>
#include <string>
#include <vector>

#include "case_name.h"
#include "text/characters.h"
#include "text/text_buffer.h"
#include "ui/byte_codec.h"
#include "memo/char_advances.h"
#include "memo/line_geometry.h"

namespace nobr {
namespace {

struct GeometryCase {
    const char* name;
    const char* charset;
    std::vector<std::string> pieces;  // what texts and edits are made of
};

// Positions kept up to date edit by edit must be those measured afresh:
// the segments of long lines are reused around each change, so a segment
// reused where it no longer holds shows up as a wrong x.
class LineGeometryKeptInStep : public testing::TestWithParam<GeometryCase> {};

TEST_P(LineGeometryKeptInStep, AsIfMeasuredAfresh) {
    const GeometryCase& c = GetParam();
    const CodePage page = CodePage::fromCharset(c.charset);
    const ByteCodec codec(page);
    CharAdvances advances(QApplication::font(), codec);
    TextBuffer text(page);
    LineGeometry kept(text, advances);
    std::mt19937 random(7);
    const auto randomText = [&](std::size_t pieces, bool breaks) {
        std::string out;
        while (pieces > 0) {
            const std::string& piece = c.pieces[random() % c.pieces.size()];
            if (!breaks && piece.find_first_of("\r\n") != std::string::npos) continue;
            out += piece;
            --pieces;
        }
        return out;
    };
    // Lines long enough to keep segments, which the edits then cut and join.
    std::string start;
    for (int line = 0; line < 3; ++line) start += randomText(20000, false) + "\r\n";
    text.replace(0, 0, start);
    kept.textChanged(0, 0, text.byteCount());

    for (int step = 0; step < 60; ++step) {
        const std::size_t size = text.byteCount();
        // Half the edits near where a segment of a long line begins or ends.
        std::size_t from = random() % (size + 1);
        if (step % 2 == 0) {
            const std::size_t lineStart = text.pieceStart(text.pieceOf(from));
            from = std::min(size, lineStart + LineGeometry::kSegment * (1 + random() % 4) + random() % 7 - 3);
        }
        const std::size_t length = step % 5 == 0 ? random() % 20000 : random() % 8;
        // Small edits as typing makes them, now and then a line break, and
        // large ones that cut and join long lines.
        std::string inserted = step % 7 == 0 ? randomText(3000, false) : randomText(random() % 3, true);
        if (step % 4 == 1) inserted += "\r\n";
        if (step % 9 == 2) inserted = "\n";  // may pair with a CR before it
        const std::size_t removed = std::min(length, size - from);
        text.replace(from, removed, inserted);
        kept.textChanged(from, removed, text.byteCount() + removed - size);

        LineGeometry fresh(text, advances);
        for (int probe = 0; probe < 40; ++probe) {
            const std::size_t at = characterStart(text, random() % (text.byteCount() + 1));
            ASSERT_NEAR(kept.xOf(at), fresh.xOf(at), 1e-3) << "step " << step << " at " << at;
        }
        for (std::size_t piece = 0; piece < text.pieceCount(); ++piece) {
            ASSERT_NEAR(kept.width(piece), fresh.width(piece), 1e-3) << "step " << step << " line " << piece;
            const double x = fresh.width(piece) * double(random() % 1000) / 1000;
            ASSERT_EQ(kept.boundaryAtOrBefore(piece, x).offset, fresh.boundaryAtOrBefore(piece, x).offset)
                << "step " << step << " line " << piece << " x " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineGeometryKeptInStep,
    testing::Values(
        GeometryCase{"Utf8Html", "UTF-8", {"<td>", "x", " ", "\t", "\xE4\xB8\xAD", "\xC2\xA0", "\r", "\n", "\xE4"}},
        // Lead bytes that pair with what an edit puts after them.
        GeometryCase{"Big5", "BIG5", {"<td>", "a", "\xA4\xA4", "\xB3\x5C", "\xA4", "\\", "\r", "\n"}}),
    caseName<GeometryCase>);

TEST(LineGeometry, ALineIsTheSumOfItsCharacters) {
    const CodePage page = CodePage::utf8();
    const ByteCodec codec(page);
    CharAdvances advances(QApplication::font(), codec);
    TextBuffer text(page);
    std::string line;
    for (int i = 0; i < 10000; ++i) line += "ab\xE4\xB8\xAD";  // 50 KB: a long line
    text.replace(0, 0, "x\r\n" + line + "\r\ny");
    LineGeometry geometry(text, advances);
    const double perRepeat = advances.advance("a") + advances.advance("b") + advances.advance("\xE4\xB8\xAD");
    EXPECT_NEAR(geometry.width(1), 10000 * perRepeat, 1e-6 * 10000 * perRepeat);
    EXPECT_NEAR(geometry.xOf(3 + 5 * 7000), 7000 * perRepeat, 1e-6 * 7000 * perRepeat);
    const LineGeometry::Boundary at = geometry.boundaryAtOrBefore(1, 7000 * perRepeat + advances.advance("a") / 2);
    EXPECT_EQ(at.offset, 3u + 5 * 7000);
    EXPECT_EQ(geometry.nearestBoundary(1, 7000 * perRepeat + advances.advance("a") * 0.9).offset, 3u + 5 * 7000 + 1);
}

}  // namespace
}  // namespace nobr

/*
 * Checks that LineGeometry measures a line of 10000 repeats as the sum of the advances
 * CharAdvances gives each character, and that xOf, boundaryAtOrBefore and nearestBoundary map
 * between byte offsets and x on that line.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <string>

#include "charset/byte_codec.h"
#include "memo/model/char_advances.h"
#include "memo/model/line_bounds.h"
#include "memo/model/line_geometry.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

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
    const LineBounds longLine = lineBounds(text, 1);
    EXPECT_NEAR(geometry.width(longLine), 10000 * perRepeat, 1e-6 * 10000 * perRepeat);
    EXPECT_NEAR(geometry.xOf(longLine, 3 + 5 * 7000), 7000 * perRepeat, 1e-6 * 7000 * perRepeat);
    const LineGeometry::Boundary at = geometry.boundaryAtOrBefore(longLine, 7000 * perRepeat + advances.advance("a") / 2);
    EXPECT_EQ(at.offset, 3u + 5 * 7000);
    EXPECT_EQ(geometry.nearestBoundary(longLine, 7000 * perRepeat + advances.advance("a") * 0.9).offset,
              3u + 5 * 7000 + 1);
}

}  // namespace
}  // namespace nobr

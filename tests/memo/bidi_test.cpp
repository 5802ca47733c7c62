#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <cstdlib>
#include <string>
#include <vector>

#include "memo/memo.h"

namespace nobr {
namespace {

// "The weather is beautiful today in the city", in Arabic.
const std::string kArabic =
    "\xD8\xA7\xD9\x84\xD8\xB7\xD9\x82\xD8\xB3 \xD8\xAC\xD9\x85\xD9\x8A\xD9\x84 \xD8\xA7\xD9\x84\xD9\x8A\xD9\x88\xD9\x85 "
    "\xD9\x81\xD9\x8A \xD8\xA7\xD9\x84\xD9\x85\xD8\xAF\xD9\x8A\xD9\x86\xD8\xA9";
// "Hello world", in Hebrew.
const std::string kHebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// The box beside Qt's own, word wrap off, the same size and font (without
// kerning, which the box leaves out so that its sums hold).
class MemoBidi : public testing::Test {
protected:
    MemoBidi() {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        font.setKerning(false);
        plain.setLineWrapMode(QPlainTextEdit::NoWrap);
        for (QAbstractScrollArea* box : {static_cast<QAbstractScrollArea*>(&memo), static_cast<QAbstractScrollArea*>(&plain)}) {
            box->setFont(font);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->resize(400, 80);
            box->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        }
    }

    void load(const std::string& line) {
        memo.replaceWholeText(line);
        plain.setPlainText(QString::fromStdString(line));
    }
    void press(Qt::Key key) {
        memo.setFocus();
        QTest::keyClick(&memo, key);
        plain.setFocus();
        QTest::keyClick(&plain, key);
    }
    // Where the caret stands in Qt's box's units.
    int memoCaret() const {
        return int(QString::fromStdString(memo.wholeText().substr(0, memo.buffer().caret())).size());
    }
    std::size_t bytesBefore(int units) const {
        return QString::fromStdString(memo.wholeText()).left(units).toStdString().size();
    }
    int memoCaretX() { return memo.control().characterRect(memo.buffer().caret()).x(); }
    int plainCaretX() const { return plain.cursorRect().x(); }

    // Clicks both boxes at each x across the first line, each time in the
    // view `key` brings (a click may scroll it), and lists where they
    // disagree.
    std::string clicksThatDisagree(Qt::Key key) {
        std::string disagree;
        const int y = plain.cursorRect().center().y();
        for (int x = 2; x < memo.viewport()->width(); x += 3) {
            press(key);
            QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
            QTest::mouseClick(plain.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
            // Where two runs meet, either side's place is the same spot on
            // screen; a pixel's rounding over a long line decides which.
            const std::size_t qtPlace = bytesBefore(plain.textCursor().position());
            if (memoCaret() != plain.textCursor().position() &&
                std::abs(memo.control().characterRect(qtPlace).x() - memoCaretX()) > 1)
                disagree += " x " + std::to_string(x) + ": " + std::to_string(memoCaret()) + " against " +
                            std::to_string(plain.textCursor().position()) + ";";
        }
        return disagree;
    }

    TMemo memo;
    QPlainTextEdit plain;
};

// A table row with an Arabic cell, far along a long line of HTML: the line
// runs left to right as its first letter does, whatever the part in view
// begins with, and the Arabic cell reads right to left within it.
TEST_F(MemoBidi, ALongHtmlLineWithAnArabicCellEndsAsInQtsBox) {
    load(repeated("<td>x</td>", 300) + "<td>" + repeated(kArabic + " ", 6) + "</td><td>abc def</td>");
    press(Qt::Key_End);
    EXPECT_NEAR(memoCaretX(), plainCaretX(), 1);
    const int y = plain.cursorRect().center().y();
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, y));
    QTest::mouseClick(plain.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, y));
    EXPECT_EQ(memoCaret(), plain.textCursor().position());
    EXPECT_EQ(clicksThatDisagree(Qt::Key_End), "");
}

// Lines whose direction comes from their first strong character: Arabic or
// Hebrew first (after digits and punctuation, which have none) runs right to
// left, drawn against the right edge as Qt's box draws it; Latin first, or
// none at all, left to right.
TEST_F(MemoBidi, ShortLinesTakeTheirDirectionFromTheirFirstStrongCharacter) {
    const std::vector<std::string> lines = {
        kArabic + " <b>abc</b>",
        "123, " + kHebrew + " abc",
        "<td>" + kArabic + "</td>",
        "(" + kHebrew + ")",
        "12 + 34 = 46",
        "abc " + kArabic + " 123 def",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        load(line);
        press(Qt::Key_Home);
        EXPECT_NEAR(memoCaretX(), plainCaretX(), 1) << "at the start";
        press(Qt::Key_End);
        EXPECT_NEAR(memoCaretX(), plainCaretX(), 1) << "at the end";
        EXPECT_EQ(clicksThatDisagree(Qt::Key_Home), "");
    }
}

// An edit that changes a line's first strong character turns it round.
TEST_F(MemoBidi, AnEditCanTurnALineRound) {
    load("12 abc");
    press(Qt::Key_Home);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    memo.control().edit(memo.buffer().caret(), 0, kHebrew + " ", EditKind::Typing);
    plain.insertPlainText(QString::fromStdString(kHebrew + " "));
    EXPECT_NEAR(memoCaretX(), plainCaretX(), 1);
    EXPECT_EQ(clicksThatDisagree(Qt::Key_Home), "");
}

// A long line of digits and punctuation has no direction of its own until a
// letter comes in; the box remembers a long line's answer and reads only
// what an edit brings.
TEST_F(MemoBidi, ALongLineWithoutLettersTurnsWithTheFirstLetterTypedIntoIt) {
    const std::string digits = repeated("12,34;", 4000);
    for (const std::string& letter : {kHebrew, std::string("abc")}) {
        SCOPED_TRACE(letter);
        load(digits);
        press(Qt::Key_Home);
        EXPECT_NEAR(memoCaretX(), plainCaretX(), 1);
        memo.control().edit(600, 0, letter, EditKind::Typing);
        memo.control().setCaret(0, 0);
        QTextCursor cursor = plain.textCursor();
        cursor.setPosition(600);
        cursor.insertText(QString::fromStdString(letter));
        cursor.setPosition(0);
        plain.setTextCursor(cursor);
        EXPECT_NEAR(memoCaretX(), plainCaretX(), 1);
        press(Qt::Key_End);
        EXPECT_NEAR(memoCaretX(), plainCaretX(), 1);
    }
}

}  // namespace
}  // namespace nobr

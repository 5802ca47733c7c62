/*
 * Drives the text box with mouse, wheel and drop events sent to its viewport, then reads the
 * caret, anchor, selection and view back from its buffer and control. Points come from byte
 * offsets through test::justRightOf. Drawing is checked by grabbing the viewport and looking for
 * pixels that differ from the background.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>

#include <string>

#include "memo/memo.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

class MemoMouse : public testing::Test {
protected:
    // Shown and active, so events and repaints reach a viewport that has a size.
    MemoMouse() { test::showActive(memo, QSize(300, 150)); }

    QPoint at(std::size_t offset) { return test::justRightOf(memo, offset); }
    QWidget* viewport() const { return memo.viewport(); }

    // Whether anything but the background is drawn in `area` of the viewport.
    bool inked(const QRect& area) {
        // Repaint first so the grab shows the text as it now stands.
        memo.repaint();
        const QImage image = memo.viewport()->grab().toImage();
        const QRgb background = memo.palette().color(QPalette::Base).rgb();
        // Clipped to the image, so an area reaching past the viewport is read only where pixels
        // exist.
        for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
                if (image.pixel(x, y) != background) return true;
        return false;
    }

    TMemo memo;
};

TEST_F(MemoMouse, AClickPlacesTheCaret) {
    memo.replaceWholeText("abc def\r\nghi");
    // In "abc def\r\nghi", offset 5 lies after "abc d"; offset 10 lies after the "g" of the second
    // line, which starts at 9.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, at(5));
    EXPECT_EQ(memo.buffer().caret(), 5u);
    EXPECT_EQ(memo.buffer().anchor(), 5u);
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, at(10));
    EXPECT_EQ(memo.buffer().caret(), 10u);
    // Past the end of a line, the end of that line; below the text, its last line.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(250, at(0).y()));
    EXPECT_EQ(memo.buffer().caret(), 7u);
    // Below both lines: the caret goes to 12, the end of the whole text.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 140));
    EXPECT_EQ(memo.buffer().caret(), 12u);
}

TEST_F(MemoMouse, AClickNeverLandsInsideACharacter) {
    memo.replaceWholeText("\xE4\xB8\xAD\xE6\x96\x87");  // two wide characters
    const QRect first = memo.control().characterRect(0);
    // Every x across the first character must give 0 or 3, never an offset inside its bytes.
    for (int x = first.left(); x <= first.right(); ++x) {
        QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, first.center().y()));
        const std::size_t caret = memo.buffer().caret();
        EXPECT_TRUE(caret == 0 || caret == 3) << caret << " at x " << x;
    }
}

TEST_F(MemoMouse, ADragSelects) {
    memo.replaceWholeText("abc def\r\nghi");
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, at(1));
    QTest::mouseMove(viewport(), at(5));
    // Built by hand so the move carries the held left button, as a drag does.
    QMouseEvent move(QEvent::MouseMove, at(10), viewport()->mapToGlobal(at(10)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport(), &move);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, at(10));
    // The anchor stays at the press, 1, while the caret follows to 10.
    EXPECT_EQ(memo.buffer().anchor(), 1u);
    EXPECT_EQ(memo.buffer().caret(), 10u);
    EXPECT_EQ(memo.selectedText(), "bc def\r\ng");
}

TEST_F(MemoMouse, ShiftClickExtendsTheSelection) {
    memo.replaceWholeText("abc def");
    memo.control().setCaret(2, 2);
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, at(6));
    EXPECT_EQ(memo.buffer().anchor(), 2u);
    EXPECT_EQ(memo.buffer().caret(), 6u);
}

TEST_F(MemoMouse, ADoubleClickSelectsAWord) {
    memo.replaceWholeText("<td>hello world</td>");
    // Offset 6 is inside "hello"; the word stops at the angle brackets and the space.
    QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, at(6));
    EXPECT_EQ(memo.selectedText(), "hello");
}

TEST_F(MemoMouse, ADragHeldBelowTheBoxScrollsOn) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line\r\n";
    memo.replaceWholeText(text);
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, at(1));
    // No event follows this move, so the scrolling must go on by itself while the button stays
    // down.
    const QPoint below(20, viewport()->height() + 20);
    QMouseEvent move(QEvent::MouseMove, below, viewport()->mapToGlobal(below), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport(), &move);
    const std::size_t first = memo.control().view().topLine;
    // Waits at most 100 times 50 ms, five seconds, for three lines of scrolling.
    for (int wait = 0; wait < 100 && memo.control().view().topLine < first + 3; ++wait) QTest::qWait(50);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_GE(memo.control().view().topLine, first + 3);
    EXPECT_EQ(memo.buffer().anchor(), 1u);
    EXPECT_GT(memo.buffer().lineOf(memo.buffer().caret()), first + 3);
}

TEST_F(MemoMouse, DroppedTextGoesInWhereItIsDroppedAndUndoes) {
    memo.replaceWholeText("abcdef");
    QMimeData data;
    data.setText("X\nY");
    const QPoint where = at(3);
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &drop);
    // The dropped LF becomes a CRLF, and one undo takes the whole drop back.
    EXPECT_EQ(memo.wholeText(), "abcX\r\nYdef");
    memo.control().undo();
    EXPECT_EQ(memo.wholeText(), "abcdef");
}

// The one line the tool makes is long: the view follows the caret to its
// end and draws the text there, glyphs in place.
TEST_F(MemoMouse, TheViewFollowsTheCaretToTheEndOfAMegabyteLine) {
    std::string line;
    while (line.size() < (1u << 20)) line += "<td>\xE4\xB8\xAD\xE6\x96\x87 text</td>";
    memo.appendLine(line);
    memo.control().setCaret(0, 0);
    memo.setFocus();
    QTest::keyClick(&memo, Qt::Key_End);
    EXPECT_EQ(memo.buffer().caret(), line.size());
    EXPECT_GT(memo.control().view().scrollX, 1e6);
    const QRect caret = memo.control().characterRect(line.size());
    ASSERT_TRUE(viewport()->rect().contains(caret.center()));
    // The end of the line is drawn left of the caret, nothing right of it.
    EXPECT_TRUE(inked(QRect(caret.left() - 60, caret.top(), 55, caret.height())));
    // This strip runs past the viewport's edge; inked clips it to the image.
    EXPECT_FALSE(inked(QRect(caret.left() + 3, caret.top(), viewport()->width(), caret.height())));
    // A click there finds the characters drawn there.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, at(line.size() - 5));
    EXPECT_EQ(memo.buffer().caret(), line.size() - 5);
}

// As Qt's text boxes: down by lines, with Shift by a page, across when
// turned across.
TEST_F(MemoMouse, TheWheelScrollsDownWithShiftByAPageAndAcross) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += std::string(400, 'x') + "\r\n";
    memo.replaceWholeText(text);
    // One wheel event at the viewport's center; 120 is one notch, and negative turns move down or
    // across to the right.
    const auto wheel = [&](QPoint delta, Qt::KeyboardModifiers modifiers) {
        const QPointF where(viewport()->rect().center());
        QWheelEvent event(where, viewport()->mapToGlobal(where), QPoint(), delta, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &event);
    };
    wheel(QPoint(0, -120), Qt::NoModifier);
    EXPECT_EQ(memo.control().view().topLine, std::size_t(QApplication::wheelScrollLines()));
    const std::size_t lines = memo.control().view().topLine;
    // Shift turns one notch into a page, more than a plain notch's lines, and stays vertical.
    wheel(QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_GT(memo.control().view().topLine, 2 * lines);
    EXPECT_EQ(memo.control().view().scrollX, 0);
    wheel(QPoint(0, 120), Qt::ShiftModifier);
    EXPECT_EQ(memo.control().view().topLine, lines);
    wheel(QPoint(-120, 0), Qt::NoModifier);
    EXPECT_GT(memo.control().view().scrollX, 0);
    // Two notches up ask for more than was scrolled; the view stops at the top.
    wheel(QPoint(0, 240), Qt::NoModifier);
    EXPECT_EQ(memo.control().view().topLine, 0u);
    EXPECT_EQ(memo.buffer().caret(), 0u);  // the wheel moves the view, not the caret
}

// Nothing the text holds is drawn as nothing.
TEST_F(MemoMouse, LoneCrLfAndBytesOfNoCharacterAreDrawnAsMarks) {
    // A lone CR, a lone LF and two single bytes, each set between "a" and "b" at offset 1.
    for (const std::string mark : {"\r", "\n", "\xFF", "\x01"}) {
        memo.replaceWholeText("");
        memo.replaceSelection("a" + mark + "b");
        const QRect cell = memo.control().characterRect(1);
        EXPECT_GE(cell.width(), 8) << "a mark for byte " << int(static_cast<unsigned char>(mark[0]));
        // Inset so the neighbouring letters' ink at the cell's edges does not count.
        EXPECT_TRUE(inked(cell.adjusted(1, 2, -1, -2)));
    }
}

}  // namespace
}  // namespace nobr

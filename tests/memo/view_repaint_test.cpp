/*
 * Checks that the memo box's partial repaints leave on screen exactly what a full repaint
 * produces, after caret, selection, scroll and typing moves. The fixture fills a TMemo with 400
 * varied lines, shows it at 300 by 150 and gives it focus. Each case resets the caret to the
 * start, waits, performs its move and waits again. The test then grabs the viewport's pixels from
 * the window, forces a full repaint, grabs again and counts the pixels that differ. Helpers hold
 * the mouse outside the view and send wheel events to the viewport.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <string>

#include "memo/memo.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

// The box draws again only what a move of the caret, the selection or the
// view changed, moving the pixels already drawn; whatever moved it, what is
// on screen then is what drawing the whole view gives.
class MemoViewRepaint : public testing::Test {
protected:
    MemoViewRepaint() {
        // Lines unlike one another, some wider than the box, with
        // characters that reach above and below their line.
        std::string text;
        for (int i = 0; i < 400; ++i) {
            // With i % 3, two rows of every three (1, 2, 4, 5…) get accented letters that reach
            // above and below the line.
            text += "<td>row " + std::to_string(i) + (i % 3 ? " \xC3\x85g\xC3\x89y" : "") + "</td>";
            // Rows 0, 7, 14… get 40 extra cells, so they run far wider than the 300-pixel box and
            // give horizontal scrolling something to move.
            if (i % 7 == 0)
                for (int j = 0; j < 40; ++j) text += " cell " + std::to_string(j);
            text += "\r\n";
        }
        memo.replaceWholeText(text);
        // The cases' coordinates assume this size: `below` is 150, and x = 300 is the right edge.
        test::showActive(memo, QSize(300, 150));
        memo.setFocus();
    }

    QWidget* viewport() { return memo.viewport(); }

    // The viewport as it is on screen, from the window's own pixels.
    QImage onScreen() {
        // grabWindow takes a rectangle relative to the window, so the viewport's top-left is
        // mapped into the memo's coordinates.
        const QRect area(viewport()->mapTo(&memo, QPoint(0, 0)), viewport()->size());
        // Grabbing the screen shows what the partial repaints actually left there, rather than a
        // fresh rendering of the widget.
        return memo.screen()->grabWindow(memo.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
    }

    // Holds the left button, pressed at `from`, at `outside` for `ms`, then
    // lets it go there.
    void holdOut(QPoint from, QPoint outside, int ms) {
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, from);
        // The move is built by hand with LeftButton in its buttons, so the viewport sees a drag
        // that is still held.
        QMouseEvent move(QEvent::MouseMove, outside, viewport()->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        // Waiting lets any timer-driven work that the held drag starts run for `ms` milliseconds
        // before the release.
        QTest::qWait(ms);
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, outside);
    }
    void wheel(QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF at(50, 50);
        // 120 is one standard notch; the pixel delta is left empty, so only the angle delta
        // carries the motion.
        QWheelEvent event(at, viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(viewport(), &event);
    }

    TMemo memo;
};

TEST_F(MemoViewRepaint, WhatIsShownAfterAMoveIsTheWholeViewDrawnAgain) {
    struct Case {
        const char* name;
        std::function<void()> move;
    };
    // 150 is the height the box is shown at, so y = below + 10 lies just under it.
    const int below = 150;
    const Case cases[] = {
        {"held far below", [&] { holdOut(QPoint(6, 6), QPoint(20, below + 200), 150); }},
        {"held a little below", [&] { holdOut(QPoint(6, 6), QPoint(20, below + 10), 300); }},
        {"held far above", [&] {
             // The caret is put at the end of the text first, so a drag upward has text before it
             // to reach.
             memo.control().setCaret(memo.buffer().byteCount(), memo.buffer().byteCount());
             holdOut(QPoint(100, 100), QPoint(20, -200), 150);
         }},
        {"held far right", [&] { holdOut(QPoint(6, 6), QPoint(300 + 200, 30), 150); }},
        {"held far left", [&] {
             memo.control().setCaret(memo.buffer().lineEnd(0), memo.buffer().lineEnd(0));
             holdOut(QPoint(250, 10), QPoint(-200, 60), 150);
         }},
        {"held below and right", [&] { holdOut(QPoint(6, 6), QPoint(300 + 100, below + 100), 150); }},
        {"Shift+Down within the view", [&] {
             for (int i = 0; i < 3; ++i) QTest::keyClick(&memo, Qt::Key_Down, Qt::ShiftModifier);
             QTest::keyClick(&memo, Qt::Key_Up, Qt::ShiftModifier);
         }},
        {"a click after a selection within the view", [&] {
             memo.control().setCaret(memo.buffer().lineStart(4) + 5, memo.buffer().lineStart(1) + 2);
             // The wait lets the selection be painted first, so the click has to erase a selection
             // that is already drawn.
             QTest::qWait(20);
             QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 60));
         }},
        {"a Shift+click back", [&] {
             QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 100));
             QTest::qWait(20);
             QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 30));
         }},
        {"a selection, then the wheel before it is drawn", [&] {
             memo.control().setCaret(memo.buffer().lineStart(2) + 3, memo.buffer().lineStart(5) + 4);
             // The wheel comes without a wait, while the selection's repaint may still be pending.
             wheel(QPoint(0, -120));
         }},
        {"Shift+Down, line by line", [&] {
             for (int i = 0; i < 12; ++i) QTest::keyClick(&memo, Qt::Key_Down, Qt::ShiftModifier);
         }},
        {"Page Down and Up", [&] {
             QTest::keyClick(&memo, Qt::Key_PageDown, Qt::ShiftModifier);
             QTest::keyClick(&memo, Qt::Key_PageDown);
             QTest::keyClick(&memo, Qt::Key_Up);
             QTest::keyClick(&memo, Qt::Key_PageUp, Qt::ShiftModifier);
         }},
        {"End on a long line", [&] {
             QTest::keyClick(&memo, Qt::Key_End, Qt::ShiftModifier);
             QTest::keyClick(&memo, Qt::Key_Left, Qt::ControlModifier);
         }},
        {"the wheel, down and across", [&] {
             wheel(QPoint(0, -120));
             wheel(QPoint(0, -120));
             wheel(QPoint(-120, 0));
             wheel(QPoint(0, 120));
         }},
        {"a click after a selection", [&] {
             memo.control().setCaret(30, 200);
             QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
         }},
        {"a typed line", [&] {
             QTest::keyClick(&memo, Qt::Key_End);
             QTest::keyClick(&memo, Qt::Key_Return);
             QTest::keyClicks(&memo, "abc");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the caret at offset 0, and the wait lets that repaint finish, so
        // only the case's own move is painted partially.
        memo.control().setCaret(0, 0);
        QTest::qWait(20);
        c.move();
        // What was asked to be drawn is drawn.
        QTest::qWait(20);
        const QImage shown = onScreen();
        // repaint() paints the whole viewport at once, so the second grab is the reference.
        viewport()->repaint();
        const QImage whole = onScreen();
        ASSERT_EQ(shown.size(), whole.size());
        int differ = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) differ += shown.pixel(x, y) != whole.pixel(x, y);
        // On a failure, the top line and horizontal scroll show which view was on screen.
        EXPECT_EQ(differ, 0) << "top line " << memo.control().view().topLine << ", across "
                             << memo.control().view().scrollX;
    }
}

}  // namespace
}  // namespace nobr

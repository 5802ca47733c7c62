#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QDrag>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "memo/memo.h"
#include "text/code_page.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

// A box whose drags the test plays out as the platform's drag loop would:
// over the box and dropped at `dropAt` with `modifiers` held, or taken to
// another program that ends it with `elsewhere`.
class DraggingMemo : public TMemo {
public:
    std::optional<QPoint> dropAt;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    Qt::DropAction elsewhere = Qt::IgnoreAction;
    int drags = 0;
    QStringList formats;
    QString text;
    QImage duringDrag;  // the viewport with the drop caret shown

protected:
    Qt::DropAction runDrag(QDrag& drag) override {
        ++drags;
        formats = drag.mimeData()->formats();
        text = drag.mimeData()->text();
        if (!dropAt) return elsewhere;
        QDragEnterEvent enter(*dropAt, drag.supportedActions(), drag.mimeData(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent move(*dropAt, drag.supportedActions(), drag.mimeData(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport(), &move);
        viewport()->repaint();
        duringDrag = viewport()->grab().toImage();
        QDropEvent drop(QPointF(*dropAt), drag.supportedActions(), drag.mimeData(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport(), &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }
};

class MemoDrag : public testing::Test {
protected:
    MemoDrag() { test::showActive(memo, QSize(300, 150)); }

    QPoint at(std::size_t offset) { return test::justRightOf(memo, offset); }
    QWidget* viewport() const { return memo.viewport(); }

    // Presses the mouse at `from` and moves it `by` with the button held.
    void pressAndMove(QPoint from, QPoint by) {
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, from);
        const QPoint to = from + by;
        QMouseEvent move(QEvent::MouseMove, to, viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, to);
    }
    QPoint pastDragDistance() const { return QPoint(QApplication::startDragDistance() + 2, 0); }

    DraggingMemo memo;
};

// Where a dragged selection lands, as Qt's text boxes move and copy it; each
// drop undoes in one step, which leaves the caret where Qt's boxes leave it:
// where the text was dropped, and after a redo after the text dropped.
TEST_F(MemoDrag, ADraggedSelectionMovesOrCopiesAndUndoesInOneStep) {
    struct Case {
        const char* name;
        std::size_t dropOffset;
        Qt::KeyboardModifiers modifiers;
        const char* after;
        std::size_t caretAfterRedo;
    };
    const Case cases[] = {
        {"moved forward", 11, Qt::NoModifier, "abc ghiDEF ", 11},
        {"moved back", 0, Qt::NoModifier, "DEF abc ghi", 4},
        {"moved onto the next line", 14, Qt::NoModifier, "abc ghi\r\njDEF kl", 14},
        {"copied with Ctrl", 11, Qt::ControlModifier, "abc DEF ghiDEF ", 15},
        {"copied onto itself", 6, Qt::ControlModifier, "abc DEDEF F ghi", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = "abc DEF ghi\r\njkl";
        memo.replaceWholeText(original);
        memo.control().setCaret(4, 8);
        memo.dropAt = at(c.dropOffset);
        memo.modifiers = c.modifiers;
        pressAndMove(at(5), pastDragDistance());
        EXPECT_EQ(memo.wholeText(), std::string(c.after) + (c.dropOffset < 12 ? "\r\njkl" : ""));
        memo.control().undo();
        EXPECT_EQ(memo.wholeText(), original);
        EXPECT_EQ(memo.buffer().anchor(), c.dropOffset);
        EXPECT_EQ(memo.buffer().caret(), c.dropOffset);
        EXPECT_FALSE(memo.control().canUndo());
        memo.control().redo();
        EXPECT_EQ(memo.wholeText(), std::string(c.after) + (c.dropOffset < 12 ? "\r\njkl" : ""));
        EXPECT_EQ(memo.buffer().anchor(), c.caretAfterRedo);
        EXPECT_EQ(memo.buffer().caret(), c.caretAfterRedo);
    }
}

TEST_F(MemoDrag, ASelectionDroppedOnItselfChangesNothing) {
    memo.replaceWholeText("abc DEF ghi");
    memo.control().setCaret(4, 8);
    for (const std::size_t offset : {4u, 6u, 8u}) {
        memo.dropAt = at(offset);
        pressAndMove(at(5), pastDragDistance());
        EXPECT_EQ(memo.wholeText(), "abc DEF ghi");
        EXPECT_FALSE(memo.control().canUndo());
    }
}

// Dragged out, the selection is plain text decoded as copy decodes it; a
// move to another program takes it out of the box, a copy leaves it.
TEST_F(MemoDrag, DraggedOutItIsTextAndAMoveTakesItAway) {
    memo.setCodePage(CodePage::fromCharset("BIG5"));
    const std::string cell = "<td>\xA9\x6D\xA6\x57</td>";  // 姓名 in Big5
    for (const Qt::DropAction outcome : {Qt::CopyAction, Qt::IgnoreAction, Qt::MoveAction}) {
        memo.replaceWholeText(cell);
        memo.control().setCaret(4, 8);
        memo.dropAt.reset();
        memo.elsewhere = outcome;
        pressAndMove(at(5), pastDragDistance());
        EXPECT_TRUE(memo.formats.contains(QStringLiteral("text/plain")));
        EXPECT_EQ(memo.text, QStringLiteral("姓名"));
        EXPECT_EQ(memo.wholeText(), outcome == Qt::MoveAction ? "<td></td>" : cell) << int(outcome);
    }
    memo.control().undo();
    EXPECT_EQ(memo.wholeText(), cell);
}

// A press on the selection starts no new selection: without moving, or
// moving less than the platform's drag distance, it is a click.
TEST_F(MemoDrag, APressOnTheSelectionIsAClickUnlessTheMouseMoves) {
    memo.replaceWholeText("abc DEF ghi");
    memo.dropAt = at(11);
    memo.control().setCaret(4, 8);
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, at(6));
    EXPECT_EQ(memo.buffer().anchor(), 6u);
    EXPECT_EQ(memo.buffer().caret(), 6u);
    memo.control().setCaret(4, 8);
    pressAndMove(at(6), QPoint(1, 0));
    EXPECT_EQ(memo.drags, 0);
    EXPECT_EQ(memo.wholeText(), "abc DEF ghi");
    // Past the line's end the press is not on the selection: a new one begins.
    memo.control().setCaret(0, 11);
    pressAndMove(QPoint(250, at(0).y()), -pastDragDistance());
    EXPECT_EQ(memo.drags, 0);
    EXPECT_EQ(memo.buffer().anchor(), 11u);
}

TEST_F(MemoDrag, TheDropPlaceShowsWhileDragging) {
    memo.replaceWholeText("abc DEF ghi jkl mno");
    memo.control().setCaret(4, 8);
    memo.dropAt = at(14);
    memo.modifiers = Qt::ControlModifier;
    const QImage before = viewport()->grab().toImage();
    pressAndMove(at(5), pastDragDistance());
    const int x = memo.control().characterRect(14).left();
    int changed = 0;
    for (int y = 0; y < before.height(); ++y) changed += before.pixel(x, y) != memo.duringDrag.pixel(x, y);
    EXPECT_GE(changed, memo.control().characterRect(14).height() / 2);
}

// Where a drag-selection held still beyond an edge for a second has taken
// the caret, in each box: both side by side under the same load, the mouse
// the same distance out from each, pressed at the text's start.
class AutoScrollRace {
public:
    AutoScrollRace(const std::string& text, QSize size) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        memo.replaceWholeText(text);
        plain.setPlainText(QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        plain.setLineWrapMode(QPlainTextEdit::NoWrap);
        for (QAbstractScrollArea* box : boxes()) {
            box->setFont(font);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->setGeometry(QRect(QPoint(100, 100), size));
            box->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        }
    }

    // The caret's (line, column) in each box after `outside` (viewport
    // coordinates) was held for a second.
    std::pair<QPoint, QPoint> hold(QPoint outside) {
        memo.control().setCaret(0, 0);
        plain.moveCursor(QTextCursor::Start);
        plain.verticalScrollBar()->setValue(0);
        plain.horizontalScrollBar()->setValue(0);
        const QPoint start(6, 6);
        for (QAbstractScrollArea* box : boxes()) {
            QTest::mousePress(box->viewport(), Qt::LeftButton, Qt::NoModifier, start);
            QCursor::setPos(box->viewport()->mapToGlobal(outside));
            QMouseEvent move(QEvent::MouseMove, outside, box->viewport()->mapToGlobal(outside), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box->viewport(), &move);
        }
        QTest::qWait(1000);
        const std::size_t caret = memo.buffer().caret();
        const std::size_t line = memo.buffer().lineOf(caret);
        const QPoint mine(int(caret - memo.buffer().lineStart(line)), int(line));
        const QTextCursor cursor = plain.textCursor();
        const QPoint qts(cursor.positionInBlock(), cursor.blockNumber());
        for (QAbstractScrollArea* box : boxes())
            QTest::mouseRelease(box->viewport(), Qt::LeftButton, Qt::NoModifier, outside);
        return {mine, qts};
    }

    // How many lines the caret moved in `box` while the left button,
    // pressed at `from`, was held at `outside` for `ms` of the event loop,
    // the other box left alone. The events go straight to the box, so that
    // presses in turn are never taken for a double click.
    int linesMovedAlone(QAbstractScrollArea& box, QPoint from, QPoint outside, int ms) {
        QWidget* viewport = box.viewport();
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        const int start = caretLine(box);
        QCursor::setPos(viewport->mapToGlobal(outside));
        send(QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        const int moved = std::abs(caretLine(box) - start);
        send(QEvent::MouseButtonRelease, outside, Qt::LeftButton, Qt::NoButton);
        return moved;
    }
    int caretLine(QAbstractScrollArea& box) {
        if (&box == &plain) return plain.textCursor().blockNumber();
        return int(memo.buffer().lineOf(memo.buffer().caret()));
    }

    std::vector<QAbstractScrollArea*> boxes() { return {&memo, &plain}; }

    TMemo memo;
    QPlainTextEdit plain;
};

// Held past the edge, a drag-selection scrolls faster the further out the
// pointer is, step for step as Qt's own box: both run side by side under
// the same load, the pointer the same distance below each.
TEST(MemoAutoScroll, GrowsWithTheDistanceAsQtsBoxDoes) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line\r\n";
    AutoScrollRace race(text, QSize(300, 150));
    TMemo& memo = race.memo;
    QPlainTextEdit& plain = race.plain;
    std::vector<std::pair<double, double>> steps;  // lines scrolled in a while: ours, Qt's
    for (const int beyond : {3, 15, 47, 107}) {
        memo.control().setCaret(0, 0);
        plain.verticalScrollBar()->setValue(0);
        const QPoint start(10, 10);
        const QPoint outside(10, memo.viewport()->height() + beyond);
        for (QAbstractScrollArea* box : race.boxes()) {
            QTest::mousePress(box->viewport(), Qt::LeftButton, Qt::NoModifier, start);
            QCursor::setPos(box->viewport()->mapToGlobal(outside));
            QMouseEvent move(QEvent::MouseMove, outside, box->viewport()->mapToGlobal(outside), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box->viewport(), &move);
        }
        QTest::qWait(1000);
        steps.emplace_back(double(memo.control().view().topLine), double(plain.verticalScrollBar()->value()));
        for (QAbstractScrollArea* box : race.boxes())
            QTest::mouseRelease(box->viewport(), Qt::LeftButton, Qt::NoModifier, outside);
        std::printf("%3d px beyond the edge: %5.0f lines here, %5.0f in Qt's box\n", beyond, steps.back().first,
                    steps.back().second);
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_GE(steps[i].first, steps[i].second * 0.6) << i;
        EXPECT_LE(steps[i].first, steps[i].second * 1.6 + 1) << i;
        if (i > 0) {
            EXPECT_GT(steps[i].first, steps[i - 1].first);
        }
    }
}

// Held right of a long line, the view scrolls across as fast as Qt's does
// at each distance, near and far.
TEST(MemoAutoScroll, AcrossAsFastAsQtsBoxAtEveryDistance) {
    std::string line;
    for (int i = 0; line.size() < 7700; ++i) line += "<td>cell " + std::to_string(i) + "</td>";
    AutoScrollRace race(line, QSize(300, 150));
    for (const int beyond : {5, 30, 60, 100, 200}) {
        const auto [mine, qts] = race.hold(QPoint(race.memo.viewport()->width() + beyond, 10));
        std::printf("%3d px right of the edge: column %5d here, %5d in Qt's box\n", beyond, mine.x(), qts.x());
        EXPECT_GE(mine.x(), qts.x() * 0.7) << beyond;
        EXPECT_LE(mine.x(), qts.x() * 1.4 + 10) << beyond;
    }
}

// Held below a long text, the view scrolls down as fast as Qt's does at
// each distance, near and far.
TEST(MemoAutoScroll, DownAsFastAsQtsBoxAtEveryDistance) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "<td>row " + std::to_string(i) + "</td>\r\n";
    AutoScrollRace race(text, QSize(300, 150));
    for (const int beyond : {14, 64, 204}) {
        const auto [mine, qts] = race.hold(QPoint(10, race.memo.viewport()->height() + beyond));
        std::printf("%3d px below the edge: line %5d here, %5d in Qt's box\n", beyond, mine.y(), qts.y());
        EXPECT_GE(mine.y(), qts.y() * 0.7) << beyond;
        EXPECT_LE(mine.y(), qts.y() * 1.4 + 3) << beyond;
    }
}

// Far out each step of Qt's auto-scroll runs as soon as the event loop
// turns, so how far a drag held there goes is how soon a step is drawn.
// Held together, both boxes' steps would fire once a turn of the loop, in
// lock-step, whatever each costs: here each box is held out alone, by turns,
// so that a load on the machine falls on both alike. At 64 px a step waits
// 1 ms, at 204 px none: the box may go further there than Qt's, as it does
// sideways, but no less far. Lines move one a step in both; the 0.7 bound
// is what drawing the whole view at each step misses by far (0.3-0.5).
TEST(MemoAutoScroll, FarDownAndUpAsFastAsQtsBoxEachAlone) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "<td>row " + std::to_string(i) + "</td>\r\n";
    AutoScrollRace race(text, QSize(300, 150));
    const int height = race.memo.viewport()->height();
    for (const bool up : {false, true}) {
        for (const int beyond : {64, 204}) {
            const QPoint outside(10, up ? -beyond : height + beyond);
            const QPoint from(6, up ? height - 20 : 6);
            int mine = 0, qts = 0;
            for (int turn = 0; turn < 3; ++turn) {
                const std::size_t start = up ? race.memo.buffer().byteCount() : 0;
                race.memo.control().setCaret(start, start);
                race.plain.moveCursor(up ? QTextCursor::End : QTextCursor::Start);
                mine += race.linesMovedAlone(race.memo, from, outside, 250);
                qts += race.linesMovedAlone(race.plain, from, outside, 250);
            }
            std::printf("%3d px %s the edge, each alone: %5d lines here, %5d in Qt's box\n", beyond,
                        up ? "above" : "below", mine, qts);
            EXPECT_GE(mine, qts * 0.7) << beyond << (up ? " above" : " below");
            if (beyond < 70) {
                EXPECT_LE(mine, qts * 1.4 + 3) << beyond << (up ? " above" : " below");
            }
        }
    }
}

}  // namespace
}  // namespace nobr

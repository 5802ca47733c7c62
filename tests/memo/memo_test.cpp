#include "memo/memo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "command/busy_cursor.h"
#include "memo/clipboard/primary_selection.h"
#include "text/line_break_removal.h"
#include "text/memo_capacity_error.h"
#include "text/text_buffer.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

// The box and the core's buffer, driven alike, must hold the same bytes.
class MemoMatchesCore : public testing::Test {
protected:
    void expectSame(const std::string& step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(memo.wholeText(), core.wholeText());
        ASSERT_EQ(memo.lineCount(), core.lineCount());
        for (std::size_t i = 0; i < core.lineCount(); ++i) ASSERT_EQ(memo.lineAt(i), core.lineAt(i)) << i;
    }

    TMemo memo;
    TextBuffer core;
};

TEST_F(MemoMatchesCore, UnderEveryOperation) {
    std::mt19937 random(42);
    // Pieces that make interesting texts: breaks of every kind, characters
    // the box treats specially, bytes of no character.
    const std::vector<std::string> pieces = {"<td>", "x", "\r\n", "\r", "\n", "\t", " ", "\xE4\xB8\xAD",
                                             "\xC2\xA0", "\xA4", "\xE2\x80\xA9", "\xE2\x80\xA8", "\xEF\xBF\xBC"};
    auto randomText = [&](bool crLfOnly) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(0, 12)(random);
        for (int i = 0; i < count; ++i) {
            const std::string& piece = pieces[random() % pieces.size()];
            text += crLfOnly && (piece == "\r" || piece == "\n") ? "\r\n" : piece;
        }
        return text;
    };
    for (int step = 0; step < 400; ++step) {
        switch (random() % 6) {
        case 0: {
            const std::string text = randomText(false);
            memo.replaceWholeText(text);
            core.replaceWholeText(text);
            expectSame("replace whole text");
            break;
        }
        case 1: {
            const std::string line = randomText(true);
            memo.appendLine(line);
            core.appendLine(line);
            expectSame("append line");
            break;
        }
        case 2:
            memo.clear();
            core.clear();
            expectSame("clear");
            break;
        case 3: {
            // Lone CR and LF go in as the characters they are.
            const std::string text = randomText(false);
            memo.selectAll();
            core.selectAll();
            memo.replaceSelection(text);
            core.replaceSelection(text);
            expectSame("replace selection");
            break;
        }
        case 4:
            memo.selectAll();
            core.selectAll();
            ASSERT_EQ(memo.selectedText(), core.selectedText());
            break;
        default:
            removeLineBreaks(memo);
            removeLineBreaks(core);
            expectSame("remove line breaks");
        }
    }
}

// The user's edits, their undoing and redoing: the box against the core's
// buffer given the same edits, and undo all the way back to where it began.
TEST_F(MemoMatchesCore, UnderUserEditsUndoAndRedo) {
    std::mt19937 random(11);
    const std::vector<std::string> pieces = {"<td>", "x", " ", "\r\n", "\r", "\n", "\xE4\xB8\xAD", "\xA4", "\t"};
    const auto randomText = [&] {
        std::string text;
        for (int i = random() % 4; i > 0; --i) text += pieces[random() % pieces.size()];
        return text;
    };
    const std::string start = "<table>\r\n<tr><td>\xE4\xB8\xAD</td></tr>\r\n";
    memo.replaceWholeText(start);
    core.replaceWholeText(start);
    std::vector<std::string> seen = {start};
    for (int step = 0; step < 300; ++step) {
        const std::size_t size = core.byteCount();
        const std::size_t from = random() % (size + 1);
        const std::size_t length = std::min<std::size_t>(random() % 6, size - from);
        const std::string inserted = randomText();
        if (length == 0 && inserted.empty()) continue;  // no edit: the caret stays
        memo.control().edit(from, length, inserted, EditKind::Typing);
        core.replace(from, length, inserted);
        expectSame("user edit");
        ASSERT_EQ(memo.buffer().caret(), core.caret());
        seen.push_back(core.wholeText());
    }
    // Undo goes back through the texts the edits made, in order.
    std::size_t back = seen.size() - 1;
    while (memo.control().canUndo()) {
        memo.control().undo();
        const auto it = std::find(seen.begin(), seen.begin() + std::ptrdiff_t(back), memo.wholeText());
        ASSERT_NE(it, seen.begin() + std::ptrdiff_t(back)) << "undo gave a text no edit made";
        back = std::size_t(it - seen.begin());
    }
    EXPECT_EQ(memo.wholeText(), start);
    while (memo.control().canRedo()) memo.control().redo();
    EXPECT_EQ(memo.wholeText(), seen.back());
}

// What textEdited tells is exactly what changed: a copy kept up to date
// from its reports alone stays equal to the text.
TEST(Memo, TextEditedTellsEveryChange) {
    TMemo memo;
    std::string copy;
    QObject::connect(&memo, &TMemo::textEdited, [&](std::size_t from, std::size_t removed, std::size_t inserted) {
        copy.replace(from, removed, memo.buffer().bytes(from, inserted));
    });
    const auto check = [&](const char* step) { ASSERT_EQ(copy, memo.wholeText()) << step; };
    memo.replaceWholeText("a\nb\n");
    check("replace whole text");
    memo.appendLine("line");
    check("append line");
    removeLineBreaks(memo);
    check("join");
    memo.control().setCaret(2, 2);
    memo.control().edit(2, 0, "xy z", EditKind::Typing);
    memo.control().edit(1, 3, "\r\n", EditKind::Typing);
    check("user edits");
    memo.control().undo();
    check("undo");
    memo.control().undo();
    check("undo again");
    memo.control().redo();
    check("redo");
    memo.selectAll();
    memo.replaceSelection("\r");
    check("replace selection");
    memo.clear();
    check("clear");
}

TEST(Memo, CtrlVPastesTheClipboardsLinesAsCrLfAndUndoes) {
    TMemo memo;
    memo.replaceWholeText("ab");
    memo.control().setCaret(1, 1);
    QApplication::clipboard()->setText(QString::fromUtf8("x\ny\rz\r\n中"));
    memo.control().paste();
    EXPECT_EQ(memo.wholeText(), "ax\r\ny\r\nz\r\n\xE4\xB8\xAD" "b");
    memo.control().undo();
    EXPECT_EQ(memo.wholeText(), "ab");
}

TEST(Memo, CutTakesTheSelectionToTheClipboard) {
    TMemo memo;
    memo.replaceWholeText("a\xE4\xB8\xAD" "b");
    memo.control().setCaret(1, 4);
    memo.control().cut();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("中"));
    EXPECT_EQ(memo.wholeText(), "ab");
    memo.control().undo();
    EXPECT_EQ(memo.wholeText(), "a\xE4\xB8\xAD" "b");
}

// A copy of a selection larger than one decoded window gives every byte.
TEST(Memo, CopyOfALargeSelectionGivesItWhole) {
    TMemo memo;
    std::string text;
    while (text.size() < (3u << 20)) text += "\xE4\xB8\xAD<b>\xFF</b>\r\n";
    memo.replaceWholeText(text);
    memo.selectAll();
    memo.copy();
    EXPECT_TRUE(QApplication::clipboard()->text() == memo.codec().toText(text));
}

// Selecting everything of a long text costs nothing until a program asks
// for the primary selection; an offer outlived by a change gives nothing.
TEST(Memo, ThePrimarySelectionIsDecodedWhenAskedFor) {
    TMemo memo;
    memo.replaceWholeText("a\xE4\xB8\xAD" "b");
    memo.control().setCaret(1, 4);
    const std::unique_ptr<QMimeData> offer(selectionOffer(memo.control()));
    EXPECT_TRUE(offer->hasText());
    EXPECT_EQ(offer->text(), QString::fromUtf8("中"));
    memo.control().edit(0, 0, "x", EditKind::Typing);
    EXPECT_EQ(offer->text(), "");
}

// The selection shows while the box has the focus, and with hideSelection
// on, only then.
TEST(Memo, HideSelectionHidesItWithoutTheFocus) {
    QWidget window;
    auto* memo = new TMemo(&window);
    auto* other = new TMemo(&window);
    memo->resize(200, 60);
    other->move(0, 80);
    test::showActive(window, QSize(200, 160));
    memo->replaceWholeText("selected");
    memo->selectAll();
    const auto drawn = [&] {
        memo->repaint();
        return memo->viewport()->grab().toImage();
    };
    const QRgb highlight = memo->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    const auto hasHighlight = [&](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == highlight) return true;
        return false;
    };
    memo->setHideSelection(true);
    memo->setFocus();
    EXPECT_TRUE(hasHighlight(drawn()));
    other->setFocus();
    const QImage unfocused = drawn();
    EXPECT_FALSE(hasHighlight(unfocused));
    memo->setHideSelection(false);
    EXPECT_NE(drawn(), unfocused);
}

TEST(BusyCursor, StaysUntilTheWindowHasDrawnTheResult) {
    struct Window : QWidget {
        bool busyWhilePainting = false;
        void paintEvent(QPaintEvent*) override { busyWhilePainting = QGuiApplication::overrideCursor() != nullptr; }
    } window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    {
        BusyCursor busy;
        window.update();
    }
    EXPECT_TRUE(window.busyWhilePainting);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The box takes what the machine has memory for; a text that size is
// refused before anything changes.
TEST(Memo, ATextBeyondTheMemoryAvailableIsRefused) {
    TMemo memo;
    memo.replaceWholeText("kept\r\n");
    EXPECT_THROW(memo.requireRoomFor(std::size_t{1} << 50), MemoCapacityError);
    EXPECT_NO_THROW(memo.requireRoomFor(std::size_t{1} << 20));
    EXPECT_EQ(memo.wholeText(), "kept\r\n");
}

TEST(Memo, LoneCrAndLfInsertedStayCharacters) {
    TMemo memo;
    memo.replaceSelection("a\nb\rc\r\nd");
    EXPECT_EQ(memo.wholeText(), "a\nb\rc\r\nd");
    ASSERT_EQ(memo.lineCount(), 2u);
    EXPECT_EQ(memo.lineAt(0), "a\nb\rc");
}

TEST(Memo, AppendLinePutsTheCaretAfterTheLine) {
    TMemo memo;
    memo.replaceWholeText("a");
    memo.appendLine("xyz");
    EXPECT_EQ(memo.buffer().caret(), 6u);  // "a", break, "xyz"
    EXPECT_EQ(memo.buffer().anchor(), 6u);
}

TEST(Memo, CtrlCCopiesTheSelectedBytesAsTheCopyButtonDoes) {
    TMemo memo;
    memo.replaceWholeText("a\xC2\xA0" "b\r\nc");  // a no-break space: Qt's own copy makes it a space
    memo.selectAll();
    memo.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("a\u00A0b\r\nc"));
}

}  // namespace
}  // namespace nobr

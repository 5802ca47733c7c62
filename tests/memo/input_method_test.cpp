#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCharFormat>

#include <string>
#include <vector>

#include "case_name.h"
#include "memo/memo.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

// One event of an input method: text being composed (with its cursor and
// an underline, as input methods send it), or text committed, possibly in
// place of units around the caret.
struct ImEvent {
    QString preedit;
    QString commit;
    int replacementStart = 0, replacementLength = 0;
    std::optional<std::pair<int, int>> selection;  // start, length in the surrounding text
};

ImEvent composing(const char* utf8) { return {QString::fromUtf8(utf8), {}, 0, 0, {}}; }
ImEvent committing(const char* utf8, int start = 0, int length = 0) {
    return {{}, QString::fromUtf8(utf8), start, length, {}};
}

void send(QWidget* target, const ImEvent& e) {
    QList<QInputMethodEvent::Attribute> attributes;
    if (!e.preedit.isEmpty()) {
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        attributes.append({QInputMethodEvent::TextFormat, 0, int(e.preedit.size()), underline});
        attributes.append({QInputMethodEvent::Cursor, int(e.preedit.size()), 1});
    }
    if (e.selection) attributes.append({QInputMethodEvent::Selection, e.selection->first, e.selection->second});
    QInputMethodEvent event(e.preedit, attributes);
    event.setCommitString(e.commit, e.replacementStart, e.replacementLength);
    QApplication::sendEvent(target, &event);
}

// Asks the box as Qt asks the widget that has the focus for an input
// method: by a query event.
QVariant asked(QWidget& box, Qt::InputMethodQuery query) {
    QInputMethodQueryEvent event(query);
    QApplication::sendEvent(&box, &event);
    return event.value(query);
}

struct ImCase {
    const char* name;
    const char* charset;
    std::string text;
    std::size_t anchor, caret;
    std::vector<ImEvent> events;
    std::string expected;
    std::size_t expectedAnchor, expectedCaret;
    bool composing;  // text is still being composed at the end
};

class MemoInputMethod : public testing::TestWithParam<ImCase> {
protected:
    MemoInputMethod() { test::showActive(memo, QSize(300, 120)); }
    QImage drawn() {
        memo.repaint();
        return memo.viewport()->grab().toImage();
    }
    TMemo memo;
};

TEST_P(MemoInputMethod, GivesTheseBytesAndCaret) {
    const ImCase& c = GetParam();
    memo.setCodePage(CodePage::fromCharset(c.charset));
    memo.replaceWholeText(c.text);
    memo.control().setCaret(c.anchor, c.caret);
    const QImage before = drawn();
    for (const ImEvent& e : c.events) send(&memo, e);
    EXPECT_EQ(memo.wholeText(), c.expected);
    EXPECT_EQ(memo.buffer().anchor(), c.expectedAnchor);
    EXPECT_EQ(memo.buffer().caret(), c.expectedCaret);
    // Text being composed is drawn, though it is not in the bytes.
    if (c.composing) {
        EXPECT_NE(drawn(), before);
    }
}

const std::string zhong = "\xE4\xB8\xAD", wen = "\xE6\x96\x87";
const std::string zhongBig5 = "\xA4\xA4", wenBig5 = "\xA4\xE5";

INSTANTIATE_TEST_SUITE_P(
    Events, MemoInputMethod,
    testing::Values(
        ImCase{"CommitGoesInAtTheCaret", "UTF-8", "ab", 1, 1, {committing("中")}, "a" + zhong + "b", 4, 4, false},
        ImCase{"PreeditIsShownButNotInTheBytes", "UTF-8", "ab", 1, 1, {composing("ㄓ")}, "ab", 1, 1, true},
        ImCase{"PreeditThenCommit", "UTF-8", "ab", 1, 1, {composing("ㄓ"), composing("ㄓㄨ"), committing("中")},
               "a" + zhong + "b", 4, 4, false},
        ImCase{"CommitReplacesTheCharacterBeforeTheCaret", "UTF-8", "ab" + zhong, 5, 5, {committing("文", -1, 1)},
               "ab" + wen, 5, 5, false},
        ImCase{"CommitReplacesUnitsAfterTheCaret", "UTF-8", "abcd", 1, 1, {committing("x", 1, 2)}, "abx", 3, 3,
               false},
        ImCase{"CommitReplacesTheSelection", "UTF-8", "abcd", 1, 3, {committing("x")}, "axd", 2, 2, false},
        ImCase{"ComposingOverASelectionRemovesIt", "UTF-8", "abcd", 3, 1, {composing("ㄓ")}, "ad", 1, 1, true},
        ImCase{"ALineBreakCommittedIsCrLf", "UTF-8", "ab", 1, 1, {committing("\n")}, "a\r\nb", 3, 3, false},
        ImCase{"SelectionSetByTheInputMethod", "UTF-8", "abcd", 0, 0, {{{}, {}, 0, 0, std::pair{1, 2}}}, "abcd",
               1, 3, false},
        ImCase{"CommitInBig5", "BIG5", "ab", 1, 1, {composing("ㄓ"), committing("中")}, "a" + zhongBig5 + "b", 3, 3,
               false},
        ImCase{"ReplacementInBig5CountsCharactersNotBytes", "BIG5", "a" + zhongBig5 + "b", 3, 3,
               {committing("文", -1, 1)}, "a" + wenBig5 + "b", 3, 3, false},
        // As a browser writes it in a form whose charset cannot hold it.
        ImCase{"ACharacterBig5CannotHoldComesInAsItsReference", "BIG5", "", 0, 0, {committing("é")}, "&#233;", 6,
               6, false}),
    caseName<ImCase>);

TEST_F(MemoInputMethod, ACommitUndoesAsOneStep) {
    memo.replaceWholeText("ab");
    memo.control().setCaret(2, 2);
    send(&memo, composing("ㄓ"));
    send(&memo, committing("中文"));
    ASSERT_EQ(memo.wholeText(), "ab" + zhong + wen);
    memo.control().undo();
    EXPECT_EQ(memo.wholeText(), "ab");
}

TEST_F(MemoInputMethod, AnswersFromAroundTheCaret) {
    memo.replaceWholeText("x\r\na" + zhong + "bc");
    memo.control().setCaret(4, 7);  // from after "a" to after 中
    EXPECT_EQ(asked(memo, Qt::ImSurroundingText).toString(), QString::fromUtf8("a中bc"));
    EXPECT_EQ(asked(memo, Qt::ImCursorPosition).toInt(), 2);
    EXPECT_EQ(asked(memo, Qt::ImAnchorPosition).toInt(), 1);
    EXPECT_EQ(asked(memo, Qt::ImCurrentSelection).toString(), QString::fromUtf8("中"));
    EXPECT_EQ(asked(memo, Qt::ImFont).value<QFont>(), memo.font());
    EXPECT_TRUE(asked(memo, Qt::ImEnabled).toBool());
    EXPECT_TRUE(Qt::InputMethodHints(asked(memo, Qt::ImHints).toInt()) & Qt::ImhMultiLine);
}

// The candidate window sits at the caret, wherever the view has scrolled.
TEST_F(MemoInputMethod, TheCursorRectangleIsTheCaret) {
    memo.replaceWholeText("first line\r\n" + std::string(5000, 'w') + "tail");
    const auto rectangleAt = [&](std::size_t caret) {
        memo.control().setCaret(caret, caret);
        return asked(memo, Qt::ImCursorRectangle).toRectF();
    };
    const QPoint viewport = memo.viewport()->pos();
    const QRectF start = rectangleAt(0);
    EXPECT_NEAR(start.left(), viewport.x() + memo.control().characterRect(0).left(), 1);
    const QRectF next = rectangleAt(1), below = rectangleAt(12), far = rectangleAt(5012);
    EXPECT_GT(next.left(), start.left());
    EXPECT_GT(below.top(), start.top());
    // At the end of a long line the view has followed: the caret is inside it.
    EXPECT_GT(far.left(), viewport.x());
    EXPECT_LT(far.right(), viewport.x() + memo.viewport()->width());
    // And the composing cursor moves it along the text being composed.
    const QRectF before = rectangleAt(5006);
    send(&memo, composing("ㄓㄨ"));
    EXPECT_GT(asked(memo, Qt::ImCursorRectangle).toRectF().left(), before.left());
}

TEST_F(MemoInputMethod, TheSurroundingTextOfAVeryLongLineIsASlice) {
    memo.appendLine(std::string(1 << 20, 'a'));
    memo.control().setCaret(1 << 19, 1 << 19);
    const QString around = asked(memo, Qt::ImSurroundingText).toString();
    EXPECT_LE(around.size(), 2048);
    EXPECT_EQ(asked(memo, Qt::ImCursorPosition).toInt(), around.size() / 2);
}

// ---- The caret's position in the whole text, which Qt's own text boxes
// give as the caret's position in their document (QTextCursor::position()):
// UTF-16 units, each line break one, never a place inside the slice of text
// around the caret that the other answers come from.

// What QPlainTextEdit answers with `before` + `after` in it and the caret
// where Qt puts it at the end of `before` (the box's CR LF read as Qt reads a
// pasted one: a paragraph break).
int qtsAbsolutePosition(const ByteCodec& codec, const std::string& before, const std::string& after) {
    QPlainTextEdit plain;
    plain.setPlainText(codec.toText(before));
    plain.moveCursor(QTextCursor::End);
    const int caret = plain.textCursor().position();
    plain.setPlainText(codec.toText(before + after));
    QTextCursor cursor = plain.textCursor();
    cursor.setPosition(caret);
    plain.setTextCursor(cursor);
    return plain.inputMethodQuery(Qt::ImAbsolutePosition).toInt();
}

struct AbsoluteCase {
    const char* name;
    const char* charset;
    std::string before, after;  // the box's bytes on either side of the caret
};

class MemoAbsolutePosition : public testing::TestWithParam<AbsoluteCase> {
protected:
    MemoAbsolutePosition() { test::showActive(memo, QSize(300, 120)); }
    // The box's answer beside Qt's, for the text and caret it holds now.
    void expectQtsAnswer() {
        const std::string text = memo.wholeText();
        const std::size_t caret = memo.buffer().caret();
        EXPECT_EQ(asked(memo, Qt::ImAbsolutePosition).toInt(),
                  qtsAbsolutePosition(memo.codec(), text.substr(0, caret), text.substr(caret)));
    }
    TMemo memo;
};

TEST_P(MemoAbsolutePosition, IsWhereQtsBoxPutsItsCaret) {
    const AbsoluteCase& c = GetParam();
    memo.setCodePage(CodePage::fromCharset(c.charset));
    memo.replaceWholeText(c.before + c.after);
    memo.control().setCaret(c.before.size(), c.before.size());
    expectQtsAnswer();
}

const std::string emoji = "\xF0\x9F\x98\x80";  // beyond the Basic Multilingual Plane: two units
const std::string longRun(100000, 'a');        // far beyond the text around the caret

INSTANTIATE_TEST_SUITE_P(
    Texts, MemoAbsolutePosition,
    testing::Values(AbsoluteCase{"AtTheStart", "UTF-8", "", "abc"},
                    AbsoluteCase{"AsciiInTheMiddle", "UTF-8", "abc", "def"},
                    AbsoluteCase{"AtTheEnd", "UTF-8", "abc", ""},
                    AbsoluteCase{"AfterChinese", "UTF-8", "a" + zhong + wen, "b"},
                    AbsoluteCase{"AfterAnEmoji", "UTF-8", "x" + emoji, "y" + emoji},
                    AbsoluteCase{"AfterCrLf", "UTF-8", "line one\r\n", "line two"},
                    AbsoluteCase{"OnTheThirdLine", "UTF-8", "a\r\n" + zhong + "\r\n" + emoji + "b", "c\r\nd"},
                    AbsoluteCase{"AtTheEndOfAnEmptyLine", "UTF-8", "a\r\n\r\n", "\r\nb"},
                    AbsoluteCase{"Big5CountsCharactersNotBytes", "BIG5", "a" + zhongBig5 + "\r\n" + wenBig5, "b"},
                    AbsoluteCase{"FarAlongALongLine", "UTF-8", "x\r\n" + longRun + zhong + emoji + longRun, "b"},
                    AbsoluteCase{"ManyLinesDown", "UTF-8", [] {
                                     std::string lines;
                                     for (int i = 0; i < 3000; ++i) lines += zhong + emoji + "line\r\n";
                                     return lines;
                                 }(),
                                 "end"}),
    caseName<AbsoluteCase>);

// Once measured, the count is kept in step with the edits before the caret
// and after it, and with a change of code page.
TEST_F(MemoAbsolutePosition, FollowsEdits) {
    memo.replaceWholeText(longRun + "\r\n" + longRun);
    memo.control().setCaret(longRun.size() + 10, longRun.size() + 10);
    expectQtsAnswer();
    memo.control().edit(5, 0, zhong + emoji + "\r\n", EditKind::Typing);  // before the caret
    expectQtsAnswer();
    memo.control().edit(memo.buffer().caret() + 3, 0, emoji, EditKind::Typing);  // after it
    expectQtsAnswer();
    memo.control().edit(0, 3, {}, EditKind::Typing);  // from the start
    expectQtsAnswer();
    memo.control().undo();
    expectQtsAnswer();
    memo.control().setCaret(2, 2);
    expectQtsAnswer();
    memo.replaceWholeText("a" + zhongBig5 + "b");
    memo.setCodePage(CodePage::fromCharset("BIG5"));
    memo.control().setCaret(3, 3);
    expectQtsAnswer();
}

// A command (a paste, a load) that brings in a new text, with no screen reader
// to tell, drops the count rather than measuring megabytes it may never be
// asked about again; the next question measures it afresh. The user's edits
// keep the count in step, screen reader or not: a question after each edit
// costs no measuring of the whole text.
TEST_F(MemoAbsolutePosition, AUsersEditKeepsTheCount) {
    memo.replaceWholeText(longRun);
    memo.control().setCaret(10, 10);
    expectQtsAnswer();
    memo.control().edit(5, 0, zhong, EditKind::Typing);
    EXPECT_TRUE(memo.control().utf16Offsets().measured());
    expectQtsAnswer();
}

// A box never shown: nothing of the accessibility has seen it.
TEST(MemoAbsolutePositionCount, ACommandDropsItUntilAskedAgain) {
    TMemo memo;
    memo.replaceWholeText("abc");
    memo.control().setCaret(2, 2);
    EXPECT_EQ(asked(memo, Qt::ImAbsolutePosition).toInt(), 2);
    ASSERT_TRUE(memo.control().utf16Offsets().measured());
    memo.replaceWholeText(longRun + zhong + "x");
    EXPECT_FALSE(memo.control().utf16Offsets().measured());
    memo.control().setCaret(longRun.size() + 3, longRun.size() + 3);
    EXPECT_EQ(asked(memo, Qt::ImAbsolutePosition).toInt(), int(longRun.size()) + 1);
}

}  // namespace
}  // namespace nobr

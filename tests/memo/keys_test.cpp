#include <gtest/gtest.h>

#include <tuple>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

#include "case_name.h"
#include "memo/memo.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

// One key as the user presses it, or text typed as a keyboard types it.
struct Key {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString typed;
};

Key key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { return {k, modifiers, {}}; }
Key typed(const char* utf8) { return {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(utf8)}; }
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Ctrl = Qt::ControlModifier;

struct KeyCase {
    const char* name;
    const char* charset;
    std::string text;
    std::size_t anchor, caret;
    std::vector<Key> keys;
    std::string expected;
    std::size_t expectedAnchor, expectedCaret;
};

// The box in a window with a button after it, shown and focused, as it is
// in the program: Tab has somewhere to go.
class MemoKeys : public testing::TestWithParam<KeyCase> {
protected:
    MemoKeys() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(memo);
        layout->addWidget(button);
        test::showActive(window, QSize(400, 300));
        memo->setFocus();
    }

    void press(const Key& k) {
        QWidget* target = QApplication::focusWidget();
        if (k.typed.isEmpty()) return QTest::keyClick(target, k.key, k.modifiers);
        for (QChar c : k.typed) QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    QWidget window;
    TMemo* memo = new TMemo;
    QPushButton* button = new QPushButton("after");
};

TEST_P(MemoKeys, GiveTheseBytesCaretAndSelection) {
    const KeyCase& c = GetParam();
    memo->setCodePage(CodePage::fromCharset(c.charset));
    memo->replaceWholeText(c.text);
    memo->control().setCaret(c.anchor, c.caret);
    for (const Key& k : c.keys) press(k);
    EXPECT_EQ(memo->wholeText(), c.expected);
    EXPECT_EQ(memo->buffer().anchor(), c.expectedAnchor);
    EXPECT_EQ(memo->buffer().caret(), c.expectedCaret);
}

// 中 is E4 B8 AD in UTF-8 and A4 A4 in Big5; 許 is B3 5C in Big5, its
// second byte a backslash; é + U+0301 is one cluster of two characters.
const std::string zhong = "\xE4\xB8\xAD";
const std::string zhongBig5 = "\xA4\xA4";
const std::string xuBig5 = "\xB3\x5C";
const std::string accented = "e\xCC\x81";
const std::string thumbsUp = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // with a skin tone: one cluster

// 🇼 and 🇹 are 94 39 95 38 and 94 39 95 35 in GB18030: a flag is two of
// them there too, paired from the start of their run.
const std::string flagW = "\x94\x39\x95\x38";
const std::string flagT = "\x94\x39\x95\x35";

INSTANTIATE_TEST_SUITE_P(
    Gb18030Flags, MemoKeys,
    testing::Values(
        KeyCase{"RightFromInsideAFlagGoesToItsEnd", "GB18030", flagW + flagT + flagT + "a", 4, 4,
                {key(Qt::Key_Right)}, flagW + flagT + flagT + "a", 8, 8},
        KeyCase{"RightPassesTheLoneIndicatorAfterAFlag", "GB18030", flagW + flagT + flagT + "a", 8, 8,
                {key(Qt::Key_Right)}, flagW + flagT + flagT + "a", 12, 12},
        KeyCase{"LeftPassesAWholeFlag", "GB18030", flagW + flagT + flagT + "a", 8, 8, {key(Qt::Key_Left)},
                flagW + flagT + flagT + "a", 0, 0},
        KeyCase{"BackspaceAfterALoneIndicatorTakesOnlyIt", "GB18030", flagW + flagT + flagT, 12, 12,
                {key(Qt::Key_Backspace)}, flagW + flagT, 8, 8},
        // A4 94 is one character: the indicator's bytes after it are none.
        KeyCase{"IndicatorBytesPairedWithALeadByteAreNoIndicator", "GB18030", "\xA4" + flagW, 5, 5,
                {key(Qt::Key_Left)}, "\xA4" + flagW, 4, 4}),
    caseName<KeyCase>);

// A Backspace that leaves a lead byte before the caret and its second byte
// after it makes them one character with the caret inside: words are then
// read from that character's end, as over the whole line. A1 A1 is the
// ideographic space, 81 30 84 32 in GB18030 the no-break space.
INSTANTIATE_TEST_SUITE_P(
    WordsFromInsideACharacter, MemoKeys,
    testing::Values(
        KeyCase{"CtrlRight", "GB18030", "\xCA \xBD\xF1\x81\x30\x84\x32" "cman", 2, 2,
                {key(Qt::Key_Backspace), key(Qt::Key_Right, Ctrl)}, "\xCA\xBD\xF1\x81\x30\x84\x32" "cman", 11, 11},
        KeyCase{"CtrlLeft", "GB18030", "<\xA1 \xA1", 3, 3, {key(Qt::Key_Backspace), key(Qt::Key_Left, Ctrl)},
                "<\xA1\xA1", 0, 0},
        KeyCase{"CtrlBackspace", "GB18030", "<\xA1 \xA1", 3, 3,
                {key(Qt::Key_Backspace), key(Qt::Key_Backspace, Ctrl)}, "\xA1", 0, 0}),
    caseName<KeyCase>);

INSTANTIATE_TEST_SUITE_P(
    Utf8, MemoKeys,
    testing::Values(
        KeyCase{"RightPassesAThreeByteCharacter", "UTF-8", "a" + zhong + "b", 1, 1, {key(Qt::Key_Right)},
                "a" + zhong + "b", 4, 4},
        KeyCase{"LeftPassesAThreeByteCharacter", "UTF-8", "a" + zhong + "b", 4, 4, {key(Qt::Key_Left)},
                "a" + zhong + "b", 1, 1},
        KeyCase{"RightPassesCrLf", "UTF-8", "a\r\nb", 1, 1, {key(Qt::Key_Right)}, "a\r\nb", 3, 3},
        KeyCase{"LeftPassesCrLf", "UTF-8", "a\r\nb", 3, 3, {key(Qt::Key_Left)}, "a\r\nb", 1, 1},
        KeyCase{"RightPassesACluster", "UTF-8", accented + "x", 0, 0, {key(Qt::Key_Right)}, accented + "x", 3, 3},
        KeyCase{"RightPassesAnEmojiWithItsModifier", "UTF-8", thumbsUp + "x", 0, 0, {key(Qt::Key_Right)},
                thumbsUp + "x", 8, 8},
        KeyCase{"LeftPassesAnEmojiWithItsModifier", "UTF-8", "x" + thumbsUp, 9, 9, {key(Qt::Key_Left)},
                "x" + thumbsUp, 1, 1},
        KeyCase{"ShiftRightSelectsWholeCharacters", "UTF-8", "a" + zhong + "b", 0, 0,
                {key(Qt::Key_Right, Shift), key(Qt::Key_Right, Shift)}, "a" + zhong + "b", 0, 4},
        KeyCase{"RightFromASelectionGoesToItsEnd", "UTF-8", "abcd", 1, 3, {key(Qt::Key_Right)}, "abcd", 3, 3},
        KeyCase{"LeftFromASelectionGoesToItsStart", "UTF-8", "abcd", 3, 1, {key(Qt::Key_Left)}, "abcd", 1, 1},
        KeyCase{"HomeAndEndOfTheLine", "UTF-8", "ab\r\ncd\r\nef", 5, 5, {key(Qt::Key_Home)}, "ab\r\ncd\r\nef", 4, 4},
        KeyCase{"EndStopsBeforeTheLineBreak", "UTF-8", "ab\r\ncd\r\nef", 4, 4, {key(Qt::Key_End)}, "ab\r\ncd\r\nef",
                6, 6},
        KeyCase{"ShiftHomeSelectsBackToTheLineStart", "UTF-8", "ab\r\ncd", 6, 6, {key(Qt::Key_Home, Shift)},
                "ab\r\ncd", 6, 4},
        KeyCase{"CtrlEndAndCtrlHome", "UTF-8", "ab\r\ncd", 1, 1, {key(Qt::Key_End, Ctrl)}, "ab\r\ncd", 6, 6},
        KeyCase{"CtrlShiftHomeSelectsToTheStart", "UTF-8", "ab\r\ncd", 5, 5, {key(Qt::Key_Home, Ctrl | Shift)},
                "ab\r\ncd", 5, 0},
        KeyCase{"CtrlRightGoesToTheNextWord", "UTF-8", "abc def ghi", 1, 1,
                {key(Qt::Key_Right, Ctrl), key(Qt::Key_Right, Ctrl)}, "abc def ghi", 8, 8},
        KeyCase{"CtrlRightEndsAtTheLineEnd", "UTF-8", "abc def\r\nx", 5, 5, {key(Qt::Key_Right, Ctrl)},
                "abc def\r\nx", 7, 7},
        KeyCase{"CtrlLeftGoesToTheWordStart", "UTF-8", "abc def ghi", 10, 10,
                {key(Qt::Key_Left, Ctrl), key(Qt::Key_Left, Ctrl)}, "abc def ghi", 4, 4},
        KeyCase{"UpAndDownKeepTheColumn", "UTF-8", "abcdef\r\nab\r\nabcdef", 5, 5,
                {key(Qt::Key_Down), key(Qt::Key_Down)}, "abcdef\r\nab\r\nabcdef", 17, 17},
        KeyCase{"AMoveAcrossSetsANewColumn", "UTF-8", "abcdef\r\nabcdef\r\nabcdef", 2, 2,
                {key(Qt::Key_Down), key(Qt::Key_Right), key(Qt::Key_Down)}, "abcdef\r\nabcdef\r\nabcdef", 19, 19},
        KeyCase{"DownGoesToTheEndOfAShorterLine", "UTF-8", "abcdef\r\nab", 5, 5, {key(Qt::Key_Down)},
                "abcdef\r\nab", 10, 10},
        // As in Qt's text boxes: Up on the first line stays, Shift+Up selects to its start.
        KeyCase{"UpOnTheFirstLineStays", "UTF-8", "abc", 2, 2, {key(Qt::Key_Up)}, "abc", 2, 2},
        KeyCase{"ShiftUpOnTheFirstLineSelectsToItsStart", "UTF-8", "abc", 2, 2, {key(Qt::Key_Up, Shift)}, "abc", 2,
                0},
        KeyCase{"ShiftDownOnTheLastLineSelectsToItsEnd", "UTF-8", "abc", 1, 1, {key(Qt::Key_Down, Shift)}, "abc", 1,
                3},
        KeyCase{"ShiftDownSelectsALine", "UTF-8", "ab\r\ncd", 0, 0, {key(Qt::Key_Down, Shift)}, "ab\r\ncd", 0, 4},
        KeyCase{"BackspaceRemovesAThreeByteCharacter", "UTF-8", "a" + zhong + "b", 4, 4, {key(Qt::Key_Backspace)},
                "ab", 1, 1},
        KeyCase{"DeleteRemovesAThreeByteCharacter", "UTF-8", "a" + zhong + "b", 1, 1, {key(Qt::Key_Delete)}, "ab",
                1, 1},
        KeyCase{"BackspaceJoinsLines", "UTF-8", "a\r\nb", 3, 3, {key(Qt::Key_Backspace)}, "ab", 1, 1},
        KeyCase{"DeleteJoinsLines", "UTF-8", "a\r\nb", 1, 1, {key(Qt::Key_Delete)}, "ab", 1, 1},
        // As in Qt's text boxes: Backspace takes an accent off its letter,
        // Delete takes the cluster.
        KeyCase{"BackspaceRemovesOneCharacterOfACluster", "UTF-8", accented, 3, 3, {key(Qt::Key_Backspace)}, "e",
                1, 1},
        KeyCase{"DeleteRemovesAWholeCluster", "UTF-8", accented + "x", 0, 0, {key(Qt::Key_Delete)}, "x", 0, 0},
        KeyCase{"BackspaceRemovesTheSelection", "UTF-8", "abcd", 3, 1, {key(Qt::Key_Backspace)}, "ad", 1, 1},
        KeyCase{"CtrlBackspaceRemovesAWord", "UTF-8", "abc def", 7, 7, {key(Qt::Key_Backspace, Ctrl)}, "abc ", 4, 4},
        KeyCase{"EnterTypesCrLf", "UTF-8", "ab", 1, 1, {key(Qt::Key_Return)}, "a\r\nb", 3, 3},
        KeyCase{"TypingReplacesTheSelection", "UTF-8", "abc", 0, 2, {typed("x")}, "xc", 1, 1},
        KeyCase{"TypingChinese", "UTF-8", "", 0, 0, {typed("中")}, zhong, 3, 3},
        KeyCase{"TabTypesNothing", "UTF-8", "ab", 1, 1, {key(Qt::Key_Tab)}, "ab", 1, 1},
        KeyCase{"UndoTakesBackAWordAtATime", "UTF-8", "", 0, 0,
                {typed("ab cd"), key(Qt::Key_Z, Ctrl)}, "ab ", 3, 3},
        KeyCase{"UndoAgainTakesBackTheWordBefore", "UTF-8", "", 0, 0,
                {typed("ab cd"), key(Qt::Key_Z, Ctrl), key(Qt::Key_Z, Ctrl)}, "", 0, 0},
        KeyCase{"RedoWithCtrlShiftZAndCtrlY", "UTF-8", "", 0, 0,
                {typed("ab cd"), key(Qt::Key_Z, Ctrl), key(Qt::Key_Z, Ctrl), key(Qt::Key_Z, Ctrl | Shift),
                 key(Qt::Key_Y, Ctrl)},
                "ab cd", 5, 5},
        // As in Qt's text boxes: the text comes back, the caret after it.
        KeyCase{"UndoOfBackspacesPutsTheCaretAfterTheSelectionsText", "UTF-8", "abcd", 1, 3,
                {key(Qt::Key_Backspace), key(Qt::Key_Z, Ctrl)}, "abcd", 3, 3},
        KeyCase{"CtrlASelectsEverything", "UTF-8", "ab\r\ncd", 1, 1, {key(Qt::Key_A, Ctrl)}, "ab\r\ncd", 0, 6}),
    caseName<KeyCase>);

INSTANTIATE_TEST_SUITE_P(
    Big5, MemoKeys,
    testing::Values(
        KeyCase{"RightPassesADoubleByteCharacter", "BIG5", "a" + zhongBig5 + "b", 1, 1, {key(Qt::Key_Right)},
                "a" + zhongBig5 + "b", 3, 3},
        KeyCase{"LeftPassesADoubleByteCharacter", "BIG5", "a" + zhongBig5 + "b", 3, 3, {key(Qt::Key_Left)},
                "a" + zhongBig5 + "b", 1, 1},
        KeyCase{"RightPassesACharacterWhoseSecondByteIsABackslash", "BIG5", xuBig5 + "b", 0, 0,
                {key(Qt::Key_Right)}, xuBig5 + "b", 2, 2},
        KeyCase{"LeftPassesACharacterWhoseSecondByteIsABackslash", "BIG5", "a" + xuBig5, 3, 3, {key(Qt::Key_Left)},
                "a" + xuBig5, 1, 1},
        // No character of the code page has CR as its second byte.
        KeyCase{"ALeadByteBeforeALineBreakIsAByteOfItsOwn", "BIG5", "\xA4\r\nb", 0, 0,
                {key(Qt::Key_Right), key(Qt::Key_Right)}, "\xA4\r\nb", 3, 3},
        // A lead byte and a possible second byte are one character, whatever
        // the code page maps them to.
        KeyCase{"RightPassesALeadAndSecondByteAsOne", "BIG5", "\x81\x40x", 0, 0, {key(Qt::Key_Right)}, "\x81\x40x", 2,
                2},
        KeyCase{"BackspaceRemovesADoubleByteCharacter", "BIG5", "a" + zhongBig5 + "b", 3, 3,
                {key(Qt::Key_Backspace)}, "ab", 1, 1},
        KeyCase{"DeleteRemovesADoubleByteCharacter", "BIG5", "a" + xuBig5 + "b", 1, 1, {key(Qt::Key_Delete)}, "ab",
                1, 1},
        KeyCase{"ShiftRightSelectsTwoCharacters", "BIG5", zhongBig5 + xuBig5 + "c", 0, 0,
                {key(Qt::Key_Right, Shift), key(Qt::Key_Right, Shift)}, zhongBig5 + xuBig5 + "c", 0, 4},
        KeyCase{"EndAndHome", "BIG5", zhongBig5 + "\r\n" + xuBig5 + "x", 4, 4, {key(Qt::Key_End)},
                zhongBig5 + "\r\n" + xuBig5 + "x", 7, 7},
        KeyCase{"TypingChineseWritesBig5", "BIG5", "", 0, 0, {typed("中")}, zhongBig5, 2, 2},
        KeyCase{"ACharacterBig5CannotHoldComesInAsItsReference", "BIG5", "a", 1, 1, {typed("é")}, "a&#233;", 7, 7},
        KeyCase{"UndoTakesBackTypedChinese", "BIG5", "a", 1, 1, {typed("中"), key(Qt::Key_Z, Ctrl)}, "a", 1, 1}),
    caseName<KeyCase>);

// "A乗B😀C" and a line break in GB18030: 乗 is 81 5C, 😀 94 39 FC 36. Every
// key from the start takes or passes whole characters.
const std::string gb18030Line = "\x41\x81\x5C\x42\x94\x39\xFC\x36\x43\r\n";
const std::string gb18030AfterA = "\x42\x94\x39\xFC\x36\x43\r\n";

INSTANTIATE_TEST_SUITE_P(
    CharsetsOfTheCLibrary, MemoKeys,
    testing::Values(
        KeyCase{"Gb18030RightRightTypes", "GB18030", gb18030Line, 11, 11,
                {key(Qt::Key_Home, Ctrl), key(Qt::Key_Right), key(Qt::Key_Right), typed("x")},
                "\x41\x81\x5Cx" + gb18030AfterA, 4, 4},
        KeyCase{"Gb18030RightRightBackspace", "GB18030", gb18030Line, 11, 11,
                {key(Qt::Key_Home, Ctrl), key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Backspace)},
                "\x41" + gb18030AfterA, 1, 1},
        KeyCase{"Gb18030RightDelete", "GB18030", gb18030Line, 11, 11,
                {key(Qt::Key_Home, Ctrl), key(Qt::Key_Right), key(Qt::Key_Delete)}, "\x41" + gb18030AfterA, 1, 1},
        KeyCase{"Gb18030DeleteFourBytes", "GB18030", gb18030Line, 3, 3, {key(Qt::Key_Right), key(Qt::Key_Delete)},
                "\x41\x81\x5C\x42\x43\r\n", 4, 4},
        KeyCase{"Gb18030LeftPassesFourBytes", "GB18030", gb18030Line, 9, 9,
                {key(Qt::Key_Left), key(Qt::Key_Left), key(Qt::Key_Left)}, gb18030Line, 3, 3},
        // 8E A2 A1 A1 is a character of CNS plane 2.
        KeyCase{"EucTwDeleteFourBytes", "EUC-TW", "a\x8E\xA2\xA1\xA1" "b", 1, 1, {key(Qt::Key_Delete)}, "ab", 1, 1},
        // Ê̄ is one character of Big5-HKSCS, 88 62, removed whole.
        KeyCase{"Big5HkscsBackspaceAComposedPair", "BIG5-HKSCS", "a\x88\x62", 3, 3, {key(Qt::Key_Backspace)}, "a", 1,
                1}),
    caseName<KeyCase>);

TEST_F(MemoKeys, ACharacterOfTwoUnitsTypedInOneKeyIsOneCharacterOfTheCodePage) {
    // An emoji, and Ê̄ (U+00CA U+0304, one character of Big5-HKSCS), as a
    // keyboard that composes them sends them: one key each.
    const std::tuple<const char*, const char*, std::string> cases[] = {
        {"GB18030", "\U0001F600", "\x94\x39\xFC\x36"}, {"BIG5-HKSCS", "\u00CA\u0304", "\x88\x62"}};
    for (const auto& [charset, text, bytes] : cases) {
        memo->setCodePage(CodePage::fromCharset(charset));
        memo->replaceWholeText("");
        QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QString::fromUtf8(text), Qt::NoModifier);
        EXPECT_EQ(memo->wholeText(), bytes) << charset;
        QTest::keyClick(memo, Qt::Key_Left);
        EXPECT_EQ(memo->buffer().caret(), 0u) << charset;
    }
}

TEST_F(MemoKeys, TabLeavesTheBox) {
    memo->replaceWholeText("ab");
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(memo->wholeText(), "ab");
}

// Ctrl+V with nothing on the clipboard keeps the selection, as Qt's boxes
// do: a paste that has nothing to put in must not delete what is selected.
TEST_F(MemoKeys, PasteWithoutTextOnTheClipboardKeepsTheSelection) {
    for (const QString& nothing : {QString(), QStringLiteral("")}) {
        QApplication::clipboard()->setText(nothing);
        memo->replaceWholeText("keep this");
        memo->control().setCaret(0, 4);
        QTest::keyClick(memo, Qt::Key_V, Ctrl);
        EXPECT_EQ(memo->wholeText(), "keep this");
        EXPECT_EQ(memo->buffer().anchor(), 0u);
        EXPECT_EQ(memo->buffer().caret(), 4u);
        EXPECT_FALSE(memo->control().canUndo());
    }
}

// A command's change is one step the user can undo and redo, as typing is.
TEST_F(MemoKeys, ACommandsChangeIsOneStepOfUndo) {
    const struct {
        const char* name;
        std::function<void(TMemo&)> command;
        std::string result;
    } commands[] = {
        {"takeText", [](TMemo& box) { box.takeText("joined\r\n"); }, "joined\r\n"},
        {"appendLine", [](TMemo& box) { box.appendLine("line"); }, "typed\r\nline"},
        {"replaceSelection", [](TMemo& box) { box.replaceSelection("\rx\n"); }, "ty\rx\n"},
    };
    for (const auto& c : commands) {
        memo->clear();
        QTest::keyClicks(memo, "typed");
        memo->control().setCaret(5, 2);
        c.command(*memo);
        EXPECT_EQ(memo->wholeText(), c.result) << c.name;
        QTest::keyClick(memo, Qt::Key_Z, Ctrl);
        EXPECT_EQ(memo->wholeText(), "typed") << c.name;
        EXPECT_EQ(memo->buffer().anchor(), 5u) << c.name;
        EXPECT_EQ(memo->buffer().caret(), 2u) << c.name;
        QTest::keyClick(memo, Qt::Key_Z, Ctrl | Shift);
        EXPECT_EQ(memo->wholeText(), c.result) << c.name;
    }
}

// Setting the text afresh, as Qt's clear and setPlainText do, leaves no
// step to undo.
TEST_F(MemoKeys, SettingTheTextAfreshClearsTheUndoHistory) {
    QTest::keyClicks(memo, "typed");
    memo->replaceWholeText("loaded");
    EXPECT_FALSE(memo->control().canUndo());
    QTest::keyClick(memo, Qt::Key_Z, Ctrl);
    EXPECT_EQ(memo->wholeText(), "loaded");
    QTest::keyClicks(memo, "typed");
    memo->clear();
    EXPECT_FALSE(memo->control().canUndo());
}

TEST_F(MemoKeys, PageDownMovesAViewfulOfLines) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line\r\n";
    memo->replaceWholeText(text);
    const std::size_t shown = memo->control().view().topLine;
    ASSERT_EQ(shown, 0u);
    QTest::keyClick(memo, Qt::Key_PageDown);
    const std::size_t line = memo->buffer().lineOf(memo->buffer().caret());
    EXPECT_GT(line, 5u);
    // As in Qt's box, the caret keeps its height on screen, which the first
    // line's top margin puts a line lower once that line has scrolled away.
    EXPECT_EQ(memo->control().view().topLine + 1, line);
    QTest::keyClick(memo, Qt::Key_PageUp);
    EXPECT_EQ(memo->buffer().caret(), 0u);
    EXPECT_EQ(memo->control().view().topLine, 0u);
    // At the end the last line stays at the bottom of the view.
    for (int i = 0; i < 20; ++i) QTest::keyClick(memo, Qt::Key_PageDown);
    EXPECT_EQ(memo->buffer().caret(), memo->buffer().byteCount());
    const QRect last = memo->control().characterRect(memo->buffer().byteCount());
    EXPECT_LE(last.bottom(), memo->viewport()->height());
    EXPECT_GT(last.bottom() + last.height(), memo->viewport()->height()) << "room left below the last line";
}

}  // namespace
}  // namespace nobr

// The text box against Qt's own: a TMemo and a QPlainTextEdit (word wrap
// off, the same font and size) get the same text and the same keys and
// clicks, and after every step hold the same text, caret and selection.
//
// Differences kept on purpose, and so never driven here:
// - Enter types CR LF, the box's line break; Shift+Enter too (Qt's box types
//   U+2028 there, which a forum would keep as an invisible character).
// - Tab moves the focus to the next control instead of typing a tab.
// - CR LF is one character, and a lone CR or LF inside a line is a mark of
//   its own where Qt's box would start a new paragraph.
// - Undo takes back typing by runs of the same kind of edit, not Qt's
//   blocks of words.
// - Flags after an emoji: Qt 6.4's box stops between the two regional
//   indicators of a flag ("😀🇹|🇼"); this box pairs them from the start of
//   their run, as Unicode does (the FlagsAfterAnEmoji row holds the box to
//   that, not to Qt).
// - A screen reader's word after a word that a space follows is the next
//   word, where Qt's box gives the same word again.
// - Every line is as high as the box's font makes it; Qt's box makes a line
//   with Chinese in it higher when the fallback font for Chinese is, so
//   pages are compared on lines without Chinese. The box also keeps its
//   margin above the first line shown when scrolled, where Qt's box lets it
//   scroll away, so once scrolled it shows a line fewer: a page from where
//   the box itself scrolled (Ctrl+End) can start from another height.
// - The undo of a command's step (a paste by the window's button, a join,
//   a load) brings back the caret and selection from before it, as its
//   redo brings back those after; Qt's box has no such commands.
// - A drag-selection held beyond the edge scrolls by the same steps at the
//   same times as Qt's box (the race in drag_test.cpp); far out, where both
//   step at every turn of the event loop, each goes as fast as its own turn
//   is: this box lays out only what is shown, so sideways along a long line
//   it goes faster, and it redraws the whole view at each step where Qt's
//   box shifts it and draws one line, so downward it goes slower.
#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>

#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "case_name.h"
#include "charset/byte_codec.h"
#include "memo/clipboard/x11/xcb_reply.h"
#include "memo/memo.h"
#include "ui/native_events.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

// The box's text as Qt's box holds it: each CR LF one line break.
QString shownAsQtDoes(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;

// One thing the user does, to both boxes; positions are Qt's (UTF-16 units
// with one per line break).
struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
struct Standard {
    QKeySequence::StandardKey key;
};
struct Type {
    const char16_t* text;
};
struct Click {
    int at;
};
struct DoubleClick {
    int at;
};
struct TripleClick {
    int at;
};
// A click with Shift held, `dx` pixels right of where the place is drawn.
struct ShiftClick {
    int at;
    int dx = 1;
};
// The left button held since the last click, the mouse moved to `at`
// (`dx` pixels right of where that place is drawn).
struct DragTo {
    int at;
    int dx = 1;
};
using Action = std::variant<Press, Standard, Type, Click, DoubleClick, TripleClick, ShiftClick, DragTo>;

struct Step {
    Action action;
    // What the box should then show, with '|' at the caret and [ ] around
    // the selection; empty: only that it matches Qt's box.
    const char16_t* shows = u"";
};

struct Row {
    std::string name;
    const char* charset;
    const char16_t* text;  // '\n' between lines
    int anchor, caret;  // kEnd: the end of the text
    std::vector<Step> steps;
    // Set for the rows where Qt's box is wrong: the box is held to `shows`
    // alone.
    bool qtIsWrong = false;
};

constexpr int kEnd = -1;

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

using test::q;

// Under X both boxes copy to the one X clipboard, each taking it at the time
// of the key or click the copy came from: the box through the program's own
// owner, at the last key's or button's time; Qt's box at the time of the
// last event Qt's connection read. The test's keys and clicks are synthetic
// and carry no time, so before each step both are given the server's time
// now, as a real key gives its time to both: a property of the window is
// changed (Qt takes the time of that change), and a key at that time is
// handed to the filters that Qt hands every event it reads.
class ServerTime final : public QAbstractNativeEventFilter {
public:
    explicit ServerTime(QWidget& window) : window_(xcb_window_t(window.winId())) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) connection_ = x11->connection();
        if (!connection_) return;
        static constexpr char kName[] = "NOBR_TEST_TIME";
        const XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof kName - 1, kName), nullptr));
        stamp_ = reply ? reply->atom : xcb_atom_t{XCB_NONE};
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ServerTime() override {
        if (connection_) QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    ServerTime(const ServerTime&) = delete;
    ServerTime& operator=(const ServerTime&) = delete;

    void share() {
        if (!connection_ || stamp_ == XCB_NONE) return;
        time_ = XCB_CURRENT_TIME;
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, stamp_, XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(connection_);
        QElapsedTimer waited;
        waited.start();
        while (time_ == XCB_CURRENT_TIME && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_NE(time_, XCB_CURRENT_TIME) << "the window's property change never came";
        test::pressKeyAt(time_);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && change->window == window_ &&
            change->atom == stamp_)
            time_ = change->time;
        return false;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_;
    xcb_atom_t stamp_ = XCB_NONE;
    xcb_timestamp_t time_ = XCB_CURRENT_TIME;
};

// A text with its caret and selection drawn in, as `Step::shows` has them.
QString drawn(const QString& text, int anchor, int caret) {
    QString out = text;
    if (anchor == caret) return out.insert(caret, u'|');
    const int start = std::min(anchor, caret), end = std::max(anchor, caret);
    out.insert(end, caret == end ? u"|]" : u"]");
    out.insert(start, caret == start ? u"[|" : u"[");
    return out;
}

class QtTextBox : public testing::Test {
protected:
    QtTextBox() {
        // The same font and viewport size in both, as two boxes of a form.
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(memo);
        layout->addWidget(plain);
        plain->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setFixedSize(360, 240);
        plain->setFixedSize(360, 240);
        test::showActive(window);
        serverTime = std::make_unique<ServerTime>(window);
    }

    void load(const Row& row) {
        // Each row pastes what it copied itself, or this: text every code
        // page here holds, whatever rows ran before.
        serverTime->share();
        QApplication::clipboard()->setText(QStringLiteral("<td>剪貼 clip</td>"));
        memo->setCodePage(CodePage::fromCharset(row.charset));
        const ByteCodec& codec = memo->codec();
        memo->replaceWholeText(codec.fromUserText(q(row.text)));
        plain->setPlainText(q(row.text));
        const auto place = [&](int at) { return at == kEnd ? int(q(row.text).size()) : at; };
        memo->control().setCaret(byteAt(place(row.anchor)), byteAt(place(row.caret)));
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(place(row.anchor));
        cursor.setPosition(place(row.caret), QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    }

    // Qt's position `at` as a byte offset of the box, and back.
    std::size_t byteAt(int at) const { return memo->codec().fromUserText(memoText().left(at)).size(); }
    int positionOf(std::size_t offset) const {
        return int(shownAsQtDoes(memo->codec().toText(memo->wholeText().substr(0, offset))).size());
    }
    QString memoText() const { return shownAsQtDoes(memo->codec().toText(memo->wholeText())); }
    QString memoShows() const {
        return drawn(memoText(), positionOf(memo->buffer().anchor()), positionOf(memo->buffer().caret()));
    }
    QString plainShows() const {
        // The raw text: toPlainText() would turn no-break spaces into spaces.
        const QTextCursor cursor = plain->textCursor();
        const QString text = plain->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
        return drawn(text, cursor.anchor(), cursor.position());
    }
    // Where the caret and the anchor are, by line and column, in each box.
    std::string places() const {
        const auto place = [](const QString& text, int at) {
            const int line = int(text.left(at).count(u'\n'));
            return std::to_string(line) + ":" + std::to_string(at - (text.lastIndexOf(u'\n', at - 1) + 1));
        };
        const QTextCursor cursor = plain->textCursor();
        const QString text = plain->toPlainText();
        const QString mine = memoText();
        return "box caret " + place(mine, positionOf(memo->buffer().caret())) + " anchor " +
               place(mine, positionOf(memo->buffer().anchor())) + ", Qt's caret " + place(text, cursor.position()) +
               " anchor " + place(text, cursor.anchor());
    }

    // Where the place `at` is drawn in each box, `dx` pixels right of it.
    QPoint memoPoint(int at, int dx = 1) const {
        const QRect cell = memo->control().characterRect(byteAt(at));
        return {cell.left() + dx, cell.center().y()};
    }
    QPoint plainPoint(int at, int dx = 1) const {
        QTextCursor cursor(plain->document());
        cursor.setPosition(at);
        const QRect caret = plain->cursorRect(cursor);
        return {caret.center().x() + dx, caret.center().y()};
    }

    // Whether the platform binds the keys of `action` (a standard key may
    // have none here).
    static bool bound(const Action& action) {
        const Standard* standard = std::get_if<Standard>(&action);
        return !standard || !QKeySequence::keyBindings(standard->key).isEmpty();
    }

    void run(const Action& action) {
        for (const bool toQt : {false, true}) {
            serverTime->share();
            QWidget* target = toQt ? static_cast<QWidget*>(plain) : memo;
            QWidget* surface = toQt ? plain->viewport() : memo->viewport();
            const auto point = [&](int at, int dx = 1) { return toQt ? plainPoint(at, dx) : memoPoint(at, dx); };
            std::visit(
                [&](const auto& a) {
                    using A = std::decay_t<decltype(a)>;
                    if constexpr (std::is_same_v<A, Press>) {
                        QTest::keyClick(target, a.key, a.modifiers);
                    } else if constexpr (std::is_same_v<A, Standard>) {
                        const QKeyCombination keys = QKeySequence::keyBindings(a.key).front()[0];
                        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
                    } else if constexpr (std::is_same_v<A, Type>) {
                        for (QChar c : q(a.text))
                            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
                    } else if constexpr (std::is_same_v<A, Click>) {
                        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, point(a.at));
                    } else if constexpr (std::is_same_v<A, DoubleClick>) {
                        QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, point(a.at));
                    } else if constexpr (std::is_same_v<A, TripleClick>) {
                        QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, point(a.at));
                        QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, point(a.at));
                    } else if constexpr (std::is_same_v<A, ShiftClick>) {
                        QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, point(a.at, a.dx));
                    } else if constexpr (std::is_same_v<A, DragTo>) {
                        const QPoint to = point(a.at, a.dx);
                        QMouseEvent move(QEvent::MouseMove, to, surface->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                                         Qt::NoModifier);
                        QApplication::sendEvent(surface, &move);
                    }
                },
                action);
        }
    }

    QWidget window;
    TMemo* memo = new TMemo;
    QPlainTextEdit* plain = new QPlainTextEdit;
    std::unique_ptr<ServerTime> serverTime;
};

class QtTextBoxSteps : public QtTextBox, public testing::WithParamInterface<Row> {};

TEST_P(QtTextBoxSteps, DoesWhatQtsBoxDoes) {
    const Row& row = GetParam();
    load(row);
    ASSERT_EQ(memoShows(), plainShows()) << "the same start";
    if (std::none_of(row.steps.begin(), row.steps.end(), [](const Step& step) { return bound(step.action); }))
        GTEST_SKIP() << "this platform binds none of these keys";
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
        const Step& step = row.steps[i];
        if (!bound(step.action)) continue;
        run(step.action);
        if (!row.qtIsWrong) {
            ASSERT_EQ(memoShows(), plainShows()) << "after step " << i + 1 << ": " << places();
        }
        if (*step.shows) {
            ASSERT_EQ(memoShows(), q(step.shows)) << "after step " << i + 1;
        }
    }
    QTest::mouseRelease(memo->viewport(), Qt::LeftButton);
    QTest::mouseRelease(plain->viewport(), Qt::LeftButton);
}

const Press CtrlRight{Qt::Key_Right, Ctrl};
const Press CtrlLeft{Qt::Key_Left, Ctrl};
const Press ShiftCtrlRight{Qt::Key_Right, Ctrl | Shift};
const Press ShiftCtrlLeft{Qt::Key_Left, Ctrl | Shift};
const Press CtrlBackspace{Qt::Key_Backspace, Ctrl};
const Press CtrlDelete{Qt::Key_Delete, Ctrl};

constexpr const char16_t* kTable = u"<td>姓名</td><td>電話號碼</td>";
constexpr const char16_t* kMixed = u"alpha beta 中文 gamma";
// HTML of a table with Chinese, Latin, punctuation, an emoji, a flag and
// combining marks, on three lines.
constexpr const char16_t* kPage =
    u"<tr><td>姓名</td><td>王小明, Ming</td></tr>\n<p>Hello 中文字 world! 😀 🇹🇼 cafe\u0301 (ok)</p>\n"
    u"<a href=\"x.html?a=1&b=2\">下一頁</a>";

INSTANTIATE_TEST_SUITE_P(
    Words, QtTextBoxSteps,
    testing::Values(
        Row{"CtrlRightThroughATableRow", "UTF-8", kTable, 0, 0,
            {{CtrlRight, u"<|td>姓名</td><td>電話號碼</td>"},
             {CtrlRight, u"<td|>姓名</td><td>電話號碼</td>"},
             {CtrlRight, u"<td>|姓名</td><td>電話號碼</td>"},
             {CtrlRight, u"<td>姓名|</td><td>電話號碼</td>"},
             {CtrlRight, u"<td>姓名</|td><td>電話號碼</td>"},
             {CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlRight},
             {CtrlRight, u"<td>姓名</td><td>電話號碼</td|>"}, {CtrlRight}, {CtrlRight}}},
        Row{"CtrlLeftThroughATableRow", "UTF-8", kTable, kEnd, kEnd,
            {{CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlLeft, u"<td>姓名</td><td>|電話號碼</td>"}, {CtrlLeft}, {CtrlLeft},
             {CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlLeft}}},
        Row{"CtrlRightThroughATableRowInBig5", "Big5", kTable, 0, 0,
            {{CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlRight, u"<td>姓名|</td><td>電話號碼</td>"}, {CtrlRight},
             {CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlRight, u"<td>姓名</td><td>電話號碼|</td>"},
             {CtrlRight}}},
        Row{"CtrlRightOverChineseAndLatin", "UTF-8", kMixed, 0, 0,
            {{CtrlRight, u"alpha |beta 中文 gamma"},
             {CtrlRight, u"alpha beta |中文 gamma"},
             {CtrlRight, u"alpha beta 中文 |gamma"},
             {CtrlRight, u"alpha beta 中文 gamma|"}}},
        Row{"ShiftCtrlArrowsSelectByWords", "UTF-8", kMixed, 6, 6,
            {{ShiftCtrlRight, u"alpha [beta |]中文 gamma"}, {ShiftCtrlRight}, {ShiftCtrlLeft}, {ShiftCtrlLeft},
             {ShiftCtrlLeft, u"[|alpha ]beta 中文 gamma"}}},
        Row{"CtrlBackspaceTwiceFromTheEnd", "UTF-8", kMixed, 0, 0,
            {{Press{Qt::Key_End}}, {CtrlBackspace}, {CtrlBackspace, u"alpha beta |"}}},
        Row{"CtrlDeleteTakesTheWordNotTheComma", "UTF-8", u"alpha beta, gamma", 0, 0,
            {{CtrlRight}, {CtrlDelete, u"alpha |, gamma"}, {CtrlDelete}, {CtrlDelete}}},
        Row{"CtrlBackspaceInBig5", "Big5", u"<td>王小明</td>", kEnd, kEnd,
            {{CtrlBackspace}, {CtrlBackspace}, {CtrlBackspace, u"<td>王小明|"}, {CtrlBackspace}, {CtrlBackspace}}},
        Row{"WordsAcrossAPage", "UTF-8", kPage, 0, 0,
            std::vector<Step>(64, Step{CtrlRight})},
        Row{"WordsBackAcrossAPage", "UTF-8", kPage, kEnd, kEnd, std::vector<Step>(64, Step{CtrlLeft})},
        Row{"IdeographicAndNoBreakSpacesAreWhiteSpace", "UTF-8", u"中文\u3000字詞\u00a0x  y", 0, 0,
            {{CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlLeft}, {CtrlLeft}}},
        Row{"CtrlRightAndLeftCrossLines", "UTF-8", u"ab\ncd", 2, 2, {{CtrlRight}, {CtrlLeft}, {CtrlLeft}}}),
    caseName<Row>);

INSTANTIATE_TEST_SUITE_P(
    Clicks, QtTextBoxSteps,
    testing::Values(
        Row{"DoubleClickSelectsAChineseWord", "UTF-8", u"<td>電話號碼</td>", 0, 0,
            {{DoubleClick{5}, u"<td>[電話號碼|]</td>"}}},
        Row{"DoubleClickSelectsAChineseWordInBig5", "Big5", u"<td>電話號碼</td>", 0, 0,
            {{DoubleClick{6}, u"<td>[電話號碼|]</td>"}}},
        Row{"DoubleClickOnTagMarks", "UTF-8", kTable, 0, 0,
            {{DoubleClick{1}, u"<[td|]>姓名</td><td>電話號碼</td>"}, {DoubleClick{3}}, {DoubleClick{7}},
             {DoubleClick{0}}, {DoubleClick{23}}}},
        Row{"DoubleClickBetweenSpaces", "UTF-8", u"alpha  beta, gamma ", 0, 0,
            {{DoubleClick{6}, u"[alpha|]  beta, gamma "}, {DoubleClick{11}}, {DoubleClick{19}}, {DoubleClick{12}}}},
        Row{"DoubleClickOnAnEmojiAndAccents", "UTF-8", kPage, 0, 0,
            {{DoubleClick{70}}, {DoubleClick{73}}, {DoubleClick{80}}, {DoubleClick{44}}, {DoubleClick{110}}}},
        Row{"DragAfterADoubleClickGoesByWords", "UTF-8", u"alpha beta gamma delta", 0, 0,
            {{DoubleClick{7}, u"alpha [beta|] gamma delta"},
             {DragTo{13}, u"alpha [beta |]gamma delta"},
             {DragTo{15}, u"alpha [beta gamma|] delta"},
             {DragTo{8}, u"alpha [beta|] gamma delta"},
             {DragTo{1}, u"[|alpha beta] gamma delta"}}},
        Row{"DragAfterADoubleClickOverChinese", "UTF-8", kTable, 0, 0,
            {{DoubleClick{5}}, {DragTo{17}}, {DragTo{16}}, {DragTo{2}}}},
        Row{"TripleClickSelectsTheLineWithItsBreak", "UTF-8", u"ab cd\nef gh\nij", 0, 0,
            {{TripleClick{7}, u"ab cd\n[ef gh\n|]ij"}}},
        Row{"TripleClickOnTheLastLine", "UTF-8", u"ab cd\nef gh\nij", 0, 0, {{TripleClick{13}, u"ab cd\nef gh\n[ij|]"}}},
        Row{"DragAfterATripleClickGoesByLines", "Big5", u"<td>甲</td>\n<td>乙 丙</td>\n<td>丁</td>\n末", 0, 0,
            {{TripleClick{14}},
             {DragTo{27}, u"<td>甲</td>\n[<td>乙 丙</td>\n<td>丁</td>\n|]末"},
             {DragTo{2}, u"[|<td>甲</td>\n<td>乙 丙</td>\n]<td>丁</td>\n末"},
             {DragTo{16}}}},
        Row{"AClickAfterATripleClickPlacesTheCaret", "UTF-8", u"ab cd\nef gh", 0, 0,
            {{TripleClick{7}}, {Click{2}, u"ab| cd\nef gh"}}}),
    caseName<Row>);

INSTANTIATE_TEST_SUITE_P(
    Characters, QtTextBoxSteps,
    testing::Values(
        Row{"ArrowsOverClustersEmojiAndFlags", "UTF-8", kPage, 40, 40,
            std::vector<Step>(60, Step{Press{Qt::Key_Right}})},
        Row{"ArrowsBackOverClusters", "UTF-8", kPage, 96, 96, std::vector<Step>(60, Step{Press{Qt::Key_Left}})},
        Row{"FlagsAfterAnEmoji", "UTF-8", u"😀🇹🇼", 6, 6,
            {{Press{Qt::Key_Left}, u"😀|🇹🇼"}, {Press{Qt::Key_Right}, u"😀🇹🇼|"}, {Press{Qt::Key_Backspace}, u"😀🇹|"}},
            true},
        Row{"TypingChineseOverASelection", "Big5", kTable, 4, 6,
            {{Type{u"王五"}, u"<td>王五|</td><td>電話號碼</td>"}, {Press{Qt::Key_Backspace}}, {ShiftCtrlLeft}}}),
    caseName<Row>);

// Lines whose first letter is Hebrew or Arabic run right to left: there
// Right goes toward the line's start on screen, as do Ctrl+Right and
// Shift+Right, and a run of Latin inside is crossed the same way.
constexpr const char16_t* kHebrew = u"שלום עולם abc";
constexpr const char16_t* kArabic = u"مرحبا بالعالم 123 abc, سلام";
constexpr const char16_t* kBothWays = u"abc def\nשלום עולם abc\nxyz";
const Press Right{Qt::Key_Right}, Left{Qt::Key_Left};
const Press ShiftRight{Qt::Key_Right, Shift}, ShiftLeft{Qt::Key_Left, Shift};

INSTANTIATE_TEST_SUITE_P(
    RightToLeft, QtTextBoxSteps,
    testing::Values(
        Row{"RightStaysAtTheStartOfAHebrewLine", "UTF-8", kHebrew, 0, 0,
            {{Press{Qt::Key_Home}}, {Right, u"|שלום עולם abc"}, {Right}, {Right},
             {Left, u"ש|לום עולם abc"}, {Left}, {Right, u"ש|לום עולם abc"}}},
        Row{"LeftRunsThroughAHebrewLine", "UTF-8", kHebrew, 0, 0, std::vector<Step>(15, Step{Left})},
        Row{"RightRunsBackThroughAHebrewLine", "UTF-8", kHebrew, kEnd, kEnd, std::vector<Step>(15, Step{Right})},
        Row{"CtrlArrowsOnAnArabicLine", "UTF-8", kArabic, 0, 0,
            {{CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlRight},
             {CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlRight}}},
        Row{"ShiftArrowsSelectOnAHebrewLine", "UTF-8", kHebrew, 4, 4,
            {{ShiftLeft}, {ShiftLeft}, {ShiftRight}, {ShiftRight}, {ShiftRight}, {ShiftCtrlLeft}, {ShiftCtrlLeft},
             {ShiftCtrlRight}}},
        Row{"ArrowsFromASelectionOnAnArabicLine", "UTF-8", kArabic, 2, 8, {{Right}, {ShiftLeft}, {ShiftLeft}, {Left}}},
        Row{"ArrowsAcrossLinesOfBothDirections", "UTF-8", kBothWays, 7, 7,
            {{Right}, {Right}, {Left}, {Left}, {Left}, {Press{Qt::Key_Down}}, {Press{Qt::Key_End}}, {Left},
             {Right}, {Right}, {CtrlLeft}, {CtrlLeft}, {CtrlRight}}},
        Row{"ArrowsOverAHebrewRunInALatinLine", "UTF-8", u"abc שלום עולם def", 0, 0,
            std::vector<Step>(18, Step{Right})}),
    caseName<Row>);

// Shift+click after a double click extends the selection by words, the
// word double-clicked kept whole; after a triple click by lines. A plain
// click in between ends that.
constexpr const char16_t* kCells = u"<table><tr><td>電話號碼</td><td>姓名 abc</td></tr></table>";

INSTANTIATE_TEST_SUITE_P(
    ShiftClicks, QtTextBoxSteps,
    testing::Values(
        Row{"ShiftClickAfterADoubleClickReachesTheWordsEnd", "UTF-8", kCells, 0, 0,
            {{DoubleClick{16}, u"<table><tr><td>[電話號碼|]</td><td>姓名 abc</td></tr></table>"},
             {ShiftClick{33}, u"<table><tr><td>[電話號碼</td><td>姓名 abc|]</td></tr></table>"}}},
        Row{"ShiftClickBackKeepsTheDoubleClickedWord", "UTF-8", kCells, 0, 0,
            {{DoubleClick{32}}, {ShiftClick{16}}, {ShiftClick{17}}, {ShiftClick{29}}}},
        Row{"ShiftClickAfterADoubleClickOverSpaceAndTags", "UTF-8", kCells, 0, 0,
            {{DoubleClick{28}}, {ShiftClick{30}}, {ShiftClick{2}}, {ShiftClick{40}}, {ShiftClick{36, -1}}}},
        Row{"ShiftClickAfterATripleClickGoesByLines", "UTF-8", u"ab cd\nef gh\nij kl", 0, 0,
            {{TripleClick{7}},
             {ShiftClick{14}, u"ab cd\n[ef gh\nij kl|]"},
             {ShiftClick{1}, u"[|ab cd\nef gh\n]ij kl"}}},
        Row{"AClickEndsTheWordsOfADoubleClick", "UTF-8", kCells, 0, 0,
            {{DoubleClick{16}},
             {Click{2}},
             {ShiftClick{33}, u"<t[able><tr><td>電話號碼</td><td>姓名 ab|]c</td></tr></table>"}}}),
    caseName<Row>);

// Where undo and redo leave the caret: after the text brought back, with
// nothing selected.
INSTANTIATE_TEST_SUITE_P(
    Undo, QtTextBoxSteps,
    testing::Values(
        Row{"UndoTypingOverADoubleClickedWord", "UTF-8", kCells, 0, 0,
            {{DoubleClick{16}},
             {Type{u"Q"}},
             {Standard{QKeySequence::Undo}, u"<table><tr><td>電話號碼|</td><td>姓名 abc</td></tr></table>"},
             {Standard{QKeySequence::Redo}}, {Standard{QKeySequence::Undo}}}},
        Row{"UndoTypingOverABackwardSelection", "Big5", kCells, 19, 15,
            {{Type{u"Q"}}, {Standard{QKeySequence::Undo}}, {Standard{QKeySequence::Redo}}}},
        Row{"UndoCtrlKPutsTheCaretAfterTheText", "UTF-8", kCells, 20, 20,
            {{Standard{QKeySequence::DeleteEndOfLine}}, {Standard{QKeySequence::Undo}}, {Standard{QKeySequence::Redo}},
             {Standard{QKeySequence::Undo}}}},
        Row{"UndoDeleteAndCtrlBackspace", "UTF-8", kCells, 30, 30,
            {{Press{Qt::Key_Delete}}, {Standard{QKeySequence::Undo}}, {CtrlBackspace}, {Standard{QKeySequence::Undo}},
             {Standard{QKeySequence::Redo}}}},
        Row{"UndoBackspaceOverASelection", "UTF-8", kCells, 29, 15,
            {{Press{Qt::Key_Backspace}},
             {Standard{QKeySequence::Undo}, u"<table><tr><td>電話號碼</td><td>姓|名 abc</td></tr></table>"},
             {Standard{QKeySequence::Redo}}}},
        Row{"UndoACutSelection", "UTF-8", kCells, 31, 34,
            {{Standard{QKeySequence::Cut}}, {Standard{QKeySequence::Undo}}, {Standard{QKeySequence::Redo}},
             {Standard{QKeySequence::Undo}}}},
        Row{"UndoAPasteOverASelection", "Big5", kCells, 28, 30,
            {{Standard{QKeySequence::Copy}}, {ShiftCtrlRight}, {Standard{QKeySequence::Paste}},
             {Standard{QKeySequence::Undo}}, {Standard{QKeySequence::Redo}}}},
        Row{"UndoTypingOverEverything", "UTF-8", kCells, 0, 0,
            {{Standard{QKeySequence::SelectAll}}, {Type{u"x"}}, {Standard{QKeySequence::Undo}},
             {Standard{QKeySequence::Redo}}, {Standard{QKeySequence::Undo}}}},
        Row{"UndoALineBreak", "UTF-8", u"ab cd", 2, 2,
            {{Press{Qt::Key_Return}}, {Standard{QKeySequence::Undo}, u"ab| cd"}, {Standard{QKeySequence::Redo}}}}),
    caseName<Row>);

// Words longer than the few hundred bytes the box decodes at first around
// the caret: the box looks further until the word ends.
std::vector<Row> longWordRows() {
    static const QString text = [] {
        QString run;
        const QString characters = QStringLiteral("電話號碼姓名中文字");
        for (int i = 0; i < 700; ++i) run += characters[i % characters.size()];
        return "<td>" + run + "</td> " + QString(500, u'x') + " end";
    }();
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    return {
        Row{"CtrlArrowsOverALongChineseRun", "UTF-8", units, 0, 0,
            {{CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlRight}, {CtrlLeft}, {CtrlLeft}, {CtrlLeft},
             {CtrlLeft}}},
        Row{"CtrlArrowsOverALongChineseRunInBig5", "Big5", units, kEnd, kEnd,
            {{CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlLeft}, {CtrlRight}}},
        Row{"DoubleClickInALongRun", "UTF-8", units, 0, 0, {{DoubleClick{6}}, {DoubleClick{712}}}},
        Row{"CtrlBackspaceOverALongRun", "UTF-8", units, 704, 704, {{CtrlBackspace}, {CtrlDelete}, {CtrlDelete}}},
    };
}

INSTANTIATE_TEST_SUITE_P(LongWords, QtTextBoxSteps, testing::ValuesIn(longWordRows()), caseName<Row>);

// Every standard key Qt's box honours, pressed as this platform binds it
// (the first of its keys); a key the platform leaves unbound is skipped.
std::vector<Step> standardKeySteps(std::initializer_list<QKeySequence::StandardKey> keys) {
    std::vector<Step> steps;
    for (QKeySequence::StandardKey key : keys) steps.push_back({Standard{key}});
    return steps;
}

// A caret in the middle of the second of three lines, and a selection.
constexpr const char16_t* kLines = u"<td>第一行 one</td>\n<td>第二行, two words</td>\n<td>第三 three</td>";
// Three lines that start with Hebrew or Arabic, each with a run of Latin.
constexpr const char16_t* kRightToLeftLines = u"שורה ראשונה, one\nمرحبا بالعالم two words\nשלישי three";

std::vector<Row> standardKeyRows() {
    using K = QKeySequence;
    const std::pair<const char*, K::StandardKey> keys[] = {
        {"MoveToNextChar", K::MoveToNextChar}, {"MoveToPreviousChar", K::MoveToPreviousChar},
        {"MoveToNextWord", K::MoveToNextWord}, {"MoveToPreviousWord", K::MoveToPreviousWord},
        {"MoveToNextLine", K::MoveToNextLine}, {"MoveToPreviousLine", K::MoveToPreviousLine},
        {"MoveToStartOfLine", K::MoveToStartOfLine}, {"MoveToEndOfLine", K::MoveToEndOfLine},
        {"MoveToStartOfBlock", K::MoveToStartOfBlock}, {"MoveToEndOfBlock", K::MoveToEndOfBlock},
        {"MoveToStartOfDocument", K::MoveToStartOfDocument}, {"MoveToEndOfDocument", K::MoveToEndOfDocument},
        {"SelectNextChar", K::SelectNextChar}, {"SelectPreviousChar", K::SelectPreviousChar},
        {"SelectNextWord", K::SelectNextWord}, {"SelectPreviousWord", K::SelectPreviousWord},
        {"SelectNextLine", K::SelectNextLine}, {"SelectPreviousLine", K::SelectPreviousLine},
        {"SelectStartOfLine", K::SelectStartOfLine}, {"SelectEndOfLine", K::SelectEndOfLine},
        {"SelectStartOfBlock", K::SelectStartOfBlock}, {"SelectEndOfBlock", K::SelectEndOfBlock},
        {"SelectStartOfDocument", K::SelectStartOfDocument}, {"SelectEndOfDocument", K::SelectEndOfDocument},
        {"SelectAll", K::SelectAll}, {"Delete", K::Delete}, {"Backspace", K::Backspace},
        {"DeleteStartOfWord", K::DeleteStartOfWord}, {"DeleteEndOfWord", K::DeleteEndOfWord},
        {"DeleteEndOfLine", K::DeleteEndOfLine}, {"Cut", K::Cut}, {"Undo", K::Undo}, {"Redo", K::Redo},
        {"Paste", K::Paste}, {"Copy", K::Copy}, {"MoveToNextPage", K::MoveToNextPage},
        {"MoveToPreviousPage", K::MoveToPreviousPage}, {"SelectNextPage", K::SelectNextPage},
        {"SelectPreviousPage", K::SelectPreviousPage},
        // Bound on some desktops, and left alone by Qt's box: so by this one.
        {"DeleteCompleteLine", K::DeleteCompleteLine}, {"Deselect", K::Deselect},
    };
    std::vector<Row> rows;
    for (const auto& [name, key] : keys) {
        // Twice from a caret, then once from a selection and once from the
        // end of a line.
        std::vector<Step> steps = standardKeySteps({key, key});
        rows.push_back({std::string(name) + "FromTheCaret", "UTF-8", kLines, 23, 23, steps});
        rows.push_back({std::string(name) + "FromASelection", "Big5", kLines, 20, 27, standardKeySteps({key})});
        rows.push_back({std::string(name) + "AtALineEnd", "UTF-8", kLines, 16, 16, standardKeySteps({key})});
        // The same on lines that run right to left.
        rows.push_back({std::string(name) + "OnARightToLeftLine", "UTF-8", kRightToLeftLines, 23, 23, steps});
        rows.push_back({std::string(name) + "FromASelectionRightToLeft", "UTF-8", kRightToLeftLines, 20, 27,
                        standardKeySteps({key})});
        rows.push_back(
            {std::string(name) + "AtARightToLeftLineEnd", "UTF-8", kRightToLeftLines, 16, 16, standardKeySteps({key})});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(StandardKeys, QtTextBoxSteps, testing::ValuesIn(standardKeyRows()), caseName<Row>);

// Ctrl+K as X11's text boxes bind it, wherever the platform binds it so.
TEST_F(QtTextBox, DeleteEndOfLineIsCtrlKOnX11) {
    if (!QKeySequence::keyBindings(QKeySequence::DeleteEndOfLine).contains(QKeySequence(Qt::CTRL | Qt::Key_K)))
        GTEST_SKIP() << "this platform binds no Ctrl+K";
    load({"", "UTF-8", kLines, 23, 23, {}});
    run(Press{Qt::Key_K, Ctrl});
    EXPECT_EQ(memoShows(), plainShows());
    EXPECT_EQ(memoShows(), q(u"<td>第一行 one</td>\n<td>第二|\n<td>第三 three</td>"));
}

// Where the text starts, and where the caret is drawn, in each box: the same
// room between frame and text, also when the box was set up before it was
// first shown, as the window sets it up and a file named on the command
// line comes in.
TEST(QtTextBoxMargin, TheTextStartsWhereQtsDoes) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* memo = new TMemo;
    auto* plain = new QPlainTextEdit;
    plain->setLineWrapMode(QPlainTextEdit::NoWrap);
    // As the window sets up its box before showing it.
    memo->setCodePage(CodePage::fromCharset("UTF-8"));
    memo->replaceWholeText("abc");
    plain->setPlainText(QStringLiteral("abc"));
    memo->control().setCaret(0, 0);
    layout->addWidget(memo);
    layout->addWidget(plain);
    memo->setFixedSize(360, 240);
    plain->setFixedSize(360, 240);
    test::showActive(window);
    const auto plainLeft = [&](int at) {
        QTextCursor cursor(plain->document());
        cursor.setPosition(at);
        return plain->cursorRect(cursor).left();
    };
    EXPECT_EQ(memo->mapTo(&window, memo->control().characterRect(0).topLeft()).x() - memo->mapTo(&window, QPoint()).x(),
              plain->mapTo(&window, QPoint(plainLeft(0), 0)).x() - plain->mapTo(&window, QPoint()).x());
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("xyz"));
    plain->setFocus();
    QTest::keyClicks(plain, QStringLiteral("xyz"));
    EXPECT_EQ(memo->control().characterRect(3).left(), plainLeft(3));
    EXPECT_EQ(memo->control().characterRect(0).left(), plainLeft(0));
}

// The mouse wheel, plain and with Shift or Ctrl, moves each box's view
// alike: down by lines, with Shift or Ctrl by a page; on a single line down
// not at all.
struct WheelTurn {
    std::string name;
    int lines;                 // of the text
    int lineLength;            // characters of each
    QPoint delta;              // of each turn
    Qt::KeyboardModifiers modifiers;
    int turns;
};

void PrintTo(const WheelTurn& row, std::ostream* out) { *out << row.name; }

class QtTextBoxWheel : public QtTextBox, public testing::WithParamInterface<WheelTurn> {};

TEST_P(QtTextBoxWheel, MovesTheViewAsQtsBoxDoes) {
    const WheelTurn& row = GetParam();
    QString text;
    for (int i = 0; i < row.lines; ++i) text += (i ? "\n" : "") + QString(row.lineLength, QChar(u'a' + i % 26));
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    load({row.name, "UTF-8", units, 0, 0, {}});
    for (int turn = 0; turn < row.turns; ++turn) {
        for (QAbstractScrollArea* box : std::initializer_list<QAbstractScrollArea*>{memo, plain}) {
            const QPointF where(box->viewport()->rect().center());
            QWheelEvent event(where, box->viewport()->mapToGlobal(where), QPoint(), row.delta, Qt::NoButton,
                              row.modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box->viewport(), &event);
        }
        EXPECT_EQ(int(memo->control().view().topLine), plain->verticalScrollBar()->value()) << "after turn " << turn + 1;
        EXPECT_EQ(int(memo->control().view().scrollX), plain->horizontalScrollBar()->value()) << "after turn " << turn + 1;
    }
    EXPECT_EQ(memoShows(), plainShows());
}

INSTANTIATE_TEST_SUITE_P(
    Turns, QtTextBoxWheel,
    testing::Values(WheelTurn{"DownSeveralLines", 90, 20, {0, -120}, Qt::NoModifier, 3},
                    WheelTurn{"ShiftDownSeveralLines", 90, 20, {0, -120}, Qt::ShiftModifier, 3},
                    WheelTurn{"ShiftDownSeveralWideLines", 90, 400, {0, -120}, Qt::ShiftModifier, 2},
                    WheelTurn{"ShiftUpFromTheTop", 90, 400, {0, 120}, Qt::ShiftModifier, 1},
                    WheelTurn{"AcrossSeveralWideLines", 90, 400, {-120, 0}, Qt::NoModifier, 2},
                    WheelTurn{"ShiftAcrossSeveralWideLines", 90, 400, {-120, 0}, Qt::ShiftModifier, 2},
                    WheelTurn{"CtrlDownSeveralLines", 90, 20, {0, -120}, Qt::ControlModifier, 2},
                    WheelTurn{"ShiftDownOneWideLine", 1, 400, {0, -120}, Qt::ShiftModifier, 2},
                    WheelTurn{"DownOneWideLine", 1, 400, {0, -120}, Qt::NoModifier, 2}),
    caseName<WheelTurn>);

// A screen reader's word at an offset: the word a double-click there
// selects, in both boxes.
struct ScreenReaderWord {
    std::string name;
    const char* charset;
    const char16_t* text;
    int offset;
    const char16_t* word;  // what both say; empty: only that they agree
};

void PrintTo(const ScreenReaderWord& row, std::ostream* out) { *out << row.name; }

class QtTextBoxScreenReader : public QtTextBox, public testing::WithParamInterface<ScreenReaderWord> {
protected:
    // (word, start, end) as the box tells a screen reader.
    static std::tuple<QString, int, int> wordAt(QObject* box, int offset) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
        if (!accessible || !accessible->textInterface()) return {QStringLiteral("no text for screen readers"), -1, -1};
        int start = -1, end = -1;
        const QString word = accessible->textInterface()->textAtOffset(offset, QAccessible::WordBoundary, &start, &end);
        return {word, start, end};
    }
};

TEST_P(QtTextBoxScreenReader, HearsTheWordQtsBoxGives) {
    const ScreenReaderWord& row = GetParam();
    load({row.name, row.charset, row.text, 0, 0, {}});
    const auto mine = wordAt(memo, row.offset), qts = wordAt(plain, row.offset);
    EXPECT_EQ(std::get<0>(mine), std::get<0>(qts));
    EXPECT_EQ(std::get<1>(mine), std::get<1>(qts));
    EXPECT_EQ(std::get<2>(mine), std::get<2>(qts));
    if (*row.word) {
        EXPECT_EQ(std::get<0>(mine), q(row.word));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Words, QtTextBoxScreenReader,
    testing::Values(ScreenReaderWord{"ChineseInATag", "UTF-8", u"<tr><td>姓名</td>", 8, u"姓名"},
                    ScreenReaderWord{"ChineseBetweenSpaces", "UTF-8", u"Hello 中文字 world", 7, u"中文字"},
                    ScreenReaderWord{"ChineseInBig5", "Big5", u"<tr><td>姓名</td>", 9, u"姓名"},
                    ScreenReaderWord{"TagMarks", "UTF-8", u"<tr><td>姓名</td>", 10, u"</"},
                    ScreenReaderWord{"ASpaceGivesTheWordBefore", "UTF-8", u"Hello 中文字 world", 5, u"Hello"},
                    ScreenReaderWord{"LastWordAtTheEnd", "UTF-8", u"ab cd", 5, u"cd"},
                    ScreenReaderWord{"NothingAfterAClosingMark", "UTF-8", u"ab cd>", 6, u""},
                    ScreenReaderWord{"EmojiAndFlag", "UTF-8", u"ok 😀🇹🇼 done", 4, u""},
                    ScreenReaderWord{"SecondLine", "Big5", u"<td>甲</td>\n<td>電話號碼</td>", 17, u"電話號碼"}),
    caseName<ScreenReaderWord>);

std::vector<Row> pageRows() {
    static const QString lines = [] {
        QString text;
        for (int i = 0; i < 90; ++i) text += QString("<td>row %1</td>\n").arg(i);
        return text + "end";
    }();
    const auto* text = reinterpret_cast<const char16_t*>(lines.utf16());
    const Press down{Qt::Key_PageDown}, up{Qt::Key_PageUp}, shiftDown{Qt::Key_PageDown, Shift};
    return {
        Row{"PageDownFromTheTop", "UTF-8", text, 2, 2, {{down}, {down}, {down}, {up}, {up}, {up}, {up}}},
        Row{"PageDownToTheEnd", "Big5", text, 0, 0, std::vector<Step>(12, Step{down})},
        Row{"PageUpFromTheEnd", "UTF-8", text, 0, 0,
            {{down}, {down}, {down}, {down}, {down}, {down}, {down}, {up}, {up}, {up}, {up}, {up}, {up}, {up}}},
        Row{"ShiftPageDownSelects", "UTF-8", text, 5, 5, {{shiftDown}, {shiftDown}, {Press{Qt::Key_PageUp, Shift}}}},
    };
}

INSTANTIATE_TEST_SUITE_P(Pages, QtTextBoxSteps, testing::ValuesIn(pageRows()), caseName<Row>);

}  // namespace
}  // namespace nobr

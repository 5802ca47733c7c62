#include "memo/accessibility/accessible.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <QTest>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "case_name.h"
#include "memo/accessibility/accessibility_factory.h"
#include "memo/accessibility/screen_reader_text.h"
#include "memo/memo.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

const CodePage kBig5 = CodePage::fromCharset("BIG5");

using test::q;

struct Heard {
    QAccessible::Event type;
    int position;
    QString text;
    friend bool operator==(const Heard&, const Heard&) = default;
};

void PrintTo(const Heard& heard, std::ostream* out) {
    *out << "{event " << int(heard.type) << " at " << heard.position << " \"" << heard.text.toStdString() << "\"}";
}

// What screen readers are told about the watched box: its text changes and
// caret moves, through Qt's own delivery of accessibility events.
class Listener {
public:
    static QObject*& watched() {
        static QObject* object = nullptr;
        return object;
    }
    static std::vector<Heard>& heard() {
        static std::vector<Heard> events;
        return events;
    }
    static void update(QAccessibleEvent* event) {
        if (event->object() != watched()) return;
        switch (event->type()) {
        case QAccessible::TextInserted: {
            const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            heard().push_back({event->type(), inserted->changePosition(), inserted->textInserted()});
            break;
        }
        case QAccessible::TextRemoved: {
            const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            heard().push_back({event->type(), removed->changePosition(), removed->textRemoved()});
            break;
        }
        case QAccessible::TextUpdated: {
            const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
            heard().push_back({event->type(), updated->changePosition(),
                               updated->textRemoved() + updated->textInserted()});
            break;
        }
        case QAccessible::TextCaretMoved:
            heard().push_back({event->type(), static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(), {}});
            break;
        case QAccessible::TextSelectionChanged: {
            const auto* selected = static_cast<QAccessibleTextSelectionEvent*>(event);
            heard().push_back({event->type(), selected->selectionStart(),
                               QString::number(selected->selectionEnd())});
            break;
        }
        default: break;
        }
    }
};

// As when a screen reader runs: Qt's accessibility is active (the platform
// says so, as it does when a screen reader connects), and its events reach the
// listener instead of the platform.
class MemoAccessibleTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        installMemoAccessibility();
        QAccessible::installUpdateHandler(&Listener::update);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    }
    static void TearDownTestSuite() {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
    }

    void SetUp() override {
        Listener::watched() = &memo;
        Listener::heard().clear();
        memo.resize(400, 200);
    }
    void TearDown() override { Listener::watched() = nullptr; }

    // Sets the box's text; the screen reader's interface is asked for only
    // then, as a screen reader would find the box with its text.
    void setText(const CodePage& page, const std::string& bytes) {
        memo.setCodePage(page);
        memo.replaceWholeText(bytes);
        accessible = QAccessible::queryAccessibleInterface(&memo);
        ASSERT_NE(accessible, nullptr);
        text = accessible->textInterface();
        editable = accessible->editableTextInterface();
        ASSERT_NE(text, nullptr);
        ASSERT_NE(editable, nullptr);
        QCoreApplication::processEvents();
        Listener::heard().clear();
    }
    QString whole() const { return text->text(0, text->characterCount()); }

    TMemo memo;
    QAccessibleInterface* accessible = nullptr;
    QAccessibleTextInterface* text = nullptr;
    QAccessibleEditableTextInterface* editable = nullptr;
};

TEST_F(MemoAccessibleTest, IsAnEditableMultiLineText) {
    setText(CodePage::utf8(), "x");
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    const QAccessible::State state = accessible->state();
    EXPECT_TRUE(state.editable);
    EXPECT_TRUE(state.multiLine);
    EXPECT_TRUE(state.focusable);
    EXPECT_FALSE(state.readOnly);
}

struct ReadCase {
    std::string name;
    CodePage page;
    std::string bytes;
    std::size_t anchor, caret;  // bytes
    QString read;
    int cursor;  // units
    int selectionStart, selectionEnd;  // units; 0, 0 for none
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class MemoRead : public MemoAccessibleTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(MemoRead, TextCaretAndSelection) {
    const ReadCase& c = GetParam();
    setText(c.page, c.bytes);
    memo.control().setCaret(c.anchor, c.caret);
    EXPECT_EQ(text->characterCount(), c.read.size());
    EXPECT_EQ(whole(), c.read);
    EXPECT_EQ(text->cursorPosition(), c.cursor);
    EXPECT_EQ(text->selectionCount(), c.selectionStart == c.selectionEnd ? 0 : 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, c.selectionStart);
    EXPECT_EQ(end, c.selectionEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MemoRead,
    testing::Values(
        ReadCase{"Utf8Caret", CodePage::utf8(), "a\xE4\xB8\xAD\r\nb", 4, 4, q(u"a\u4E2D\nb"), 2, 0, 0},
        ReadCase{"Utf8AfterLineBreak", CodePage::utf8(), "a\xE4\xB8\xAD\r\nb", 6, 6, q(u"a\u4E2D\nb"), 3, 0, 0},
        ReadCase{"Utf8SelectionBackwards", CodePage::utf8(), "a\xE4\xB8\xAD\r\nb", 7, 1, q(u"a\u4E2D\nb"), 1, 1, 4},
        ReadCase{"Big5Caret", kBig5, "\xA4\xA4\xA4\xE5x", 4, 4, q(u"\u4E2D\u6587x"), 2, 0, 0},
        ReadCase{"Big5Selection", kBig5, "\xA4\xA4\xA4\xE5x", 2, 5, q(u"\u4E2D\u6587x"), 3, 1, 3}),
    caseName<ReadCase>);

struct PieceCase {
    std::string name;
    CodePage page;
    std::string bytes;
    int offset;
    QAccessible::TextBoundaryType boundary;
    TextWhere where;
    QString piece;
    int start, end;
};

void PrintTo(const PieceCase& c, std::ostream* out) { *out << c.name; }

class MemoPieces : public MemoAccessibleTest, public testing::WithParamInterface<PieceCase> {};

TEST_P(MemoPieces, AroundAnOffset) {
    const PieceCase& c = GetParam();
    setText(c.page, c.bytes);
    int start = -2, end = -2;
    QString piece;
    switch (c.where) {
    case TextWhere::Before: piece = text->textBeforeOffset(c.offset, c.boundary, &start, &end); break;
    case TextWhere::At: piece = text->textAtOffset(c.offset, c.boundary, &start, &end); break;
    case TextWhere::After: piece = text->textAfterOffset(c.offset, c.boundary, &start, &end); break;
    }
    EXPECT_EQ(piece, c.piece);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
}

// "<td>中文 text</td>" CR LF "next line" in both code pages.
const std::string kUtf8Lines = "<td>\xE4\xB8\xAD\xE6\x96\x87 text</td>\r\nnext line";
const std::string kBig5Lines = "<td>\xA4\xA4\xA4\xE5 text</td>\r\nnext line";

INSTANTIATE_TEST_SUITE_P(
    Boxes, MemoPieces,
    testing::Values(
        PieceCase{"CharAt", CodePage::utf8(), kUtf8Lines, 4, QAccessible::CharBoundary, TextWhere::At, q(u"\u4E2D"), 4, 5},
        PieceCase{"CharAfter", kBig5, kBig5Lines, 4, QAccessible::CharBoundary, TextWhere::After, q(u"\u6587"), 5, 6},
        PieceCase{"CharBefore", kBig5, kBig5Lines, 4, QAccessible::CharBoundary, TextWhere::Before, q(u">"), 3, 4},
        PieceCase{"NoCharAtTheEnd", CodePage::utf8(), kUtf8Lines, 26, QAccessible::CharBoundary, TextWhere::At, q(u""), -1, -1},
        PieceCase{"WordAt", kBig5, kBig5Lines, 8, QAccessible::WordBoundary, TextWhere::At, q(u"text"), 7, 11},
        PieceCase{"WordAfter", CodePage::utf8(), kUtf8Lines, 7, QAccessible::WordBoundary, TextWhere::After, q(u"</"), 11, 13},
        PieceCase{"LineAtWithItsBreak", kBig5, kBig5Lines, 3, QAccessible::LineBoundary, TextWhere::At,
                  q(u"<td>\u4E2D\u6587 text</td>\n"), 0, 17},
        PieceCase{"LineAfter", CodePage::utf8(), kUtf8Lines, 3, QAccessible::LineBoundary, TextWhere::After,
                  q(u"next line"), 17, 26},
        PieceCase{"LineBefore", kBig5, kBig5Lines, 20, QAccessible::LineBoundary, TextWhere::Before,
                  q(u"<td>\u4E2D\u6587 text</td>\n"), 0, 17},
        PieceCase{"NoLineBeforeTheFirst", kBig5, kBig5Lines, 2, QAccessible::LineBoundary, TextWhere::Before, q(u""), -1, -1},
        PieceCase{"LastLineAtTheEnd", CodePage::utf8(), kUtf8Lines, -1, QAccessible::LineBoundary, TextWhere::At,
                  q(u"next line"), 17, 26}),
    caseName<PieceCase>);

// The tool's own product, one line of a megabyte: a screen reader reading it
// line by line gets rows of a bounded length that follow each other without
// gap or overlap from its start to its end.
TEST_F(MemoAccessibleTest, LongLineIsReadInBoundedRows) {
    std::string line;
    while (line.size() < (1u << 20)) line += "<td>\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80</td>";
    setText(CodePage::utf8(), line + "\r\nend");
    const int count = text->characterCount();
    int at = 0, rows = 0;
    while (at < count) {
        int start = -1, end = -1;
        const QString row = at == 0 ? text->textAtOffset(0, QAccessible::LineBoundary, &start, &end)
                                    : text->textAfterOffset(at - 1, QAccessible::LineBoundary, &start, &end);
        ASSERT_EQ(start, at);
        ASSERT_GT(end, start);
        ASSERT_LE(row.size(), 1025) << "1024 units, or one more to end at a character's end";
        ASSERT_EQ(row.size(), end - start);
        ASSERT_FALSE(start > 0 && text->text(start - 1, start).front().isHighSurrogate())
            << "a row never splits a surrogate pair";
        at = end;
        ++rows;
    }
    EXPECT_EQ(at, count);
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(count - 1, QAccessible::LineBoundary, &start, &end), q(u"end"));
    EXPECT_GE(rows, count / 1025);
}

// The longest answer, lowered so that a short text is longer than one.
constexpr int kLoweredLongest = 10;

enum class Question { Range, WholeAsOnePiece, Line };

struct LongAnswerCase {
    std::string name;
    CodePage page;
    std::string bytes;
    Question question;
    int from, to;  // the range asked for (-1: to the end), or the offset asked about
    QString answer;
    int start, end;  // where a piece says it lies
};

void PrintTo(const LongAnswerCase& c, std::ostream* out) { *out << c.name; }

class MemoLongAnswer : public MemoAccessibleTest, public testing::WithParamInterface<LongAnswerCase> {};

// A screen reader asking for more than one answer carries gets that much from
// where it asked, never the half of a surrogate pair at its end.
TEST_P(MemoLongAnswer, CarriesAtMostTheLongestFromTheStartAsked) {
    const LongAnswerCase& c = GetParam();
    setText(c.page, c.bytes);
    static_cast<MemoAccessible*>(accessible)->setLongestAnswer(kLoweredLongest);
    ASSERT_GT(text->characterCount(), kLoweredLongest);
    int start = -2, end = -2;
    QString answer;
    switch (c.question) {
    case Question::Range:
        // As the bus asks for "to the end": up to the count.
        answer = text->text(c.from, c.to == -1 ? text->characterCount() : c.to);
        start = c.start, end = c.end;
        break;
    case Question::WholeAsOnePiece: answer = text->textAtOffset(c.from, QAccessible::NoBoundary, &start, &end); break;
    case Question::Line: answer = text->textAtOffset(c.from, QAccessible::LineBoundary, &start, &end); break;
    }
    EXPECT_LE(answer.size(), kLoweredLongest);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
}

// Four lines of 12 units: "<p>", 中, a surrogate pair, 文, "</p>" and the
// line break read as one "\n".
const std::string kPairLines =
    "<p>\xE4\xB8\xAD\xF0\x9F\x98\x80\xE6\x96\x87</p>\r\n<i>\xE4\xB8\xAD\xF0\x9F\x98\x80\xE6\x96\x87</i>\r\n"
    "<b>\xE4\xB8\xAD\xF0\x9F\x98\x80\xE6\x96\x87</b>\r\n<u>\xE4\xB8\xAD\xF0\x9F\x98\x80\xE6\x96\x87</u>\r\n";

INSTANTIATE_TEST_SUITE_P(
    Boxes, MemoLongAnswer,
    testing::Values(
        LongAnswerCase{"WholeText", CodePage::utf8(), kPairLines, Question::Range, 0, -1,
                       q(u"<p>\u4E2D\U0001F600\u6587</p"), 0, 0},
        LongAnswerCase{"FromTheMiddle", CodePage::utf8(), kPairLines, Question::Range, 24, -1,
                       q(u"<b>\u4E2D\U0001F600\u6587</b"), 0, 0},
        LongAnswerCase{"EndsBeforeAPairItWouldCut", CodePage::utf8(), kPairLines, Question::Range, 7, 40,
                       q(u"</p>\n<i>\u4E2D"), 0, 0},
        LongAnswerCase{"ShortRangeWhole", CodePage::utf8(), kPairLines, Question::Range, 3, 7,
                       q(u"\u4E2D\U0001F600\u6587"), 0, 0},
        LongAnswerCase{"Big5WholeText", kBig5, kBig5Lines, Question::Range, 0, -1, q(u"<td>\u4E2D\u6587 tex"), 0, 0},
        LongAnswerCase{"WholeTextAsOnePiece", CodePage::utf8(), kPairLines, Question::WholeAsOnePiece, 30, 0,
                       q(u"<p>\u4E2D\U0001F600\u6587</p"), 0, 10},
        LongAnswerCase{"LineLongerThanAnAnswer", CodePage::utf8(), kPairLines, Question::Line, 40, 0,
                       q(u"<u>\u4E2D\U0001F600\u6587</u"), 36, 46}),
    caseName<LongAnswerCase>);

// A figure of this process from /proc/self/status, in bytes.
std::optional<std::size_t> processFigure(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
    }
    return std::nullopt;
}

// How far the resident memory's peak rose above what was resident before
// `work`, or nothing where the kernel does not let its peak be reset.
template <typename Work>
std::optional<std::size_t> peakRiseDuring(Work work) {
    const std::optional<std::size_t> before = processFigure("VmRSS");
    if (!before || !(std::ofstream("/proc/self/clear_refs") << "5" << std::flush)) {
        work();
        return std::nullopt;
    }
    work();
    const std::optional<std::size_t> peak = processFigure("VmHWM");
    if (!peak) return std::nullopt;
    return *peak > *before ? *peak - *before : 0;
}

// "<td>中</td>", ten units in twelve bytes, as many times as `units` needs.
std::string cellsOf(std::int64_t units) {
    std::string bytes;
    bytes.reserve(std::size_t(units / 10 + 1) * 12);
    for (std::int64_t at = 0; at < units; at += 10) bytes += "<td>\xE4\xB8\xAD</td>";
    return bytes;
}
const QString kCell = q(u"<td>\u4E2D</td>");

// The real limit: a screen reader asking for the whole of a box of more than
// 16 Mi units gets the first 16 Mi, decoded straight into the answer.
TEST_F(MemoAccessibleTest, WholeOfALargeBoxIsTheLongestAnswer) {
    constexpr std::int64_t kLongest = Utf16Offsets::kLongestAnswer;
    setText(CodePage::utf8(), cellsOf(kLongest + (1 << 20)));
    const int count = text->characterCount();  // measured before the answer
    ASSERT_GT(count, kLongest);
    QString answer;
    const std::optional<std::size_t> rise = peakRiseDuring([&] { answer = text->text(0, count); });
    ASSERT_EQ(answer.size(), kLongest);
    EXPECT_EQ(answer.left(2 * kCell.size()), kCell + kCell);
    EXPECT_EQ(answer.right(4), kCell.mid(int((kLongest - 4) % 10), 4));
    EXPECT_LE(accessible->text(QAccessible::Value).size(), kLongest) << "the value is no way round the limit";
    const std::size_t answerBytes = std::size_t(kLongest) * sizeof(char16_t);
    if (rise) {
        std::cout << "answering 16 Mi units (" << answerBytes / 1024 << " KiB): resident peak rose by "
                  << *rise / 1024 << " KiB, " << double(*rise) / double(answerBytes) << " times the answer\n";
        EXPECT_LE(*rise, 2 * answerBytes);
    } else {
        std::cout << "the resident peak cannot be reset here: answering's memory not measured\n";
    }
}

// Lets the address space grow by only `headroom` while it lives, as when
// memory runs out.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t headroom) {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = rlim_t(processFigure("VmSize").value_or(0) + headroom);
        malloc_trim(0);  // the heap's free top is no room for the answer
        applied_ = setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    bool applied() const { return applied_; }

private:
    rlimit saved_{};
    bool applied_ = false;
};

// Memory runs out while the answer is built: the screen reader hears nothing,
// the program goes on, and the next question is answered. Each question runs
// in a fresh process of its own, whose heap holds no free block as large as
// the answer that would let it be built all the same.
TEST_F(MemoAccessibleTest, AnswerThatFindsNoMemoryIsEmpty) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr std::int64_t kUnits = 8 << 20;  // an answer of 16 MiB
    setText(CodePage::utf8(), cellsOf(kUnits));
    const int count = text->characterCount();
    const std::vector<std::pair<const char*, std::function<QString()>>> questions = {
        {"the whole text", [&] { return text->text(0, count); }},
        {"the whole text as one piece", [&] {
             int start = 0, end = 0;
             return text->textAtOffset(0, QAccessible::NoBoundary, &start, &end);
         }},
    };
    for (const auto& [name, ask] : questions) {
        EXPECT_EXIT(
            {
                QString answer = q(u"unasked");
                {
                    AddressSpaceLimit limit(4 << 20);
                    if (!limit.applied()) {
                        std::cerr << "the address space cannot be limited";
                        std::_Exit(2);
                    }
                    answer = ask();
                }
                std::cerr << (answer.isEmpty() ? "unanswered" : "answered " + std::to_string(answer.size()));
                const bool goesOn = text->characterCount() == count && text->text(0, kCell.size()) == kCell;
                std::cerr << (goesOn ? ", then answered again" : ", then no longer answered");
                std::_Exit(answer.isEmpty() && goesOn ? 0 : 1);
            },
            testing::ExitedWithCode(0), "unanswered, then answered again")
            << name;
    }
}

struct EditCase {
    std::string name;
    CodePage page;
    std::string before;
    int start, end;  // units
    QString inserted;
    std::string after;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class MemoEditedByScreenReader : public MemoAccessibleTest, public testing::WithParamInterface<EditCase> {};

// A screen reader's edits change the bytes as typing would, and are undone as
// typing is.
TEST_P(MemoEditedByScreenReader, ChangesTheBytesUndoably) {
    const EditCase& c = GetParam();
    setText(c.page, c.before);
    if (c.inserted.isEmpty()) editable->deleteText(c.start, c.end);
    else if (c.start == c.end) editable->insertText(c.start, c.inserted);
    else editable->replaceText(c.start, c.end, c.inserted);
    QCoreApplication::processEvents();
    EXPECT_EQ(memo.wholeText(), c.after);
    memo.control().undo();
    EXPECT_EQ(memo.wholeText(), c.before);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MemoEditedByScreenReader,
    testing::Values(
        EditCase{"Utf8Insert", CodePage::utf8(), "a\xE4\xB8\xAD" "b", 2, 2, q(u"\u6587"), "a\xE4\xB8\xAD\xE6\x96\x87" "b"},
        EditCase{"Big5Insert", kBig5, "a\xA4\xA4" "b", 2, 2, q(u"\u6587"), "a\xA4\xA4\xA4\xE5" "b"},
        EditCase{"Big5Delete", kBig5, "a\xA4\xA4\xA4\xE5" "b", 1, 3, q(u""), "ab"},
        EditCase{"LineBreakBecomesCrLf", kBig5, "ab", 1, 1, q(u"\n"), "a\r\nb"},
        EditCase{"Utf8Replace", CodePage::utf8(), "a\r\nb", 1, 2, q(u"\u4E2D"), "a\xE4\xB8\xAD" "b"}),
    caseName<EditCase>);

TEST_F(MemoAccessibleTest, ScreenReaderMovesTheCaretAndSelection) {
    setText(kBig5, "\xA4\xA4\xA4\xE5x");
    text->setCursorPosition(1);
    EXPECT_EQ(memo.buffer().caret(), 2u);
    EXPECT_EQ(memo.buffer().anchor(), 2u);
    text->setSelection(0, 2, 1);
    EXPECT_EQ(memo.buffer().anchor(), 4u);
    EXPECT_EQ(memo.buffer().caret(), 2u);
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
}

// Each character a screen reader asks about is where the box draws it: the
// point in the middle of its rectangle is that character's offset.
TEST_F(MemoAccessibleTest, CharacterRectanglesAndPointsAgree) {
    memo.show();
    setText(kBig5, "ab\xA4\xA4\xA4\xE5\r\n<td>x");
    for (int offset : {0, 2, 3, 5, 8}) {
        const QRect rect = text->characterRect(offset);
        ASSERT_FALSE(rect.isEmpty()) << offset;
        EXPECT_EQ(text->offsetAtPoint(rect.center()), offset) << offset;
    }
    EXPECT_EQ(text->offsetAtPoint(memo.viewport()->mapToGlobal(QPoint(-5, -5))), -1);
}

// A keystroke is announced as what it typed or removed, never as the text:
// in a line of a megabyte a screen reader hears one character.
TEST_F(MemoAccessibleTest, TypingAnnouncesOnlyWhatChanged) {
    setText(CodePage::utf8(), std::string(1u << 20, 'a') + "\xE4\xB8\xAD");
    const int end = text->characterCount();
    memo.control().setCaret(memo.buffer().byteCount(), memo.buffer().byteCount());
    Listener::heard().clear();

    QTest::keyClicks(&memo, "x");
    QTest::keyClick(&memo, Qt::Key_Left);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    const std::vector<Heard> expected = {
        {QAccessible::TextInserted, end, q(u"x")},
        {QAccessible::TextCaretMoved, end + 1, {}},
        {QAccessible::TextCaretMoved, end, {}},
        {QAccessible::TextRemoved, end - 1, q(u"\u4E2D")},
        {QAccessible::TextCaretMoved, end - 1, {}},
    };
    EXPECT_EQ(Listener::heard(), expected);
}

TEST_F(MemoAccessibleTest, Big5TypingAnnouncesTheCharacter) {
    setText(kBig5, "<td></td>");
    memo.control().setCaret(4, 4);
    Listener::heard().clear();
    QTest::sendKeyEvent(QTest::Click, &memo, Qt::Key_unknown, q(u"\u4E2D"), Qt::NoModifier);
    EXPECT_EQ(memo.wholeText(), "<td>\xA4\xA4</td>");
    QTest::keyClick(&memo, Qt::Key_Backspace);
    const std::vector<Heard> expected = {
        {QAccessible::TextInserted, 4, q(u"\u4E2D")},
        {QAccessible::TextCaretMoved, 5, {}},
        {QAccessible::TextRemoved, 4, q(u"\u4E2D")},
        {QAccessible::TextCaretMoved, 4, {}},
    };
    EXPECT_EQ(Listener::heard(), expected);
}

TEST_F(MemoAccessibleTest, SelectionChangesAreAnnounced) {
    setText(CodePage::utf8(), "ab\xE4\xB8\xAD" "c");
    memo.control().setCaret(0, 0);
    Listener::heard().clear();
    QTest::keyClick(&memo, Qt::Key_Right, Qt::ShiftModifier);
    memo.control().setCaret(1, 1);
    const std::vector<Heard> expected = {
        {QAccessible::TextCaretMoved, 1, {}},
        {QAccessible::TextSelectionChanged, 0, q(u"1")},
        {QAccessible::TextCaretMoved, 1, {}},
        {QAccessible::TextSelectionChanged, 1, q(u"1")},
    };
    EXPECT_EQ(Listener::heard(), expected);
}

}  // namespace
}  // namespace nobr

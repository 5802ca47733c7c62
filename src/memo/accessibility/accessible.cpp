#include "memo/accessibility/accessible.h"

#include <QWidget>

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

#include "charset/byte_codec.h"
#include "memo/accessibility/screen_reader_text.h"
#include "memo/memo_interface.h"
#include "memo/model/decoded_range.h"
#include "text/line_breaks.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

// The most text one change event carries. A screen reader speaks what was
// typed or removed; a command that replaces megabytes is announced by its
// start, and one that wants the rest reads it from the text, rather than the
// bus carrying a copy of megabytes.
constexpr std::int64_t kLongestAnnounced = 64 * 1024;
// Bytes kept on each side of the caret and the selection before each change,
// so that a removal (Backspace, Delete, a replaced selection, an input
// method's replacement) is announced with the text it removed.
constexpr std::size_t kKeptAroundCaret = 256;

int toInt(std::int64_t units) { return int(std::clamp<std::int64_t>(units, INT_MIN, INT_MAX)); }

QString textForScreenReaders(const ByteCodec& codec, std::string_view bytes) {
    QString text = codec.toText(bytes);
    makeScreenReaderText(text);
    return text;
}

}  // namespace

MemoAccessible::MemoAccessible(MemoInterface& memo)
    : QAccessibleWidget(memo.widget(), QAccessible::EditableText), memo_(&memo), offsets_(memo.utf16Offsets()) {
    editedConnection_ =
        memo.onTextEdited(memo.widget(), [this](std::size_t from, std::size_t removed, std::size_t inserted) {
            act([&] { textEdited(from, removed, inserted); });
        });
    caretConnection_ = memo.onCaretMoved(memo.widget(), [this] { act([this] { caretMoved(); }); });
    const TextBuffer& buffer = memo.buffer();
    announcedSelectionStart_ = buffer.selectionStart();
    announcedSelectionEnd_ = buffer.selectionEnd();
    keepBytesAroundCaret();
}

MemoAccessible::~MemoAccessible() {
    QObject::disconnect(editedConnection_);
    QObject::disconnect(caretConnection_);
}

template <typename Answer, typename Question>
Answer MemoAccessible::answer(Answer unanswered, Question question) const {
    try {
        return question();
    } catch (const std::bad_alloc&) {
        offsets_.forget();
        return unanswered;
    }
}

template <typename Action>
void MemoAccessible::act(Action action) {
    try {
        action();
    } catch (const std::bad_alloc&) {
        offsets_.forget();
        aroundCaret_.clear();
        aroundCaretStart_ = 0;
    }
}

void* MemoAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MemoAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
}

int MemoAccessible::childCount() const { return 0; }

QAccessibleInterface* MemoAccessible::child(int index) const {
    Q_UNUSED(index);
    return nullptr;
}

int MemoAccessible::indexOfChild(const QAccessibleInterface* child) const {
    Q_UNUSED(child);
    return -1;
}

QAccessibleInterface* MemoAccessible::childAt(int x, int y) const {
    Q_UNUSED(x);
    Q_UNUSED(y);
    return nullptr;
}

// ---- The box's changes, as screen readers hear of them.

void MemoAccessible::textEdited(std::size_t from, std::size_t removedBytes, std::size_t insertedBytes) {
    if (!QAccessible::isActive()) {
        // No screen reader listens: nothing to announce. The count of units is
        // the box's, which decides when to let it go (after a command).
        aroundCaret_.clear();
        return;
    }
    const std::optional<QString> removed = keptText(from, removedBytes);
    std::optional<Utf16Offsets::Change> change = offsets_.lastChange();
    if (!change) {
        // Measured only now, after the change: what went is known only when
        // it was kept around the caret.
        const std::int64_t at = offsets_.unitAt(from);
        change = Utf16Offsets::Change{at, removed ? std::int64_t(removed->size()) : 0,
                                          offsets_.unitAt(from + insertedBytes) - at};
    }
    announceChange(*change, removed);
    keepBytesAroundCaret();
}

void MemoAccessible::announceChange(const Utf16Offsets::Change& change, const std::optional<QString>& removed) {
    if (change.removed > 0) {
        // Without the removed text at hand, spaces of its length stand for
        // it, as in Qt's own text boxes.
        const qsizetype announced = qsizetype(std::min(change.removed, kLongestAnnounced));
        const bool exact = removed && removed->size() == change.removed;
        QAccessibleTextRemoveEvent removal(widget(), toInt(change.at),
                                           exact ? removed->left(announced) : QString(announced, u' '));
        QAccessible::updateAccessibility(&removal);
    }
    if (change.inserted > 0) {
        const std::int64_t announced = std::min(change.inserted, kLongestAnnounced);
        QAccessibleTextInsertEvent insertion(widget(), toInt(change.at),
                                             offsets_.text(change.at, change.at + announced));
        QAccessible::updateAccessibility(&insertion);
    }
}

// The text [from, from + removedBytes) held before the change, when it lay
// in the bytes kept around the caret.
std::optional<QString> MemoAccessible::keptText(std::size_t from, std::size_t removedBytes) const {
    if (from < aroundCaretStart_ || from - aroundCaretStart_ + removedBytes > aroundCaret_.size()) return std::nullopt;
    return textForScreenReaders(memo()->codec(), std::string_view(aroundCaret_).substr(from - aroundCaretStart_, removedBytes));
}

void MemoAccessible::keepBytesAroundCaret() {
    const TextBuffer& buffer = memo()->buffer();
    const std::size_t start = buffer.selectionStart();
    const std::size_t end = std::min(buffer.selectionEnd(), start + std::size_t(kLongestAnnounced));
    aroundCaretStart_ = start - std::min(start, kKeptAroundCaret);
    const std::size_t keptEnd = std::min(buffer.byteCount(), end + kKeptAroundCaret);
    aroundCaret_ = buffer.bytes(aroundCaretStart_, keptEnd - aroundCaretStart_);
}

void MemoAccessible::caretMoved() {
    if (!QAccessible::isActive()) return;
    announceCaret();
}

void MemoAccessible::announceCaret() {
    keepBytesAroundCaret();
    const TextBuffer& buffer = memo()->buffer();
    const int caret = toInt(offsets_.unitAt(buffer.caret()));
    QAccessibleTextCursorEvent moved(widget(), caret);
    QAccessible::updateAccessibility(&moved);

    const std::size_t start = buffer.selectionStart();
    const std::size_t end = buffer.selectionEnd();
    const bool wasEmpty = announcedSelectionStart_ == announcedSelectionEnd_;
    if ((start == end && wasEmpty) || (start == announcedSelectionStart_ && end == announcedSelectionEnd_)) return;
    announcedSelectionStart_ = start;
    announcedSelectionEnd_ = end;
    QAccessibleTextSelectionEvent selected(widget(), toInt(offsets_.unitAt(start)), toInt(offsets_.unitAt(end)));
    selected.setCursorPosition(caret);
    QAccessible::updateAccessibility(&selected);
}

// ---- A screen reader's questions.

std::size_t MemoAccessible::byteAt(int offset) const { return offsets_.byteAt(std::max(offset, 0)); }

void MemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const TextBuffer& buffer = memo()->buffer();
    if (selectionIndex != 0 || !buffer.hasSelection()) return;
    const auto [start, end] = answer(std::pair<int, int>(0, 0), [&] {
        return std::pair(toInt(offsets_.unitAt(buffer.selectionStart())),
                         toInt(offsets_.unitAt(buffer.selectionEnd())));
    });
    *startOffset = start;
    *endOffset = end;
}

int MemoAccessible::selectionCount() const {
    const TextBuffer& buffer = memo()->buffer();
    return !buffer.hasSelection() ? 0 : 1;
}

void MemoAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void MemoAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) return;
    const std::size_t caret = memo()->buffer().caret();
    act([&] { memo()->setCaret(caret, caret); });
}

void MemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    act([&] { memo()->setCaret(byteAt(startOffset), byteAt(endOffset)); });
}

int MemoAccessible::cursorPosition() const {
    return answer(0, [this] { return toInt(offsets_.unitAt(memo()->buffer().caret())); });
}

void MemoAccessible::setCursorPosition(int position) {
    act([&] {
        const std::size_t caret = byteAt(position);
        memo()->setCaret(caret, caret);
    });
}

// A screen reader asking for more than one answer carries (the whole text, as
// screen readers ask for it) gets the longest answer from where it asked.
QString MemoAccessible::text(int startOffset, int endOffset) const {
    return answer(QString(), [&] {
        const std::int64_t from = std::clamp<std::int64_t>(startOffset, 0, offsets_.count());
        return offsets_.text(from, offsets_.answerEnd(from, endOffset));
    });
}

int MemoAccessible::characterCount() const {
    return answer(0, [this] { return toInt(offsets_.count()); });
}

QString MemoAccessible::piece(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                              int* endOffset, int where) const {
    const ScreenReaderText found = answer(ScreenReaderText{}, [&] {
        return screenReaderText(offsets_, memo()->buffer(), offset, boundaryType, static_cast<TextWhere>(where));
    });
    *startOffset = toInt(found.start);
    *endOffset = toInt(found.end);
    return found.text;
}

QString MemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const {
    return piece(offset, boundaryType, startOffset, endOffset, int(TextWhere::Before));
}

QString MemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                     int* endOffset) const {
    return piece(offset, boundaryType, startOffset, endOffset, int(TextWhere::At));
}

QString MemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const {
    return piece(offset, boundaryType, startOffset, endOffset, int(TextWhere::After));
}

// Screen readers place characters on the screen.
QRect MemoAccessible::characterRect(int offset) const {
    if (offset < 0 || offset >= characterCount()) return {};
    return answer(QRect(), [&] {
        const QRect inViewport = memo()->characterRect(byteAt(offset));
        return QRect(memo()->textArea()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    });
}

int MemoAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint inViewport = memo()->textArea()->mapFromGlobal(point);
    if (!memo()->textArea()->rect().contains(inViewport)) return -1;
    return answer(-1, [&] {
        // The box finds the nearest boundary, as a click wants; a screen reader
        // wants the character under the point, which may be the one before it.
        const std::int64_t unit = offsets_.unitAt(memo()->offsetAt(inViewport));
        if (unit > 0) {
            const std::int64_t before = offsets_.characterStart(unit - 1);
            if (memo()->characterRect(offsets_.byteAt(before)).contains(inViewport)) return toInt(before);
        }
        return toInt(unit);
    });
}

void MemoAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The box scrolls to show its caret; a screen reader asking to see a piece
    // of the text gets the caret put at its start, after showing its end.
    act([&] {
        const std::size_t end = byteAt(std::max(startIndex, endIndex));
        const std::size_t start = byteAt(std::min(startIndex, endIndex));
        memo()->setCaret(end, end);
        memo()->setCaret(start, start);
    });
}

// The text has no runs of its own formatting: all of it is one run.
QString MemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

// ---- Edits by a screen reader: undoable, as typing is. Queued, so that a
// failure (a text past what memory holds) reaches the user through the
// application's failure display, not out of Qt's handling of the screen
// reader's message.

void MemoAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, QString()); }

void MemoAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void MemoAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    act([&] { queueEdit(startOffset, endOffset, text); });
}

void MemoAccessible::queueEdit(int startOffset, int endOffset, const QString& text) {
    const std::size_t from = byteAt(std::min(startOffset, endOffset));
    const std::size_t to = byteAt(std::max(startOffset, endOffset));
    MemoInterface* box = memo();
    // Line breaks of the screen reader's text become the box's CR LF, as a
    // paste's do.
    std::string bytes = box->codec().fromUserText(text);
    QMetaObject::invokeMethod(
        box->widget(), [box, from, to, bytes = std::move(bytes)] { box->edit(from, to - from, bytes, EditKind::Typing); },
        Qt::QueuedConnection);
}

}  // namespace nobr

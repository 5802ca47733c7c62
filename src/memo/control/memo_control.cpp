#include "memo/control/memo_control.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleHints>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <utility>

#include "command/busy_cursor.h"
#include "command/command_failure.h"
#include "memo/clipboard/clipboard_reading.h"
#include "memo/clipboard/primary_selection.h"
#include "memo/clipboard/x11/x11_clipboard_owner.h"
#include "memo/input/caret_moves.h"
#include "memo/input/input_method.h"
#include "memo/input/key_commands.h"
#include "memo/input/page_moves.h"
#include "memo/model/char_advances.h"
#include "memo/model/utf16_offsets.h"
#include "memo/model/decoded_range.h"
#include "memo/model/history_caret.h"
#include "memo/model/line_bounds.h"
#include "memo/model/line_geometry.h"
#include "memo/model/preedit.h"
#include "memo/render/renderer.h"
#include "text/characters.h"
#include "text/line_breaks.h"

namespace nobr {

MemoControl::MemoControl(QAbstractScrollArea& box)
    : box_(box), utf16Offsets_(std::make_unique<Utf16Offsets>(buffer_, codec_)), repaint_(*box.viewport()) {
    rebuildMeasures();
}

MemoControl::~MemoControl() = default;

QWidget* MemoControl::widget() { return &box_; }

QWidget* MemoControl::textArea() { return box_.viewport(); }


void MemoControl::setCodePage(const CodePage& page) {
    // The same bytes, read anew in the new code page.
    std::string bytes = buffer_.wholeText();
    codec_ = ByteCodec(page);
    buffer_ = TextBuffer(page);
    buffer_.replace(0, 0, bytes);
    buffer_.select(0, 0);
    history_.clear();
    rebuildMeasures();
    commandChanged(0, bytes.size(), buffer_.byteCount());
}

void MemoControl::rebuildMeasures() {
    renderer_ = nullptr;
    geometry_ = nullptr;
    advances_ = std::make_unique<CharAdvances>(box_.font(), codec_);
    geometry_ = std::make_unique<LineGeometry>(buffer_, *advances_);
    renderer_ = std::make_unique<MemoRenderer>(buffer_, codec_, *advances_, *geometry_);
    box_.viewport()->update();
}

void MemoControl::clear() {
    const std::size_t removed = buffer_.byteCount();
    buffer_.clear();
    history_.clear();
    commandChanged(0, removed, 0);
}

void MemoControl::appendLine(std::string line) {
    const std::size_t end = buffer_.byteCount();
    edit(end, 0, buffer_.appendedLine(std::move(line)), EditKind::Command);
}

void MemoControl::replaceWholeText(std::string_view text) {
    const std::size_t before = buffer_.byteCount();
    buffer_.replaceWholeText(text);
    history_.clear();
    commandChanged(0, before, buffer_.byteCount());
}

void MemoControl::takeText(std::string text) {
    const std::size_t before = buffer_.byteCount();
    const std::uint64_t revision = buffer_.revision();
    history_.takeText(buffer_, std::move(text));
    // The same text again moves only the caret, to its end.
    if (buffer_.revision() == revision) return caretChanged(Follow::Caret);
    commandChanged(0, before, buffer_.byteCount());
}

void MemoControl::selectAll() {
    buffer_.selectAll();
    caretChanged(Follow::Nothing);
}

void MemoControl::replaceSelection(std::string_view text) {
    const TextBuffer::Selection selected = buffer_.selection();
    edit(selected.start, selected.length, text, EditKind::Command);
}

void MemoControl::copy() {
    if (copyToOwnClipboard(buffer_)) return;
    QGuiApplication::clipboard()->setText(clipboardText(buffer_, codec_, buffer_.selectionStart(), buffer_.selectionEnd()));
}

void MemoControl::setHideSelection(bool hide) {
    hideSelection_ = hide;
    box_.viewport()->update();
}

void MemoControl::setCaret(std::size_t anchor, std::size_t caret) {
    buffer_.select(characterStart(buffer_, anchor), characterStart(buffer_, caret));
    goalX_.reset();
    caretChanged(Follow::Caret);
}

QRect MemoControl::characterRect(std::size_t offset) {
    const Preedit* preedit = preedit_ && preedit_->offset == offset ? preedit_.get() : nullptr;
    return renderer_->characterRect(offset, view_, preedit).toAlignedRect();
}

std::size_t MemoControl::offsetAt(QPoint viewportPosition) { return renderer_->offsetAt(viewportPosition, view_); }

QMetaObject::Connection MemoControl::onTextEdited(QObject* context, EditHeard heard) {
    return connect(this, &MemoControl::textEdited, context, std::move(heard));
}

QMetaObject::Connection MemoControl::onCaretMoved(QObject* context, std::function<void()> heard) {
    return connect(this, &MemoControl::caretMoved, context, std::move(heard));
}

void MemoControl::undo() {
    HistoryCaret caret(HistoryCaret::Way::Undo);
    do {
        const auto change = history_.undo(buffer_);
        if (!change) return;
        historyChanged(*change, caret);
    } while (history_.undoGoesOn());
}

void MemoControl::redo() {
    HistoryCaret caret(HistoryCaret::Way::Redo);
    do {
        const auto change = history_.redo(buffer_);
        if (!change) return;
        historyChanged(*change, caret);
    } while (history_.redoGoesOn());
}

void MemoControl::cut() {
    if (!buffer_.hasSelection()) return;
    buffer_.requireRoomFor(buffer_.selection().length, MemoryUse::Cut);
    copy();
    deleteSelection();
}

void MemoControl::paste() {
    BusyCursor busy;
    // Text on the clipboard here breaks its lines with LF, CR LF or CR; each
    // becomes a line break of the box, as when a file is read.
    const std::string bytes = readClipboardText(codec_, QClipboard::Clipboard, MemoryUse::Edit);
    // A clipboard without text leaves the selection in place, as in Qt's
    // own text boxes: Ctrl+V must never be a silent delete.
    if (bytes.empty()) return;
    const TextBuffer::Selection selected = buffer_.selection();
    edit(selected.start, selected.length, bytes, EditKind::Other);
}

void MemoControl::deleteSelection() {
    const TextBuffer::Selection selected = buffer_.selection();
    if (selected.length > 0) edit(selected.start, selected.length, {}, EditKind::Other);
}

void MemoControl::edit(std::size_t from, std::size_t length, std::string_view bytes, EditKind kind) {
    const std::size_t before = buffer_.byteCount();
    from = std::min(from, before);
    length = std::min(length, before - from);
    const std::uint64_t revision = buffer_.revision();
    history_.apply(buffer_, from, length, bytes, kind);
    // A command's edit is heard even when it changes nothing.
    if (kind == EditKind::Command) return commandChanged(from, length, buffer_.byteCount() + length - before);
    if (buffer_.revision() == revision) return;
    changed(from, length, buffer_.byteCount() + length - before);
}

// Text dropped, or pasted with the middle button: the caret moves to `at`
// first, as in Qt's boxes.

void MemoControl::insertAt(std::size_t at, std::string_view bytes) {
    const std::size_t anchor = buffer_.anchor(), caret = buffer_.caret();
    buffer_.select(at, at);
    try {
        edit(at, 0, bytes, EditKind::Other);
    } catch (...) {
        buffer_.select(anchor, caret);
        throw;
    }
}

void MemoControl::typeText(const QString& text) {
    // A character the code page cannot hold comes in as a numeric character
    // reference, as a paste's does.
    const TextBuffer::Selection selected = buffer_.selection();
    edit(selected.start, selected.length, codec_.fromUserText(text), EditKind::Typing);
}

void MemoControl::deleteBack(bool word) {
    const TextBuffer::Selection selected = buffer_.selection();
    if (selected.length > 0) return edit(selected.start, selected.length, {}, EditKind::Deleting);
    const std::size_t caret = buffer_.caret();
    // Backspace takes one character (an accent apart from its letter), as in
    // Qt's text boxes; CR LF and a double-byte character are one.
    const std::size_t from = word ? CaretMoves(buffer_, codec_).previousWord(caret) : previousCharacter(buffer_, caret);
    edit(from, caret - from, {}, EditKind::Deleting);
}

void MemoControl::deleteForward(bool word) {
    const TextBuffer::Selection selected = buffer_.selection();
    if (selected.length > 0) return edit(selected.start, selected.length, {}, EditKind::Deleting);
    const std::size_t caret = buffer_.caret();
    const CaretMoves moves(buffer_, codec_);
    const std::size_t to = word ? moves.nextWord(caret) : moves.nextCharacter(caret);
    edit(caret, to - caret, {}, EditKind::Deleting);
}

void MemoControl::deleteToLineEnd() {
    // As Qt's text boxes: from the anchor to the end of the caret's line,
    // its line break left alone.
    const std::size_t anchor = buffer_.anchor();
    const std::size_t lineEnd = lineHolding(buffer_, buffer_.caret()).end;
    const std::size_t from = std::min(anchor, lineEnd);
    edit(from, std::max(anchor, lineEnd) - from, {}, EditKind::Deleting);
}

// An undo or a redo that brings back a whole text, a command's or the one
// a command replaced, is heard as the command's change was. A command's
// step brings back its selection; the user's edits leave the caret where
// Qt's boxes leave it.
void MemoControl::historyChanged(const EditHistory::Change& change, HistoryCaret& caret) {
    if (change.kind != EditKind::Command) {
        caret.heard(change);
        buffer_.select(caret.caret(), caret.caret());
    }
    if (change.from == 0 && change.inserted == buffer_.byteCount())
        commandChanged(change.from, change.removed, change.inserted);
    else
        changed(change.from, change.removed, change.inserted);
}

void MemoControl::commandChanged(std::size_t from, std::size_t removed, std::size_t inserted) {
    // A command may bring in a whole new text. Unless a screen reader
    // listens, to be told how many characters changed, the count of units
    // an input method once asked for is let go rather than measured afresh
    // over megabytes, and measured again if it asks again.
    if (!QAccessible::isActive()) utf16Offsets_->forget();
    if (preedit_) {
        preedit_.reset();
        QGuiApplication::inputMethod()->reset();
    }
    changed(from, removed, inserted);
}

void MemoControl::changed(std::size_t from, std::size_t removed, std::size_t inserted) {
    // The measures of the text hear of each change before anything reads
    // them: the screen reader's offsets first, as they never fail (they
    // forget instead), so that they hear it even when the geometry runs out
    // of memory.
    utf16Offsets_->textChanged(from, removed, inserted);
    geometry_->textChanged(from, removed, inserted);
    renderer_->textChanged(from, removed, inserted);
    goalX_.reset();
    emit textEdited(from, removed, inserted);
    caretChanged(Follow::Caret);
}

void MemoControl::caretChanged(Follow follow) {
    if (follow == Follow::Caret) followCaret();
    restartBlinking();
    repaint_.marksChanged(buffer_, view_, renderer_->lineHeight(), preedit_ != nullptr);
    if (box_.hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    emit caretMoved(buffer_.caret());
}

void MemoControl::followCaret() {
    const std::size_t caret = buffer_.caret();
    const std::size_t line = buffer_.lineOf(caret);
    const std::size_t shown = renderer_->linesShown(view_);
    std::size_t top = view_.topLine;
    if (line < top) top = line;
    else if (line >= top + shown) top = line - shown + 1;

    // As Qt's box: a caret that goes out of view (into the margins is still
    // in) is brought to the middle, as far as the widest line shown lets the
    // view go, which puts a line's end at the right edge. Where the caret is
    // drawn depends a little on what is in view (a run of the other
    // direction is ordered within what is drawn): looked at again once the
    // view has moved.
    const double margin = MemoRenderer::kMargin;
    // Not laid out yet, the view has no width to bring the caret into: it
    // stays at the line's start, margin and all.
    if (view_.size.width() <= 0) return scrollTo(top, view_.scrollX);
    for (int look = 0; look < 2; ++look) {
        MemoView moved = view_;
        moved.topLine = top;
        const double x = renderer_->xOf(caret, moved, preedit_.get());
        const double drawnAt = margin + x - view_.scrollX;
        double scrollX = view_.scrollX;
        if (drawnAt < 0 || drawnAt > view_.size.width() - 1) {
            const double room = std::floor(widestShown(top) + 2 * margin - view_.size.width());
            scrollX = std::clamp(std::floor(margin + x) - view_.size.width() / 2, 0.0, std::max(0.0, room));
        }
        scrollTo(top, scrollX);
    }
}

void MemoControl::scrollTo(std::size_t topLine, double scrollX) {
    // The last line goes no higher than the bottom of the view.
    const std::size_t shown = renderer_->linesShown(view_);
    topLine = std::min(topLine, buffer_.lineTotal() > shown ? buffer_.lineTotal() - shown : 0);
    scrollX = std::max(0.0, scrollX);
    if (topLine == view_.topLine && scrollX == view_.scrollX) return;
    const MemoView before = std::exchange(view_, {topLine, scrollX, view_.size});
    repaint_.viewMoved(before, view_, renderer_->lineHeight());
}

void MemoControl::restartBlinking() {
    caretOn_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (box_.hasFocus() && flash > 0) blink_.start(flash / 2, this);
    else blink_.stop();
}

MemoMarks MemoControl::marks() const {
    MemoMarks marks;
    marks.caret = buffer_.caret();
    marks.selectionStart = buffer_.selectionStart();
    marks.selectionEnd = buffer_.selectionEnd();
    const bool focused = box_.hasFocus();
    marks.showSelection = focused || !hideSelection_;
    marks.showCaret = focused && caretOn_ && box_.isEnabled();
    marks.preedit = preedit_.get();
    marks.dropCaret = dropCaret_;
    marks.colours = !box_.isEnabled() ? QPalette::Disabled : focused && box_.isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    return marks;
}

void MemoControl::moveCaret(std::size_t to, bool extend, Follow follow) {
    goalX_.reset();
    buffer_.select(extend ? buffer_.anchor() : to, to);
    caretChanged(follow);
}

void MemoControl::moveVertically(std::ptrdiff_t lines, bool extend) {
    const std::size_t caret = buffer_.caret();
    const std::size_t line = buffer_.lineOf(caret);
    const std::ptrdiff_t last = std::ptrdiff_t(buffer_.lineTotal()) - 1;
    const std::ptrdiff_t target = std::clamp<std::ptrdiff_t>(std::ptrdiff_t(line) + lines, 0, last);
    if (!goalX_) goalX_ = renderer_->xOf(caret, view_);
    const double goal = *goalX_;
    std::size_t to;
    // As in Qt's text boxes: Up on the first line and Down on the last stay
    // put, and with Shift select to the start or the end.
    if (target == std::ptrdiff_t(line)) {
        if (!extend) return;
        to = lines < 0 ? 0 : buffer_.byteCount();
    } else {
        const LineBounds targetLine = lineBounds(buffer_, std::size_t(target));
        to = CaretMoves(buffer_, codec_).clusterStart(renderer_->offsetAt(targetLine, goal, view_));
    }
    buffer_.select(extend ? buffer_.anchor() : to, to);
    caretChanged(Follow::Caret);
    goalX_ = goal;
}

PageView MemoControl::pageView() const {
    return {view_.topLine, buffer_.lineTotal(), double(view_.size.height()), double(renderer_->lineHeight()),
            MemoRenderer::kMargin};
}

void MemoControl::movePage(bool down, bool extend) {
    const PageView page = pageView();
    const std::size_t line = buffer_.lineOf(buffer_.caret());
    // Several page moves in a row keep the height the caret had at the first.
    const double y = pageCaretY_ && pageCaretY_->first == buffer_.caret() ? pageCaretY_->second : screenTop(page, line);
    const PageMove move = down ? pageDown(page, line, y) : pageUp(page, line, y);
    scrollTo(move.topLine, view_.scrollX);
    if (move.caretLine != line) moveVertically(std::ptrdiff_t(move.caretLine) - std::ptrdiff_t(line), extend);
    pageCaretY_ = {buffer_.caret(), y};
}

void MemoControl::runKey(const MemoKey& key, const QKeyEvent& event) {
    const CaretMoves moves(buffer_, codec_);
    const std::size_t caret = buffer_.caret();
    const TextBuffer::Selection selected = buffer_.selection();
    const bool collapse = !key.extendSelection && selected.length > 0;
    const LineBounds line = lineHolding(buffer_, caret);
    const bool rightToLeft = renderer_->isRightToLeft(line);
    switch (rightToLeft ? onRightToLeftLine(key.command) : key.command) {
    case MemoKeyCommand::None: return;
    // A move without Shift from a selection goes to the selection's edge.
    case MemoKeyCommand::NextCharacter:
        return moveCaret(collapse ? selected.start + selected.length : moves.nextCharacter(caret), key.extendSelection);
    case MemoKeyCommand::PreviousCharacter:
        return moveCaret(collapse ? selected.start : moves.previousCharacter(caret), key.extendSelection);
    case MemoKeyCommand::NextWord: return moveCaret(moves.nextWord(caret), key.extendSelection);
    case MemoKeyCommand::PreviousWord: return moveCaret(moves.previousWord(caret), key.extendSelection);
    case MemoKeyCommand::LineStart: return moveCaret(line.start, key.extendSelection);
    case MemoKeyCommand::LineEnd: return moveCaret(line.end, key.extendSelection);
    case MemoKeyCommand::NextLine: return moveVertically(1, key.extendSelection);
    case MemoKeyCommand::PreviousLine: return moveVertically(-1, key.extendSelection);
    case MemoKeyCommand::NextPage: return movePage(true, key.extendSelection);
    case MemoKeyCommand::PreviousPage: return movePage(false, key.extendSelection);
    case MemoKeyCommand::TextStart: return moveCaret(0, key.extendSelection);
    case MemoKeyCommand::TextEnd: return moveCaret(buffer_.byteCount(), key.extendSelection);
    case MemoKeyCommand::SelectAll: return selectAll();
    case MemoKeyCommand::Undo: return undo();
    case MemoKeyCommand::Redo: return redo();
    case MemoKeyCommand::Cut: return cut();
    // Ctrl+C copies a selection only, as in Qt's boxes.
    case MemoKeyCommand::Copy: return buffer_.hasSelection() ? copy() : void();
    case MemoKeyCommand::Paste: return paste();
    case MemoKeyCommand::DeleteBack: return deleteBack(false);
    case MemoKeyCommand::DeleteForward: return deleteForward(false);
    case MemoKeyCommand::DeleteWordBack: return deleteBack(true);
    case MemoKeyCommand::DeleteWordForward: return deleteForward(true);
    case MemoKeyCommand::DeleteLineEnd: return deleteToLineEnd();
    case MemoKeyCommand::NewLine: return edit(selected.start, selected.length, kLineBreak, EditKind::Typing);
    case MemoKeyCommand::Type: return typeText(event.text());
    }
}

void MemoControl::answerInputMethod(QInputMethodQueryEvent& query) {
    const Qt::InputMethodQueries asked = query.queries();
    const QPointF shift = box_.viewport()->pos();
    InputMethodContext context;
    if (asked & (Qt::ImCursorRectangle | Qt::ImAnchorRectangle)) {
        QRectF caret = renderer_->characterRect(buffer_.caret(), view_, preedit_.get());
        caret.setWidth(1);
        context.cursorRectangle = caret.translated(shift);
        QRectF anchor = renderer_->characterRect(buffer_.anchor(), view_);
        anchor.setWidth(1);
        context.anchorRectangle = anchor.translated(shift);
    }
    if (asked & Qt::ImAbsolutePosition) {
        // Measured once, then kept in step with each edit. Asked from inside
        // Qt's handling of the input method: with no memory to measure, the
        // question goes unanswered rather than thrown through Qt's code.
        try {
            const std::int64_t units = utf16Offsets_->unitAt(buffer_.caret());
            context.caretInWholeText = int(std::min<std::int64_t>(units, INT_MAX));
        } catch (const std::bad_alloc&) {
            utf16Offsets_->forget();
        }
    }
    context.font = box_.font();
    context.hints = box_.inputMethodHints();
    for (int bit = 0; bit < 32; ++bit) {
        const auto one = Qt::InputMethodQuery(1u << bit);
        if (asked.testFlag(one)) query.setValue(one, answerInputMethodQuery(one, buffer_, codec_, context));
    }
    query.accept();
}

double MemoControl::widestShown(std::size_t topLine) {
    double widest = 0;
    const std::size_t shown = renderer_->linesShown(view_) + 1;
    for (std::size_t line = topLine; line < std::min(buffer_.lineTotal(), topLine + shown); ++line)
        widest = std::max(widest, geometry_->width(lineBounds(buffer_, line)));
    return widest;
}

double MemoControl::roomAcross() {
    return std::max(0.0, widestShown(view_.topLine) - (view_.size.width() - 2 * MemoRenderer::kMargin - 1));
}

void MemoControl::moveSelection(std::size_t at, bool copy) {
    const TextBuffer::Selection selected = buffer_.selection();
    const std::size_t end = selected.start + selected.length;
    if (selected.length == 0) return;
    // Dropped on itself, it stays where it is.
    if (!copy && at >= selected.start && at <= end) return;
    buffer_.requireRoomFor(selected.length, MemoryUse::Edit);
    const std::string bytes = buffer_.selectedText();
    edit(at, 0, bytes, EditKind::Other);
    if (copy) return;
    // Put in first and then taken out, so that a failure loses nothing;
    // undone as one step.
    const std::size_t start = at <= selected.start ? selected.start + bytes.size() : selected.start;
    edit(start, selected.length, {}, EditKind::Other);
    history_.joinLastToPrevious();
    const std::size_t dropped = at > end ? at - selected.length + bytes.size() : at + bytes.size();
    buffer_.select(dropped, dropped);
    caretChanged(Follow::Caret);
}

// ---- The box's events

bool MemoControl::shortcutOverride(const QKeyEvent& event) const {
    return memoKeyFor(event).command != MemoKeyCommand::None;
}

void MemoControl::paint(QPainter& painter, const QRegion& exposed) {
    // Each part on its own: a view moved draws a strip at its top and one
    // at its bottom, not every line between; and no pixel twice, as the
    // caret inverts what is under it.
    const MemoMarks drawn = marks();
    for (const QRect& part : exposed) {
        painter.save();
        painter.setClipRect(part, Qt::IntersectClip);
        renderer_->paint(painter, part, box_.palette(), view_, drawn);
        painter.restore();
    }
}

void MemoControl::resized(QSize size) { view_.size = size; }

void MemoControl::keyPress(QKeyEvent& event) {
    const MemoKey key = memoKeyFor(event);
    if (key.command == MemoKeyCommand::None) return event.ignore();
    event.accept();
    runCommandInEvent(&box_, [&] {
        runKey(key, event);
        if (key.extendSelection || key.command == MemoKeyCommand::SelectAll) offerPrimarySelection(*this);
    });
}

void MemoControl::inputMethod(QInputMethodEvent& event) {
    event.accept();
    runCommandInEvent(&box_, [&] {
        InputMethodChange change = readInputMethodEvent(event, buffer_, codec_);
        if (change.edit) {
            const bool typing = change.edit->length == 0;
            edit(change.edit->from, change.edit->length, change.edit->bytes, typing ? EditKind::Typing : EditKind::Other);
        }
        if (change.selection) {
            const DecodedSlice around = surroundingText(buffer_, codec_);
            buffer_.select(around.offsetOf(change.selection->first), around.offsetOf(change.selection->second));
        }
        if (change.preedit.text.isEmpty()) {
            preedit_.reset();
        } else {
            change.preedit.offset = buffer_.caret();
            preedit_ = std::make_unique<Preedit>(std::move(change.preedit));
        }
        caretChanged(Follow::Caret);
    });
}

void MemoControl::focusChanged(bool in) {
    if (in) restartBlinking();
    else blink_.stop();
    box_.viewport()->update();
}

void MemoControl::boxChanged(QEvent::Type type) {
    if (type == QEvent::FontChange) rebuildMeasures();
    if (type == QEvent::ActivationChange || type == QEvent::PaletteChange || type == QEvent::EnabledChange)
        box_.viewport()->update();
}

void MemoControl::timerEvent(QTimerEvent* event) {
    if (event->timerId() != blink_.timerId()) return QObject::timerEvent(event);
    caretOn_ = !caretOn_;
    const std::ptrdiff_t row = std::ptrdiff_t(buffer_.lineOf(buffer_.caret())) - std::ptrdiff_t(view_.topLine);
    const int top = int(MemoRenderer::kMargin) + int(row) * renderer_->lineHeight();
    box_.viewport()->update(0, top, box_.viewport()->width(), renderer_->lineHeight());
}

// ---- For the mouse

std::size_t MemoControl::offsetAt(QPointF viewportPoint) { return renderer_->offsetAt(viewportPoint, view_); }

bool MemoControl::isOverText(QPointF viewportPoint) { return renderer_->isOverText(viewportPoint, view_); }

void MemoControl::select(std::size_t anchor, std::size_t caret, Follow follow) {
    buffer_.select(anchor, caret);
    caretChanged(follow);
}

void MemoControl::beforePress() {
    if (preedit_) QGuiApplication::inputMethod()->commit();
    goalX_.reset();
}

void MemoControl::showDropCaret(std::optional<std::size_t> at) {
    dropCaret_ = at;
    box_.viewport()->update();
}

}  // namespace nobr

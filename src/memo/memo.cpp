#include "memo/memo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "charset/file_name.h"
#include "command/busy_cursor.h"
#include "command/command_failure.h"
#include "memo/clipboard/clipboard_reading.h"
#include "memo/clipboard/primary_selection.h"
#include "memo/clipboard/x11/x11_clipboard_owner.h"
#include "memo/input/caret_moves.h"
#include "memo/input/context_menu.h"
#include "memo/input/input_method.h"
#include "memo/input/key_commands.h"
#include "memo/input/mouse_selection.h"
#include "memo/input/page_moves.h"
#include "memo/model/char_advances.h"
#include "memo/model/character_offsets.h"
#include "memo/model/history_caret.h"
#include "memo/model/line_geometry.h"
#include "memo/model/preedit.h"
#include "memo/render/renderer.h"
#include "text/characters.h"
#include "text/line_breaks.h"
#include "text/memory_budget.h"

namespace nobr {
namespace {

// What one step of the mouse wheel scrolls sideways, as Qt's text boxes do.
constexpr double kWheelStepAcross = 20;
// A selection dragged past the box's edge scrolls it a line (or a wheel
// step across) at a time, first after this long, in ms...
constexpr int kAutoScrollFirst = 100;
// ...then sooner the further the pointer is beyond the edge, as in Qt's
// text boxes: 100 ms a few pixels out, every turn of the event loop from
// 70 px.
int autoScrollInterval(int distance) {
    distance = std::max(distance, 7);
    return 4900 / (distance * distance);
}
// While text is dragged over the box, the view scrolls when the pointer is
// this near its edge.
constexpr int kDropScrollMargin = 20;
// How much of a selection is decoded at once when it is copied.
constexpr std::size_t kCopyWindow = std::size_t{1} << 20;

}  // namespace

TMemo::TMemo(QWidget* parent)
    : QAbstractScrollArea(parent), readerOffsets_(std::make_unique<CharacterOffsets>(buffer_, codec_)) {
    // As Qt's own text boxes: an I-beam over a Base-coloured viewport, the
    // focus by Tab or click, input methods welcome, drops taken.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setInputMethodHints(Qt::ImhMultiLine);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    rebuildMeasures();
}

TMemo::~TMemo() = default;

void TMemo::setCodePage(const CodePage& page) {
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

void TMemo::rebuildMeasures() {
    renderer_ = nullptr;
    geometry_ = nullptr;
    advances_ = std::make_unique<CharAdvances>(font(), codec_);
    geometry_ = std::make_unique<LineGeometry>(buffer_, *advances_);
    renderer_ = std::make_unique<MemoRenderer>(buffer_, codec_, *advances_, *geometry_);
    viewport()->update();
}

// ---- The commands' operations

void TMemo::clear() {
    const std::size_t removed = buffer_.byteCount();
    buffer_.clear();
    history_.clear();
    commandChanged(0, removed, 0);
}

void TMemo::appendLine(std::string line) {
    const std::size_t end = buffer_.byteCount();
    commandEdit(end, 0, buffer_.appendedLine(std::move(line)));
}

void TMemo::replaceWholeText(std::string_view text) {
    const std::size_t before = buffer_.byteCount();
    buffer_.replaceWholeText(text);
    history_.clear();
    commandChanged(0, before, buffer_.byteCount());
}

void TMemo::takeText(std::string text) {
    const std::size_t before = buffer_.byteCount();
    const std::uint64_t revision = buffer_.revision();
    history_.takeText(buffer_, std::move(text));
    // The same text again moves only the caret, to its end.
    if (buffer_.revision() == revision) return caretChanged(Follow::Caret);
    commandChanged(0, before, buffer_.byteCount());
}

void TMemo::selectAll() {
    buffer_.selectAll();
    caretChanged(Follow::Nothing);
}

void TMemo::replaceSelection(std::string_view text) {
    const TextBuffer::Selection selected = buffer_.selection();
    commandEdit(selected.start, selected.length, text);
}

void TMemo::copyToClipboard() const {
    if (copyToOwnClipboard(buffer_)) return;
    buffer_.requireRoomFor(buffer_.selection().length, MemoryUse::Copy);
    QGuiApplication::clipboard()->setText(selectionAsText());
}

QString TMemo::selectionAsText() const {
    // Decoded a window at a time, each ending between two characters, so
    // that no second copy of the selected bytes is made.
    const TextBuffer::Selection selected = buffer_.selection();
    const std::size_t end = selected.start + selected.length;
    QString text;
    text.reserve(qsizetype(selected.length));  // never more units than bytes
    std::string window;
    for (std::size_t at = selected.start; at < end;) {
        std::size_t to = std::min(end, at + kCopyWindow);
        if (to < end) to = std::max(characterStart(buffer_, to), nextCharacter(buffer_, at));
        window.clear();
        buffer_.appendBytes(at, to - at, window);
        text += codec_.toText(window);
        at = to;
    }
    return text;
}

void TMemo::setHideSelection(bool hide) {
    hideSelection_ = hide;
    viewport()->update();
}

// ---- The user's side

void TMemo::setCaret(std::size_t anchor, std::size_t caret) {
    buffer_.select(characterStart(buffer_, anchor), characterStart(buffer_, caret));
    goalX_.reset();
    caretChanged(Follow::Caret);
}

void TMemo::editByUser(std::size_t from, std::size_t length, std::string_view bytes) {
    edit(from, length, bytes, EditKind::Typing);
}

QRect TMemo::characterRect(std::size_t offset) {
    const Preedit* preedit = preedit_ && preedit_->offset == offset ? preedit_.get() : nullptr;
    return renderer_->characterRect(offset, view_, preedit).toAlignedRect();
}

std::size_t TMemo::offsetAt(QPoint viewportPosition) { return renderer_->offsetAt(viewportPosition, view_); }

QMetaObject::Connection TMemo::onTextEdited(QObject* context, EditHeard heard) {
    return connect(this, &TMemo::textEdited, context, std::move(heard));
}

QMetaObject::Connection TMemo::onCaretMoved(QObject* context, std::function<void()> heard) {
    return connect(this, &TMemo::caretMoved, context, std::move(heard));
}

void TMemo::undo() {
    HistoryCaret caret(HistoryCaret::Way::Undo);
    do {
        const auto change = history_.undo(buffer_);
        if (!change) return;
        historyChanged(*change, caret);
    } while (history_.undoGoesOn());
}

void TMemo::redo() {
    HistoryCaret caret(HistoryCaret::Way::Redo);
    do {
        const auto change = history_.redo(buffer_);
        if (!change) return;
        historyChanged(*change, caret);
    } while (history_.redoGoesOn());
}

void TMemo::cut() {
    if (!buffer_.hasSelection()) return;
    buffer_.requireRoomFor(buffer_.selection().length, MemoryUse::Cut);
    copy();
    deleteSelection();
}

void TMemo::copy() {
    if (buffer_.hasSelection()) copyToClipboard();
}

void TMemo::paste() {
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

void TMemo::deleteSelection() {
    const TextBuffer::Selection selected = buffer_.selection();
    if (selected.length > 0) edit(selected.start, selected.length, {}, EditKind::Other);
}

void TMemo::edit(std::size_t from, std::size_t length, std::string_view bytes, EditKind kind) {
    const std::size_t before = buffer_.byteCount();
    from = std::min(from, before);
    length = std::min(length, before - from);
    const std::uint64_t revision = buffer_.revision();
    history_.apply(buffer_, from, length, bytes, kind);
    if (buffer_.revision() == revision) return;
    changed(from, length, buffer_.byteCount() + length - before);
}

// Text dropped, or pasted with the middle button, goes in at `at`, where the
// caret moves first, as in Qt's boxes; one that fails leaves the caret and
// the selection where they were.
void TMemo::insertAt(std::size_t at, std::string_view bytes) {
    const std::size_t anchor = buffer_.anchor(), caret = buffer_.caret();
    buffer_.select(at, at);
    try {
        edit(at, 0, bytes, EditKind::Other);
    } catch (...) {
        buffer_.select(anchor, caret);
        throw;
    }
}

void TMemo::typeText(const QString& text) {
    // A character the code page cannot hold comes in as a numeric character
    // reference, as a paste's does.
    const TextBuffer::Selection selected = buffer_.selection();
    edit(selected.start, selected.length, codec_.fromUserText(text), EditKind::Typing);
}

void TMemo::deleteBack(bool word) {
    const TextBuffer::Selection selected = buffer_.selection();
    if (selected.length > 0) return edit(selected.start, selected.length, {}, EditKind::Deleting);
    const std::size_t caret = buffer_.caret();
    // Backspace takes one character (an accent apart from its letter), as in
    // Qt's text boxes; CR LF and a double-byte character are one.
    const std::size_t from = word ? CaretMoves(buffer_, codec_).previousWord(caret) : previousCharacter(buffer_, caret);
    edit(from, caret - from, {}, EditKind::Deleting);
}

void TMemo::deleteForward(bool word) {
    const TextBuffer::Selection selected = buffer_.selection();
    if (selected.length > 0) return edit(selected.start, selected.length, {}, EditKind::Deleting);
    const std::size_t caret = buffer_.caret();
    const CaretMoves moves(buffer_, codec_);
    const std::size_t to = word ? moves.nextWord(caret) : moves.nextCharacter(caret);
    edit(caret, to - caret, {}, EditKind::Deleting);
}

void TMemo::deleteToLineEnd() {
    // As Qt's text boxes: from the anchor to the end of the caret's line,
    // its line break left alone.
    const std::size_t anchor = buffer_.anchor();
    const std::size_t lineEnd = buffer_.pieceEnd(buffer_.pieceOf(buffer_.caret()));
    const std::size_t from = std::min(anchor, lineEnd);
    edit(from, std::max(anchor, lineEnd) - from, {}, EditKind::Deleting);
}

// ---- Keeping the view in step

// A command's edit of part of the text, one step of the undo history.
void TMemo::commandEdit(std::size_t from, std::size_t length, std::string_view bytes) {
    const std::size_t before = buffer_.byteCount();
    from = std::min(from, before);
    length = std::min(length, before - from);
    history_.apply(buffer_, from, length, bytes, EditKind::Command);
    commandChanged(from, length, buffer_.byteCount() + length - before);
}

// An undo or a redo that brings back a whole text, a command's or the one
// a command replaced, is heard as the command's change was. A command's
// step brings back its selection; the user's edits leave the caret where
// Qt's boxes leave it.
void TMemo::historyChanged(const EditHistory::Change& change, HistoryCaret& caret) {
    if (change.kind != EditKind::Command) {
        caret.heard(change);
        buffer_.select(caret.caret(), caret.caret());
    }
    if (change.from == 0 && change.inserted == buffer_.byteCount())
        commandChanged(change.from, change.removed, change.inserted);
    else
        changed(change.from, change.removed, change.inserted);
}

void TMemo::commandChanged(std::size_t from, std::size_t removed, std::size_t inserted) {
    // A command may bring in a whole new text. Unless a screen reader
    // listens, to be told how many characters changed, the count of units
    // an input method once asked for is let go rather than measured afresh
    // over megabytes, and measured again if it asks again.
    if (!QAccessible::isActive()) readerOffsets_->forget();
    if (preedit_) {
        preedit_.reset();
        QGuiApplication::inputMethod()->reset();
    }
    changed(from, removed, inserted);
}

void TMemo::changed(std::size_t from, std::size_t removed, std::size_t inserted) {
    // The measures of the text hear of each change before anything reads
    // them: the reader's offsets first, as they never fail (they forget
    // instead), so that they hear it even when the geometry runs out of memory.
    readerOffsets_->textChanged(from, removed, inserted);
    geometry_->textChanged(from, removed, inserted);
    renderer_->textChanged(from, removed, inserted);
    goalX_.reset();
    wordSelection_.reset();
    lineSelection_.reset();
    emit textEdited(from, removed, inserted);
    caretChanged(Follow::Caret);
}

void TMemo::caretChanged(Follow follow) {
    if (follow == Follow::Caret) followCaret();
    restartBlinking();
    viewport()->update();
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    emit caretMoved(buffer_.caret());
}

void TMemo::followCaret() {
    const std::size_t caret = buffer_.caret();
    const std::size_t piece = buffer_.pieceOf(caret);
    const std::size_t shown = renderer_->linesShown(view_);
    std::size_t top = view_.topPiece;
    if (piece < top) top = piece;
    else if (piece >= top + shown) top = piece - shown + 1;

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
        moved.topPiece = top;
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

void TMemo::scrollTo(std::size_t topPiece, double scrollX) {
    // The last line goes no higher than the bottom of the view.
    const std::size_t shown = renderer_->linesShown(view_);
    topPiece = std::min(topPiece, buffer_.pieceCount() > shown ? buffer_.pieceCount() - shown : 0);
    scrollX = std::max(0.0, scrollX);
    if (topPiece == view_.topPiece && scrollX == view_.scrollX) return;
    view_.topPiece = topPiece;
    view_.scrollX = scrollX;
    viewport()->update();
}

void TMemo::restartBlinking() {
    caretOn_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0) blink_.start(flash / 2, this);
    else blink_.stop();
}

MemoMarks TMemo::marks() const {
    MemoMarks marks;
    marks.caret = buffer_.caret();
    marks.selectionStart = buffer_.selectionStart();
    marks.selectionEnd = buffer_.selectionEnd();
    const bool focused = hasFocus();
    marks.showSelection = focused || !hideSelection_;
    marks.showCaret = focused && caretOn_ && isEnabled();
    marks.preedit = preedit_.get();
    marks.dropCaret = dropCaret_;
    marks.colours = !isEnabled() ? QPalette::Disabled : focused && isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    return marks;
}

// ---- Moving the caret

void TMemo::moveCaret(std::size_t to, bool extend, Follow follow) {
    goalX_.reset();
    buffer_.select(extend ? buffer_.anchor() : to, to);
    caretChanged(follow);
}

void TMemo::moveVertically(std::ptrdiff_t lines, bool extend) {
    const std::size_t caret = buffer_.caret();
    const std::size_t piece = buffer_.pieceOf(caret);
    const std::ptrdiff_t last = std::ptrdiff_t(buffer_.pieceCount()) - 1;
    const std::ptrdiff_t target = std::clamp<std::ptrdiff_t>(std::ptrdiff_t(piece) + lines, 0, last);
    if (!goalX_) goalX_ = renderer_->xOf(caret, view_);
    const double goal = *goalX_;
    std::size_t to;
    // As in Qt's text boxes: Up on the first line and Down on the last stay
    // put, and with Shift select to the start or the end.
    if (target == std::ptrdiff_t(piece)) {
        if (!extend) return;
        to = lines < 0 ? 0 : buffer_.byteCount();
    } else {
        to = CaretMoves(buffer_, codec_).clusterStart(renderer_->offsetAt(std::size_t(target), goal, view_));
    }
    buffer_.select(extend ? buffer_.anchor() : to, to);
    caretChanged(Follow::Caret);
    goalX_ = goal;
}

PageView TMemo::pageView() const {
    return {view_.topPiece, buffer_.pieceCount(), double(view_.size.height()), double(renderer_->lineHeight()),
            MemoRenderer::kMargin};
}

void TMemo::movePage(bool down, bool extend) {
    const PageView page = pageView();
    const std::size_t piece = buffer_.pieceOf(buffer_.caret());
    // Several page moves in a row keep the height the caret had at the first.
    const double y = pageCaretY_ && pageCaretY_->first == buffer_.caret() ? pageCaretY_->second : screenTop(page, piece);
    const PageMove move = down ? pageDown(page, piece, y) : pageUp(page, piece, y);
    scrollTo(move.topLine, view_.scrollX);
    if (move.caretLine != piece) moveVertically(std::ptrdiff_t(move.caretLine) - std::ptrdiff_t(piece), extend);
    pageCaretY_ = {buffer_.caret(), y};
}

void TMemo::runKey(const MemoKey& key, const QKeyEvent& event) {
    const CaretMoves moves(buffer_, codec_);
    const std::size_t caret = buffer_.caret();
    const TextBuffer::Selection selected = buffer_.selection();
    const bool collapse = !key.extendSelection && selected.length > 0;
    const bool rightToLeft = renderer_->isRightToLeft(buffer_.pieceOf(caret));
    switch (rightToLeft ? onRightToLeftLine(key.command) : key.command) {
    case MemoKeyCommand::None: return;
    // A move without Shift from a selection goes to the selection's edge.
    case MemoKeyCommand::NextCharacter:
        return moveCaret(collapse ? selected.start + selected.length : moves.nextCharacter(caret), key.extendSelection);
    case MemoKeyCommand::PreviousCharacter:
        return moveCaret(collapse ? selected.start : moves.previousCharacter(caret), key.extendSelection);
    case MemoKeyCommand::NextWord: return moveCaret(moves.nextWord(caret), key.extendSelection);
    case MemoKeyCommand::PreviousWord: return moveCaret(moves.previousWord(caret), key.extendSelection);
    case MemoKeyCommand::LineStart:
        return moveCaret(buffer_.pieceStart(buffer_.pieceOf(caret)), key.extendSelection);
    case MemoKeyCommand::LineEnd: return moveCaret(buffer_.pieceEnd(buffer_.pieceOf(caret)), key.extendSelection);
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
    case MemoKeyCommand::Copy: return copy();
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

// ---- Events

bool TMemo::event(QEvent* event) {
    if (event->type() == QEvent::InputMethodQuery) {
        answerInputMethod(*static_cast<QInputMethodQueryEvent*>(event));
        return true;
    }
    // Keys the box uses are its own, before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        if (memoKeyFor(*static_cast<QKeyEvent*>(event)).command != MemoKeyCommand::None) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TMemo::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    renderer_->paint(painter, event->rect(), palette(), view_, marks());
}

void TMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    view_.size = viewport()->size();
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    const MemoKey key = memoKeyFor(*event);
    if (key.command == MemoKeyCommand::None) return event->ignore();
    event->accept();
    runCommandInEvent(this, [&] {
        runKey(key, *event);
        if (key.extendSelection || key.command == MemoKeyCommand::SelectAll) offerPrimarySelection(*this);
    });
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    event->accept();
    runCommandInEvent(this, [&] {
        InputMethodChange change = readInputMethodEvent(*event, buffer_, codec_);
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

void TMemo::answerInputMethod(QInputMethodQueryEvent& query) {
    const Qt::InputMethodQueries asked = query.queries();
    const QPointF shift = viewport()->pos();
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
            const std::int64_t units = readerOffsets_->unitAt(buffer_.caret());
            context.caretInWholeText = int(std::min<std::int64_t>(units, INT_MAX));
        } catch (const std::bad_alloc&) {
            readerOffsets_->forget();
        }
    }
    context.font = font();
    context.hints = inputMethodHints();
    for (int bit = 0; bit < 32; ++bit) {
        const auto one = Qt::InputMethodQuery(1u << bit);
        if (asked.testFlag(one)) query.setValue(one, answerInputMethodQuery(one, buffer_, codec_, context));
    }
    query.accept();
}

void TMemo::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) return pastePrimarySelection(event->position());
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    if (preedit_) QGuiApplication::inputMethod()->commit();
    goalX_.reset();
    // A third click soon after a double-click, where it was, selects the
    // line, before a press on the selected word could start dragging it.
    if (isTripleClick(event->position())) {
        selecting_ = true;
        wordSelection_.reset();
        return selectLineAt(buffer_.caret());
    }
    const std::size_t at = renderer_->offsetAt(event->position(), view_);
    const TextBuffer::Selection selected = buffer_.selection();
    // A press on the selected text may be the start of dragging it away.
    if (!(event->modifiers() & Qt::ShiftModifier) && selected.length > 0 && at >= selected.start &&
        at <= selected.start + selected.length && renderer_->isOverText(event->position(), view_)) {
        dragFrom_ = event->position();
        return;
    }
    selecting_ = true;
    // With Shift after a double or a triple click, by words or by lines.
    if ((event->modifiers() & Qt::ShiftModifier) && (wordSelection_ || lineSelection_))
        return selectTo(event->position());
    wordSelection_.reset();
    lineSelection_.reset();
    moveCaret(at, event->modifiers() & Qt::ShiftModifier);
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
        if ((event->position() - *dragFrom_).manhattanLength() > QApplication::startDragDistance()) dragSelection();
        return;
    }
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(event);
    // Held outside the box, the selection goes on growing and the view
    // scrolling, as in Qt's text boxes; inside, the view stays put.
    dragPoint_ = event->position();
    if (viewport()->rect().contains(event->position().toPoint())) autoScroll_.stop();
    else if (!autoScroll_.isActive()) autoScroll_.start(kAutoScrollFirst, this);
    selectTo(dragPoint_);
}

void TMemo::selectTo(QPointF point) {
    const std::size_t at = renderer_->offsetAt(point, view_);
    // After a double-click the selection grows by words, after a triple
    // click by lines.
    std::optional<std::pair<std::size_t, std::size_t>> grown;
    if (wordSelection_) {
        const auto xOf = [&](std::size_t offset) { return renderer_->characterRect(offset, view_).left(); };
        grown = growByWords(CaretMoves(buffer_, codec_), buffer_, *wordSelection_, at, point.x(), xOf);
    } else if (lineSelection_) {
        grown = growByLines(buffer_, *lineSelection_, at);
    } else {
        return moveCaret(at, true, Follow::Nothing);
    }
    if (!grown) return;
    buffer_.select(grown->first, grown->second);
    caretChanged(Follow::Nothing);
}

void TMemo::autoScrollStep() {
    // As Qt's text boxes: the further out, the sooner the next step; text
    // dragged over the box scrolls it from a little inside its edge.
    QRect visible = viewport()->rect();
    if (dropCaret_) {
        const int marginX = std::min(visible.width() / 3, kDropScrollMargin);
        const int marginY = std::min(visible.height() / 3, kDropScrollMargin);
        visible.adjust(marginX, marginY, -marginX, -marginY);
    } else {
        selectTo(dragPoint_);
    }
    const QPoint at = dragPoint_.toPoint();
    const int beyondY = std::max(at.y() - visible.top(), visible.bottom() - at.y()) - visible.height();
    const int beyondX = std::max(at.x() - visible.left(), visible.right() - at.x()) - visible.width();
    const int beyond = std::max(beyondX, beyondY);
    if (beyond < 0) return;
    autoScroll_.start(autoScrollInterval(beyond), this);
    std::size_t top = view_.topPiece;
    double scrollX = view_.scrollX;
    if (beyondY > 0) top = at.y() < visible.center().y() ? top - std::min<std::size_t>(top, 1) : top + 1;
    if (beyondX > 0)
        scrollX = std::clamp(scrollX + (at.x() < visible.center().x() ? -kWheelStepAcross : kWheelStepAcross), 0.0,
                             std::max(scrollX, roomAcross()));
    scrollTo(top, scrollX);
    if (dropCaret_) dropCaret_ = renderer_->offsetAt(dragPoint_, view_);
}

double TMemo::widestShown(std::size_t topPiece) {
    double widest = 0;
    const std::size_t shown = renderer_->linesShown(view_) + 1;
    for (std::size_t piece = topPiece; piece < std::min(buffer_.pieceCount(), topPiece + shown); ++piece)
        widest = std::max(widest, geometry_->width(piece));
    return widest;
}

double TMemo::roomAcross() {
    return std::max(0.0, widestShown(view_.topPiece) - (view_.size.width() - 2 * MemoRenderer::kMargin - 1));
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragFrom_) {
        // Pressed and released on the selection without moving: a click.
        dragFrom_.reset();
        moveCaret(renderer_->offsetAt(event->position(), view_), false);
    }
    if (event->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        if (autoScroll_.isActive()) followCaret();
        autoScroll_.stop();
        offerPrimarySelection(*this);
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TMemo::pastePrimarySelection(QPointF point) {
    if (!QGuiApplication::clipboard()->supportsSelection()) return;
    const std::size_t at = renderer_->offsetAt(point, view_);
    runCommandInEvent(this, [&] { insertAt(at, readClipboardText(codec_, QClipboard::Selection, MemoryUse::Edit)); });
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const auto word = CaretMoves(buffer_, codec_).wordAt(renderer_->offsetAt(event->position(), view_));
    wordSelection_ = word;
    lineSelection_.reset();
    selecting_ = true;
    doubleClickPoint_ = event->position();
    sinceDoubleClick_.start();
    buffer_.select(word.first, word.second);
    caretChanged(Follow::Caret);
    offerPrimarySelection(*this);
}

bool TMemo::isTripleClick(QPointF point) const {
    return sinceDoubleClick_.isValid() && sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
           (point - doubleClickPoint_).manhattanLength() < QApplication::startDragDistance();
}

void TMemo::selectLineAt(std::size_t offset) {
    sinceDoubleClick_.invalidate();
    const auto line = lineWithBreak(buffer_, buffer_.pieceOf(offset));
    lineSelection_ = line;
    buffer_.select(line.first, line.second);
    caretChanged(Follow::Caret);
    offerPrimarySelection(*this);
}

void TMemo::wheelEvent(QWheelEvent* event) {
    const bool byPage = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const WheelScroll scroll = wheelScroll(pageView(), view_.size.width(), event->angleDelta(), byPage,
                                           QApplication::wheelScrollLines(), kWheelStepAcross);
    const std::ptrdiff_t top = std::ptrdiff_t(view_.topPiece) + scroll.lines;
    if (scroll.lines != 0) scrollTo(std::size_t(std::max<std::ptrdiff_t>(0, top)), view_.scrollX);
    if (scroll.across != 0)
        scrollTo(view_.topPiece, std::min(roomAcross(), std::max(0.0, view_.scrollX + scroll.across)));
    event->accept();
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createMemoContextMenu(*this, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

namespace {

// Whether a drag brings what the box takes: one local file, or text.
bool takesDrop(const QMimeData* dropped) {
    if (dropped->hasUrls()) return dropped->urls().size() == 1 && dropped->urls().front().isLocalFile();
    return dropped->hasText();
}

}  // namespace

void TMemo::dragEnterEvent(QDragEnterEvent* event) {
    if (!takesDrop(event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    dragMoveEvent(event);
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (!takesDrop(event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    if (event->mimeData()->hasUrls()) return;
    // Text shows where it would go, and near the edge the view scrolls on.
    dropCaret_ = renderer_->offsetAt(event->position(), view_);
    dragPoint_ = event->position();
    if (!autoScroll_.isActive()) autoScroll_.start(kAutoScrollFirst, this);
    viewport()->update();
}

void TMemo::dragLeaveEvent(QDragLeaveEvent* event) {
    dropCaret_.reset();
    autoScroll_.stop();
    viewport()->update();
    QAbstractScrollArea::dragLeaveEvent(event);
}

void TMemo::dropEvent(QDropEvent* event) {
    dropCaret_.reset();
    autoScroll_.stop();
    viewport()->update();
    const QMimeData* dropped = event->mimeData();
    if (!takesDrop(dropped)) return event->ignore();
    const std::size_t at = renderer_->offsetAt(event->position(), view_);
    if (draggingSelection_) {
        // The box's own selection: moved, or with Ctrl copied, as the
        // platform's drags do it.
        const bool copy = event->modifiers() & Qt::ControlModifier;
        event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
        droppedHere_ = true;
        return runCommandInEvent(this, [&] { dropSelection(at, copy); });
    }
    event->acceptProposedAction();
    // A file is loaded by the window, after the drop is over; several files,
    // or a link to elsewhere, change nothing.
    if (dropped->hasUrls()) return emit fileDropped(localFileName(dropped->urls().front()));
    runCommandInEvent(this, [&] { insertAt(at, readDroppedText(codec_, *dropped, MemoryUse::Edit)); });
}

void TMemo::dragSelection() {
    // Dragged out, it is the selection as copy puts it on the clipboard.
    dragFrom_.reset();
    auto offer = std::make_unique<QMimeData>();
    bool ready = false;
    runCommandInEvent(this, [&] {
        buffer_.requireRoomFor(buffer_.selection().length, MemoryUse::Copy);
        offer->setText(selectionAsText());
        ready = true;
    });
    if (!ready) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(offer.release());
    draggingSelection_ = true;
    droppedHere_ = false;
    const Qt::DropAction action = runDrag(*drag);
    draggingSelection_ = false;
    drag->deleteLater();
    // Moved to another program: gone from here.
    if (action == Qt::MoveAction && !droppedHere_) runCommandInEvent(this, [&] { deleteSelection(); });
}

Qt::DropAction TMemo::runDrag(QDrag& drag) { return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction); }

void TMemo::dropSelection(std::size_t at, bool copy) {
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

void TMemo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlinking();
    viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    viewport()->update();
}

void TMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) rebuildMeasures();
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::EnabledChange)
        viewport()->update();
}

void TMemo::timerEvent(QTimerEvent* event) {
    if (event->timerId() == autoScroll_.timerId()) return autoScrollStep();
    if (event->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(event);
    caretOn_ = !caretOn_;
    const std::ptrdiff_t row = std::ptrdiff_t(buffer_.pieceOf(buffer_.caret())) - std::ptrdiff_t(view_.topPiece);
    const int top = int(MemoRenderer::kMargin) + int(row) * renderer_->lineHeight();
    viewport()->update(0, top, viewport()->width(), renderer_->lineHeight());
}

}  // namespace nobr

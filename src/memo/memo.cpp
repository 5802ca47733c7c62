#include "memo/memo.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "charset/file_name.h"
#include "command/command_failure.h"
#include "memo/clipboard/clipboard_reading.h"
#include "memo/clipboard/primary_selection.h"
#include "memo/input/caret_moves.h"
#include "memo/input/context_menu.h"
#include "memo/input/mouse_selection.h"
#include "memo/input/page_moves.h"
#include "memo/model/decoded_range.h"
#include "memo/render/renderer.h"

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

}  // namespace

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent) {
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
    control_ = std::make_unique<MemoControl>(*this);
    // An edit ends a selection by words or lines the mouse was growing.
    connect(control_.get(), &MemoControl::textEdited, this, [this] {
        wordSelection_.reset();
        lineSelection_.reset();
    });
    connect(control_.get(), &MemoControl::textEdited, this, &TMemo::textEdited);
    connect(control_.get(), &MemoControl::caretMoved, this, &TMemo::caretMoved);
    connect(control_.get(), &MemoControl::htmlPasteChosen, this, &TMemo::htmlPasteChosen);
}

TMemo::~TMemo() = default;

// ---- Events, handed on to the control

bool TMemo::event(QEvent* event) {
    if (event->type() == QEvent::InputMethodQuery) {
        control_->answerInputMethod(*static_cast<QInputMethodQueryEvent*>(event));
        return true;
    }
    // Keys the box uses are its own, before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && control_->shortcutOverride(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void TMemo::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    control_->paint(painter, event->rect());
}

void TMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    control_->resized(viewport()->size());
}

void TMemo::keyPressEvent(QKeyEvent* event) { control_->keyPress(*event); }

void TMemo::inputMethodEvent(QInputMethodEvent* event) { control_->inputMethod(*event); }

void TMemo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    control_->focusChanged(true);
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    control_->focusChanged(false);
}

void TMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    control_->boxChanged(event->type());
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createMemoContextMenu(*control_, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TMemo::timerEvent(QTimerEvent* event) {
    if (event->timerId() == autoScroll_.timerId()) return autoScrollStep();
    QAbstractScrollArea::timerEvent(event);
}

// ---- The mouse, and what is dragged

namespace {

// Whether a drag brings what the box takes: one local file, or text.
bool takesDrop(const QMimeData* dropped) {
    if (dropped->hasUrls()) return dropped->urls().size() == 1 && dropped->urls().front().isLocalFile();
    return dropped->hasText();
}

}  // namespace


void TMemo::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) return pastePrimarySelection(event->position());
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    control_->beforePress();
    // A third click soon after a double-click, where it was, selects the
    // line, before a press on the selected word could start dragging it.
    if (isTripleClick(event->position())) {
        selecting_ = true;
        wordSelection_.reset();
        return selectLineAt(control_->buffer().caret());
    }
    const std::size_t at = control_->offsetAt(event->position());
    const TextBuffer::Selection selected = control_->buffer().selection();
    // A press on the selected text may be the start of dragging it away.
    if (!(event->modifiers() & Qt::ShiftModifier) && selected.length > 0 && at >= selected.start &&
        at <= selected.start + selected.length && control_->isOverText(event->position())) {
        dragFrom_ = event->position();
        return;
    }
    selecting_ = true;
    // With Shift after a double or a triple click, by words or by lines.
    if ((event->modifiers() & Qt::ShiftModifier) && (wordSelection_ || lineSelection_))
        return selectTo(event->position());
    wordSelection_.reset();
    lineSelection_.reset();
    control_->moveCaret(at, event->modifiers() & Qt::ShiftModifier);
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
    const std::size_t at = control_->offsetAt(point);
    // After a double-click the selection grows by words, after a triple
    // click by lines.
    std::optional<std::pair<std::size_t, std::size_t>> grown;
    if (wordSelection_) {
        const auto xOf = [&](std::size_t offset) { return control_->renderer().characterRect(offset, control_->view()).left(); };
        grown = growByWords(CaretMoves(buffer(), codec()), buffer(), *wordSelection_, at, point.x(), xOf);
    } else if (lineSelection_) {
        grown = growByLines(buffer(), *lineSelection_, at);
    } else {
        return control_->moveCaret(at, true, MemoControl::Follow::Nothing);
    }
    if (!grown) return;
    control_->select(grown->first, grown->second, MemoControl::Follow::Nothing);
}

void TMemo::autoScrollStep() {
    // As Qt's text boxes: the further out, the sooner the next step; text
    // dragged over the box scrolls it from a little inside its edge.
    QRect visible = viewport()->rect();
    if (control_->dropCaret()) {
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
    std::size_t top = control_->view().topPiece;
    double scrollX = control_->view().scrollX;
    if (beyondY > 0) top = at.y() < visible.center().y() ? top - std::min<std::size_t>(top, 1) : top + 1;
    if (beyondX > 0)
        scrollX = std::clamp(scrollX + (at.x() < visible.center().x() ? -kWheelStepAcross : kWheelStepAcross), 0.0,
                             std::max(scrollX, control_->roomAcross()));
    control_->scrollTo(top, scrollX);
    if (control_->dropCaret()) control_->showDropCaret(control_->offsetAt(dragPoint_));
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragFrom_) {
        // Pressed and released on the selection without moving: a click.
        dragFrom_.reset();
        control_->moveCaret(control_->offsetAt(event->position()), false);
    }
    if (event->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        if (autoScroll_.isActive()) control_->followCaret();
        autoScroll_.stop();
        offerPrimarySelection(*control_);
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TMemo::pastePrimarySelection(QPointF point) {
    if (!QGuiApplication::clipboard()->supportsSelection()) return;
    const std::size_t at = control_->offsetAt(point);
    runCommandInEvent(this, [&] { control_->insertAt(at, readClipboardText(codec(), QClipboard::Selection, MemoryUse::Edit)); });
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const auto word = CaretMoves(buffer(), codec()).wordAt(control_->offsetAt(event->position()));
    wordSelection_ = word;
    lineSelection_.reset();
    selecting_ = true;
    doubleClickPoint_ = event->position();
    sinceDoubleClick_.start();
    control_->select(word.first, word.second, MemoControl::Follow::Caret);
    offerPrimarySelection(*control_);
}

bool TMemo::isTripleClick(QPointF point) const {
    return sinceDoubleClick_.isValid() && sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
           (point - doubleClickPoint_).manhattanLength() < QApplication::startDragDistance();
}

void TMemo::selectLineAt(std::size_t offset) {
    sinceDoubleClick_.invalidate();
    const auto line = lineWithBreak(buffer(), buffer().pieceOf(offset));
    lineSelection_ = line;
    control_->select(line.first, line.second, MemoControl::Follow::Caret);
    offerPrimarySelection(*control_);
}

void TMemo::wheelEvent(QWheelEvent* event) {
    const bool byPage = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const MemoView& view = control_->view();
    const WheelScroll scroll = wheelScroll(control_->pageView(), view.size.width(), event->angleDelta(), byPage,
                                           QApplication::wheelScrollLines(), kWheelStepAcross);
    const std::ptrdiff_t top = std::ptrdiff_t(view.topPiece) + scroll.lines;
    if (scroll.lines != 0) control_->scrollTo(std::size_t(std::max<std::ptrdiff_t>(0, top)), view.scrollX);
    if (scroll.across != 0)
        control_->scrollTo(view.topPiece, std::min(control_->roomAcross(), std::max(0.0, view.scrollX + scroll.across)));
    event->accept();
}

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
    control_->showDropCaret(control_->offsetAt(event->position()));
    dragPoint_ = event->position();
    if (!autoScroll_.isActive()) autoScroll_.start(kAutoScrollFirst, this);
}

void TMemo::dragLeaveEvent(QDragLeaveEvent* event) {
    autoScroll_.stop();
    control_->showDropCaret(std::nullopt);
    QAbstractScrollArea::dragLeaveEvent(event);
}

void TMemo::dropEvent(QDropEvent* event) {
    autoScroll_.stop();
    control_->showDropCaret(std::nullopt);
    const QMimeData* dropped = event->mimeData();
    if (!takesDrop(dropped)) return event->ignore();
    const std::size_t at = control_->offsetAt(event->position());
    if (draggingSelection_) {
        // The box's own selection: moved, or with Ctrl copied, as the
        // platform's drags do it.
        const bool copy = event->modifiers() & Qt::ControlModifier;
        event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
        droppedHere_ = true;
        return runCommandInEvent(this, [&] { control_->moveSelection(at, copy); });
    }
    event->acceptProposedAction();
    // A file is loaded by the window, after the drop is over; several files,
    // or a link to elsewhere, change nothing.
    if (dropped->hasUrls()) return emit fileDropped(localFileName(dropped->urls().front()));
    runCommandInEvent(this, [&] { control_->insertAt(at, readDroppedText(codec(), *dropped, MemoryUse::Edit)); });
}

void TMemo::dragSelection() {
    // Dragged out, it is the selection as copy puts it on the clipboard.
    dragFrom_.reset();
    auto offer = std::make_unique<QMimeData>();
    bool ready = false;
    runCommandInEvent(this, [&] {
        offer->setText(clipboardText(buffer(), codec(), buffer().selectionStart(), buffer().selectionEnd()));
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
    if (action == Qt::MoveAction && !droppedHere_) runCommandInEvent(this, [&] { control_->deleteSelection(); });
}

Qt::DropAction TMemo::runDrag(QDrag& drag) { return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction); }

}  // namespace nobr

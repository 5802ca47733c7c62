#include "memo/input/mouse_controller.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

#include "charset/file_name.h"
#include "command/command_failure.h"
#include "memo/clipboard/clipboard_reading.h"
#include "memo/clipboard/primary_selection.h"
#include "memo/control/memo_control.h"
#include "memo/input/caret_moves.h"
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

// Whether a drag brings what the box takes: one local file, or text.
bool takesDrop(const QMimeData* dropped) {
    if (dropped->hasUrls()) return dropped->urls().size() == 1 && dropped->urls().front().isLocalFile();
    return dropped->hasText();
}

}  // namespace

MouseController::MouseController(MemoControl& control, RunDrag runDrag)
    : control_(control), runDrag_(std::move(runDrag)) {
    // An edit ends a selection by words or lines the mouse was growing.
    connect(&control, &MemoControl::textEdited, this, [this] {
        wordSelection_.reset();
        lineSelection_.reset();
    });
}

void MouseController::timerEvent(QTimerEvent* event) {
    if (event->timerId() != autoScroll_.timerId()) return QObject::timerEvent(event);
    autoScrollStep();
}

bool MouseController::press(const QMouseEvent& event) {
    if (event.button() == Qt::MiddleButton) {
        pastePrimarySelection(event.position());
        return true;
    }
    if (event.button() != Qt::LeftButton) return false;
    control_.beforePress();
    // A third click soon after a double-click, where it was, selects the
    // line, before a press on the selected word could start dragging it.
    if (isTripleClick(event.position())) {
        selecting_ = true;
        wordSelection_.reset();
        selectLineAt(control_.buffer().caret());
        return true;
    }
    const std::size_t at = control_.offsetAt(event.position());
    const TextBuffer::Selection selected = control_.buffer().selection();
    // A press on the selected text may be the start of dragging it away.
    if (!(event.modifiers() & Qt::ShiftModifier) && selected.length > 0 && at >= selected.start &&
        at <= selected.start + selected.length && control_.isOverText(event.position())) {
        dragFrom_ = event.position();
        return true;
    }
    selecting_ = true;
    // With Shift after a double or a triple click, by words or by lines.
    if ((event.modifiers() & Qt::ShiftModifier) && (wordSelection_ || lineSelection_)) {
        selectTo(event.position());
        return true;
    }
    wordSelection_.reset();
    lineSelection_.reset();
    control_.moveCaret(at, event.modifiers() & Qt::ShiftModifier);
    return true;
}

bool MouseController::move(const QMouseEvent& event) {
    if (dragFrom_ && (event.buttons() & Qt::LeftButton)) {
        if ((event.position() - *dragFrom_).manhattanLength() > QApplication::startDragDistance()) dragSelection();
        return true;
    }
    if (!selecting_ || !(event.buttons() & Qt::LeftButton)) return false;
    // Held outside the box, the selection goes on growing and the view
    // scrolling, as in Qt's text boxes; inside, the view stays put.
    dragPoint_ = event.position();
    if (control_.textArea()->rect().contains(event.position().toPoint())) autoScroll_.stop();
    else if (!autoScroll_.isActive()) autoScroll_.start(kAutoScrollFirst, this);
    selectTo(dragPoint_);
    return true;
}

void MouseController::selectTo(QPointF point) {
    const std::size_t at = control_.offsetAt(point);
    // After a double-click the selection grows by words, after a triple
    // click by lines.
    std::optional<std::pair<std::size_t, std::size_t>> grown;
    if (wordSelection_) {
        const auto xOf = [&](std::size_t offset) { return control_.renderer().characterRect(offset, control_.view()).left(); };
        grown = growByWords(CaretMoves(control_.buffer(), control_.codec()), control_.buffer(), *wordSelection_, at, point.x(), xOf);
    } else if (lineSelection_) {
        grown = growByLines(control_.buffer(), *lineSelection_, at);
    } else {
        return control_.moveCaret(at, true, MemoControl::Follow::Nothing);
    }
    if (!grown) return;
    control_.select(grown->first, grown->second, MemoControl::Follow::Nothing);
}

void MouseController::autoScrollStep() {
    // As Qt's text boxes: the further out, the sooner the next step; text
    // dragged over the box scrolls it from a little inside its edge.
    QRect visible = control_.textArea()->rect();
    if (control_.dropCaret()) {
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
    std::size_t top = control_.view().topLine;
    double scrollX = control_.view().scrollX;
    if (beyondY > 0) top = at.y() < visible.center().y() ? top - std::min<std::size_t>(top, 1) : top + 1;
    if (beyondX > 0)
        scrollX = std::clamp(scrollX + (at.x() < visible.center().x() ? -kWheelStepAcross : kWheelStepAcross), 0.0,
                             std::max(scrollX, control_.roomAcross()));
    control_.scrollTo(top, scrollX);
    if (control_.dropCaret()) control_.showDropCaret(control_.offsetAt(dragPoint_));
}

void MouseController::release(const QMouseEvent& event) {
    if (event.button() == Qt::LeftButton && dragFrom_) {
        // Pressed and released on the selection without moving: a click.
        dragFrom_.reset();
        control_.moveCaret(control_.offsetAt(event.position()), false);
    }
    if (event.button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        if (autoScroll_.isActive()) control_.followCaret();
        autoScroll_.stop();
        offerPrimarySelection(control_);
    }
}

void MouseController::pastePrimarySelection(QPointF point) {
    if (!QGuiApplication::clipboard()->supportsSelection()) return;
    const std::size_t at = control_.offsetAt(point);
    runCommandInEvent(control_.widget(), [&] { control_.insertAt(at, readClipboardText(control_.codec(), QClipboard::Selection, MemoryUse::Edit)); });
}

bool MouseController::doubleClick(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) return false;
    const auto word = CaretMoves(control_.buffer(), control_.codec()).wordAt(control_.offsetAt(event.position()));
    wordSelection_ = word;
    lineSelection_.reset();
    selecting_ = true;
    doubleClickPoint_ = event.position();
    sinceDoubleClick_.start();
    control_.select(word.first, word.second, MemoControl::Follow::Caret);
    offerPrimarySelection(control_);
    return true;
}

bool MouseController::isTripleClick(QPointF point) const {
    return sinceDoubleClick_.isValid() && sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
           (point - doubleClickPoint_).manhattanLength() < QApplication::startDragDistance();
}

void MouseController::selectLineAt(std::size_t offset) {
    sinceDoubleClick_.invalidate();
    const auto line = lineWithBreak(control_.buffer(), control_.buffer().lineOf(offset));
    lineSelection_ = line;
    control_.select(line.first, line.second, MemoControl::Follow::Caret);
    offerPrimarySelection(control_);
}

void MouseController::wheel(QWheelEvent& event) {
    const bool byPage = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const MemoView& view = control_.view();
    const WheelScroll scroll = wheelScroll(control_.pageView(), view.size.width(), event.angleDelta(), byPage,
                                           QApplication::wheelScrollLines(), kWheelStepAcross);
    const std::ptrdiff_t top = std::ptrdiff_t(view.topLine) + scroll.lines;
    if (scroll.lines != 0) control_.scrollTo(std::size_t(std::max<std::ptrdiff_t>(0, top)), view.scrollX);
    if (scroll.across != 0)
        control_.scrollTo(view.topLine, std::min(control_.roomAcross(), std::max(0.0, view.scrollX + scroll.across)));
    event.accept();
}

void MouseController::dragEnter(QDragEnterEvent& event) {
    if (!takesDrop(event.mimeData())) return event.ignore();
    event.acceptProposedAction();
    dragMove(event);
}

void MouseController::dragMove(QDragMoveEvent& event) {
    if (!takesDrop(event.mimeData())) return event.ignore();
    event.acceptProposedAction();
    if (event.mimeData()->hasUrls()) return;
    // Text shows where it would go, and near the edge the view scrolls on.
    control_.showDropCaret(control_.offsetAt(event.position()));
    dragPoint_ = event.position();
    if (!autoScroll_.isActive()) autoScroll_.start(kAutoScrollFirst, this);
}

void MouseController::dragLeave() {
    autoScroll_.stop();
    control_.showDropCaret(std::nullopt);
}

void MouseController::drop(QDropEvent& event) {
    autoScroll_.stop();
    control_.showDropCaret(std::nullopt);
    const QMimeData* dropped = event.mimeData();
    if (!takesDrop(dropped)) return event.ignore();
    const std::size_t at = control_.offsetAt(event.position());
    if (draggingSelection_) {
        // The box's own selection: moved, or with Ctrl copied, as the
        // platform's drags do it.
        const bool copy = event.modifiers() & Qt::ControlModifier;
        event.setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event.accept();
        droppedHere_ = true;
        return runCommandInEvent(control_.widget(), [&] { control_.moveSelection(at, copy); });
    }
    event.acceptProposedAction();
    // A file is loaded by the window, after the drop is over; several files,
    // or a link to elsewhere, change nothing.
    if (dropped->hasUrls()) return emit fileDropped(localFileName(dropped->urls().front()));
    runCommandInEvent(control_.widget(), [&] { control_.insertAt(at, readDroppedText(control_.codec(), *dropped, MemoryUse::Edit)); });
}

void MouseController::dragSelection() {
    // Dragged out, it is the selection as copy puts it on the clipboard.
    dragFrom_.reset();
    auto offer = std::make_unique<QMimeData>();
    bool ready = false;
    runCommandInEvent(control_.widget(), [&] {
        offer->setText(clipboardText(control_.buffer(), control_.codec(), control_.buffer().selectionStart(), control_.buffer().selectionEnd()));
        ready = true;
    });
    if (!ready) return;
    auto* drag = new QDrag(control_.widget());
    drag->setMimeData(offer.release());
    draggingSelection_ = true;
    droppedHere_ = false;
    const Qt::DropAction action = runDrag_(*drag);
    draggingSelection_ = false;
    drag->deleteLater();
    // Moved to another program: gone from here.
    if (action == Qt::MoveAction && !droppedHere_) runCommandInEvent(control_.widget(), [&] { control_.deleteSelection(); });
}

}  // namespace nobr

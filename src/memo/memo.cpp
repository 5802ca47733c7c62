/*
 * TMemo hands every Qt event to one of two helpers it owns, MemoControl for text, keys, focus and
 * painting and MouseController for the mouse and drag and drop, and passes their signals on as its
 * own. The constructor builds the control before the mouse controller, which keeps a reference to
 * it. For press, move and double click the base class gets the event only when the mouse
 * controller returns false. Input method queries are answered by the control and never reach the
 * base class.
 */
#include "memo/memo.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QPainter>

#include "memo/input/context_menu.h"

namespace nobr {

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
    // Must come before mouse_, which is built on a reference to *control_.
    control_ = std::make_unique<MemoControl>(*this);
    // The lambda goes through the virtual runDrag, so a subclass can replace the platform's drag
    // loop without touching the mouse controller.
    mouse_ = std::make_unique<MouseController>(*control_, [this](QDrag& drag) { return runDrag(drag); });
    connect(control_.get(), &MemoControl::textEdited, this, &TMemo::textEdited);
    connect(control_.get(), &MemoControl::caretMoved, this, &TMemo::caretMoved);
    connect(control_.get(), &MemoControl::htmlPasteChosen, this, &TMemo::htmlPasteChosen);
    connect(mouse_.get(), &MouseController::fileDropped, this, &TMemo::fileDropped);
}

TMemo::~TMemo() = default;

// ---- Events, handed on to the control

bool TMemo::event(QEvent* event) {
    if (event->type() == QEvent::InputMethodQuery) {
        // Returning true keeps QAbstractScrollArea from answering the query with QWidget's
        // defaults.
        control_->answerInputMethod(*static_cast<QInputMethodQueryEvent*>(event));
        return true;
    }
    // Keys the box uses are its own, before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && control_->shortcutOverride(*static_cast<QKeyEvent*>(event))) {
        // An accepted ShortcutOverride makes Qt deliver the key as a key press to keyPressEvent
        // instead of firing the window's shortcut.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void TMemo::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    control_->paint(painter, event->region());
}

void TMemo::resizeEvent(QResizeEvent* event) {
    // The base runs first so viewport() already has its new size when the control reads it.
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
    // popup() does not block, so the menu frees itself once closed instead of being deleted here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// ---- The mouse, and what is dragged, handed on to the mouse controller

void TMemo::mousePressEvent(QMouseEvent* event) {
    if (!mouse_->press(*event)) QAbstractScrollArea::mousePressEvent(event);
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!mouse_->move(*event)) QAbstractScrollArea::mouseMoveEvent(event);
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
    // Release always reaches the base as well, whatever the mouse controller did with it.
    mouse_->release(*event);
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!mouse_->doubleClick(*event)) QAbstractScrollArea::mouseDoubleClickEvent(event);
}

// The base never sees the wheel, so the scroll area's own scrolling never runs.
void TMemo::wheelEvent(QWheelEvent* event) { mouse_->wheel(*event); }

void TMemo::dragEnterEvent(QDragEnterEvent* event) { mouse_->dragEnter(*event); }

void TMemo::dragMoveEvent(QDragMoveEvent* event) { mouse_->dragMove(*event); }

void TMemo::dragLeaveEvent(QDragLeaveEvent* event) {
    mouse_->dragLeave();
    QAbstractScrollArea::dragLeaveEvent(event);
}

void TMemo::dropEvent(QDropEvent* event) { mouse_->drop(*event); }

// Blocks until the drop ends; copy or move is offered, with move as the default.
Qt::DropAction TMemo::runDrag(QDrag& drag) { return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction); }

}  // namespace nobr

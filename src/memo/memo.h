#pragma once

#include <QAbstractScrollArea>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "memo/control/memo_control.h"
#include "memo/input/mouse_controller.h"
#include "text/code_page.h"
#include "text/memory_budget.h"
#include "text/text_buffer.h"

class QDrag;

namespace nobr {

class ByteCodec;

// The main text box: a text view of our own over the core's TextBuffer. Its
// text is the buffer's bytes in the code page with CR LF breaks, its caret
// and selection are byte offsets, so every command works on exactly the
// model the core tests, typed text included. Nothing holds the text a second
// time: only the few hundred characters around what is visible are ever
// decoded and laid out (render/renderer.h), and positions along a line come
// from summed character widths (model/line_geometry.h), so a line of
// hundreds of megabytes scrolls, edits and draws as quickly as a short one.
//
// It behaves as the platform's multi-line text boxes do with word wrap off,
// no scroll bars, Enter typing a line break and Tab moving the focus.
//
// The widget itself is thin, as QPlainTextEdit is over QWidgetTextControl:
// the text, its history, its measures and every edit are its control's
// (control/memo_control.h), what the mouse does is its mouse controller's
// (input/mouse_controller.h), and each event is handed on to one of them
// in a line. What the commands use is here, as the Lines of a memo are.
class TMemo : public QAbstractScrollArea {
    Q_OBJECT
    // Whether the selection disappears while the box does not have the focus.
    Q_PROPERTY(bool hideSelection READ hideSelection WRITE setHideSelection)

public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    // The text, its caret and its edits, as the user's side has them.
    MemoControl& control() { return *control_; }
    const MemoControl& control() const { return *control_; }

    void setCodePage(const CodePage& page) { control_->setCodePage(page); }
    const ByteCodec& codec() const { return control_->codec(); }
    const TextBuffer& buffer() const { return control_->buffer(); }

    // ---- The commands' operations, with the core's results (MemoControl).
    std::size_t lineCount() const { return buffer().lineCount(); }
    std::string lineAt(std::size_t index) const { return buffer().lineAt(index); }
    void appendLineTo(std::size_t index, std::string& out) const { buffer().appendLineTo(index, out); }
    std::size_t byteCount() const { return buffer().byteCount(); }
    void clear() { control_->clear(); }
    void appendLine(std::string line) { control_->appendLine(std::move(line)); }
    void replaceWholeText(std::string_view text) { control_->replaceWholeText(text); }
    void takeText(std::string text) { control_->takeText(std::move(text)); }
    std::string wholeText() const { return buffer().wholeText(); }
    void selectAll() { control_->selectAll(); }
    void replaceSelection(std::string_view text) { control_->replaceSelection(text); }
    std::string selectedText() const { return buffer().selectedText(); }
    // Throws MemoCapacityError when `use` of a text of `bytes` would not fit
    // in memory, `held` bytes of it there already, so that a file too large
    // is refused before it is read.
    void requireRoomFor(std::size_t bytes, MemoryUse use = MemoryUse::Load, std::size_t held = 0) const {
        buffer().requireRoomFor(bytes, use, held);
    }
    // The selection on the clipboard, even an empty one. Throws
    // MemoCapacityError, the clipboard as it was, when there is no memory
    // for the selection's copy.
    void copy() { control_->copy(); }

    bool hideSelection() const { return control_->hideSelection(); }
    void setHideSelection(bool hide) { control_->setHideSelection(hide); }

signals:
    // One local file was dropped on the box; `path` is the bytes that name it.
    void fileDropped(const std::string& path);
    // The user chose to paste the clipboard's HTML from the box's menu: the
    // window pastes it as its paste command pastes text.
    void htmlPasteChosen();
    // After any change of the bytes: [from, from + removedBytes) became
    // insertedBytes bytes.
    void textEdited(std::size_t from, std::size_t removedBytes, std::size_t insertedBytes);
    // After any move of the caret or the selection.
    void caretMoved(std::size_t caret);

protected:
    // Also where an input method's questions arrive (QInputMethodQueryEvent).
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Carries the selection's drag until it is dropped, here or in another
    // program, and says how it ended: the platform's own drag loop.
    virtual Qt::DropAction runDrag(QDrag& drag);

private:
    // Asked of the box directly Qt would give QWidget's answers, so it is
    // out of reach; ask as Qt does, by the query event (event()).
    using QAbstractScrollArea::inputMethodQuery;

    // Made first and gone before the widget is: its measures read the font.
    std::unique_ptr<MemoControl> control_;
    std::unique_ptr<MouseController> mouse_;
};

}  // namespace nobr

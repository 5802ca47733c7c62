#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>

#include <cstddef>
#include <experimental/propagate_const>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "charset/byte_codec.h"
#include "memo/memo_interface.h"
#include "memo/model/character_offsets.h"
#include "memo/render/memo_view.h"
#include "text/code_page.h"
#include "text/edit_history.h"
#include "text/text_buffer.h"

class QDrag;
class QInputMethodQueryEvent;

namespace nobr {

class CharAdvances;
class CharacterOffsets;
class HistoryCaret;
class LineGeometry;
class MemoRenderer;
struct MemoKey;
struct MemoMarks;
struct PageView;
struct Preedit;

// The main text box: a text view of our own over the core's TextBuffer. Its
// text is the buffer's bytes in the code page with CR LF breaks, its caret
// and selection are byte offsets, so every command works on exactly the
// model the core tests, typed text included. Nothing holds the text a second
// time: only the few hundred characters around what is visible are ever
// decoded and laid out (memo_renderer.h), and positions along a line come
// from summed character widths (memo_line_geometry.h), so a line of hundreds
// of megabytes scrolls, edits and draws as quickly as a short one.
//
// It behaves as the platform's multi-line text boxes do with word wrap off,
// no scroll bars, Enter typing a line break and Tab moving the focus.
class TMemo : public QAbstractScrollArea, public MemoInterface {
    Q_OBJECT
    // Whether the selection disappears while the box does not have the focus.
    Q_PROPERTY(bool hideSelection READ hideSelection WRITE setHideSelection)

public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    void setCodePage(const CodePage& page);
    const ByteCodec& codec() const override { return codec_; }

    // ---- The commands' operations, with the core's results. Each change a
    // command makes is one step of the undo history, as the user's edits
    // are; clear and replaceWholeText set the box's text afresh, as Qt's
    // clear and setPlainText do, and the history with it.
    std::size_t lineCount() const { return buffer_.lineCount(); }
    std::string lineAt(std::size_t index) const { return buffer_.lineAt(index); }
    void appendLineTo(std::size_t index, std::string& out) const { buffer_.appendLineTo(index, out); }
    std::size_t byteCount() const { return buffer_.byteCount(); }
    void clear();
    void appendLine(std::string line);
    // Throws MemoCapacityError, keeping the text, when it would not fit.
    void replaceWholeText(std::string_view text);
    // The whole text becomes `text` as it stands (TextBuffer::takeText):
    // how a command puts in place a text it has built in full. Undo brings
    // back the text and the selection from before, without a copy.
    void takeText(std::string text);
    std::string wholeText() const { return buffer_.wholeText(); }
    void selectAll() override;
    // Puts the bytes in place of the selection as they are, lone CR and LF
    // included (drawn as marks of their own). Throws MemoCapacityError,
    // changing nothing, when they would not fit.
    void replaceSelection(std::string_view text);
    std::string selectedText() const { return buffer_.selectedText(); }
    // Throws MemoCapacityError when `use` of a text of `bytes` would not fit
    // in memory, `held` bytes of it there already, so that a file too large
    // is refused before it is read.
    void requireRoomFor(std::size_t bytes, MemoryUse use = MemoryUse::Load, std::size_t held = 0) const {
        buffer_.requireRoomFor(bytes, use, held);
    }

    // Throws MemoCapacityError, the clipboard as it was, when there is no
    // memory for the selection's copy.
    void copyToClipboard() const;

    bool hideSelection() const { return hideSelection_; }
    void setHideSelection(bool hide);

    // ---- The model, read-only, for the input method and accessibility code.
    const TextBuffer& buffer() const override { return buffer_; }
    // Where the characters a screen reader or an input method counts lie
    // among the bytes: measured when first asked, kept in step by the box
    // with every change.
    CharacterOffsets& readerOffsets() override { return *readerOffsets_; }

    // ---- The user's side: caret and selection as byte offsets (each moved
    // back to the start of a character), undoable edits.
    void setCaret(std::size_t anchor, std::size_t caret) override;  // scrolls it into view
    void editByUser(std::size_t from, std::size_t length, std::string_view bytes) override;  // undoable, like typing
    // Where a character is drawn and which place a point is at: measuring
    // may learn character widths and lines, kept for the next question.
    QRect characterRect(std::size_t offset) override;  // in the viewport's coordinates
    std::size_t offsetAt(QPoint viewportPosition) override;  // nearest character boundary
    bool canUndo() const override { return history_.canUndo(); }
    bool canRedo() const override { return history_.canRedo(); }
    void undo() override;
    void redo() override;
    void cut() override;
    void copy() override;
    // The clipboard's text in place of the selection, its line breaks made
    // CR LF as the paste command makes them. Throws MemoCapacityError,
    // changing nothing, when it would not fit.
    void paste() override;
    void deleteSelection() override;
    // The first line shown and how far the view is scrolled across.
    const MemoView& view() const { return view_; }

    // ---- What the box's helpers see of it besides (MemoInterface).
    QWidget* widget() override { return this; }
    QWidget* textArea() override { return viewport(); }
    QMetaObject::Connection onTextEdited(QObject* context, EditHeard heard) override;
    QMetaObject::Connection onCaretMoved(QObject* context, std::function<void()> heard) override;
    void chooseHtmlPaste() override { emit htmlPasteChosen(); }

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
    void timerEvent(QTimerEvent* event) override;
    // Carries the selection's drag until it is dropped, here or in another
    // program, and says how it ended: the platform's own drag loop.
    virtual Qt::DropAction runDrag(QDrag& drag);

private:
    enum class Follow { Caret, Nothing };

    // What an input method asks of the box: answered from a slice of text
    // around the caret, with the caret's place on screen and its position in
    // the whole text. Qt's own inputMethodQuery() is const, but placing the
    // caret measures its line and counting its position measures the text,
    // each kept for next time: so the box answers the query event instead.
    void answerInputMethod(QInputMethodQueryEvent& query);
    // Not answered here: asked of the box directly it would give QWidget's
    // answers, so it is out of reach; ask as Qt does, by the query event.
    using QAbstractScrollArea::inputMethodQuery;
    void runKey(const MemoKey& key, const QKeyEvent& event);
    void moveCaret(std::size_t to, bool extend, Follow follow = Follow::Caret);
    void moveVertically(std::ptrdiff_t lines, bool extend);
    PageView pageView() const;
    void movePage(bool down, bool extend);
    bool isTripleClick(QPointF point) const;
    void selectLineAt(std::size_t offset);  // a triple click
    void selectTo(QPointF point);  // a drag of the mouse
    void autoScrollStep();
    // How far the view may scroll across: no further than the widest line shown needs.
    double roomAcross();
    double widestShown(std::size_t topPiece);
    void dragSelection();
    void dropSelection(std::size_t at, bool copy);
    void pastePrimarySelection(QPointF point);  // a click of the middle button
    void edit(std::size_t from, std::size_t length, std::string_view bytes, EditKind kind);
    void insertAt(std::size_t at, std::string_view bytes);
    void typeText(const QString& text);
    void deleteBack(bool word);
    void deleteForward(bool word);
    void deleteToLineEnd();
    // The selection decoded as the clipboard takes it.
    QString selectionAsText() const;

    // Every change of the bytes and every move of the caret ends here.
    void changed(std::size_t from, std::size_t removed, std::size_t inserted);
    void commandEdit(std::size_t from, std::size_t length, std::string_view bytes);
    void commandChanged(std::size_t from, std::size_t removed, std::size_t inserted);
    void historyChanged(const EditHistory::Change& change, HistoryCaret& caret);
    void caretChanged(Follow follow);
    void followCaret();
    void scrollTo(std::size_t topPiece, double scrollX);
    void restartBlinking();
    void rebuildMeasures();
    MemoMarks marks() const;

    ByteCodec codec_;
    TextBuffer buffer_;
    EditHistory history_;
    // The history is memory a command may have rather than fail for want
    // of it (memory_budget.h).
    SpareMemory spareHistory_{[this] { return history_.heldBytes(); }, [this] { history_.clear(); }};
    // What measures and draws the text. They learn widths, lines and
    // directions as they are asked and keep them: asking them anything but
    // their constants is a change, so a const function of the box cannot
    // (propagate_const hands them out const from a const box).
    template <class T>
    using Measure = std::experimental::propagate_const<std::unique_ptr<T>>;
    Measure<CharAdvances> advances_;
    Measure<LineGeometry> geometry_;
    // UTF-16 units, each CR LF one, as in Qt's own text boxes: what readers
    // and input methods count.
    Measure<CharacterOffsets> readerOffsets_;
    Measure<MemoRenderer> renderer_;
    MemoView view_;
    // The x the caret keeps while it goes up and down lines.
    std::optional<double> goalX_;
    // The height on screen the caret keeps through page moves in a row, and
    // where the last one left it.
    std::optional<std::pair<std::size_t, double>> pageCaretY_;
    // Held apart, so that what includes the box does not compile Qt's text
    // layout, which the preedit's formats come from.
    std::unique_ptr<Preedit> preedit_;
    bool hideSelection_ = false;
    bool caretOn_ = true;
    QBasicTimer blink_;
    // A drag that selects: by words after a double-click, from this word;
    // by lines after a triple click, from this line.
    bool selecting_ = false;
    std::optional<std::pair<std::size_t, std::size_t>> wordSelection_;
    std::optional<std::pair<std::size_t, std::size_t>> lineSelection_;
    QPointF doubleClickPoint_;
    QElapsedTimer sinceDoubleClick_;
    QBasicTimer autoScroll_;
    QPointF dragPoint_;
    // A press inside the selection: a drag of it once the mouse moves far
    // enough, a click if it does not.
    std::optional<QPointF> dragFrom_;
    // While the selection is dragged: whether it has been dropped in the box.
    bool draggingSelection_ = false;
    bool droppedHere_ = false;
    // While something is dragged over the box: where it would go.
    std::optional<std::size_t> dropCaret_;
};

}  // namespace nobr

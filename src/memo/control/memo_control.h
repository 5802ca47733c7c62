#pragma once

#include <QBasicTimer>
#include <QEvent>
#include <QObject>
#include <QPointF>

#include <cstddef>
#include <experimental/propagate_const>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "charset/byte_codec.h"
#include "memo/memo_interface.h"
#include "memo/model/utf16_offsets.h"
#include "memo/render/memo_view.h"
#include "memo/render/view_repaint.h"
#include "text/code_page.h"
#include "text/edit_history.h"
#include "text/memory_budget.h"
#include "text/text_buffer.h"

class QAbstractScrollArea;
class QInputMethodEvent;
class QInputMethodQueryEvent;
class QKeyEvent;
class QPainter;
class QRect;
class QRegion;
class QSize;

namespace nobr {

class CharAdvances;
class HistoryCaret;
class LineGeometry;
class MemoRenderer;
struct MemoKey;
struct MemoMarks;
struct PageView;
struct Preedit;

// What the text box is, apart from being a widget, as QWidgetTextControl
// is to Qt's own box: the text (a TextBuffer in the code page, with its
// codec), the undo history, the measures kept in step with every change,
// the view, the caret's blink and what keys and the input method do. Every
// change of the bytes goes through edit() or one of the commands'
// operations and ends in changed(); TMemo, the widget, hands it its events.
//
// It is made with the box it serves, for the box's font, palette, focus and
// viewport, and never knows more of it than QAbstractScrollArea.
class MemoControl : public QObject, public MemoInterface {
    Q_OBJECT

public:
    explicit MemoControl(QAbstractScrollArea& box);
    ~MemoControl() override;

    enum class Follow { Caret, Nothing };

    // ---- The model, read-only
    const TextBuffer& buffer() const override { return buffer_; }
    const ByteCodec& codec() const override { return codec_; }
    // Where the characters a screen reader or an input method counts lie
    // among the bytes: measured when first asked, kept in step with every
    // change.
    Utf16Offsets& utf16Offsets() override { return *utf16Offsets_; }
    // The first line shown and how far the view is scrolled across.
    const MemoView& view() const { return view_; }
    // The same bytes, read anew in the new code page.
    void setCodePage(const CodePage& page);

    // ---- The commands' operations, with the core's results. Each change a
    // command makes is one step of the undo history, as the user's edits
    // are; clear and replaceWholeText set the box's text afresh, as Qt's
    // clear and setPlainText do, and the history with it.
    void clear();
    void appendLine(std::string line);
    // Throws MemoCapacityError, keeping the text, when it would not fit.
    void replaceWholeText(std::string_view text);
    // The whole text becomes `text` as it stands (TextBuffer::takeText):
    // how a command puts in place a text it has built in full. Undo brings
    // back the text and the selection from before, without a copy.
    void takeText(std::string text);
    void selectAll() override;
    // Puts the bytes in place of the selection as they are, lone CR and LF
    // included (drawn as marks of their own). Throws MemoCapacityError,
    // changing nothing, when they would not fit.
    void replaceSelection(std::string_view text);

    // ---- Every edit: [from, from + length) becomes `bytes`, one step of
    // the history as `kind` merges them. A command's edit (EditKind::Command)
    // is heard as a command: always told, even when it changes nothing, the
    // input method's preedit dropped, and the count of UTF-16 units let go
    // unless a screen reader listens.
    void edit(std::size_t from, std::size_t length, std::string_view bytes, EditKind kind) override;

    // ---- The user's side: caret and selection as byte offsets (each moved
    // back to the start of a character).
    void setCaret(std::size_t anchor, std::size_t caret) override;  // scrolls it into view
    // Where a character is drawn and which place a point is at: measuring
    // may learn character widths and lines, kept for the next question.
    QRect characterRect(std::size_t offset) override;  // in the viewport's coordinates
    std::size_t offsetAt(QPoint viewportPosition) override;  // nearest character boundary
    bool canUndo() const override { return history_.canUndo(); }
    bool canRedo() const override { return history_.canRedo(); }
    void undo() override;
    void redo() override;
    void cut() override;
    // The selection on the clipboard, even an empty one (the copy button on
    // an empty box empties the clipboard; the key and the menu copy only a
    // selection). Throws MemoCapacityError, the clipboard as it was, when
    // there is no memory for the selection's copy.
    void copy() override;
    // The clipboard's text in place of the selection, its line breaks made
    // CR LF as the paste command makes them. Throws MemoCapacityError,
    // changing nothing, when it would not fit.
    void paste() override;
    void deleteSelection() override;
    void chooseHtmlPaste() override { emit htmlPasteChosen(); }
    bool hideSelection() const { return hideSelection_; }
    void setHideSelection(bool hide);

    // ---- What the box's helpers see of it besides (MemoInterface).
    QWidget* widget() override;
    QWidget* textArea() override;
    QMetaObject::Connection onTextEdited(QObject* context, EditHeard heard) override;
    QMetaObject::Connection onCaretMoved(QObject* context, std::function<void()> heard) override;

    // ---- The box's events, each handed on by TMemo in one line.
    // Whether the key is the box's own, before any shortcut of the window.
    bool shortcutOverride(const QKeyEvent& event) const;
    void keyPress(QKeyEvent& event);
    void inputMethod(QInputMethodEvent& event);
    // What an input method asks of the box: answered from a slice of text
    // around the caret, with the caret's place on screen and its position in
    // the whole text. Qt's own inputMethodQuery() is const, but placing the
    // caret measures its line and counting its position measures the text,
    // each kept for next time: so the box answers the query event instead.
    void answerInputMethod(QInputMethodQueryEvent& query);
    void paint(QPainter& painter, const QRegion& exposed);
    void resized(QSize size);
    void focusChanged(bool in);
    // The box's font, palette, activation or enabled state changed.
    void boxChanged(QEvent::Type type);

    // ---- For the mouse.
    MemoRenderer& renderer() { return *renderer_; }
    // Where the point is in the text, as drawn now: the nearest character
    // boundary, and whether the point is over text rather than beside it.
    std::size_t offsetAt(QPointF viewportPoint);
    bool isOverText(QPointF viewportPoint);
    // The caret and anchor as given, the goal x kept.
    void select(std::size_t anchor, std::size_t caret, Follow follow);
    // The caret to `to`, the anchor too unless `extend`; the goal x forgotten.
    void moveCaret(std::size_t to, bool extend, Follow follow = Follow::Caret);
    // A press of the mouse: the input method's preedit committed, the goal x
    // forgotten.
    void beforePress();
    void followCaret();
    void scrollTo(std::size_t topLine, double scrollX);
    // How far the view may scroll across: no further than the widest line shown needs.
    double roomAcross();
    // What the wheel's and pages' moves are measured in.
    PageView pageView() const;
    // Text dropped, or pasted with the middle button, goes in at `at`, where
    // the caret moves first, as in Qt's boxes; one that fails leaves the
    // caret and the selection where they were.
    void insertAt(std::size_t at, std::string_view bytes);
    // The box's own selection dropped at `at`: moved, or with `copy` copied.
    void moveSelection(std::size_t at, bool copy);
    // Where something dragged over the box would go, drawn as a caret.
    void showDropCaret(std::optional<std::size_t> at);
    std::optional<std::size_t> dropCaret() const { return dropCaret_; }

signals:
    // After any change of the bytes: [from, from + removedBytes) became
    // insertedBytes bytes.
    void textEdited(std::size_t from, std::size_t removedBytes, std::size_t insertedBytes);
    // After any move of the caret or the selection.
    void caretMoved(std::size_t caret);
    // The user chose to paste the clipboard's HTML from the box's menu.
    void htmlPasteChosen();

protected:
    // The caret's blink.
    void timerEvent(QTimerEvent* event) override;

private:
    void runKey(const MemoKey& key, const QKeyEvent& event);
    void moveVertically(std::ptrdiff_t lines, bool extend);
    void movePage(bool down, bool extend);
    double widestShown(std::size_t topLine);
    void typeText(const QString& text);
    void deleteBack(bool word);
    void deleteForward(bool word);
    void deleteToLineEnd();

    // Every change of the bytes and every move of the caret ends here.
    void changed(std::size_t from, std::size_t removed, std::size_t inserted);
    void commandChanged(std::size_t from, std::size_t removed, std::size_t inserted);
    void historyChanged(const EditHistory::Change& change, HistoryCaret& caret);
    void caretChanged(Follow follow);
    void restartBlinking();
    void rebuildMeasures();
    MemoMarks marks() const;

    QAbstractScrollArea& box_;
    ByteCodec codec_;
    TextBuffer buffer_;
    EditHistory history_;
    // The history is memory a command may have rather than fail for want
    // of it (memory_budget.h).
    SpareMemory spareHistory_{[this] { return history_.heldBytes(); }, [this] { history_.clear(); }};
    // What measures and draws the text. They learn widths, lines and
    // directions as they are asked and keep them: asking them anything but
    // their constants is a change, so a const function of the control
    // cannot (propagate_const hands them out const from a const control).
    template <class T>
    using Measure = std::experimental::propagate_const<std::unique_ptr<T>>;
    Measure<CharAdvances> advances_;
    Measure<LineGeometry> geometry_;
    // UTF-16 units, each CR LF one, as in Qt's own text boxes: what screen
    // readers and input methods count.
    Measure<Utf16Offsets> utf16Offsets_;
    Measure<MemoRenderer> renderer_;
    MemoView view_;
    ViewRepaint repaint_;
    // The x the caret keeps while it goes up and down lines.
    std::optional<double> goalX_;
    // The height on screen the caret keeps through page moves in a row, and
    // where the last one left it.
    std::optional<std::pair<std::size_t, double>> pageCaretY_;
    // Held apart, so that what includes the control does not compile Qt's
    // text layout, which the preedit's formats come from.
    std::unique_ptr<Preedit> preedit_;
    bool hideSelection_ = false;
    bool caretOn_ = true;
    QBasicTimer blink_;
    // While something is dragged over the box: where it would go.
    std::optional<std::size_t> dropCaret_;
};

}  // namespace nobr

#pragma once

#include <QAccessibleWidget>
#include <QMetaObject>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "memo/model/utf16_offsets.h"

namespace nobr {

class MemoInterface;

// What screen readers see of the main text box: an editable, multi-line text
// with its caret, selection, character positions and changes, read from the
// box's bytes. Offsets are UTF-16 units of the decoded text, as in Qt's own
// text boxes, with each CR LF read as one "\n". The screen reader's questions
// and the box's changes each cost about the same in a short text and in a line
// of hundreds of megabytes: see Utf16Offsets.
class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit MemoAccessible(MemoInterface& memo);
    ~MemoAccessible() override;

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    // The box is one text to a screen reader: the viewport it draws in is no
    // child of its own, so that nothing nameless inside it claims the focus.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface: undoable edits, as if typed.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

    using QAccessibleWidget::text;

    // For tests, which need texts longer than one answer without building
    // answers of Utf16Offsets::kLongestAnswer units.
    void setLongestAnswer(std::int64_t units) { offsets_.setLongestAnswer(units); }

private:
    MemoInterface* memo() const { return memo_; }
    // A screen reader's question answered, or `unanswered` when memory runs out
    // while answering: the exception goes no further, into Qt's handling of
    // the screen reader's message, and it hears nothing rather than the
    // program ending.
    template <typename Answer, typename Question>
    Answer answer(Answer unanswered, Question question) const;
    // The same for a screen reader's request and for announcing a change of the
    // box, which runs inside the box's own handling of a key: what was
    // measured and kept is dropped, to be measured again at the next question.
    template <typename Action>
    void act(Action action);
    void textEdited(std::size_t from, std::size_t removedBytes, std::size_t insertedBytes);
    void announceChange(const Utf16Offsets::Change& change, const std::optional<QString>& removed);
    void caretMoved();
    void announceCaret();
    void keepBytesAroundCaret();
    std::optional<QString> keptText(std::size_t from, std::size_t removedBytes) const;
    std::size_t byteAt(int offset) const;
    void queueEdit(int startOffset, int endOffset, const QString& text);
    QString piece(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset,
                  int where) const;

    // A screen reader's questions are const in Qt's interface; placing a
    // character on the screen still asks the box, which measures as it goes.
    MemoInterface* memo_;
    // The box's, measured on a screen reader's first question, then kept in
    // step by the box with every change of its bytes.
    Utf16Offsets& offsets_;
    // The bytes around the caret and the selection before the latest change,
    // so that a removal is announced with what it removed.
    std::string aroundCaret_;
    std::size_t aroundCaretStart_ = 0;
    // The selection last announced, as byte offsets.
    std::size_t announcedSelectionStart_ = 0;
    std::size_t announcedSelectionEnd_ = 0;
    QMetaObject::Connection editedConnection_;
    QMetaObject::Connection caretConnection_;
};

}  // namespace nobr

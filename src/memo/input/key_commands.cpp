/*
 * Maps a key event to one of the box's commands and whether it extends the selection. memoKeyFor
 * tries the standard-key table in order, then Backspace with only Shift, then keys that type text;
 * a key matching none gets a default-constructed MemoKey. onRightToLeftLine swaps the character
 * and word steps for a line laid out right to left and passes every other command through.
 */
#include "memo/input/key_commands.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <utility>

namespace nobr {
namespace {

using Command = MemoKeyCommand;

// One table entry: `extend` is true exactly on the Select… keys and is returned as the second half
// of the MemoKey.
struct Binding {
    QKeySequence::StandardKey key;
    Command command;
    bool extend;
};

// In the order Qt's own text boxes try them: the first that matches wins.
constexpr Binding kBindings[] = {
    {QKeySequence::Undo, Command::Undo, false},
    {QKeySequence::Redo, Command::Redo, false},
    {QKeySequence::Cut, Command::Cut, false},
    {QKeySequence::Copy, Command::Copy, false},
    {QKeySequence::Paste, Command::Paste, false},
    {QKeySequence::SelectAll, Command::SelectAll, false},
    {QKeySequence::DeleteStartOfWord, Command::DeleteWordBack, false},
    {QKeySequence::DeleteEndOfWord, Command::DeleteWordForward, false},
    {QKeySequence::DeleteEndOfLine, Command::DeleteLineEnd, false},
    {QKeySequence::Delete, Command::DeleteForward, false},
    {QKeySequence::Backspace, Command::DeleteBack, false},
    {QKeySequence::InsertParagraphSeparator, Command::NewLine, false},
    {QKeySequence::InsertLineSeparator, Command::NewLine, false},
    {QKeySequence::MoveToNextChar, Command::NextCharacter, false},
    {QKeySequence::MoveToPreviousChar, Command::PreviousCharacter, false},
    {QKeySequence::SelectNextChar, Command::NextCharacter, true},
    {QKeySequence::SelectPreviousChar, Command::PreviousCharacter, true},
    {QKeySequence::MoveToNextWord, Command::NextWord, false},
    {QKeySequence::MoveToPreviousWord, Command::PreviousWord, false},
    {QKeySequence::SelectNextWord, Command::NextWord, true},
    {QKeySequence::SelectPreviousWord, Command::PreviousWord, true},
    {QKeySequence::MoveToStartOfLine, Command::LineStart, false},
    {QKeySequence::MoveToEndOfLine, Command::LineEnd, false},
    {QKeySequence::SelectStartOfLine, Command::LineStart, true},
    {QKeySequence::SelectEndOfLine, Command::LineEnd, true},
    // Lines are never wrapped, so a block is a line.
    {QKeySequence::MoveToStartOfBlock, Command::LineStart, false},
    {QKeySequence::MoveToEndOfBlock, Command::LineEnd, false},
    {QKeySequence::SelectStartOfBlock, Command::LineStart, true},
    {QKeySequence::SelectEndOfBlock, Command::LineEnd, true},
    {QKeySequence::MoveToNextLine, Command::NextLine, false},
    {QKeySequence::MoveToPreviousLine, Command::PreviousLine, false},
    {QKeySequence::SelectNextLine, Command::NextLine, true},
    {QKeySequence::SelectPreviousLine, Command::PreviousLine, true},
    {QKeySequence::MoveToNextPage, Command::NextPage, false},
    {QKeySequence::MoveToPreviousPage, Command::PreviousPage, false},
    {QKeySequence::SelectNextPage, Command::NextPage, true},
    {QKeySequence::SelectPreviousPage, Command::PreviousPage, true},
    {QKeySequence::MoveToStartOfDocument, Command::TextStart, false},
    {QKeySequence::MoveToEndOfDocument, Command::TextEnd, false},
    {QKeySequence::SelectStartOfDocument, Command::TextStart, true},
    {QKeySequence::SelectEndOfDocument, Command::TextEnd, true},
};

// Text a key types: printable or private-use characters, with no Ctrl unless
// AltGr makes it.
bool typesText(const QKeyEvent& event) {
    const QString text = event.text();
    // Keys with no text, such as arrows or a modifier alone, never type.
    if (text.isEmpty()) return false;
    // Joiners and direction marks (ZWNJ on a Persian keyboard), even with
    // the Ctrl+Shift some layouts type them with, as Qt's text boxes take them.
    if (text[0].category() == QChar::Other_Format) return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Ctrl with Alt is let through, the combination under which AltGr is reported on Windows.
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)) return false;
    // Every unit must be printable, a surrogate half (each half of an emoji outside the BMP is not
    // printable on its own) or private use; Tab and Escape carry control characters and so type
    // nothing.
    for (QChar c : text)
        if (!c.isPrint() && !c.isSurrogate() && c.category() != QChar::Other_PrivateUse) return false;
    return true;
}

}  // namespace

MemoKey memoKeyFor(const QKeyEvent& event) {
    // The first matching entry wins, so a key belonging to two standard sequences takes the
    // earlier command.
    for (const Binding& binding : kBindings)
        if (event.matches(binding.key)) return {binding.command, binding.extend};
    // Backspace with or without Shift, as Qt's text boxes take it.
    if (event.key() == Qt::Key_Backspace && !(event.modifiers() & ~Qt::ShiftModifier))
        return {Command::DeleteBack, false};
    // Text is tried only after the bindings, so a bound key never types.
    if (typesText(event)) return {Command::Type, false};
    return {};
}

MemoKeyCommand onRightToLeftLine(MemoKeyCommand command) {
    // NextCharacter and PreviousCharacter swap, as do NextWord and PreviousWord; line, page,
    // deletion and other commands keep their direction.
    switch (command) {
    case Command::NextCharacter: return Command::PreviousCharacter;
    case Command::PreviousCharacter: return Command::NextCharacter;
    case Command::NextWord: return Command::PreviousWord;
    case Command::PreviousWord: return Command::NextWord;
    default: return command;
    }
}

}  // namespace nobr

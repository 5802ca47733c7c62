#pragma once

class QKeyEvent;

namespace nobr {

// What a key press asks of the text box, read with the platform's own key
// bindings (QKeySequence's standard keys).
enum class MemoKeyCommand {
    None,
    NextCharacter,
    PreviousCharacter,
    NextWord,
    PreviousWord,
    LineStart,
    LineEnd,
    NextLine,
    PreviousLine,
    NextPage,
    PreviousPage,
    TextStart,
    TextEnd,
    SelectAll,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    DeleteBack,         // Backspace
    DeleteForward,      // Delete
    DeleteWordBack,     // Ctrl+Backspace
    DeleteWordForward,  // Ctrl+Delete
    DeleteLineEnd,      // Ctrl+K on X11
    NewLine,            // Enter: the box wants returns
    Type,               // the key's text goes in
};

struct MemoKey {
    MemoKeyCommand command = MemoKeyCommand::None;
    bool extendSelection = false;  // a move with Shift
};

MemoKey memoKeyFor(const QKeyEvent& event);

// The command a key's move is on a line that runs right to left, as Qt's
// text boxes take it: Right (with Ctrl, with Shift) goes toward the line's
// start, which is on the right, and Left toward its end.
MemoKeyCommand onRightToLeftLine(MemoKeyCommand command);

}  // namespace nobr

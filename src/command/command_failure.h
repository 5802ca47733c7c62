#pragma once

#include <exception>

class QObject;

namespace nobr {

// The one way a failed command reaches the user. Commands (a button's, a
// key's, a menu entry's, a drop's, the input method's) raise their failures
// and catch none; whatever starts a command starts it through runCommand or
// runCommandInEvent, which catch the failure where the command was started
// and show it in the failure box. A failure is never thrown through Qt's
// own signal or event dispatch, which would skip Qt's clean-up: the other
// slots of a click, the rest of a key's or a drop's handling.

// Shows `failure` in the failure box over the main window: memory that ran
// out as "Out of memory", a command's failure by its message.
void showCommandFailure(std::exception_ptr failure);

// The same, from a queued call of `context` once the event being handled is
// over. Nothing is shown if `context` is gone by then.
void showCommandFailureLater(QObject* context, std::exception_ptr failure);

// Runs `command` and shows its failure at once: for a command started by one
// of the window's own signals (a button's click), where a modal box may open
// as the file dialogs do.
template <class Command>
void runCommand(Command&& command) {
    try {
        command();
    } catch (...) {
        showCommandFailure(std::current_exception());
    }
}

// Runs `command` from inside Qt's handling of an event (a key, a drop, a menu
// entry, the input method). Its failure is shown once the event is over: a
// modal box must not open in the middle of it (the source of a drop waits
// for the answer), and the widget finishes the event as it would have after
// a command that succeeded.
template <class Command>
void runCommandInEvent(QObject* context, Command&& command) {
    try {
        command();
    } catch (...) {
        showCommandFailureLater(context, std::current_exception());
    }
}

}  // namespace nobr

#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include <exception>

namespace nobr {

// Shows the busy cursor while a command works on a text that may be large.
// The cursor comes back only once the window has drawn what the command
// did, so it never looks done while it is not.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() {
        // Not while a failure passes through: it is shown first.
        if (std::uncaught_exceptions() == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace nobr

#pragma once

#include <QMetaObject>
#include <QObject>

#include <exception>

namespace nobr {

// Runs `action` from inside Qt's handling of an event (a key, a drop, a menu
// entry). A failure is not thrown through Qt's own code, which would skip its
// clean-up and leave the widget half-way; it is raised again from a queued
// call of its own, where the application shows it like any other failure.
template <class Action>
void failLater(QObject* context, Action&& action) {
    try {
        action();
    } catch (...) {
        QMetaObject::invokeMethod(
            context, [failure = std::current_exception()] { std::rethrow_exception(failure); }, Qt::QueuedConnection);
    }
}

}  // namespace nobr

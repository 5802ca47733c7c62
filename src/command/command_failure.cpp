#include "command/command_failure.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <new>

#include "command/failure_display.h"

namespace nobr {
namespace {

// The window a failure box stands over: always the open main window, whichever
// window is active, or none yet (a file named on the command line fails before
// the window is activated). Wayland places the box over the window only as the
// window's child; file dialogs and boxes are dialogs, not main windows.
QWidget* failureOwner() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() == Qt::Window) return window;
    return nullptr;
}

QString messageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

}  // namespace

void showCommandFailure(std::exception_ptr failure) { showFailure(messageOf(failure), failureOwner()); }

void showCommandFailureLater(QObject* context, std::exception_ptr failure) {
    QMetaObject::invokeMethod(
        context, [failure = std::move(failure)] { showCommandFailure(failure); }, Qt::QueuedConnection);
}

}  // namespace nobr

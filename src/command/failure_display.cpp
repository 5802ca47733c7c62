/*
 * Makes a failure message read as a sentence and shows it in a modal error box over a window.
 */
#include "command/failure_display.h"

#include <QApplication>
#include <QMessageBox>

namespace nobr {

QString failureText(const QString& message) {
    // An empty message stays empty rather than becoming a lone period.
    if (message.isEmpty() || message.back() <= QChar(u'.')) return message;
    return message + u'.';
}

void showFailure(const QString& message, QWidget* window) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), failureText(message),
                    QMessageBox::Ok, window);
    box.exec();
}

}  // namespace nobr

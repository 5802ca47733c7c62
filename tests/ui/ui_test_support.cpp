/*
 * Answers modal windows for tests as a user would. A 5 ms timer polls for an active modal widget
 * of the wanted type, waits until it is active, reads what it shows, then clicks or types its
 * answer, all while the test's action runs the code that opened it. Each helper keeps its timer
 * alive only across that action, so only windows opened during it are answered.
 */
#include "ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>

#include "memo/memo.h"

namespace nobr::test {
namespace {

// Polls for a modal window of type W while the timer lives, and hands the
// first one to `answer`.
template <class W>
std::unique_ptr<QTimer> answerWhenModalOpens(std::function<void(W*)> answer) {
    auto timer = std::make_unique<QTimer>();
    // The lambda keeps a raw pointer, which is valid only while the returned timer lives.
    QTimer* polling = timer.get();
    QObject::connect(polling, &QTimer::timeout, [polling, answer] {
        if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
            // Stopping first means later ticks cannot answer the same window again while the
            // nested wait below spins the event loop.
            polling->stop();
            // A person answers once the window has come up and has the focus.
            if (!QTest::qWaitForWindowActive(window)) qWarning("the modal window never became active");
            answer(window);
        }
    });
    polling->start(5);
    return timer;
}

}  // namespace

std::optional<MessageBoxSeen> answeringMessageBox(const std::function<void()>& action) {
    std::optional<MessageBoxSeen> seen;
    // The timer must outlive action(), so it is bound to a name. `seen` is filled by reference
    // from within the modal loop that action() enters.
    const auto answering = answerWhenModalOpens<QMessageBox>([&](QMessageBox* box) {
        seen = MessageBoxSeen{box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->parentWidget()};
        box->button(QMessageBox::Ok)->click();
    });
    action();
    return seen;
}

namespace {

// What the dialog's name field gets before Return: a typed path, or
// nothing for what it holds.
struct FileDialogAnswer {
    bool accept;
    std::optional<QString> typed;
};

std::optional<FileDialogSeen> answeringFileDialogWith(const std::function<void()>& action,
                                                      const FileDialogAnswer& answer) {
    std::optional<FileDialogSeen> seen;
    const auto answering = answerWhenModalOpens<QFileDialog>(
        [&](QFileDialog* dialog) {
            const QStringList selected = dialog->selectedFiles();
            // A dialog with no file selected gives an empty offeredName.
            seen = FileDialogSeen{selected.isEmpty() ? QString() : selected.front(), dialog->windowTitle()};
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // With no path asked for, or no name field found, Escape cancels the dialog.
            if (!answer.accept || !name) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            name->setFocus();  // where the user types
            if (answer.typed) name->setText(*answer.typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
    action();
    return seen;
}

}  // namespace

std::optional<FileDialogSeen> answeringFileDialog(const std::function<void()>& action,
                                                  const std::optional<QString>& path) {
    // Whether a path is given decides the answer: nullopt leads to Escape, a path to typing it and
    // Return.
    return answeringFileDialogWith(action, {path.has_value(), path});
}

std::optional<FileDialogSeen> acceptingOfferedFile(const std::function<void()>& action) {
    return answeringFileDialogWith(action, {true, std::nullopt});
}

void showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

void showActive(QWidget& box, QSize size) {
    box.resize(size);
    showActive(box);
}

QPoint justRightOf(TMemo& memo, std::size_t offset) {
    const QRect cell = memo.control().characterRect(offset);
    // One pixel inside the cell's left edge, at its middle height: a cell spanning x 40..48 gives
    // x 41.
    return QPoint(cell.left() + 1, cell.center().y());
}

}  // namespace nobr::test

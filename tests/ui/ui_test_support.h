#pragma once

#include <QMessageBox>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include <ostream>

// Lets test failures show a QString as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace nobr {
class TMemo;
}

namespace nobr::test {

// Shows `window` and waits until it is active, as the user meets it.
void showActive(QWidget& window);
// The same after resizing `box` as a window of its own.
void showActive(QWidget& box, QSize size);

// A point just right of where the place `offset` is drawn in the box's
// viewport: a click there lands on that place.
QPoint justRightOf(TMemo& memo, std::size_t offset);

struct MessageBoxSeen {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    const QWidget* window;  // the window the box is a child of, if any
};

// Runs `action`; the first message box it opens is read and closed with OK.
// Nothing when no box opened.
std::optional<MessageBoxSeen> answeringMessageBox(const std::function<void()>& action);

struct FileDialogSeen {
    QString offeredName;  // the full path the dialog offered, or empty
    QString title;
};

// Runs `action`; the file dialog it opens is answered as a user would: the
// path typed into the name field and Return, or Escape for no path.
std::optional<FileDialogSeen> answeringFileDialog(const std::function<void()>& action,
                                                  const std::optional<QString>& path);

// The same, the name the dialog offers taken as it stands: Return alone.
std::optional<FileDialogSeen> acceptingOfferedFile(const std::function<void()>& action);

// Text written out in a test as UTF-16 (u"中文").
inline QString q(const char16_t* text) { return QString::fromUtf16(text); }

// A string from bytes written out in a test.
inline std::string bytes(const char* text, std::size_t size) { return std::string(text, size); }

}  // namespace nobr::test

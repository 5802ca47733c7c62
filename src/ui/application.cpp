#include "ui/application.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QWidget>

#include <exception>
#include <new>

#include "memo/accessible.h"
#include "ui/failure_display.h"

namespace nobr {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setDesktopFileName(QStringLiteral("io.github.nobr.Nobr"));
    setWindowIcon(QIcon(QStringLiteral(":/nobr/icon.png")));
    // The window asks for the font it was designed with; where that is
    // missing, a sans-serif face that has Traditional Chinese glyphs.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans TC"),
                                QStringLiteral("Source Han Sans TW"), QStringLiteral("AR PL UMing TW"),
                                QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Sans Serif")});
    // Only Qt's own catalogue: the window's captions, help text and failure
    // messages are the program's and read the same everywhere. Without a
    // catalogue for the desktop's language Qt's English texts remain.
    if (qtTexts_.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&qtTexts_);
    // Screen readers read the text box through MemoAccessible.
    installMemoAccessibility();
}

// The window a failure box stands over: always the open main window, whichever
// window is active, or none yet (a file named on the command line fails before
// the window is activated). Wayland places the box over the window only as the
// window's child; file dialogs and boxes are dialogs, not main windows.
QWidget* TApplication::failureOwner() {
    for (QWidget* window : topLevelWidgets())
        if (window->isVisible() && window->windowType() == Qt::Window) return window;
    return nullptr;
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        showFailure(QStringLiteral("Out of memory"), failureOwner());
    } catch (const std::exception& failure) {
        showFailure(QString::fromUtf8(failure.what()), failureOwner());
    } catch (...) {
        showFailure(QStringLiteral("Unknown failure"), failureOwner());
    }
    return false;
}

}  // namespace nobr

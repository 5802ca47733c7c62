#include "ui/application.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>

#include <exception>

#include "command/command_failure.h"
#include "memo/accessibility/accessibility_factory.h"
#include "memo/clipboard/x11/x11_event_time.h"
#include "text/memory_budget.h"
#include "ui/window_accessibility.h"

// The icon is a resource of the library the window is built in, and a
// linker keeps a library's resources only when something calls their
// initialiser by name. Outside any namespace, as the macro requires.
static void linkResources() { Q_INIT_RESOURCE(nobr); }

namespace nobr {
namespace {

const QString kAppId = QStringLiteral("io.github.nobr.Nobr");

// The program's own icon in each size it is drawn at, so that the taskbar
// and the window switcher pick a sharp one; should the images be missing,
// the one the package installs in the icon theme.
QIcon programIcon() {
    linkResources();
    QIcon icon;
    for (const int size : {48, 128, 256}) {
        // Read at once: an icon given only the names would not know that
        // they name nothing.
        const QPixmap image(QStringLiteral(":/nobr/icon-%1.png").arg(size));
        if (!image.isNull()) icon.addPixmap(image);
    }
    return icon.isNull() ? QIcon::fromTheme(kAppId) : icon;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    giveLargeBlocksBack();
    setDesktopFileName(kAppId);
    setWindowIcon(programIcon());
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
    // Screen readers read the text box through MemoAccessible, and hear of
    // the window as an application's main window.
    installMemoAccessibility();
    installWindowAccessibility();
    // On X, the times of the events a copy or a drop comes from.
    installX11EventTimes();
}

// The last backstop. Every command shows its own failure where it was
// started (command/command_failure.h), so nothing should get here; a failure
// that does, from code that started a command some other way or from Qt's
// own, is shown the same way instead of ending the program, and the window
// goes on.
bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCommandFailure(std::current_exception());
    }
    return false;
}

}  // namespace nobr

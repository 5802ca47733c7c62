#include "ui/application.h"

#include <QFont>
#include <QIcon>

#include <exception>
#include <new>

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
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        showFailure(QStringLiteral("Out of memory"), activeWindow());
    } catch (const std::exception& failure) {
        showFailure(QString::fromUtf8(failure.what()), activeWindow());
    } catch (...) {
        showFailure(QStringLiteral("Unknown failure"), activeWindow());
    }
    return false;
}

}  // namespace nobr

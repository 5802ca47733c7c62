#include <QMetaObject>

#include <string>

#include "command/command_failure.h"
#include "text/code_page.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/command_line.h"

namespace {

// A file named on the command line ("Open With" in a file manager) loads as
// one chosen in the open dialog: by its full path, once the window is up, as
// an event of its own, so that a failure shows the usual message box over
// the window, which then goes on. The name is the bytes given, whatever
// they read as in the locale.
void openOnceShown(nobr::TForm1& form, std::string path) {
    QMetaObject::invokeMethod(
        &form, [&form, path = std::move(path)] { nobr::runCommand([&] { form.openFile(path); }); },
        Qt::QueuedConnection);
}

}  // namespace

int main(int argc, char** argv) {
    const nobr::CodePage localeCharset = nobr::systemCodePage();
    // --help, --version and a wrong option are answered before anything
    // connects to the display.
    const nobr::CommandLine line = nobr::readCommandLine(argc, argv, localeCharset);
    if (line.request != nobr::CommandLine::Request::OpenWindow)
        return nobr::answerWithoutWindow(line, localeCharset);

    int qtArgumentCount = line.qtArgumentCount;
    nobr::TApplication app(qtArgumentCount, argv);  // takes Qt's own options
    nobr::TForm1 form(localeCharset);
    form.show();
    if (line.file) openOnceShown(form, *line.file);
    return app.exec();
}

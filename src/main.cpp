#include <QMetaObject>

#include <string>

#include "text/code_page.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/command_failure.h"

namespace {

// A file named on the command line ("Open With" in a file manager) loads as
// one chosen in the open dialog: by its full path, once the window is up, as
// an event of its own, so that a failure shows the usual message box over
// the window, which then goes on. The name is the bytes given, whatever
// they read as in the locale.
void openOnceShown(nobr::TForm1& form, const char* argument) {
    QMetaObject::invokeMethod(
        &form, [&form, path = std::string(argument)] { nobr::runCommand([&] { form.openFile(path); }); },
        Qt::QueuedConnection);
}

}  // namespace

int main(int argc, char** argv) {
    nobr::TApplication app(argc, argv);  // takes Qt's own options out of argv
    nobr::TForm1 form(nobr::systemCodePage());
    form.show();
    // The first argument is a file to open; any further ones are ignored.
    if (argc > 1) openOnceShown(form, argv[1]);
    return app.exec();
}

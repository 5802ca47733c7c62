#include "text/code_page.h"
#include "ui/Unit1.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    nobr::TApplication app(argc, argv);
    nobr::TForm1 form(nobr::systemCodePage());
    form.show();
    return app.exec();
}

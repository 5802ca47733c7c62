// Owns the clipboard with several targets at once, as a spreadsheet or a
// browser does (xclip offers only one): each TYPE is served with the bytes
// of its FILE until the program is stopped.
//   nobr_clipboard_offer TYPE FILE [TYPE FILE ...]
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3 || argc % 2 == 0) {
        std::fputs("usage: nobr_clipboard_offer TYPE FILE [TYPE FILE ...]\n", stderr);
        return 2;
    }
    auto* offered = new QMimeData;
    for (int i = 1; i + 1 < argc; i += 2) {
        QFile file(QString::fromLocal8Bit(argv[i + 1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i + 1]);
            return 1;
        }
        offered->setData(QString::fromLatin1(argv[i]), file.readAll());
    }
    QGuiApplication::clipboard()->setMimeData(offered);
    return app.exec();
}

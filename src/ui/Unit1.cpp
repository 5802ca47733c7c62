#include "ui/Unit1.h"

#include <QScreen>
#include <QStyle>

#include "text/line_break_removal.h"
#include "ui/busy_cursor.h"
#include "ui/file_io.h"

namespace nobr {

TForm1::TForm1(const CodePage& page, QWidget* parent) : QWidget(parent) {
    ui.setupUi(this);
    ui.Memo1->setCodePage(page);
    // The four help lines were measured for an 11-pixel font; the Chinese
    // face drawn in its place has taller lines, so the panel gives up its
    // inner margin to show all four.
    ui.Memo2->document()->setDocumentMargin(0);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));

    connect(ui.Button1, &QPushButton::clicked, this, [this] { Button1Click(ui.Button1); });
    connect(ui.Button2, &QPushButton::clicked, this, [this] { Button2Click(ui.Button2); });
    connect(ui.Button3, &QPushButton::clicked, this, [this] { Button3Click(ui.Button3); });
    connect(ui.Button4, &QPushButton::clicked, this, [this] { Button4Click(ui.Button4); });
    connect(ui.Button5, &QPushButton::clicked, this, [this] { Button5Click(ui.Button5); });
    connect(ui.Memo1, &TMemo::fileDropped, this, &TForm1::Memo1FileDrop);
}

void TForm1::Button1Click(QObject* sender) {
    if (!OpenDialog1.execute()) return;
    loadChosenFile(sender);
}

void TForm1::Memo1FileDrop(const QString& path) { openFile(path); }

void TForm1::openFile(const QString& path) {
    OpenDialog1.setFileName(path);
    loadChosenFile(ui.Memo1);
}

// The file named in the open dialog, joined, and offered for saving.
void TForm1::loadChosenFile(QObject* sender) {
    SaveDialog1.setFileName(OpenDialog1.fileName());
    BusyCursor busy;
    ui.Memo1->replaceWholeText(readWholeFile(OpenDialog1.fileName()));
    Button2Click(sender);
}

void TForm1::Button2Click(QObject*) {
    BusyCursor busy;
    removeLineBreaks(*ui.Memo1);
}

void TForm1::Button3Click(QObject*) {
    if (!SaveDialog1.execute()) return;
    BusyCursor busy;
    writeWholeFile(SaveDialog1.fileName(), ui.Memo1->wholeText());
}

void TForm1::Button4Click(QObject* sender) {
    BusyCursor busy;
    ui.Memo1->clear();
    ui.Memo1->pasteFromClipboard();
    Button2Click(sender);
}

void TForm1::Button5Click(QObject*) {
    ui.Memo1->selectAll();
    ui.Memo1->copyToClipboard();
}

}  // namespace nobr

#include "ui/Unit1.h"

#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <string_view>
#include <vector>

#include "command/busy_cursor.h"
#include "command/command_failure.h"
#include "memo/clipboard/clipboard_reading.h"
#include "memo/clipboard/x11/x11_clipboard_owner.h"
#include "text/line_break_removal.h"
#include "text/line_breaks.h"
#include "text/text_buffer.h"
#include "ui/file_io.h"

namespace nobr {
namespace {

// The box's text as it lies in its store, for a save to write as it is: the
// buffer's bytes already have their CR LF.
std::vector<std::string_view> storedPieces(const TextBuffer& text) {
    std::vector<std::string_view> pieces(text.chunkCount());
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i] = text.chunk(i);
    return pieces;
}

}  // namespace

TForm1::TForm1(const CodePage& page, QWidget* parent)
    : QWidget(parent), OpenDialog1(this, page), SaveDialog1(this, page), fileNames_(page) {
    ui.setupUi(this);
    ui.Memo1->setCodePage(page);
    // The four help lines were measured for an 11-pixel font; the Chinese
    // face drawn in its place has taller lines, so the panel gives up its
    // inner margin to show all four.
    ui.Memo2->document()->setDocumentMargin(0);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));

    // Each click runs its handler as a command: a failure is shown where the
    // click started it, and Qt's handling of the click goes on.
    const auto runOnClick = [this](QPushButton* button, void (TForm1::*handler)(QObject*)) {
        connect(button, &QPushButton::clicked, this,
                [this, button, handler] { runCommand([&] { (this->*handler)(button); }); });
    };
    runOnClick(ui.Button1, &TForm1::Button1Click);
    runOnClick(ui.Button2, &TForm1::Button2Click);
    runOnClick(ui.Button3, &TForm1::Button3Click);
    runOnClick(ui.Button4, &TForm1::Button4Click);
    runOnClick(ui.Button5, &TForm1::Button5Click);
    // A dropped file is loaded once the drop is over, as an event of its
    // own: its failure box must not open while the drop's source waits.
    connect(
        ui.Memo1, &TMemo::fileDropped, this,
        [this](const std::string& path) { runCommand([&] { Memo1FileDrop(path); }); }, Qt::QueuedConnection);
    // The same for the HTML paste chosen from the box's menu, which is
    // still closing.
    connect(
        ui.Memo1, &TMemo::htmlPasteChosen, this, [this] { runCommand([this] { Memo1PasteHtml(); }); },
        Qt::QueuedConnection);
}

void TForm1::Button1Click(QObject*) {
    const std::string offered = OpenDialog1.fileName();
    if (!OpenDialog1.execute()) return;
    // The dialog keeps the chosen name once the file has loaded, not before.
    const std::string chosen = OpenDialog1.fileName();
    OpenDialog1.setFileName(offered);
    load(chosen);
}

void TForm1::Memo1FileDrop(const std::string& path) { openFile(path); }

void TForm1::openFile(const std::string& path) { load(fullFileName(path)); }

// The file, joined. Only a load that succeeded offers its name: after a
// failure, saving must not offer to replace a file the box never held.
void TForm1::load(const std::string& path) {
    BusyCursor busy;
    const auto checkRoom = [this](std::size_t size) { ui.Memo1->requireRoomFor(size, MemoryUse::Load); };
    std::string text = readWholeFile(path, fileNames_, checkRoom);
    const std::size_t readSize = text.size();
    text = normaliseLineBreaks(text);
    // Lone LFs became CR LF. The load's room was counted for the bytes read,
    // which the memory in use now holds: only what the breaks added is new.
    checkRoom(text.size() - std::min(text.size(), readSize));
    showJoined(std::move(text));
    OpenDialog1.setFileName(path);
    SaveDialog1.setFileName(path);
}

// A loaded or pasted text, joined, in place of the box's: the box keeps its
// text, caret and undo history until the new text is ready, so that a
// command that fails on the way changes nothing.
void TForm1::showJoined(std::string text) {
    joinLines(text);
    ui.Memo1->takeText(std::move(text));
}

void TForm1::Button2Click(QObject*) {
    BusyCursor busy;
    ui.Memo1->requireRoomFor(ui.Memo1->byteCount(), MemoryUse::Join);
    removeLineBreaks(*ui.Memo1);
}

void TForm1::Button3Click(QObject*) {
    if (!SaveDialog1.execute()) return;
    BusyCursor busy;
    writeWholeFile(SaveDialog1.fileName(), fileNames_, storedPieces(ui.Memo1->buffer()));
}

void TForm1::Button4Click(QObject*) {
    BusyCursor busy;
    // Text on the clipboard here breaks its lines with LF, CR LF or CR; each
    // becomes a line break of the box, as when a file is read.
    paste(readClipboardText(ui.Memo1->codec(), QClipboard::Clipboard, MemoryUse::Paste));
}

void TForm1::Memo1PasteHtml() {
    BusyCursor busy;
    paste(readClipboardHtml(ui.Memo1->codec(), MemoryUse::Paste));
}

// Text from the clipboard, joined in place of the box's: the paste
// command's steps, whichever of the clipboard's flavours it comes from.
void TForm1::paste(std::string text) {
    // The text has arrived, its room checked as it came: it is in the memory
    // in use now, one of the copies the paste's peak counts, and is counted
    // once.
    ui.Memo1->requireRoomFor(text.size(), MemoryUse::Paste, text.size());
    showJoined(std::move(text));
}

void TForm1::Button5Click(QObject*) {
    // Checked before the selection moves, so that a copy refused changes
    // nothing.
    ui.Memo1->requireRoomFor(ui.Memo1->byteCount(), copyMemoryUse());
    ui.Memo1->selectAll();
    ui.Memo1->copy();
}

}  // namespace nobr

#pragma once

#include <QWidget>

#include <string>

#include "charset/file_name.h"
#include "text/code_page.h"
#include "ui/file_dialog.h"
#include "ui_Unit1.h"

namespace nobr {

// The window: a text box that holds the HTML, five buttons and the help
// panel. Its controls and their places come from Unit1.ui; the handlers are
// a few lines each, the work being done by the text box and the core.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(const CodePage& page, QWidget* parent = nullptr);

    // The commands. Each raises its failure and catches none: the window
    // runs them through runCommand (command/command_failure.h), which shows it.
    void Button1Click(QObject* sender);  // load a file, then join it
    void Button2Click(QObject* sender);  // join all lines into one
    void Button3Click(QObject* sender);  // save the text to a file
    void Button4Click(QObject* sender);  // paste, then join
    void Button5Click(QObject* sender);  // copy everything
    void Memo1FileDrop(const std::string& path);  // load a dropped file, then join it
    void Memo1PasteHtml();  // paste the clipboard's HTML, then join
    // Loads `path` (the bytes that name the file) as the load command loads
    // the file chosen in its dialog: what a file dropped on the box, or
    // named on the command line, goes through.
    void openFile(const std::string& path);

    Ui::TForm1 ui;
    TOpenDialog OpenDialog1;
    TSaveDialog SaveDialog1;

private:
    void load(const std::string& path);
    void showJoined(std::string text);
    void paste(std::string text);

    FileNameCodec fileNames_;  // the locale's, for names in messages
};

}  // namespace nobr

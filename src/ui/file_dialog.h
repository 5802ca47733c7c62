#pragma once

#include <QFileDialog>

#include <string>

#include "charset/file_name.h"
#include "text/code_page.h"

class QWidget;

namespace nobr {

// A file dialog that remembers the full path last chosen in it and offers it
// the next time. No filter, no extension added, no folder or title of the
// program's own; a typed name need not exist, and the save dialog replaces
// an existing file without asking. Names are the bytes that name the file
// (see file_name.h); a name typed or chosen in the dialog is taken in the
// locale's charset.
class TFileDialog {
public:
    TFileDialog(QWidget* owner, QFileDialog::AcceptMode mode, const CodePage& localeCharset)
        : owner_(owner), mode_(mode), names_(localeCharset) {}

    // Shows the dialog, modal. False when the user cancels; the file name
    // then stays as it was.
    bool execute();

    const std::string& fileName() const { return fileName_; }
    void setFileName(const std::string& path) { fileName_ = path; }

private:
    QWidget* owner_;
    QFileDialog::AcceptMode mode_;
    FileNameCodec names_;
    std::string fileName_;
};

class TOpenDialog : public TFileDialog {
public:
    TOpenDialog(QWidget* owner, const CodePage& localeCharset)
        : TFileDialog(owner, QFileDialog::AcceptOpen, localeCharset) {}
};

class TSaveDialog : public TFileDialog {
public:
    TSaveDialog(QWidget* owner, const CodePage& localeCharset)
        : TFileDialog(owner, QFileDialog::AcceptSave, localeCharset) {}
};

}  // namespace nobr

#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

namespace nobr {

// A file dialog that remembers the full path last chosen in it and offers it
// the next time. No filter, no extension added, no folder or title of the
// program's own; a typed name need not exist, and the save dialog replaces
// an existing file without asking.
class TFileDialog {
public:
    TFileDialog(QWidget* owner, QFileDialog::AcceptMode mode) : owner_(owner), mode_(mode) {}

    // Shows the dialog, modal. False when the user cancels; the file name
    // then stays as it was.
    bool execute();

    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& path) { fileName_ = path; }

private:
    QWidget* owner_;
    QFileDialog::AcceptMode mode_;
    QString fileName_;
};

class TOpenDialog : public TFileDialog {
public:
    explicit TOpenDialog(QWidget* owner) : TFileDialog(owner, QFileDialog::AcceptOpen) {}
};

class TSaveDialog : public TFileDialog {
public:
    explicit TSaveDialog(QWidget* owner) : TFileDialog(owner, QFileDialog::AcceptSave) {}
};

}  // namespace nobr

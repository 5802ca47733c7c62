#include "ui/file_dialog.h"

#include <QDir>

namespace nobr {

bool TFileDialog::execute() {
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(mode_);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.size() != 1 || chosen.front().isEmpty()) return false;
    fileName_ = QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(chosen.front())));
    return true;
}

}  // namespace nobr

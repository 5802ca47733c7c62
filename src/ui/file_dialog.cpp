#include "ui/file_dialog.h"

namespace nobr {

bool TFileDialog::execute() {
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(mode_);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString offered = names_.shown(fileName_);
    if (!fileName_.empty()) dialog.selectFile(offered);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.size() != 1 || chosen.front().isEmpty()) return false;
    // The name offered and taken as it stands is the file it named, byte for
    // byte, even where its bytes are no text in the locale and so show as
    // stand-ins that would turn into other bytes.
    if (fileName_.empty() || chosen.front() != offered) fileName_ = fullFileName(names_.typed(chosen.front()));
    return true;
}

}  // namespace nobr

#include "ui/file_dialog.h"

#include <QLineEdit>
#include <QList>
#include <QScopeGuard>
#include <QUrl>

namespace nobr {

bool TFileDialog::execute() {
    // Qt's dialog writes down where it was (a settings file of its own,
    // synced to the disk) as it is destroyed: that waits until the command
    // it was for is over, so that a save's file is complete the sooner.
    auto* shown = new QFileDialog(owner_);
    const auto destroyLater = qScopeGuard([shown] { shown->deleteLater(); });
    QFileDialog& dialog = *shown;
    dialog.setAcceptMode(mode_);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString offered = names_.shown(fileName_);
    if (!fileName_.empty()) dialog.selectFile(offered);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.size() != 1 || chosen.front().isEmpty()) return false;
    // The desktop's own dialog (a portal, a platform theme) answers with a
    // URL that holds the name's bytes; Qt's own builds its name field only
    // when it is the one shown, and its answer is text the user typed or
    // Qt read as UTF-8.
    const bool desktopsOwn = !dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QList<QUrl> urls = dialog.selectedUrls();
    if (desktopsOwn && urls.size() == 1 && urls.front().isLocalFile()) {
        fileName_ = fullFileName(localFileName(urls.front()));
        return true;
    }
    // The name offered and taken as it stands is the file it named, byte for
    // byte, even where its bytes are no text in the locale and so show as
    // stand-ins that would turn into other bytes.
    if (fileName_.empty() || chosen.front() != offered) fileName_ = fullFileName(names_.typed(chosen.front()));
    return true;
}

}  // namespace nobr

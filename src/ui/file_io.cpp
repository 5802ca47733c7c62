#include "ui/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "ui/command_error.h"

namespace nobr {
namespace {

QString fullPath(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

[[noreturn]] void failToOpen(const QString& path) {
    throw CommandError(QStringLiteral("Cannot open file %1").arg(fullPath(path)));
}

[[noreturn]] void failToCreate(const QString& path) {
    throw CommandError(QStringLiteral("Cannot create file %1").arg(fullPath(path)));
}

[[noreturn]] void failToWrite(QSaveFile& file) {
    file.cancelWriting();
    throw CommandError(QStringLiteral("Stream write error"));
}

}  // namespace

std::string readWholeFile(const QString& path, const std::function<void(std::size_t)>& checkSize) {
    if (!QFileInfo(path).isFile()) failToOpen(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) failToOpen(path);
    const auto size = std::size_t(file.size());
    if (checkSize) checkSize(size);

    std::string bytes;
    bytes.resize(size);
    const qint64 read = file.read(bytes.data(), qint64(bytes.size()));
    if (read < 0) throw CommandError(QStringLiteral("Stream read error"));
    // A file that shrank while being read gives what it still had.
    bytes.resize(std::size_t(read));
    return bytes;
}

void writeWholeFile(const QString& path, std::string_view bytes) {
    const QFileInfo existing(path);
    // Replacing through a temporary file would get past a file's read-only
    // mark; that mark is the user's word that the file must not change, so
    // it holds even for the superuser, whom the system lets write anywhere.
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (existing.exists() &&
        (existing.isDir() || !existing.isWritable() || !(existing.permissions() & anyWrite)))
        failToCreate(path);

    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) failToCreate(path);
    // Every result is checked: a short write must never be committed.
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) failToWrite(file);
    if (!file.flush()) failToWrite(file);
    if (!file.commit()) throw CommandError(QStringLiteral("Stream write error"));
}

}  // namespace nobr

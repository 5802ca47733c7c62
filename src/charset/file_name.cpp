#include "charset/file_name.h"

#include <QByteArray>
#include <QUrl>

#include <filesystem>

#include "charset/code_points.h"

namespace nobr {

QString FileNameCodec::shown(std::string_view name) const {
    // The codec keeps a byte of no character as a lone U+DC00..U+DCFF so
    // that it can be written back; a name shown to the user has no use for
    // that and shows the usual replacement character instead.
    QString text = codec_.toText(name);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const CodePoint point = codePointAt(text, i);
        if (point.units == 2) ++i;
        else if (QChar::isSurrogate(point.value)) text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

std::string FileNameCodec::typed(QStringView name) const { return codec_.fromText(name); }

std::string fullFileName(std::string_view name) {
    // std::filesystem takes a POSIX path as the bytes it is, unlike QDir.
    // Where the current folder cannot be told (it was removed), the name
    // stays as given and fails where it is used.
    std::error_code unknown;
    std::filesystem::path path = name.empty() ? std::filesystem::current_path(unknown)
                                              : std::filesystem::absolute(std::filesystem::path(name), unknown);
    if (unknown) path = name;
    path = path.lexically_normal();
    if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
    return path.native();
}

std::string localFileName(const QUrl& url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

}  // namespace nobr

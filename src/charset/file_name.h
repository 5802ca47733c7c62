#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

#include "charset/byte_codec.h"
#include "text/code_page.h"

class QUrl;

namespace nobr {

// A file's name is the bytes that name it on the disk, whatever the locale:
// an archive made on an older Windows system holds names in Big5, and a name
// need not be text of any charset at all. Qt takes every name as UTF-8, so
// the program carries names as these bytes from where they arrive to the
// open() or rename() that uses them, and turns them into text only to show
// them, and text into a name only where the user typed one.
class FileNameCodec {
public:
    explicit FileNameCodec(const CodePage& localeCharset) : codec_(localeCharset) {}

    // The name as the user reads it, in the locale's charset; a byte that is
    // no character of it shows as U+FFFD, so that a name that cannot be
    // read never reads as some other file's.
    QString shown(std::string_view name) const;
    // A name the user typed or chose in a dialog, in the locale's charset.
    std::string typed(QStringView name) const;

private:
    ByteCodec codec_;
};

// The full path of `name`, taken from the current folder, without "." and
// ".." steps, doubled slashes or a slash at the end.
std::string fullFileName(std::string_view name);

// The name of the local file a URL stands for (a file manager's drop), as
// the bytes its percent-encoding gives, not Qt's UTF-8 reading of them.
std::string localFileName(const QUrl& url);

}  // namespace nobr

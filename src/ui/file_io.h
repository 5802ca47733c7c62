#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace nobr {

// The whole of a regular file, byte for byte. Throws CommandError
// "Cannot open file <path>" when it cannot be opened or is no regular file
// (a folder, a FIFO or a device would hang or never end), and
// "Stream read error" when reading fails part way.
std::string readWholeFile(const QString& path);

// Puts `bytes` in the file, replacing any file of that name. The new text
// goes to a temporary file beside it that takes the old one's place only once
// all of it is written, so a failure leaves the old file as it was. Throws
// "Cannot create file <path>" and "Stream write error".
void writeWholeFile(const QString& path, std::string_view bytes);

}  // namespace nobr

#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace nobr {

// The whole of a regular file, byte for byte. Throws CommandError
// "Cannot open file <path>" when it cannot be opened or is no regular file
// (a folder, a FIFO or a device would hang or never end), and
// "Stream read error" when reading fails part way. `checkSize` is given the
// file's size once it is open and before anything is read or allocated, and
// may throw to refuse a file too large (a sparse file of a terabyte takes no
// room on the disk).
std::string readWholeFile(const QString& path,
                          const std::function<void(std::size_t)>& checkSize = {});

// Puts `bytes` in the file, replacing any file of that name. The new text
// goes to a temporary file beside it that takes the old one's place only once
// all of it is written, so a failure leaves the old file as it was. Throws
// "Cannot create file <path>" and "Stream write error".
void writeWholeFile(const QString& path, std::string_view bytes);

}  // namespace nobr

#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "charset/file_name.h"

namespace nobr {

// File names here are the bytes that name the file (see file_name.h);
// `names` only shows them in a failure's message.

// The whole of a regular file, byte for byte. Throws CommandError
// "Cannot open file <path>" when it cannot be opened or is no regular file
// (a folder, a FIFO or a device would hang or never end), and
// "Stream read error" when reading fails part way. `checkSize` is given the
// size the text is about to have before that much is allocated, and may
// throw to refuse a file too large: once with the file's size, before
// anything is read (a sparse file of a terabyte takes no room on the disk),
// or, for a file that reports no size (those of /proc), each time the text
// read so far grows.
std::string readWholeFile(const std::string& path, const FileNameCodec& names,
                          const std::function<void(std::size_t)>& checkSize = {});

// Puts the text, `pieces` one after another, in the regular file of that
// name, or in a new one. The pieces are written as they lie, in as few
// calls as the system takes, to a new file in the same folder
// (temporary_file.h) that takes the old one's place only once all of it is
// written and on the disk, so that a failure leaves the old file as it was;
// the new file keeps the old one's mode, and its owner and group where the
// program may set them. A link to a regular file stays a link and its file
// is replaced. Throws "Cannot create file <path>", touching nothing, where
// the name is anything else (a folder, a FIFO, a device, a socket, a link
// to none of these or a loop of links) or the file is read-only; and
// "Stream write error".
void writeWholeFile(const std::string& path, const FileNameCodec& names, std::span<const std::string_view> pieces);
// The same with the text in one piece.
void writeWholeFile(const std::string& path, const FileNameCodec& names, std::string_view bytes);

}  // namespace nobr

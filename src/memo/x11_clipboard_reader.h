#pragma once

#include <optional>
#include <string>

namespace nobr {

// The clipboard's text as the UTF-8 bytes its owner gives for UTF8_STRING,
// read from the X server on a connection of our own, large texts sent in
// pieces (INCR) included. Qt's QClipboard::text() gives the same text only
// as UTF-16, which the box then turns back into bytes: at 16 MiB that round
// trip costs about as much as the transfer itself and holds twice the text.
//
// Nothing when the program does not run on X, holds the clipboard itself,
// or the owner has no UTF8_STRING to give or does not answer in time: the
// caller then reads the clipboard through Qt as before.
std::optional<std::string> readX11ClipboardUtf8();

}  // namespace nobr

#pragma once

#include <optional>
#include <string>

namespace nobr {

// The clipboard's text as the UTF-8 bytes its owner gives for UTF8_STRING,
// read from the X server on a connection of our own that waits for each
// answer as it comes. Qt's own read sleeps 50 ms whenever the owner has not
// answered yet, once for the list of targets, once for the text and once for
// every piece of a text sent in pieces (INCR), which made a paste of 1 MiB
// cost four such sleeps.
//
// Nothing when the program does not run on X, holds the clipboard itself,
// or the owner has no UTF8_STRING to give or does not answer in time: the
// caller then reads the clipboard through Qt as before.
std::optional<std::string> readX11ClipboardUtf8();

}  // namespace nobr

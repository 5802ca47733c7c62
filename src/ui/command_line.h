#pragma once

#include <QString>

#include <optional>
#include <string>

#include "text/code_page.h"

namespace nobr {

// What the command line asks for: `nobr [options] [file]`. It is read before
// the application object is made, so that --help and --version answer, and
// a wrong option is refused, without a display and without a window.
struct CommandLine {
    enum class Request { OpenWindow, Help, Version, Misuse };
    Request request = Request::OpenWindow;
    // The file to load once the window is shown, as the bytes given: a name
    // need not be text of the locale's charset (file_name.h). Arguments after
    // the first are ignored.
    std::optional<std::string> file;
    // How many of argv's arguments, from the start, are for Qt to read
    // (-style, -platform, -display, …): all but what follows "--", which are
    // file names whatever they look like.
    int qtArgumentCount = 0;
    // What was wrong with the command line, for a misuse.
    QString misuse;
};

// Reads argv, taking each argument as bytes of `localeCharset`.
CommandLine readCommandLine(int argc, const char* const* argv, const CodePage& localeCharset);

// Answers a request that opens no window, in the desktop's language
// (Traditional Chinese where it is, English otherwise) and the locale's
// charset: the usage or the version on standard output, a misuse on
// standard error. Returns the exit status: 0, or 2 for a misuse (1 if the
// answer could not be written).
int answerWithoutWindow(const CommandLine& line, const CodePage& localeCharset);

}  // namespace nobr

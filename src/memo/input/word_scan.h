#pragma once

#include <QStringView>

#include <utility>

namespace nobr {

// Words as Qt's own text boxes find them (QTextLayout's cursor positions and
// QTextCursor's StartOfWord/EndOfWord): a word is a run of characters that
// are neither white space nor one of the punctuation marks programmers type
// ('<', '>', '/', ',', '.', …), or a run of those marks. So `<td>姓名</td>`
// is `<`, `td`, `>`, `姓名`, `</`, `td`, `>`, and a run of Chinese is one
// word, as in Qt's box. (QTextBoundaryFinder's words differ: they leave out
// punctuation and cut Chinese character by character.)
//
// Each function reads a stretch of decoded text of one line; `units.size()`
// is the stretch's end, which callers that look at a window of a longer line
// treat as "look further".
namespace word_scan {

bool isSeparator(QChar c);
bool isSpace(QChar c);

// Ctrl+Right: past this word (or run of marks), then past the white space
// after it.
qsizetype nextWordStart(QStringView units, qsizetype at);
// Ctrl+Left: back over white space, then to the start of the word before.
qsizetype previousWordStart(QStringView units, qsizetype at);
// The end of the word (or run of marks) that begins at `at`; `at` itself
// at white space.
qsizetype wordEnd(QStringView units, qsizetype at);
// The word a double-click at `at` selects, as QTextCursor::WordUnderCursor
// finds it: the word that holds the character after `at`, or the one that
// ends at `at`. `atLineEnd` says `at` is where the line ends (after the last
// character, where a word ending in a mark or a space gives nothing).
std::pair<qsizetype, qsizetype> wordUnder(QStringView units, qsizetype at, bool atLineEnd);

}  // namespace word_scan
}  // namespace nobr

#include "memo/input/word_scan.h"

namespace nobr::word_scan {

bool isSeparator(QChar c) {
    // QTextEngine::atWordSeparator's marks.
    switch (c.unicode()) {
    case '.': case ',': case '?': case '!': case '@': case '#': case '$': case ':': case ';': case '-':
    case '<': case '>': case '[': case ']': case '(': case ')': case '{': case '}': case '=': case '/':
    case '+': case '%': case '&': case '^': case '*': case '\'': case '"': case '`': case '~': case '|':
    case '\\':
        return true;
    default:
        return false;
    }
}

// Qt's text layout marks white space with QChar::isSpace: the ideographic
// space of Chinese text and the no-break space included.
bool isSpace(QChar c) { return c.isSpace(); }

namespace {

bool isLetter(QChar c) { return !isSpace(c) && !isSeparator(c); }

}  // namespace

qsizetype nextWordStart(QStringView units, qsizetype at) {
    const qsizetype size = units.size();
    if (at < size && isSeparator(units[at])) {
        while (at < size && isSeparator(units[at])) ++at;
    } else {
        while (at < size && isLetter(units[at])) ++at;
    }
    while (at < size && isSpace(units[at])) ++at;
    return at;
}

qsizetype previousWordStart(QStringView units, qsizetype at) {
    while (at > 0 && isSpace(units[at - 1])) --at;
    if (at > 0 && isSeparator(units[at - 1])) {
        while (at > 0 && isSeparator(units[at - 1])) --at;
    } else {
        while (at > 0 && isLetter(units[at - 1])) --at;
    }
    return at;
}

qsizetype wordEnd(QStringView units, qsizetype at) {
    const qsizetype size = units.size();
    if (at < size && isSeparator(units[at])) {
        while (at < size && isSeparator(units[at])) ++at;
    } else {
        while (at < size && isLetter(units[at])) ++at;
    }
    return at;
}

std::pair<qsizetype, qsizetype> wordUnder(QStringView units, qsizetype at, bool atLineEnd) {
    if (atLineEnd || at >= units.size()) {
        // After a mark or a space at the line's end there is no word.
        if (at == 0 || !isLetter(units[at - 1])) return {at, at};
        const qsizetype start = previousWordStart(units, at);
        return {start, wordEnd(units, start)};
    }
    // From one unit further on, back to where that word starts (a surrogate
    // pair is letters on both sides, so half a character is as good).
    const qsizetype start = previousWordStart(units, at + 1);
    return {start, wordEnd(units, start)};
}

}  // namespace nobr::word_scan

// Drives the text box and the core's text side by side with the same
// operations, and stops at the first difference in their bytes, lines,
// selection, undo history or clipboard.
//
// The box (TMemo) gets the commands' operations as calls and the user's
// keys and clicks as real events; the mirror is a TextBuffer with an
// EditHistory, edited by the rule each key follows in the box, spelt out
// here from the core's characters.h and, where the box steps over a whole
// grapheme cluster, the clusters of the whole decoded line. The mirror's
// buffer keeps its text in chunks of a few bytes, so that every chunk border
// of the core is crossed too. The boxes live across inputs; an input that
// fails alone fails the same way (NOBR_MEMO_FUZZ_TRACE=1 shows its steps).
//
// Input: the first byte picks the code page (UTF-8, BIG5, Shift_JIS, GB18030) and the
// mirror's chunk size; then each operation is one byte, followed by what it
// needs (a length byte and bytes, offsets, a character).
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charset/byte_codec.h"
#include "memo/clipboard/clipboard_reading.h"
#include "memo/input/word_scan.h"
#include "memo/model/history_caret.h"
#include "memo/render/line_directions.h"
#include "memo/memo.h"
#include "text/characters.h"
#include "text/code_page.h"
#include "text/edit_history.h"
#include "text/line_break_removal.h"
#include "text/line_breaks.h"
#include "text/text_buffer.h"

namespace {

using nobr::ByteCodec;
using nobr::CodePage;
using nobr::DecodedSlice;
using nobr::EditHistory;
using nobr::EditKind;
using nobr::HistoryCaret;
using nobr::TextBuffer;
using nobr::TMemo;

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "The text box and the core differ: %s\n", what);
    std::abort();
}

// What the fuzzer's bytes ask for, read front to back; zeros once they run
// out.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::size_t number() {
        const std::size_t high = byte();
        return high << 8 | byte();
    }
    // A length byte, then up to that many bytes.
    std::string_view bytes(std::size_t most) {
        const std::size_t wanted = byte() % (most + 1);
        const std::size_t length = std::min(wanted, size_ - std::min(at_, size_));
        const std::string_view out(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Characters typed at the keyboard: ASCII, the backslash that is a second
// byte in Shift_JIS and Big5, characters of one code page and not another,
// a combining accent, an emoji, regional indicators and a joiner (clusters
// of several characters), a direction mark, a private-use character, a
// no-break space, a lone stand-in unit.
const char16_t* const kTyped[] = {
    u"a",      u"Z",      u"0",      u" ",      u"<",          u"\\",          u"~",
    u"\u00E9", u"\u4E2D", u"\u30BD", u"\uFF71", u"\uD55C",     u"\u0301",     u"\U0001F600",
    u"\U0001F1F9", u"\U0001F1FC", u"\u200D", u"\u200E", u"\uE000", u"\u00A0", u"\xDC41",
    // Hebrew and Arabic, so that lines run right to left.
    u"\u05E9", u"\u0645",
};

// The key code a keyboard sends with a typed character.
int keyFor(const QString& text) {
    if (text.size() != 1 || text[0].isSurrogate()) return Qt::Key_unknown;
    return text[0].toUpper().unicode();
}

// Where and when a box was last double-clicked: a click there soon after is
// a triple click. The boxes live across inputs, and so does this.
struct LastDoubleClick {
    std::optional<QPoint> at;
    QElapsedTimer since;
    // A double or triple click since the text last changed: Shift+click may
    // then extend by words or lines, from the word or line clicked.
    bool byUnits = false;
};

// The model the box is held to: the core's text and undo history, and what
// the clipboard should hold.
struct Mirror {
    Mirror(const ByteCodec& codecOfPage, const CodePage& page, std::size_t chunkSize, LastDoubleClick& lastDoubleClick)
        : codec(codecOfPage), text(page, std::nullopt, chunkSize), doubleClick(lastDoubleClick) {}

    const ByteCodec& codec;
    TextBuffer text;
    EditHistory history;
    QString clipboard;
    LastDoubleClick& doubleClick;

    TextBuffer::Selection selection() const { return text.selection(); }
    void edit(std::size_t from, std::size_t length, std::string_view bytes, EditKind kind) {
        history.apply(text, from, length, bytes, kind);
    }
    void replaceSelection(std::string_view bytes, EditKind kind) {
        const TextBuffer::Selection selected = selection();
        edit(selected.start, selected.length, bytes, kind);
    }
};

// The mirror as the line-break removal sees a buffer: the join's text goes
// in as a command's, one step of the history.
struct MirrorLines {
    Mirror& mirror;

    std::size_t lineCount() const { return mirror.text.lineCount(); }
    void appendLineTo(std::size_t i, std::string& out) const { mirror.text.appendLineTo(i, out); }
    std::size_t byteCount() const { return mirror.text.byteCount(); }
    void takeText(std::string joined) { mirror.history.takeText(mirror.text, std::move(joined)); }
};

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// The grapheme clusters of the line `offset` lies in, found over the line
// decoded whole: Qt's boundary finder, with the pairing of regional
// indicators (flags) counted from the start of their run, as Unicode has it.
struct LineClusters {
    LineClusters(const Mirror& mirror, std::size_t offset)
        : start(mirror.text.lineStart(mirror.text.lineOf(offset))),
          end(mirror.text.lineEnd(mirror.text.lineOf(offset))),
          decoded(mirror.codec.decodeSlice(mirror.text.bytes(start, end - start))) {
        const QString& units = decoded.text;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, units);
        boundary.assign(std::size_t(units.size()) + 1, false);
        for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary()) boundary[std::size_t(at)] = true;
        // Within a run of regional indicators, a boundary after every second.
        std::size_t run = 0;
        for (qsizetype at = 0; at + 1 < units.size(); ++at) {
            const char32_t c = QChar::surrogateToUcs4(units[at], units[at + 1]);
            if (!units[at].isHighSurrogate() || !units[at + 1].isLowSurrogate() || !isRegionalIndicator(c)) {
                run = 0;
                continue;
            }
            if (run > 0) boundary[std::size_t(at)] = run % 2 == 0;
            ++run;
            ++at;
        }
    }

    // The first unit whose bytes begin at or after `offset`.
    std::size_t unitOf(std::size_t offset) const {
        return std::size_t(std::lower_bound(decoded.byteOffset.begin(), decoded.byteOffset.end(),
                                            std::uint32_t(offset - start)) -
                           decoded.byteOffset.begin());
    }
    std::size_t offsetOf(std::size_t unit) const { return start + decoded.byteOffset[unit]; }
    std::size_t nextBoundary(std::size_t unit) const {
        do ++unit;
        while (!boundary[unit]);
        return unit;
    }
    std::size_t previousBoundary(std::size_t unit) const {
        do --unit;
        while (!boundary[unit]);
        return unit;
    }

    std::size_t start, end;
    DecodedSlice decoded;
    std::vector<bool> boundary;  // one per unit and the end
};

// Right and Delete: past the grapheme cluster at the caret, and never less
// than one character of the code page (CR LF at a line's end); from inside a
// character, which an edit that pairs a lead byte with the byte after the
// caret leaves, to the end of that character.
std::size_t clusterAfter(const Mirror& mirror, std::size_t offset) {
    const TextBuffer& text = mirror.text;
    if (offset >= text.byteCount()) return text.byteCount();
    const std::size_t least = nobr::nextCharacter(text, offset);
    if (nobr::characterStart(text, offset) != offset) return least;
    const LineClusters line(mirror, offset);
    if (offset >= line.end) return least;
    const std::size_t unit = line.unitOf(offset);
    const std::size_t to = std::max(least, line.offsetOf(line.nextBoundary(unit)));
    return nobr::characterStart(text, to) == to ? to : nobr::nextCharacter(text, to);
}

// Left: back over the grapheme cluster before the caret, at least one
// character of the code page.
std::size_t clusterBefore(const Mirror& mirror, std::size_t offset) {
    const TextBuffer& text = mirror.text;
    offset = std::min(offset, text.byteCount());
    const std::size_t most = nobr::previousCharacter(text, offset);
    const LineClusters line(mirror, offset);
    if (offset <= line.start) return most;
    const std::size_t unit = line.unitOf(offset);
    return nobr::characterStart(text, std::min(most, line.offsetOf(line.previousBoundary(unit))));
}

// Where a step by a cluster (Left, Right, Delete) ends: where the box took
// it, which must be where the mirror says.
std::size_t stepTaken(std::size_t expected, std::size_t taken) {
    if (taken != expected) std::fprintf(stderr, "A step ends at %zu in the box, at %zu by the mirror.\n", taken, expected);
    require(taken == expected, "a step by a character or cluster");
    return taken;
}

// ---- Real input events

void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
}

// The platform's first key for a standard command (Ctrl+Z for Undo...).
void sendStandardKey(QWidget* widget, QKeySequence::StandardKey command) {
    const QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    require(!keys.isEmpty(), "the platform has no key for a standard command");
    const QKeyCombination combination = keys.front()[0];
    sendKey(widget, combination.key(), combination.keyboardModifiers());
}

void click(TMemo& memo, QPoint at, Qt::KeyboardModifiers modifiers) {
    QWidget* viewport = memo.viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(viewport, &release);
}

// ---- The comparison

void compare(const TMemo& memo, const Mirror& mirror) {
    const TextBuffer& text = mirror.text;
    require(memo.byteCount() == text.byteCount(), "byte count");
    require(memo.wholeText() == text.wholeText(), "bytes");
    require(memo.lineCount() == text.lineCount(), "line count");
    for (std::size_t i = 0; i < text.lineCount(); ++i) require(memo.lineAt(i) == text.lineAt(i), "a line");
    require(memo.buffer().lineTotal() == text.lineTotal(), "line total");
    require(memo.buffer().anchor() == text.anchor(), "anchor");
    require(memo.buffer().caret() == text.caret(), "caret");
    require(memo.buffer().selection() == text.selection(), "selection");
    require(memo.selectedText() == text.selectedText(), "selected text");
    require(memo.control().canUndo() == mirror.history.canUndo(), "whether there is something to undo");
    require(memo.control().canRedo() == mirror.history.canRedo(), "whether there is something to redo");
    require(QGuiApplication::clipboard()->text() == mirror.clipboard, "clipboard");
    require(memo.control().view().topLine < text.lineTotal(), "first line shown lies past the text");
}

// What an input method is told of the caret's position in the whole text:
// the UTF-16 units of the mirror's text, decoded whole, whose characters
// begin before the caret, each CR LF one, as in Qt's own text boxes. Asked
// after every operation, so that the count the box keeps in step with its
// edits is checked against one worked out afresh.
void compareAbsolutePosition(TMemo& memo, const Mirror& mirror) {
    const TextBuffer& text = mirror.text;
    const DecodedSlice decoded = mirror.codec.decodeSlice(text.wholeText());
    const std::size_t caret = text.caret();
    qsizetype units = 0;
    for (qsizetype i = 0; i < decoded.text.size() && decoded.byteOffset[std::size_t(i)] < caret; ++i) {
        const bool lfOfCrLf = i > 0 && decoded.text[i] == u'\n' && decoded.text[i - 1] == u'\r';
        if (!lfOfCrLf) ++units;
    }
    QInputMethodQueryEvent query(Qt::ImAbsolutePosition);
    QCoreApplication::sendEvent(&memo, &query);
    require(query.value(Qt::ImAbsolutePosition).toInt() == units, "caret's position in the whole text");
}

// Whether the line `offset` lies in runs right to left, read afresh.
bool isRightToLeft(const Mirror& mirror, std::size_t offset) {
    nobr::LineDirections directions(mirror.text, mirror.codec);
    return directions.isRightToLeft(nobr::lineHolding(mirror.text, offset));
}

// Undo or redo one step, as the box takes it: the history gives back the
// text, and the caret goes where Qt's boxes put it, except after a
// command's step, whose selection comes back.
void undoOrRedo(Mirror& mirror, HistoryCaret::Way way) {
    HistoryCaret caret(way);
    do {
        const bool undo = way == HistoryCaret::Way::Undo;
        const auto change = undo ? mirror.history.undo(mirror.text) : mirror.history.redo(mirror.text);
        if (!change) return;
        if (change->kind != EditKind::Command) {
            caret.heard(*change);
            mirror.text.select(caret.caret(), caret.caret());
        }
    } while (way == HistoryCaret::Way::Undo ? mirror.history.undoGoesOn() : mirror.history.redoGoesOn());
}

// A move the mirror does not work out itself (by lines, by words, by a
// click): the box's caret must be a character's start, then the mirror
// takes it.
void adoptMove(const TMemo& memo, Mirror& mirror, bool extend) {
    const TextBuffer& box = memo.buffer();
    require(nobr::characterStart(mirror.text, box.caret()) == box.caret(), "a move ends inside a character");
    if (extend) require(box.anchor() == mirror.text.anchor(), "a move with Shift moves the anchor");
    else require(!box.hasSelection(), "a move without Shift leaves a selection");
    mirror.text.select(box.anchor(), box.caret());
}

void moveVertically(TMemo& memo, Mirror& mirror, bool down, bool extend) {
    const TextBuffer& text = mirror.text;
    const std::size_t line = text.lineOf(text.caret());
    const std::size_t anchor = text.anchor(), caret = text.caret();
    sendKey(&memo, down ? Qt::Key_Down : Qt::Key_Up, extend ? Qt::ShiftModifier : Qt::NoModifier);
    const bool atEdge = down ? line + 1 == text.lineTotal() : line == 0;
    if (atEdge && !extend) {
        // As in Qt's text boxes, Up on the first line and Down on the last
        // change nothing, not even a selection.
        require(memo.buffer().anchor() == anchor && memo.buffer().caret() == caret,
                "Up on the first line or Down on the last moved");
        return;
    }
    adoptMove(memo, mirror, extend);
    // With Shift they select to the start or the end.
    if (atEdge) require(text.caret() == (down ? text.byteCount() : 0), "Shift+Up on the first line or Shift+Down on the last");
    else require(text.lineOf(text.caret()) == (down ? line + 1 : line - 1), "Up or Down to another line");
}

// The text's own character boundary at or after `offset`.
std::size_t boundaryFrom(const TextBuffer& text, std::size_t offset) {
    return nobr::characterStart(text, offset) == offset ? offset : nobr::nextCharacter(text, offset);
}

// Ctrl+Right and Ctrl+Left: Qt's text boxes' words, found over the whole
// line; over the line break at a line's end or start.
std::size_t wordAfter(const Mirror& mirror, std::size_t caret) {
    const TextBuffer& text = mirror.text;
    if (caret >= text.byteCount()) return text.byteCount();
    if (caret >= text.lineEnd(text.lineOf(caret))) return nobr::nextCharacter(text, caret);
    const LineClusters line(mirror, caret);
    const qsizetype unit = nobr::word_scan::nextWordStart(line.decoded.text, qsizetype(line.unitOf(caret)));
    return boundaryFrom(text, line.offsetOf(std::size_t(unit)));
}

std::size_t wordBefore(const Mirror& mirror, std::size_t caret) {
    const TextBuffer& text = mirror.text;
    if (caret == 0) return 0;
    if (caret <= text.lineStart(text.lineOf(caret))) return nobr::previousCharacter(text, caret);
    const LineClusters line(mirror, caret);
    const qsizetype unit = nobr::word_scan::previousWordStart(line.decoded.text, qsizetype(line.unitOf(caret)));
    return nobr::characterStart(text, line.offsetOf(std::size_t(unit)));
}

void moveByWord(TMemo& memo, Mirror& mirror, bool right, bool extend) {
    const TextBuffer& text = mirror.text;
    const std::size_t caret = text.caret();
    sendKey(&memo, right ? Qt::Key_Right : Qt::Key_Left,
            Qt::ControlModifier | (extend ? Qt::ShiftModifier : Qt::NoModifier));
    const bool forward = right != isRightToLeft(mirror, caret);
    adoptMove(memo, mirror, extend);
    require(text.caret() == (forward ? wordAfter(mirror, caret) : wordBefore(mirror, caret)), "Ctrl+Right or Ctrl+Left");
}

// Ctrl+Delete and Ctrl+Backspace: the selection, or to the next word or
// back to the word before.
void deleteWord(TMemo& memo, Mirror& mirror, bool forward) {
    const std::size_t caret = mirror.text.caret();
    const TextBuffer::Selection selected = mirror.selection();
    sendKey(&memo, forward ? Qt::Key_Delete : Qt::Key_Backspace, Qt::ControlModifier);
    if (selected.length > 0) return mirror.replaceSelection({}, EditKind::Deleting);
    const std::size_t from = forward ? caret : wordBefore(mirror, caret);
    const std::size_t to = forward ? wordAfter(mirror, caret) : caret;
    mirror.edit(from, to - from, {}, EditKind::Deleting);
}

// A click soon after a double-click, where it was, selects the line with its
// line break.
bool tripleClick(Mirror& mirror, QPoint at) {
    LastDoubleClick& last = mirror.doubleClick;
    if (!last.at) return false;
    // As in Qt's text boxes, a click elsewhere in between changes nothing.
    const bool triple = last.since.elapsed() < QApplication::doubleClickInterval() &&
                        (at - *last.at).manhattanLength() < QApplication::startDragDistance();
    if (!triple) return false;
    last.at.reset();
    last.byUnits = true;
    TextBuffer& text = mirror.text;
    const std::size_t line = text.lineOf(text.caret());
    text.select(text.lineStart(line),
                line + 1 < text.lineTotal() ? text.lineStart(line + 1) : text.lineEnd(line));
    return true;
}

// A double-click where the caret is drawn selects the word there, as Qt's
// text boxes find it over the whole line (nothing at the end of a line
// ending in a mark or a space). Its first press may be a triple click, which
// can scroll the view: the place hit is read after it.
void doubleClickAtCaret(TMemo& memo, Mirror& mirror) {
    TextBuffer& text = mirror.text;
    const QRect cell = memo.control().characterRect(text.caret());
    const QPoint at(cell.left() + 1, cell.center().y());
    if (!memo.viewport()->rect().contains(at)) return;
    QWidget* viewport = memo.viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    const auto send = [&](QEvent::Type type) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, QPointF(at), global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    tripleClick(mirror, at);
    const std::size_t hit = nobr::characterStart(text, memo.control().offsetAt(at));
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    mirror.doubleClick.at = at;
    mirror.doubleClick.since.start();
    mirror.doubleClick.byUnits = true;
    const std::size_t index = text.lineOf(hit);
    if (text.lineStart(index) == text.lineEnd(index)) return text.select(hit, hit);
    const LineClusters line(mirror, hit);
    const auto [first, last] =
        nobr::word_scan::wordUnder(line.decoded.text, qsizetype(line.unitOf(hit)), hit == line.end);
    text.select(nobr::characterStart(text, line.offsetOf(std::size_t(first))),
                boundaryFrom(text, line.offsetOf(std::size_t(last))));
}

// ---- The operations

enum class Op : std::uint8_t {
    // The commands'
    ReplaceWholeText,
    TakeText,
    AppendLine,
    Clear,
    SelectAll,
    ReplaceSelection,
    RemoveLineBreaks,
    SetCaret,
    CopyCommand,
    PasteCommand,
    SetClipboard,
    // The user's
    Type,
    Backspace,
    Delete,
    Enter,
    Left,
    Right,
    ShiftLeft,
    ShiftRight,
    LineStart,
    LineEnd,
    TextStart,
    TextEnd,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAllKey,
    UpOrDown,
    WordMove,
    Click,
    Draw,
    Count
};

void run(Op op, Script& script, TMemo& memo, Mirror& mirror) {
    TextBuffer& text = mirror.text;
    const TextBuffer::Selection selected = mirror.selection();
    const std::size_t caret = text.caret();
    switch (op) {
    case Op::ReplaceWholeText: {
        // The text set afresh, as Qt's setPlainText sets it: no undo.
        const std::string_view bytes = script.bytes(64);
        memo.replaceWholeText(bytes);
        text.replaceWholeText(bytes);
        mirror.history.clear();
        break;
    }
    case Op::TakeText: {
        // A command's text in place of the whole text: one step of undo,
        // which keeps the text it replaced.
        const std::string bytes(script.bytes(64));
        memo.takeText(bytes);
        mirror.history.takeText(text, bytes);
        break;
    }
    case Op::AppendLine: {
        // The line and CR LF, or CR LF and the line after an unended last
        // line: one step of undo.
        std::string line(script.bytes(32));
        memo.appendLine(line);
        line.resize(std::min(line.find('\0'), line.size()));
        const std::string whole = text.wholeText();
        const bool afterBreak = whole.empty() || whole.ends_with(nobr::kLineBreak);
        line = afterBreak ? line + std::string(nobr::kLineBreak) : std::string(nobr::kLineBreak) + line;
        mirror.edit(text.byteCount(), 0, line, EditKind::Command);
        break;
    }
    case Op::Clear:
        // The box as new, as Qt's clear leaves it: no undo.
        memo.clear();
        text.clear();
        mirror.history.clear();
        break;
    case Op::SelectAll:
        memo.selectAll();
        text.selectAll();
        break;
    case Op::ReplaceSelection: {
        const std::string_view bytes = script.bytes(32);
        memo.replaceSelection(bytes);
        mirror.replaceSelection(bytes, EditKind::Command);
        break;
    }
    case Op::RemoveLineBreaks: {
        nobr::removeLineBreaks(memo);
        MirrorLines lines{mirror};
        nobr::removeLineBreaks(lines);
        break;
    }
    case Op::SetCaret: {
        // Past the end too: the box takes it as the end.
        const std::size_t anchor = script.number() % (text.byteCount() + 3);
        const std::size_t to = script.number() % (text.byteCount() + 3);
        memo.control().setCaret(anchor, to);
        text.select(nobr::characterStart(text, anchor), nobr::characterStart(text, to));
        break;
    }
    case Op::CopyCommand:
        memo.copy();
        mirror.clipboard = mirror.codec.toText(text.selectedText());
        break;
    case Op::PasteCommand: {
        memo.replaceSelection(nobr::readClipboardText(memo.codec(), QClipboard::Clipboard, nobr::MemoryUse::Paste));
        mirror.replaceSelection(mirror.codec.fromUserText(mirror.clipboard), EditKind::Command);
        break;
    }
    case Op::SetClipboard: {
        // Text from elsewhere, with any line breaks: typed characters and
        // CR and LF.
        QString put;
        for (std::size_t n = script.byte() % 8; n > 0; --n) {
            const std::uint8_t pick = script.byte();
            put += pick % 4 == 0 ? QString(QChar(pick & 4 ? u'\r' : u'\n'))
                                 : QString::fromUtf16(kTyped[pick % std::size(kTyped)]);
        }
        QGuiApplication::clipboard()->setText(put);
        mirror.clipboard = put;
        break;
    }
    case Op::Type: {
        // A character the code page cannot hold goes in as its numeric
        // character reference.
        const QString typed = QString::fromUtf16(kTyped[script.byte() % std::size(kTyped)]);
        sendKey(&memo, keyFor(typed), Qt::NoModifier, typed);
        mirror.replaceSelection(mirror.codec.fromUserText(typed), EditKind::Typing);
        break;
    }
    case Op::Backspace:
        // Takes the selection, or one character before the caret whole: CR
        // LF, a double-byte character, a UTF-8 sequence, but an accent apart
        // from its letter.
        sendKey(&memo, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        if (selected.length > 0) mirror.replaceSelection({}, EditKind::Deleting);
        else mirror.edit(nobr::previousCharacter(text, caret), caret - nobr::previousCharacter(text, caret), {},
                         EditKind::Deleting);
        break;
    case Op::Delete: {
        // Takes the selection, or the grapheme cluster after the caret.
        const std::size_t before = memo.byteCount();
        sendKey(&memo, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
        if (selected.length > 0) {
            mirror.replaceSelection({}, EditKind::Deleting);
        } else {
            const std::size_t to = stepTaken(clusterAfter(mirror, caret), caret + before - memo.byteCount());
            mirror.edit(caret, to - caret, {}, EditKind::Deleting);
        }
        break;
    }
    case Op::Enter:
        sendKey(&memo, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        mirror.replaceSelection(nobr::kLineBreak, EditKind::Typing);
        break;
    case Op::Left:
    case Op::ShiftLeft:
    case Op::Right:
    case Op::ShiftRight: {
        // Without Shift, from a selection to its edge. On a line that runs
        // right to left, Right goes back toward its start and Left on.
        const bool extend = op == Op::ShiftLeft || op == Op::ShiftRight;
        const bool right = op == Op::Right || op == Op::ShiftRight;
        sendKey(&memo, right ? Qt::Key_Right : Qt::Key_Left, extend ? Qt::ShiftModifier : Qt::NoModifier);
        const bool forward = right != isRightToLeft(mirror, caret);
        const std::size_t edge = forward ? selected.start + selected.length : selected.start;
        const std::size_t to = !extend && selected.length > 0 ? edge
                               : forward ? stepTaken(clusterAfter(mirror, caret), memo.buffer().caret())
                                         : stepTaken(clusterBefore(mirror, caret), memo.buffer().caret());
        text.select(extend ? text.anchor() : to, to);
        break;
    }
    case Op::LineStart:
    case Op::LineEnd: {
        const bool extend = script.byte() & 1;
        const bool start = op == Op::LineStart;
        sendKey(&memo, start ? Qt::Key_Home : Qt::Key_End, extend ? Qt::ShiftModifier : Qt::NoModifier);
        const std::size_t line = text.lineOf(caret);
        const std::size_t to = start ? text.lineStart(line) : text.lineEnd(line);
        text.select(extend ? text.anchor() : to, to);
        break;
    }
    case Op::TextStart:
    case Op::TextEnd: {
        const bool extend = script.byte() & 1;
        const bool start = op == Op::TextStart;
        sendKey(&memo, start ? Qt::Key_Home : Qt::Key_End,
                Qt::ControlModifier | (extend ? Qt::ShiftModifier : Qt::NoModifier));
        const std::size_t to = start ? 0 : text.byteCount();
        text.select(extend ? text.anchor() : to, to);
        break;
    }
    case Op::Undo:
        sendStandardKey(&memo, QKeySequence::Undo);
        undoOrRedo(mirror, HistoryCaret::Way::Undo);
        break;
    case Op::Redo:
        sendStandardKey(&memo, QKeySequence::Redo);
        undoOrRedo(mirror, HistoryCaret::Way::Redo);
        break;
    case Op::Cut:
        sendStandardKey(&memo, QKeySequence::Cut);
        if (selected.length > 0) {
            mirror.clipboard = mirror.codec.toText(text.selectedText());
            mirror.replaceSelection({}, EditKind::Other);
        }
        break;
    case Op::Copy:
        sendStandardKey(&memo, QKeySequence::Copy);
        if (selected.length > 0) mirror.clipboard = mirror.codec.toText(text.selectedText());
        break;
    case Op::Paste: {
        // The clipboard's line breaks become CR LF; with no text there, the
        // selection stays as it is.
        sendStandardKey(&memo, QKeySequence::Paste);
        const std::string pasted = mirror.codec.fromUserText(mirror.clipboard);
        if (!pasted.empty()) mirror.replaceSelection(pasted, EditKind::Other);
        break;
    }
    case Op::SelectAllKey:
        sendStandardKey(&memo, QKeySequence::SelectAll);
        text.selectAll();
        break;
    case Op::UpOrDown: {
        const std::uint8_t how = script.byte();
        moveVertically(memo, mirror, how & 1, how & 2);
        break;
    }
    case Op::WordMove: {
        // A move, with or without Shift; a word deleted; a double-click.
        const std::uint8_t how = script.byte();
        if (how & 8) doubleClickAtCaret(memo, mirror);
        else if (how & 4) deleteWord(memo, mirror, how & 1);
        else moveByWord(memo, mirror, how & 1, how & 2);
        break;
    }
    case Op::Click: {
        const std::uint8_t x = script.byte(), y = script.byte();
        const bool extend = x & 1;
        const QPoint at(x - 20, y % 100 - 10);
        click(memo, at, extend ? Qt::ShiftModifier : Qt::NoModifier);
        if (tripleClick(mirror, at)) break;
        // After a double or triple click, Shift+click extends by words or
        // lines from the one clicked, which may move the anchor to its
        // other end; the mirror does not work that out.
        if (extend && mirror.doubleClick.byUnits) {
            const TextBuffer& box = memo.buffer();
            require(nobr::characterStart(text, box.caret()) == box.caret() &&
                        nobr::characterStart(text, box.anchor()) == box.anchor(),
                    "a Shift+click by words or lines ends inside a character");
            text.select(box.anchor(), box.caret());
            break;
        }
        adoptMove(memo, mirror, extend);
        break;
    }
    case Op::Draw: {
        // Only for the sanitizers: the renderer reads the buffer.
        QImage image(memo.size(), QImage::Format_RGB32);
        memo.render(&image);
        break;
    }
    case Op::Count: break;
    }
}

// The boxes live across inputs, one per code page, as the program's box
// lives across commands: building one learns a code page's tables and a
// font's widths, which would cost far more than the operations. Each input
// starts with the clear command, which leaves the box as new (no undo
// history, the caret and the view at the start).
struct Page {
    CodePage page;
    ByteCodec codec;
    std::unique_ptr<TMemo> box;
    LastDoubleClick doubleClick;
};
Page* pages[4] = {};
QWidget* host = nullptr;

}  // namespace

// Qt's fonts come from fontconfig, which keeps what it reads for the life of
// the process where the leak checker cannot see it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    // A shown window for the boxes, so that they are laid out and sized as
    // in the program.
    host = new QWidget;
    host->resize(220, 90);
    host->show();
    const char* const charsets[] = {"UTF-8", "BIG5", "SJIS", "GB18030"};
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        const CodePage page = CodePage::fromCharset(charsets[i]);
        pages[i] = new Page{page, ByteCodec(page), std::make_unique<TMemo>(host), {}};
        pages[i]->box->setGeometry(0, 0, 220, 90);
        pages[i]->box->setCodePage(page);
        pages[i]->box->show();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Page& page = *pages[data[0] % std::size(pages)];
    const std::size_t chunkSize = 2 + data[0] / std::size(pages) % 16;
    Script script(data + 1, size - 1);

    TMemo& memo = *page.box;
    memo.clear();
    QGuiApplication::clipboard()->clear();
    Mirror mirror(page.codec, page.page, chunkSize, page.doubleClick);
    mirror.doubleClick.byUnits = false;
    compare(memo, mirror);
    // NOBR_MEMO_FUZZ_TRACE=1 prints each operation, to read what a found
    // input does.
    static const bool trace = qEnvironmentVariableIsSet("NOBR_MEMO_FUZZ_TRACE");
    while (!script.done()) {
        const auto op = static_cast<Op>(script.byte() % static_cast<std::uint8_t>(Op::Count));
        const std::uint64_t revision = mirror.text.revision();
        run(op, script, memo, mirror);
        if (mirror.text.revision() != revision) mirror.doubleClick.byUnits = false;
        if (trace)
            std::fprintf(stderr, "op %d -> %s | anchor %zu caret %zu\n", int(op),
                         QByteArray::fromStdString(memo.wholeText()).toHex(' ').constData(), memo.buffer().anchor(),
                         memo.buffer().caret());
        compare(memo, mirror);
        compareAbsolutePosition(memo, mirror);
    }
    return 0;
}

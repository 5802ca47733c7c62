// Feeds arbitrary bytes, in each code page, through taking a whole text in
// and joining its lines, undoing and redoing the join and a replacement of
// the whole text, and checks what must always hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/characters.h"
#include "text/charset_converter.h"
#include "text/code_page.h"
#include "text/edit_history.h"
#include "text/line_break_removal.h"
#include "text/line_breaks.h"
#include "text/text_buffer.h"

namespace {

using nobr::CodePage;

void require(bool holds) {
    if (!holds) std::abort();
}

// How long the character at `i` is, asked afresh of the table of a
// double-byte code page or of the C library itself for the others (no
// learnt table in between): the shortest run of bytes it reads whole, CR
// and LF never in one, a byte it reads none from a unit of its own.
std::size_t oracleLength(std::string_view text, std::size_t i, const CodePage& page,
                         const nobr::CharsetConverter& converter) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    if (page.isDoubleByte())
        return page.isLeadByte(byte(i)) && i + 1 < text.size() && page.isTrailByte(byte(i + 1)) ? 2 : 1;
    if (page.isUtf8()) return nobr::utf8SequenceLength(text, i);
    if (!converter.isValid() || byte(i) < 0x80) return 1;
    for (std::size_t length = 1; length <= 4 && i + length <= text.size(); ++length) {
        if (length > 1 && (byte(i + length - 1) == '\r' || byte(i + length - 1) == '\n')) return 1;
        const auto read = converter.classify(text.substr(i, length));
        if (read == nobr::CharsetConverter::Reading::Characters) return length;
        if (read == nobr::CharsetConverter::Reading::Invalid) return 1;
    }
    return 1;
}

struct Page {
    CodePage page;
    std::unique_ptr<nobr::CharsetConverter> converter;
};

// The text cut into characters as the oracle reads it.
std::vector<std::string_view> characters(std::string_view text, const Page& page) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = oracleLength(text, i, page.page, *page.converter);
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

// The buffer as the line-break removal sees it, its text put in as a
// command's: one step of the history.
struct HistoryLines {
    nobr::TextBuffer& buffer;
    nobr::EditHistory& history;

    std::size_t lineCount() const { return buffer.lineCount(); }
    void appendLineTo(std::size_t i, std::string& out) const { buffer.appendLineTo(i, out); }
    std::size_t byteCount() const { return buffer.byteCount(); }
    void takeText(std::string text) { history.takeText(buffer, std::move(text)); }
};

// The buffer holds `text` with the line index a buffer given it afresh has.
void requireHolds(const nobr::TextBuffer& buffer, const std::string& text, const CodePage& page) {
    require(buffer.wholeText() == text);
    nobr::TextBuffer fresh(page, std::nullopt, 64);
    fresh.replaceSelection(text);
    require(buffer.lineTotal() == fresh.lineTotal());
    require(buffer.lineCount() == fresh.lineCount());
    for (std::size_t piece = 0; piece < fresh.lineTotal(); ++piece) {
        require(buffer.lineStart(piece) == fresh.lineStart(piece));
        require(buffer.lineEnd(piece) == fresh.lineEnd(piece));
    }
    for (std::size_t offset = 0; offset <= text.size(); ++offset) require(buffer.lineOf(offset) == fresh.lineOf(offset));
}

bool isBreakCharacter(std::string_view c) { return c == "\r" || c == "\n"; }

std::vector<std::string_view> withoutBreaks(std::string_view text, const Page& page) {
    std::vector<std::string_view> out;
    for (auto c : characters(text, page))
        if (!isBreakCharacter(c)) out.push_back(c);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const kCharsets[] = {"UTF-8", "BIG5",       "GBK",     "SJIS",   "UHC",
                                            "ISO-8859-1", "GB18030", "EUC-TW", "EUC-JP"};
    static std::unique_ptr<Page> pages[std::size(kCharsets)];
    const std::size_t which = data[0] % std::size(kCharsets);
    if (!pages[which]) {
        pages[which] = std::make_unique<Page>(
            Page{CodePage::fromCharset(kCharsets[which]), std::make_unique<nobr::CharsetConverter>(kCharsets[which])});
    }
    const Page& oracle = *pages[which];
    const CodePage& page = oracle.page;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string normalised = nobr::normaliseLineBreaks(input);
    require(normalised.find('\0') == std::string::npos);
    // Every CR and LF is a character of its own, in every code page, and
    // stands in a CR LF pair.
    const auto chars = characters(normalised, oracle);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        require(chars[i].size() == 1 || (chars[i].find_first_of("\r\n") == std::string_view::npos));
        if (chars[i] == "\r") require(i + 1 < chars.size() && chars[i + 1] == "\n");
        if (chars[i] == "\n") require(i > 0 && chars[i - 1] == "\r");
    }
    // As many breaks as the input has CR LF pairs, lone CRs and lone LFs
    // before its first NUL.
    const std::string_view kept = input.substr(0, input.find('\0'));
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i] == '\n' || (kept[i] == '\r' && (i + 1 == kept.size() || kept[i + 1] != '\n'))) ++breaks;
    // Nothing but line breaks changed: no second byte left its lead byte.
    require(withoutBreaks(kept, oracle) == withoutBreaks(normalised, oracle));

    nobr::TextBuffer buffer(page, std::nullopt, 64);  // chunk borders in short texts
    buffer.replaceWholeText(input);
    require(buffer.wholeText() == normalised);
    require(buffer.lineTotal() == breaks + 1);

    // The text's own character functions, which find their way back from
    // anywhere, agree with the oracle read from the start; CR LF is one.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0, at = 0; i < chars.size(); at += chars[i].size(), ++i) {
        if (chars[i] == "\n") continue;
        starts.push_back(at);
    }
    starts.push_back(normalised.size());
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        for (std::size_t offset = starts[k]; offset < starts[k + 1]; ++offset) {
            require(nobr::characterStart(buffer, offset) == starts[k]);
            require(nobr::nextCharacter(buffer, offset) == starts[k + 1]);
        }
        require(nobr::previousCharacter(buffer, starts[k + 1]) == starts[k]);
    }

    // The join is one step, unless it changes nothing: undone, the text
    // comes back with its line index and the selection from before; redone,
    // the join again.
    nobr::EditHistory history;
    HistoryLines lines{buffer, history};
    buffer.select(normalised.size(), normalised.size() / 2);
    nobr::removeLineBreaks(lines);
    const std::string joined = buffer.wholeText();
    require(joined.size() >= 2 && joined.ends_with("\r\n"));
    require(joined.find(nobr::kLineBreak) == joined.size() - 2);
    require(buffer.lineCount() == 1);
    require(buffer.caret() == joined.size());
    const bool joinIsAStep = joined != normalised;
    require(history.canUndo() == joinIsAStep);
    if (joinIsAStep) {
        require(history.undo(buffer).has_value());
        requireHolds(buffer, normalised, page);
        require(buffer.anchor() == normalised.size() && buffer.caret() == normalised.size() / 2);
        require(!history.canUndo());
        require(history.redo(buffer).has_value());
        requireHolds(buffer, joined, page);
    }

    // Joined again, the text stays as it is, and so does the history.
    nobr::removeLineBreaks(lines);
    require(buffer.wholeText() == joined);

    // Everything replaced by a piece of the input, and blanks typed on at
    // its end: one step, back to the join, then the join undone too.
    const std::string typed(kept.substr(0, kept.size() / 3));
    buffer.selectAll();
    history.apply(buffer, 0, buffer.byteCount(), typed, nobr::EditKind::Typing);
    history.apply(buffer, buffer.byteCount(), 0, " ", nobr::EditKind::Typing);
    history.apply(buffer, buffer.byteCount(), 0, "\t", nobr::EditKind::Typing);
    const std::string retyped = typed + " \t";
    require(buffer.wholeText() == retyped);
    require(history.undo(buffer).has_value());
    requireHolds(buffer, joined, page);
    require(buffer.anchor() == 0 && buffer.caret() == joined.size());
    if (joinIsAStep) {
        require(history.undo(buffer).has_value());
        requireHolds(buffer, normalised, page);
    }
    require(!history.canUndo());
    while (history.canRedo()) history.redo(buffer);
    requireHolds(buffer, retyped, page);
    return 0;
}

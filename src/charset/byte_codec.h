#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charset/decoded_slice.h"
#include "text/code_page.h"

namespace nobr {

// Turns the bytes of a text into what the text box shows and back, without
// losing a byte. Characters of the code page, as its rule cuts them
// (CodePage::characterLength), show as themselves; the bytes of a sequence
// that is no character of it (Big5 on a UTF-8 system, a cut-off sequence, a
// lead byte and second byte that stand for nothing) show as stand-ins from
// U+DC00..U+DCFF, one per byte, which turn back into those same bytes. Every answer depends
// on the text converted alone, never on what the codec converted before.
class ByteCodec {
public:
    explicit ByteCodec(const CodePage& page = CodePage::utf8());
    ~ByteCodec();
    ByteCodec(ByteCodec&&) noexcept;
    ByteCodec& operator=(ByteCodec&&) noexcept;

    // Text as it is, CR and LF being the characters they are on both
    // sides. A character the code page cannot write becomes '?'.
    QString toText(std::string_view bytes) const;
    std::string fromText(QStringView text) const;
    // Plain text given as UTF-8 bytes (as the X clipboard gives it): the
    // same bytes as fromText(QString::fromUtf8(utf8)), but when the code
    // page is UTF-8 its well-formed start is taken as it is, so that the
    // common paste makes no UTF-16 copy of the text.
    std::string fromUtf8(std::string utf8) const;

    // Told how many bytes a text is about to take before it takes them, so
    // that it can stop (throw) what would not fit.
    using RoomCheck = std::function<void(std::size_t bytes)>;

    // Text the user brings in from outside (a paste, a drop, what is typed
    // or written by an input method or a screen reader). A character the
    // code page cannot hold comes in as a numeric character reference, é as
    // "&#233;", as a browser sends a form whose charset cannot hold it: the
    // text is HTML, so a forum shows the character itself. Its line breaks
    // become the box's CR LF, and it ends before a NUL, as a file's text
    // does. The UTF-16 text is let go before the line breaks are made, so
    // that a long paste never holds it and both byte strings at once; each
    // new copy of the text is made at its exact size, told to `room` first.
    std::string fromUserText(QString text, const RoomCheck& room = {}) const;
    // The same for text given as UTF-8 bytes, taken as fromUtf8 takes them.
    std::string fromUserUtf8(std::string utf8, const RoomCheck& room = {}) const;

    const CodePage& codePage() const { return page_; }

    // `bytes`, which begin at `from` in their text, decoded with where each
    // unit's bytes begin (decoded_slice.h).
    DecodedSlice decodeSlice(std::string_view bytes, std::size_t from = 0) const;

    class Tables;  // how a code page other than UTF-8 is read and written

private:
    // What becomes of a character the code page cannot hold.
    enum class Unwritable { QuestionMark, Reference };

    // Writes the UTF-16 units of `bytes` to `units` (room for one per byte)
    // and, when asked, where each one's bytes begin; returns how many.
    template <bool kOffsets>
    std::size_t decodeInto(std::string_view bytes, char16_t* units, std::uint32_t* offsets) const;
    // Appends the bytes of `text` to `out`: a string, or a count of them.
    template <class Out>
    void encode(QStringView text, Out& out, Unwritable unwritable) const;
    std::string utf8AsBytes(std::string utf8, Unwritable unwritable, const RoomCheck& room) const;

    CodePage page_;
    std::unique_ptr<Tables> tables_;
};

}  // namespace nobr

#include "memo/clipboard/clipboard_reading.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <string_view>

#include "charset/byte_codec.h"
#include "command/command_error.h"
#include "memo/clipboard/clipboard_html.h"
#include "memo/clipboard/incoming_text.h"
#include "memo/clipboard/x11/x11_clipboard_requestor.h"
#include "memo/clipboard/x11/x11_event_time.h"
#include "text/line_breaks.h"
#include "text/utf8.h"

namespace nobr {
namespace {

[[noreturn]] void failToRead() { throw CommandError(QStringLiteral("Cannot read the clipboard")); }
[[noreturn]] void failToReadDrop() { throw CommandError(QStringLiteral("Cannot read the dropped text")); }

// The plain text's targets as Qt prefers them; STRING is Latin-1, and
// text/plain is taken as UTF-8, as Qt takes it.
constexpr std::string_view kTextTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING"};
constexpr SentAs kTextSentAs[] = {SentAs::Utf8, SentAs::Utf8, SentAs::Utf8, SentAs::Latin1};

// Which of kTextTargets a drop may offer, by the names Qt gives the types
// its source announced: Qt names UTF8_STRING and STRING (and TEXT)
// "text/plain" as well.
std::array<bool, std::size(kTextTargets)> offeredTargets(const QMimeData& dropped) {
    const QStringList formats = dropped.formats();
    const bool plain = formats.contains(QLatin1String("text/plain"));
    std::array<bool, std::size(kTextTargets)> offered{};
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const QString name = QString::fromLatin1(kTextTargets[i].data(), qsizetype(kTextTargets[i].size()));
        offered[i] = formats.contains(name) || (plain && (name == QLatin1String("UTF8_STRING") ||
                                                          name == QLatin1String("STRING")));
    }
    return offered;
}

// A drop from another program comes as Qt's data of the platform's drag
// (QInternalMimeData); a drag of the program's own brings its QMimeData.
bool droppedByAnotherProgram(const QMimeData& dropped) { return dropped.inherits("QInternalMimeData"); }

// Whether what Qt reads comes from another program: the platform's own
// clipboard (X, Wayland) where the program does not offer it itself. On
// other platforms (offscreen) the clipboard lives in the program.
bool readFromAnotherProgram(QClipboard::Mode mode) {
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))) return false;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return !(mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard());
}

X11Selection x11Selection(QClipboard::Mode mode) {
    return mode == QClipboard::Selection ? X11Selection::Primary : X11Selection::Clipboard;
}

// The charset a <meta> in the first KiB names, as Qt looks for it: after
// "meta ", "charset=", a quote perhaps, up to a quote, '>' or '/'. Empty
// when there is none.
std::string declaredCharset(std::string_view html) {
    std::string head(html.substr(0, 1024));
    std::transform(head.begin(), head.end(), head.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    const std::size_t meta = head.find("meta ");
    if (meta == std::string::npos) return {};
    std::size_t at = head.find("charset=", meta);
    if (at == std::string::npos) return {};
    at += std::string_view("charset=").size();
    if (at < head.size() && (head[at] == '"' || head[at] == '\'')) ++at;
    const std::size_t end = head.find_first_of("\"'>/", at + 1);
    if (end == std::string::npos) return {};
    std::string name = head.substr(at, std::min(end, head.find(':', at)) - at);
    std::erase_if(name, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    return name;
}

// A decoder for HTML that says what it is written in, as Qt decodes it;
// none (not valid) for HTML that does not, or names a charset Qt does not
// know.
QStringDecoder declaredDecoder(std::string_view html) {
    const QByteArrayView bytes(html.data(), qsizetype(html.size()));
    if (QStringConverter::encodingForData(bytes) || !declaredCharset(html).empty())
        return QStringDecoder::decoderForHtml(bytes);
    return QStringDecoder();
}

// The copied part of the HTML as the box's bytes, its room checked.
std::string htmlAsBoxBytes(const ByteCodec& codec, std::string html, const ByteCodec::RoomCheck& room) {
    if (QStringDecoder decoder = declaredDecoder(html); decoder.isValid()) {
        QString text = decoder(QByteArrayView(html.data(), qsizetype(html.size())));
        html = std::string();
        const QStringView part = clipboardHtmlToPaste(text);
        const qsizetype from = part.data() - text.constData();
        text.truncate(from + part.size());
        text.remove(0, from);
        return codec.fromUserText(std::move(text), room);
    }
    const bool utf8 = wellFormedUtf8Prefix(html) == html.size();
    const std::string_view part = clipboardHtmlToPaste(html);
    const std::size_t from = std::size_t(part.data() - html.data());
    html.resize(from + part.size());
    html.erase(0, from);
    if (utf8) return codec.fromUserUtf8(std::move(html), room);
    // Not UTF-8 and saying nothing of its charset: the bytes are kept, as a
    // file's are, read in the locale's charset.
    if (const std::size_t size = normalisedSize(html); size > html.size() && room) room(size);
    normaliseLineBreaksInPlace(html);
    return html;
}

}  // namespace

std::string readClipboardText(const ByteCodec& codec, QClipboard::Mode mode, MemoryUse use) {
    IncomingText incoming(use, kTextSentAs);
    switch (readX11Selection(x11Selection(mode), kTextTargets, incoming).reading) {
    case X11Reading::Read: {
        const ByteCodec::RoomCheck room = incoming.roomCheck();
        return codec.fromUserUtf8(std::move(incoming.bytes()), room);
    }
    case X11Reading::NoText: return {};
    case X11Reading::Failed: failToRead();
    case X11Reading::ThroughQt: break;
    }
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData(mode);
    if (!offered || !offered->hasText()) return {};
    QString text = offered->text();
    if (text.isEmpty() && readFromAnotherProgram(mode)) failToRead();
    return codec.fromUserText(std::move(text), incoming.roomCheck());
}

std::string readClipboardHtml(const ByteCodec& codec, MemoryUse use) {
    static constexpr std::string_view kTargets[] = {"text/html"};
    IncomingText incoming(use);
    switch (readX11Selection(X11Selection::Clipboard, kTargets, incoming).reading) {
    case X11Reading::Read: {
        const ByteCodec::RoomCheck room = incoming.roomCheck();
        return htmlAsBoxBytes(codec, std::move(incoming.bytes()), room);
    }
    case X11Reading::NoText:
    case X11Reading::Failed: failToRead();
    case X11Reading::ThroughQt: break;
    }
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    if (!offered || !offered->hasHtml()) failToRead();
    QByteArray html = offered->data(QStringLiteral("text/html"));
    if (html.isEmpty() && readFromAnotherProgram(QClipboard::Clipboard)) failToRead();
    // Arrived whole through Qt: checked before it is copied.
    incoming.requireRoomFor(std::size_t(html.size()), 0);
    std::string bytes(html.constData(), std::size_t(html.size()));
    html = QByteArray();
    const ByteCodec::RoomCheck room = incoming.roomCheck();
    return htmlAsBoxBytes(codec, std::move(bytes), room);
}

std::string readDroppedText(const ByteCodec& codec, const QMimeData& dropped, MemoryUse use) {
    IncomingText incoming(use, kTextSentAs);
    if (droppedByAnotherProgram(dropped)) {
        const auto offered = offeredTargets(dropped);
        switch (readX11Drop(lastX11DropTime(), kTextTargets, offered, incoming).reading) {
        case X11Reading::Read: {
            const ByteCodec::RoomCheck room = incoming.roomCheck();
            return codec.fromUserUtf8(std::move(incoming.bytes()), room);
        }
        case X11Reading::NoText:
        case X11Reading::Failed: failToReadDrop();
        case X11Reading::ThroughQt: break;
        }
    }
    // Read by Qt where the program does not read it itself (Wayland): its
    // UTF-8 bytes rather than its UTF-16 text, checked as soon as they are
    // here.
    const QString utf8 = QStringLiteral("text/plain;charset=utf-8");
    QByteArray bytes = dropped.data(dropped.hasFormat(utf8) ? utf8 : QStringLiteral("text/plain"));
    const QString platform = QGuiApplication::platformName();
    if (bytes.isEmpty() && (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))))
        failToReadDrop();
    incoming.requireRoomFor(std::size_t(bytes.size()), 0);
    std::string text(bytes.constData(), std::size_t(bytes.size()));
    bytes = QByteArray();
    const ByteCodec::RoomCheck room = incoming.roomCheck();
    return codec.fromUserUtf8(std::move(text), room);
}

}  // namespace nobr

#include "memo/x11_clipboard_reader.h"

#include <QClipboard>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace nobr {
namespace {

using Clock = std::chrono::steady_clock;

// As long as Qt waits for an owner's answer before it gives up.
constexpr std::chrono::milliseconds kAnswerTimeout{5000};
// A property is read whole: its length in 32-bit units, as X counts it.
constexpr std::uint32_t kWholeProperty = UINT32_MAX / 4;

template <class T>
struct FreeWithFree {
    void operator()(T* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeWithFree<T>>;

// A connection of our own, so that waiting on it never takes an event Qt's
// reader thread is waiting for, and a window nobody sees that the owner
// writes the text to.
class Requestor {
public:
    Requestor() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        const xcb_intern_atom_cookie_t cookies[] = {intern("CLIPBOARD"), intern("TARGETS"), intern("UTF8_STRING"),
                                                    intern("INCR"), intern("NOBR_CLIPBOARD_TEXT")};
        xcb_atom_t* const atoms[] = {&clipboard_, &targets_, &utf8String_, &incr_, &property_};
        for (std::size_t i = 0; i < std::size(cookies); ++i) {
            const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
            if (reply) *atoms[i] = reply->atom;
        }
    }
    ~Requestor() { xcb_disconnect(connection_); }
    Requestor(const Requestor&) = delete;
    Requestor& operator=(const Requestor&) = delete;

    bool failed() const { return xcb_connection_has_error(connection_) != 0 || property_ == XCB_NONE; }

    // Asked as Qt asks: the list of targets first, so that an owner that
    // gives any target it is asked for (xclip) but lists only STRING is
    // still read as Latin-1, by Qt.
    std::optional<std::string> read() {
        while (const XcbReply<xcb_generic_event_t> stale{xcb_poll_for_event(connection_)}) {
        }
        const std::optional<std::string> targets = convert(targets_, 32);
        if (!targets || !lists(*targets, utf8String_)) return std::nullopt;
        return convert(utf8String_, 8);
    }

private:
    xcb_intern_atom_cookie_t intern(std::string_view name) {
        return xcb_intern_atom(connection_, 0, std::uint16_t(name.size()), name.data());
    }

    XcbReply<xcb_get_property_reply_t> takeProperty() {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, kWholeProperty);
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, &error));
        std::free(error);
        return reply;
    }

    // The clipboard in `target`, its items `format` bits wide.
    std::optional<std::string> convert(xcb_atom_t target, std::uint8_t format) {
        xcb_convert_selection(connection_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
        const XcbReply<xcb_generic_event_t> answer = waitFor([&](const xcb_generic_event_t& e) {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
            return (e.response_type & 0x7F) == XCB_SELECTION_NOTIFY && notify.requestor == window_ &&
                   notify.selection == clipboard_ && notify.target == target;
        });
        if (!answer || reinterpret_cast<const xcb_selection_notify_event_t&>(*answer).property == XCB_NONE)
            return std::nullopt;  // no answer, or nothing in that target

        // Reading the property deletes it, which tells an owner that sends
        // the text in pieces to put the next one there.
        const XcbReply<xcb_get_property_reply_t> first = takeProperty();
        if (!first) return std::nullopt;
        if (first->type == incr_) return readInPieces(format);
        if (first->format != format) return std::nullopt;
        return std::string(static_cast<const char*>(xcb_get_property_value(first.get())),
                           std::size_t(xcb_get_property_value_length(first.get())));
    }

    static bool lists(std::string_view targets, xcb_atom_t wanted) {
        for (std::size_t at = 0; at + sizeof(xcb_atom_t) <= targets.size(); at += sizeof(xcb_atom_t)) {
            xcb_atom_t atom;
            std::memcpy(&atom, targets.data() + at, sizeof atom);
            if (atom == wanted) return true;
        }
        return false;
    }

    // ICCCM's INCR: each piece is a new value of the property, and an empty
    // one ends the text.
    std::optional<std::string> readInPieces(std::uint8_t format) {
        std::string text;
        for (;;) {
            const XcbReply<xcb_generic_event_t> piece = waitFor([&](const xcb_generic_event_t& e) {
                const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                return (e.response_type & 0x7F) == XCB_PROPERTY_NOTIFY && change.window == window_ &&
                       change.atom == property_ && change.state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!piece) return std::nullopt;
            const XcbReply<xcb_get_property_reply_t> reply = takeProperty();
            if (!reply) return std::nullopt;
            const int length = xcb_get_property_value_length(reply.get());
            if (length == 0) return text;
            if (reply->format != format) return std::nullopt;
            text.append(static_cast<const char*>(xcb_get_property_value(reply.get())), std::size_t(length));
        }
    }

    // The first event `wanted` accepts, sleeping on the connection until
    // one comes; nothing after kAnswerTimeout without it.
    template <class Wanted>
    XcbReply<xcb_generic_event_t> waitFor(Wanted wanted) {
        const Clock::time_point deadline = Clock::now() + kAnswerTimeout;
        for (;;) {
            while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
                if (wanted(*event)) return event;
            }
            if (xcb_connection_has_error(connection_)) return nullptr;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return nullptr;
            pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&socket, 1, int(left.count()));
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t clipboard_ = XCB_NONE;
    xcb_atom_t targets_ = XCB_NONE;
    xcb_atom_t utf8String_ = XCB_NONE;
    xcb_atom_t incr_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;
};

}  // namespace

std::optional<std::string> readX11ClipboardUtf8() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    // What the program offers itself is read through Qt, which has it at hand.
    if (QGuiApplication::clipboard()->ownsClipboard()) return std::nullopt;
    // Made at the first paste and kept; made again after the server dropped it.
    static std::unique_ptr<Requestor> requestor;
    if (!requestor || requestor->failed()) requestor = std::make_unique<Requestor>();
    if (requestor->failed()) return std::nullopt;
    return requestor->read();
}

}  // namespace nobr

#include "memo/clipboard/x11/x11_clipboard_requestor.h"

#include <QClipboard>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "memo/clipboard/x11/xcb_reply.h"

namespace nobr {
namespace {

using Clock = std::chrono::steady_clock;

// As long as Qt waits for an owner's answer before it gives up.
constexpr std::chrono::milliseconds kAnswerTimeout{5000};
// How often, while waiting, the selection's owner is looked at again: one
// that went away will never answer.
constexpr std::chrono::milliseconds kOwnerCheck{200};
// A property of one piece is read in slices of this many 32-bit units, so
// that the X library holds no more than a slice beside the receiver's text.
constexpr std::uint32_t kSliceUnits = (std::uint32_t{4} << 20) / 4;
// An INCR piece is read whole: its length in 32-bit units, as X counts it.
constexpr std::uint32_t kWholeProperty = UINT32_MAX / 4;

// Collects a short answer (the list of targets) whole.
class Collected final : public TransferReceiver {
public:
    void announce(std::size_t, std::size_t) override {}
    void receive(std::string_view piece) override { bytes.append(piece); }
    std::string bytes;
};

bool lists(std::string_view targets, xcb_atom_t wanted) {
    for (std::size_t at = 0; at + sizeof(xcb_atom_t) <= targets.size(); at += sizeof(xcb_atom_t)) {
        xcb_atom_t atom;
        std::memcpy(&atom, targets.data() + at, sizeof atom);
        if (atom == wanted) return true;
    }
    return false;
}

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
        targets_ = atom("TARGETS");
        incr_ = atom("INCR");
        property_ = atom("NOBR_CLIPBOARD_TEXT");
    }
    ~Requestor() { xcb_disconnect(connection_); }
    Requestor(const Requestor&) = delete;
    Requestor& operator=(const Requestor&) = delete;

    bool failed() const { return xcb_connection_has_error(connection_) != 0 || property_ == XCB_NONE; }

    // Asked as Qt asks: the list of targets first, so that an owner that
    // gives any target it is asked for (xclip) but lists only STRING is
    // read as what it lists. An owner that gives no list is asked in turn
    // for each target `offered` marks, if any (a drop's source: the drag
    // announced its types); else it has failed.
    X11Result read(std::string_view selectionName, xcb_timestamp_t time, std::span<const std::string_view> targets,
                   std::span<const bool> offered, TransferReceiver& receiver) {
        while (const XcbReply<xcb_generic_event_t> stale{xcb_poll_for_event(connection_)}) {
        }
        selection_ = atom(selectionName);
        time_ = time;
        owner_ = ownerOf(selection_);
        if (owner_ == XCB_NONE) return {X11Reading::NoText};
        Collected listed;
        const Answer list = convert(targets_, 0, 32, listed);
        if (list == Answer::Failed || (list == Answer::Refused && offered.empty())) return {X11Reading::Failed};
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const xcb_atom_t target = atom(targets[i]);
            if (target == XCB_NONE) continue;
            if (list == Answer::Given ? !lists(listed.bytes, target) : !(i < offered.size() && offered[i])) continue;
            const Answer text = convert(target, i, 8, receiver);
            if (text == Answer::Given) return {X11Reading::Read, i};
            if (text == Answer::Failed || list == Answer::Given) return {X11Reading::Failed};
        }
        return {X11Reading::NoText};
    }

private:
    // Interned at first use and kept.
    xcb_atom_t atom(std::string_view name) {
        std::string key(name);
        if (const auto known = atoms_.find(key); known != atoms_.end()) return known->second;
        const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::uint16_t(name.size()), name.data()), nullptr));
        if (!reply) return XCB_NONE;
        atoms_.emplace(std::move(key), reply->atom);
        return reply->atom;
    }

    xcb_window_t ownerOf(xcb_atom_t selection) {
        const XcbReply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr));
        return reply ? reply->owner : XCB_NONE;
    }

    XcbReply<xcb_get_property_reply_t> getProperty(bool remove, std::uint32_t offset, std::uint32_t units) {
        const xcb_get_property_cookie_t cookie = xcb_get_property(
            connection_, remove, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, offset, units);
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, &error));
        std::free(error);
        return reply;
    }

    static std::string_view valueOf(xcb_get_property_reply_t& reply) {
        return {static_cast<const char*>(xcb_get_property_value(&reply)),
                std::size_t(xcb_get_property_value_length(&reply))};
    }

    // How an owner answered a request: with the target, with a refusal
    // (before it sent a byte), or not, or not in full.
    enum class Answer { Given, Refused, Failed };

    // The selection in `target`, its items `format` bits wide, to the
    // receiver, told it is target number `index`.
    Answer convert(xcb_atom_t target, std::size_t index, std::uint8_t format, TransferReceiver& receiver) {
        if (target == XCB_NONE) return Answer::Refused;
        xcb_delete_property(connection_, window_, property_);
        xcb_convert_selection(connection_, window_, selection_, target, property_, time_);
        xcb_flush(connection_);
        const XcbReply<xcb_generic_event_t> answer = waitFor([&](const xcb_generic_event_t& e) {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
            return (e.response_type & 0x7F) == XCB_SELECTION_NOTIFY && notify.requestor == window_ &&
                   notify.selection == selection_ && notify.target == target;
        });
        if (!answer) return Answer::Failed;
        if (reinterpret_cast<const xcb_selection_notify_event_t&>(*answer).property == XCB_NONE) return Answer::Refused;

        // Its type and size first, reading none of it.
        const XcbReply<xcb_get_property_reply_t> head = getProperty(false, 0, 0);
        if (!head) return Answer::Failed;
        if (head->type == incr_) return readInPieces(index, format, receiver) ? Answer::Given : Answer::Failed;
        if (head->type == XCB_NONE || head->format != format) return Answer::Failed;  // nothing written there
        receiver.announce(index, head->bytes_after);
        // Read in slices; reading the last one deletes the property, which
        // tells the owner the text has arrived.
        for (std::uint32_t offset = 0;;) {
            const XcbReply<xcb_get_property_reply_t> slice = getProperty(true, offset, kSliceUnits);
            if (!slice || slice->format != format) return Answer::Failed;
            const std::string_view bytes = valueOf(*slice);
            receiver.receive(bytes);
            if (slice->bytes_after == 0) return Answer::Given;
            offset += std::uint32_t(bytes.size() / 4);
        }
    }

    // ICCCM's INCR: the property first holds at least the text's size;
    // deleting it asks for the first piece, each piece is a new value of
    // the property, deleting it asks for the next, and an empty one ends
    // the text. The size is told before the first piece is asked for, so
    // that a text too large is refused before a byte of it is sent.
    bool readInPieces(std::size_t index, std::uint8_t format, TransferReceiver& receiver) {
        const XcbReply<xcb_get_property_reply_t> start = getProperty(false, 0, 1);
        if (!start) return false;
        std::uint32_t atLeast = 0;
        if (start->format == 32 && valueOf(*start).size() >= sizeof atLeast)
            std::memcpy(&atLeast, xcb_get_property_value(start.get()), sizeof atLeast);
        receiver.announce(index, atLeast);
        xcb_delete_property(connection_, window_, property_);
        xcb_flush(connection_);
        for (;;) {
            const XcbReply<xcb_generic_event_t> piece = waitFor([&](const xcb_generic_event_t& e) {
                const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                return (e.response_type & 0x7F) == XCB_PROPERTY_NOTIFY && change.window == window_ &&
                       change.atom == property_ && change.state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!piece) return false;
            const XcbReply<xcb_get_property_reply_t> reply = getProperty(true, 0, kWholeProperty);
            if (!reply) return false;
            const std::string_view bytes = valueOf(*reply);
            if (bytes.empty()) return true;
            if (reply->format != format) return false;
            receiver.receive(bytes);
        }
    }

    // The first event `wanted` accepts, sleeping on the connection until
    // one comes; nothing once kAnswerTimeout passes without it, or as soon
    // as the selection's owner is gone.
    template <class Wanted>
    XcbReply<xcb_generic_event_t> waitFor(Wanted wanted) {
        const Clock::time_point deadline = Clock::now() + kAnswerTimeout;
        Clock::time_point nextOwnerCheck = Clock::now() + kOwnerCheck;
        for (;;) {
            while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
                if (wanted(*event)) return event;
            }
            if (xcb_connection_has_error(connection_)) return nullptr;
            const Clock::time_point now = Clock::now();
            if (now >= deadline) return nullptr;
            if (now >= nextOwnerCheck) {
                if (ownerOf(selection_) != owner_) return nullptr;
                nextOwnerCheck = now + kOwnerCheck;
                continue;  // its reply may have brought events along
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::min(deadline, nextOwnerCheck) - now);
            pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&socket, 1, int(left.count()));
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_NONE;
    std::unordered_map<std::string, xcb_atom_t> atoms_;
    xcb_atom_t targets_ = XCB_NONE;
    xcb_atom_t incr_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;
    // The selection being read, the time it is asked for at, and its owner
    // when the reading began.
    xcb_atom_t selection_ = XCB_NONE;
    xcb_timestamp_t time_ = XCB_CURRENT_TIME;
    xcb_window_t owner_ = XCB_NONE;
};

std::string_view nameOf(X11Selection selection) {
    return selection == X11Selection::Primary ? "PRIMARY" : "CLIPBOARD";
}

// What the program offers itself is read through Qt, which has it at hand:
// asked here, its answer would wait for the very thread that waits for it.
bool ownedHere(X11Selection selection) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return selection == X11Selection::Primary ? clipboard->ownsSelection() : clipboard->ownsClipboard();
}

// Made at the first reading and kept; made again after the server dropped
// it, and after a reading that failed or was stopped, so that no late answer
// or half a transfer reaches the next one: the owner of a transfer stopped
// half-way learns of it as the window goes.
X11Result readWithOwnRequestor(std::string_view selection, xcb_timestamp_t time,
                               std::span<const std::string_view> targets, std::span<const bool> offered,
                               TransferReceiver& receiver) {
    static std::unique_ptr<Requestor> requestor;
    if (!requestor || requestor->failed()) requestor = std::make_unique<Requestor>();
    if (requestor->failed()) return {};
    X11Result result;
    try {
        result = requestor->read(selection, time, targets, offered, receiver);
    } catch (...) {
        requestor.reset();
        throw;
    }
    if (result.reading == X11Reading::Failed) requestor.reset();
    return result;
}

bool onX() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace

X11Result readX11Selection(X11Selection selection, std::span<const std::string_view> targets,
                           TransferReceiver& receiver) {
    if (!onX() || ownedHere(selection)) return {};
    return readWithOwnRequestor(nameOf(selection), XCB_CURRENT_TIME, targets, {}, receiver);
}

X11Result readX11Drop(std::uint32_t time, std::span<const std::string_view> targets, std::span<const bool> offered,
                      TransferReceiver& receiver) {
    if (!onX() || time == 0) return {};
    return readWithOwnRequestor("XdndSelection", time, targets, offered, receiver);
}

}  // namespace nobr

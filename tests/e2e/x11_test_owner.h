// What the tests' own X selection owners share (nobr_clipboard_owner, which
// holds a clipboard, and nobr_drag_source, which holds a drop's text): their
// offers, the one connection, answering a request, and a transfer in pieces
// (INCR) as it goes. Each program is one file beside this header.
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace x11_test_owner {

// An X target offered, with the bytes it is answered with.
struct Offer {
    std::string type;
    xcb_atom_t atom = XCB_NONE;
    std::string bytes;
};

// A transfer in pieces under way: to `window`, in `property`.
struct Transfer {
    xcb_window_t window = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    xcb_atom_t type = XCB_NONE;
    const std::string* bytes = nullptr;
    std::size_t sent = 0;
    long pieces = 0;
    bool ended = false;  // the empty piece that ends it has gone
};

inline xcb_connection_t* connection;

inline xcb_atom_t intern(std::string_view name) {
    const auto cookie = xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.data());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : XCB_NONE;
}

// What the program tells its test, a line at a time, at once.
inline void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Answers `request` with the bytes in `property`, or refuses it (XCB_NONE).
inline void notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t answer{};
    answer.response_type = XCB_SELECTION_NOTIFY;
    answer.time = request.time;
    answer.requestor = request.requestor;
    answer.selection = request.selection;
    answer.target = request.target;
    answer.property = property;
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&answer));
    xcb_flush(connection);
}

// The next piece of `transfer`, at most `piece` bytes, or the empty one that
// ends it.
inline void sendPiece(std::size_t piece, Transfer& transfer) {
    const std::size_t length = std::min(piece, transfer.bytes->size() - transfer.sent);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, transfer.window, transfer.property, transfer.type, 8,
                        std::uint32_t(length), transfer.bytes->data() + transfer.sent);
    xcb_flush(connection);
    if (length == 0) {
        transfer.ended = true;
        return;
    }
    transfer.sent += length;
    say("pieces " + std::to_string(++transfer.pieces));
}

// Answers `request` with `offer` in `property`: whole where it fits in one
// `piece`, else in pieces (INCR), announcing `announce` bytes (the text's
// size where negative); each deletion of the property by the requestor then
// asks for the next piece (sendPiece), and `transfer` is under way.
inline void answer(const xcb_selection_request_event_t& request, xcb_atom_t property, const Offer& offer,
                   std::size_t piece, long announce, xcb_atom_t incr, Transfer& transfer) {
    if (offer.bytes.size() <= piece) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, offer.atom, 8,
                            std::uint32_t(offer.bytes.size()), offer.bytes.data());
        notify(request, property);
        return;
    }
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &events);
    const std::uint32_t size = std::uint32_t(announce >= 0 ? std::size_t(announce) : offer.bytes.size());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, incr, 32, 1, &size);
    transfer = Transfer{request.requestor, property, offer.atom, &offer.bytes};
    notify(request, property);
}

}  // namespace x11_test_owner

// Drags text onto a window and drops it there as another program does
// (XDND), or as one that fails the window does: for the tests of what the
// text box makes of a drop from elsewhere, too large for it or unreadable.
//   nobr_drag_source --window WINDOW [OPTION...] TYPE FILE [TYPE FILE ...]
// drags the TYPEs (X targets: UTF8_STRING, STRING, text/plain, …) onto the
// X window WINDOW (a top-level window's id, decimal or 0x hex) at its centre,
// drops them there, and gives each the bytes of its FILE, as XDND has it: at
// the time its drop message carried (a request at any other time is refused,
// as Qt's drags refuse it). Options:
//   --at X Y          drops at X, Y in the window rather than at its centre
//   --no-targets      refuses the list of targets, as Qt's drags do: the
//                     window has only the types the drag announced
//   --refuse-all      lists its types but answers a request for any of them
//                     with a refusal
//   --piece BYTES     a text longer than this goes in pieces of this size
//                     (INCR); the default is 64 KiB
//   --announce BYTES  the size an INCR transfer announces (the text's size)
//   --quit-after N    exits after sending N pieces of an INCR transfer
// It prints "dropped" once the drop is sent, "asked TYPE" at each request
// for a type, "pieces N" and "done" as a transfer in pieces goes, "gone"
// when the requestor's window went away during one, and, as it ends,
// "finished accepted" or "finished declined" as the window says, or
// "refused" when the window would not take the drag.
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "x11_test_owner.h"

namespace {

using namespace x11_test_owner;

struct Options {
    xcb_window_t target = XCB_NONE;
    bool at = false;
    int x = 0, y = 0;
    bool noTargets = false;
    bool refuseAll = false;
    std::size_t piece = 64 << 10;
    long announce = -1;
    long quitAfter = -1;
    std::vector<Offer> offers;
};

using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

[[noreturn]] void usage() {
    std::fputs("usage: nobr_drag_source --window WINDOW [--at X Y] [--no-targets] [--refuse-all] [--piece BYTES] [--announce BYTES]\n"
               "       [--quit-after N] TYPE FILE [TYPE FILE ...]\n",
               stderr);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    int i = 1;
    const auto value = [&]() -> std::string {
        if (i + 1 >= argc) usage();
        return argv[++i];
    };
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--window") options.target = xcb_window_t(std::stoul(value(), nullptr, 0));
        else if (option == "--at") {
            options.at = true;
            options.x = std::stoi(value());
            options.y = std::stoi(value());
        } else if (option == "--no-targets") options.noTargets = true;
        else if (option == "--refuse-all") options.refuseAll = true;
        else if (option == "--piece") options.piece = std::stoul(value());
        else if (option == "--announce") options.announce = std::stol(value());
        else if (option == "--quit-after") options.quitAfter = std::stol(value());
        else usage();
    }
    if (options.target == XCB_NONE || i >= argc || (argc - i) % 2 != 0) usage();
    for (; i < argc; i += 2) {
        std::ifstream file(argv[i + 1], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", argv[i + 1]);
            std::exit(1);
        }
        options.offers.push_back({argv[i], XCB_NONE, {std::istreambuf_iterator<char>(file), {}}});
    }
    return options;
}

// The next event, or none once `seconds` pass without one.
Event nextEvent(int seconds) {
    if (xcb_generic_event_t* event = xcb_poll_for_event(connection)) return {event, &std::free};
    pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
    if (poll(&socket, 1, seconds * 1000) <= 0) return {nullptr, &std::free};
    return {xcb_poll_for_event(connection), &std::free};
}

// The server's time now, learnt from a change to a property of `window`.
xcb_timestamp_t serverTime(xcb_window_t window, xcb_atom_t property) {
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    for (;;) {
        const Event event = nextEvent(5);
        if (!event) {
            std::fputs("no time from the server\n", stderr);
            std::exit(1);
        }
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY)
            return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
    }
}

void sendMessage(xcb_window_t to, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2,
                 std::uint32_t d3, std::uint32_t d4) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = to;
    message.type = type;
    const std::uint32_t data[] = {d0, d1, d2, d3, d4};
    std::memcpy(message.data.data32, data, sizeof data);
    xcb_send_event(connection, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("cannot connect to the X server\n", stderr);
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t selection = intern("XdndSelection");
    const xcb_atom_t targets = intern("TARGETS");
    const xcb_atom_t incr = intern("INCR");
    const xcb_atom_t aware = intern("XdndAware");
    const xcb_atom_t enter = intern("XdndEnter");
    const xcb_atom_t position = intern("XdndPosition");
    const xcb_atom_t status = intern("XdndStatus");
    const xcb_atom_t drop = intern("XdndDrop");
    const xcb_atom_t finished = intern("XdndFinished");
    const xcb_atom_t leave = intern("XdndLeave");
    const xcb_atom_t typeList = intern("XdndTypeList");
    const xcb_atom_t copy = intern("XdndActionCopy");
    const xcb_atom_t clock = intern("NOBR_DRAG_CLOCK");
    std::vector<xcb_atom_t> types;
    for (Offer& offer : options.offers) types.push_back(offer.atom = intern(offer.type));

    // The version of XDND the window speaks, and where the drop goes, in the
    // root window's coordinates.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> version(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, options.target, aware, XCB_ATOM_ATOM, 0, 1), nullptr),
        &std::free);
    if (!version || xcb_get_property_value_length(version.get()) < 4) {
        std::fputs("the window takes no drops (no XdndAware)\n", stderr);
        return 1;
    }
    const std::uint32_t speaks =
        std::min<std::uint32_t>(5, *static_cast<const std::uint32_t*>(xcb_get_property_value(version.get())));
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, options.target), nullptr), &std::free);
    if (!geometry) return 1;
    const int x = options.at ? options.x : geometry->width / 2, y = options.at ? options.y : geometry->height / 2;
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> root(
        xcb_translate_coordinates_reply(
            connection,
            xcb_translate_coordinates(connection, options.target, screen->root, std::int16_t(x), std::int16_t(y)),
            nullptr),
        &std::free);
    if (!root) return 1;
    const std::uint32_t point = std::uint32_t(std::uint16_t(root->dst_x)) << 16 | std::uint16_t(root->dst_y);

    // The drag: the selection taken, the types announced (more than three
    // in a list on the source's window), the pointer over the window.
    const xcb_timestamp_t started = serverTime(window, clock);
    xcb_set_selection_owner(connection, window, selection, started);
    if (types.size() > 3)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, typeList, XCB_ATOM_ATOM, 32,
                            std::uint32_t(types.size()), types.data());
    types.resize(3, XCB_NONE);
    sendMessage(options.target, enter, window, speaks << 24 | (options.offers.size() > 3 ? 1 : 0), types[0], types[1],
                types[2]);
    sendMessage(options.target, position, window, 0, point, started, copy);
    for (;;) {
        const Event event = nextEvent(5);
        if (!event) {
            say("refused");
            return 1;
        }
        const auto& message = *reinterpret_cast<xcb_client_message_event_t*>(event.get());
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE || message.type != status) continue;
        if (message.data.data32[1] & 1) break;
        sendMessage(options.target, leave, window, 0, 0, 0, 0);
        say("refused");
        return 1;
    }

    // The drop, at a time of its own, the only one the text is given at.
    const xcb_timestamp_t dropped = serverTime(window, clock);
    sendMessage(options.target, drop, window, 0, dropped, 0, 0);
    say("dropped");

    Transfer transfer;
    for (;;) {
        const Event event = nextEvent(60);
        if (!event) {
            say("no end to the drop");
            return 1;
        }
        switch (event->response_type & 0x7F) {
        case 0: {  // an error: the requestor's window went away during a transfer
            if (transfer.window != XCB_NONE) say("gone");
            transfer = Transfer();
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto& message = *reinterpret_cast<xcb_client_message_event_t*>(event.get());
            if (message.type != finished) break;
            say(message.data.data32[1] & 1 ? "finished accepted" : "finished declined");
            return 0;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto& destroyed = *reinterpret_cast<xcb_destroy_notify_event_t*>(event.get());
            if (destroyed.window == transfer.window && !transfer.ended) say("gone");
            if (destroyed.window == transfer.window) transfer = Transfer();
            break;
        }
        case XCB_SELECTION_REQUEST: {
            const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event.get());
            const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
            if (request.selection != selection || request.time != dropped) {
                say("asked at another time");
                notify(request, XCB_NONE);
                break;
            }
            if (request.target == targets) {
                if (options.noTargets) {
                    notify(request, XCB_NONE);
                    break;
                }
                std::vector<xcb_atom_t> list{targets};
                for (const Offer& offer : options.offers) list.push_back(offer.atom);
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                    std::uint32_t(list.size()), list.data());
                notify(request, property);
                break;
            }
            const Offer* offer = nullptr;
            for (const Offer& candidate : options.offers)
                if (candidate.atom == request.target) offer = &candidate;
            if (!offer) {
                notify(request, XCB_NONE);
                break;
            }
            say("asked " + offer->type);
            if (options.refuseAll) {
                notify(request, XCB_NONE);
                break;
            }
            answer(request, property, *offer, options.piece, options.announce, incr, transfer);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& change = *reinterpret_cast<xcb_property_notify_event_t*>(event.get());
            if (change.window != transfer.window || change.atom != transfer.property ||
                change.state != XCB_PROPERTY_DELETE)
                break;
            if (transfer.ended) {
                say("done");
                transfer = Transfer();
                break;
            }
            if (options.quitAfter >= 0 && transfer.pieces >= options.quitAfter) return 0;
            sendPiece(options.piece, transfer);
            break;
        }
        default: break;
        }
    }
}

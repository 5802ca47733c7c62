// Owns an X selection as a real program does, or as one that fails its
// reader does: for the tests of what the text box makes of a clipboard it
// cannot read, or of one too large for it.
//   nobr_clipboard_owner [OPTION...] TYPE FILE [TYPE FILE ...]
// serves each TYPE (an X target: UTF8_STRING, STRING, text/html, …) with the
// bytes of its FILE until another program takes the selection. Options:
//   --selection NAME  CLIPBOARD (the default) or PRIMARY
//   --piece BYTES     a text longer than this goes in pieces of this size
//                     (INCR); the default is 64 KiB
//   --announce BYTES  the size an INCR transfer announces (the text's size)
//   --refuse TYPE     lists TYPE but answers a request for it with a refusal
//   --quit-when-asked exits at the first request for one of the types,
//                     without answering it
//   --quit-after N    exits after sending N pieces of an INCR transfer
//   --stall-after N   sends nothing more after N pieces, and stays
//   --delay MS        waits MS milliseconds before each piece
// It prints "ready" once it owns the selection, "asked TYPE" at each
// request, "pieces N" and "done" as a transfer in pieces goes, "gone" when
// the requestor's window went away during one.
#include <xcb/xcb.h>

#include <unistd.h>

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
    std::string selection = "CLIPBOARD";
    std::size_t piece = 64 << 10;
    long announce = -1;
    std::string refuse;
    bool quitWhenAsked = false;
    long quitAfter = -1;
    long stallAfter = -1;
    long delayMs = 0;
    std::vector<Offer> offers;
};

[[noreturn]] void usage() {
    std::fputs("usage: nobr_clipboard_owner [--selection NAME] [--piece BYTES] [--announce BYTES] [--refuse TYPE]\n"
               "       [--quit-when-asked] [--quit-after N] [--stall-after N] [--delay MS] TYPE FILE [TYPE FILE ...]\n",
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
        if (option == "--selection") options.selection = value();
        else if (option == "--piece") options.piece = std::stoul(value());
        else if (option == "--announce") options.announce = std::stol(value());
        else if (option == "--refuse") options.refuse = value();
        else if (option == "--quit-when-asked") options.quitWhenAsked = true;
        else if (option == "--quit-after") options.quitAfter = std::stol(value());
        else if (option == "--stall-after") options.stallAfter = std::stol(value());
        else if (option == "--delay") options.delayMs = std::stol(value());
        else usage();
    }
    if (i >= argc || (argc - i) % 2 != 0) usage();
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
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selection = intern(options.selection);
    const xcb_atom_t targets = intern("TARGETS");
    const xcb_atom_t incr = intern("INCR");
    for (Offer& offer : options.offers) offer.atom = intern(offer.type);

    xcb_set_selection_owner(connection, window, selection, XCB_CURRENT_TIME);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr),
        &std::free);
    if (!owner || owner->owner != window) {
        std::fputs("cannot own the selection\n", stderr);
        return 1;
    }
    say("ready");

    Transfer transfer;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> held(event, &std::free);
        switch (event->response_type & 0x7F) {
        case 0: {  // an error: the requestor's window went away during a transfer
            if (transfer.window != XCB_NONE) say("gone");
            transfer = Transfer();
            break;
        }
        case XCB_SELECTION_CLEAR: return 0;
        case XCB_DESTROY_NOTIFY: {
            const auto& destroyed = *reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            if (destroyed.window == transfer.window && !transfer.ended) say("gone");
            if (destroyed.window == transfer.window) transfer = Transfer();
            break;
        }
        case XCB_SELECTION_REQUEST: {
            const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
            const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
            if (request.target == targets) {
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
            if (options.quitWhenAsked) return 0;
            if (offer->type == options.refuse) {
                notify(request, XCB_NONE);
                break;
            }
            answer(request, property, *offer, options.piece, options.announce, incr, transfer);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& change = *reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (change.window != transfer.window || change.atom != transfer.property ||
                change.state != XCB_PROPERTY_DELETE)
                break;
            if (transfer.ended) {
                say("done");
                transfer = Transfer();
                break;
            }
            if (options.quitAfter >= 0 && transfer.pieces >= options.quitAfter) return 0;
            if (options.stallAfter >= 0 && transfer.pieces >= options.stallAfter) break;
            if (options.delayMs > 0) usleep(useconds_t(options.delayMs * 1000));
            sendPiece(options.piece, transfer);
            break;
        }
        default: break;
        }
    }
    return 0;
}

// Reads an X selection as a real program does, or as one that fails its
// owner does: for the tests of the program's own clipboard owner.
//   nobr_clipboard_reader [OPTION...] TARGET
// asks the CLIPBOARD's owner for TARGET and writes what it gives to standard
// output, pieces (INCR) and all; exits 1 when it is refused or the owner
// does not answer within 10 seconds. Options:
//   --selection NAME  CLIPBOARD (the default) or PRIMARY
//   --vanish-after N  exits, its window going with it, after N pieces of a
//                     transfer in pieces (without deleting the last)
//   --stall-after N   takes no more pieces after N, and stays until killed
//   --type            writes the property's type name before the bytes, on
//                     a line of its own
//   nobr_clipboard_reader --now
// writes the X server's time now, in decimal, and reads nothing.
// It prints "incr" to standard error when the answer comes in pieces, and
// "stalled" once it stalls.
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

template <class T>
struct FreeWithFree {
    void operator()(T* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeWithFree<T>>;

xcb_connection_t* connection;

xcb_atom_t atom(std::string_view name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.data()), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

std::string atomName(xcb_atom_t a) {
    const Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, a), nullptr));
    if (!reply) return "?";
    return std::string(xcb_get_atom_name_name(reply.get()), std::size_t(xcb_get_atom_name_name_length(reply.get())));
}

// The next event `wanted` accepts, within 10 seconds; exits otherwise.
template <class Wanted>
Reply<xcb_generic_event_t> waitFor(Wanted wanted) {
    for (int waited = 0; waited < 10000;) {
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)})
            if (wanted(*event)) return event;
        pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&socket, 1, 100);
        waited += 100;
    }
    std::fprintf(stderr, "no answer\n");
    std::exit(1);
}

void writeOut(const void* data, std::size_t size) {
    if (size > 0 && std::fwrite(data, 1, size, stdout) != size) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    std::string selectionName = "CLIPBOARD";
    long vanishAfter = -1, stallAfter = -1;
    bool printType = false;
    const bool now = argc == 2 && std::string_view(argv[1]) == "--now";
    int i = now ? argc : 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string_view option = argv[i];
        if (option == "--type") printType = true;
        else if (i + 1 >= argc) return 2;
        else if (option == "--selection") selectionName = argv[++i];
        else if (option == "--vanish-after") vanishAfter = std::atol(argv[++i]);
        else if (option == "--stall-after") stallAfter = std::atol(argv[++i]);
        else return 2;
    }
    if (i + 1 != argc && !now) return 2;
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    if (now) {
        // The server's time comes back with the change of a property.
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, atom("NOBR_TEST_NOW"), XCB_ATOM_INTEGER, 32,
                            0, nullptr);
        xcb_flush(connection);
        const auto changed = waitFor([](const xcb_generic_event_t& e) {
            return (e.response_type & 0x7F) == XCB_PROPERTY_NOTIFY;
        });
        std::printf("%u\n", unsigned(reinterpret_cast<const xcb_property_notify_event_t&>(*changed).time));
        return 0;
    }
    const xcb_atom_t selection = atom(selectionName), target = atom(argv[i]);
    const xcb_atom_t property = atom("NOBR_TEST_READ"), incr = atom("INCR");
    xcb_convert_selection(connection, window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(connection);
    const auto answer = waitFor([&](const xcb_generic_event_t& e) {
        return (e.response_type & 0x7F) == XCB_SELECTION_NOTIFY;
    });
    if (reinterpret_cast<const xcb_selection_notify_event_t&>(*answer).property == XCB_NONE) {
        std::fprintf(stderr, "refused\n");
        return 1;
    }
    const auto read = [&](bool remove) {
        return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
            connection, xcb_get_property(connection, remove, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
            nullptr));
    };
    Reply<xcb_get_property_reply_t> first = read(false);
    if (!first) return 1;
    if (printType) std::printf("%s\n", atomName(first->type).c_str());
    if (first->type != incr) {
        // The value's length in bytes, whatever its format.
        writeOut(xcb_get_property_value(first.get()), std::size_t(xcb_get_property_value_length(first.get())));
        return 0;
    }
    std::fprintf(stderr, "incr\n");
    xcb_delete_property(connection, window, property);
    xcb_flush(connection);
    for (long pieces = 0;; ++pieces) {
        if (pieces == stallAfter) {
            std::fprintf(stderr, "stalled\n");
            for (;;) pause();
        }
        waitFor([&](const xcb_generic_event_t& e) {
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            return (e.response_type & 0x7F) == XCB_PROPERTY_NOTIFY && change.atom == property &&
                   change.state == XCB_PROPERTY_NEW_VALUE;
        });
        if (pieces + 1 == vanishAfter) return 0;  // the piece not taken, the window gone
        const Reply<xcb_get_property_reply_t> piece = read(true);
        if (!piece) return 1;
        const std::size_t size = std::size_t(xcb_get_property_value_length(piece.get()));
        xcb_flush(connection);
        if (size == 0) return 0;
        writeOut(xcb_get_property_value(piece.get()), size);
    }
}

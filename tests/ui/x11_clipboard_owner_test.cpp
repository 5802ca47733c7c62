// The program's own owner of the X clipboard taking it, in Xvfb
// (QT_QPA_PLATFORM=xcb): at the time of the key the copy came from, or at
// the server's time where that key is older than another program's claim;
// and a claim made while another program took the clipboard a moment
// before, at the very same time. A reader of the test's own, on a
// connection of its own, reads what the clipboard then gives.
#include <gtest/gtest.h>


#include <xcb/xcb.h>

#include <poll.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "memo/clipboard/x11/x11_clipboard_owner.h"
#include "memo/clipboard/x11/xcb_reply.h"
#include "text/text_buffer.h"
#include "ui/native_events.h"

namespace nobr {
namespace {

// Another program on the same server: it takes the clipboard, and reads it.
class OtherProgram {
public:
    OtherProgram() : connection_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        clipboard_ = atom("CLIPBOARD");
    }
    ~OtherProgram() { xcb_disconnect(connection_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    xcb_atom_t atom(const char* name) {
        const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_NONE};
    }

    // The server's time now, as a property's change tells it.
    xcb_timestamp_t serverTime() {
        const xcb_atom_t stamp = atom("NOBR_TEST_TIME");
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, stamp, XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(connection_);
        while (const XcbReply<xcb_generic_event_t> event{nextEvent()}) {
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && change.atom == stamp) return change.time;
        }
        return XCB_CURRENT_TIME;
    }

    // Takes the clipboard at `time`, the server having done so on return.
    void takeClipboard(xcb_timestamp_t time) {
        xcb_set_selection_owner(connection_, window_, clipboard_, time);
        sync();
    }
    xcb_window_t clipboardOwner() {
        const XcbReply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr));
        return owner ? owner->owner : xcb_window_t{XCB_NONE};
    }
    xcb_window_t window() const { return window_; }

    // The clipboard's `target`, whole (no INCR: the texts here are short);
    // none when the owner refuses it or does not answer.
    std::optional<std::string> read(const char* target) {
        const xcb_atom_t asked = atom(target), property = atom("NOBR_TEST_READ");
        xcb_convert_selection(connection_, window_, clipboard_, asked, property, XCB_CURRENT_TIME);
        xcb_flush(connection_);
        while (const XcbReply<xcb_generic_event_t> event{nextEvent()}) {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(*event);
            if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY || notify.target != asked) continue;
            if (notify.property == XCB_NONE) return std::nullopt;
            const XcbReply<xcb_get_property_reply_t> value(xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 1, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                nullptr));
            if (!value) return std::nullopt;
            return std::string(static_cast<const char*>(xcb_get_property_value(value.get())),
                               std::size_t(xcb_get_property_value_length(value.get())));
        }
        return std::nullopt;
    }
    // The time the clipboard's owner says it took it at.
    std::optional<xcb_timestamp_t> timestamp() {
        const std::optional<std::string> bytes = read("TIMESTAMP");
        if (!bytes || bytes->size() != 4) return std::nullopt;
        xcb_timestamp_t time = 0;
        std::memcpy(&time, bytes->data(), 4);
        return time;
    }

    // While the server is held, it reads no other program's requests.
    void holdServer() {
        xcb_grab_server(connection_);
        sync();
    }
    void releaseServer() {
        xcb_ungrab_server(connection_);
        xcb_flush(connection_);
    }
    // Asks the clipboard's owner for UTF8_STRING through MULTIPLE, which
    // it answers only after reading the list of targets from the server.
    void askThroughMultiple() {
        const xcb_atom_t list = atom("NOBR_TEST_LIST");
        const std::array<xcb_atom_t, 2> pairs{atom("UTF8_STRING"), atom("NOBR_TEST_MULTIPLE")};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, list, atom("ATOM_PAIR"), 32, 2,
                            pairs.data());
        xcb_convert_selection(connection_, window_, clipboard_, atom("MULTIPLE"), list, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }

private:
    void sync() {
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    // The next event, or none within 3 seconds.
    xcb_generic_event_t* nextEvent() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) return event;
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&fd, 1, 50);
        }
        return nullptr;
    }

    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t clipboard_ = XCB_NONE;
};

bool copy(TextBuffer& buffer, std::string_view text) {
    buffer.replaceWholeText(text);
    buffer.selectAll();
    return copyToOwnClipboard(buffer);
}

class X11ClipboardOwnerTest : public testing::Test {
protected:
    void SetUp() override {
        if (!X11ClipboardOwner::instance()) GTEST_SKIP() << "run on X (QT_QPA_PLATFORM=xcb)";
    }
    TextBuffer buffer;
    OtherProgram other;
};

// A key pressed before another program took the clipboard: refused at the
// key's time, which is older than that program's claim, the copy still
// takes it, at the server's time.
TEST_F(X11ClipboardOwnerTest, AKeyOlderThanAnotherProgramsClaimTakesItAtTheServersTime) {
    const xcb_timestamp_t key = other.serverTime();
    xcb_timestamp_t taken = key;
    while (taken == key) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        taken = other.serverTime();
    }
    other.takeClipboard(taken);
    ASSERT_EQ(other.clipboardOwner(), other.window());
    test::pressKeyAt(key);
    ASSERT_TRUE(copy(buffer, "複製 after the other"));
    EXPECT_TRUE(X11ClipboardOwner::instance()->owns(X11Selection::Clipboard));
    EXPECT_NE(other.clipboardOwner(), other.window());
    EXPECT_EQ(other.read("UTF8_STRING"), "複製 after the other");
    const std::optional<xcb_timestamp_t> since = other.timestamp();
    ASSERT_TRUE(since);
    EXPECT_GE(*since, taken);
}

// Another program took the clipboard from us at the very millisecond of our
// next copy's key, and we hear of it only once that copy has asked for the
// clipboard back (the server held, the owner's thread waiting for it):
// the copy took the clipboard after that program did, so it keeps it.
TEST_F(X11ClipboardOwnerTest, AClaimLostBeforeTheCopyAtTheSameTimeDoesNotUndoTheCopy) {
    const xcb_timestamp_t first = other.serverTime();
    test::pressKeyAt(first);
    ASSERT_TRUE(copy(buffer, "first"));
    ASSERT_EQ(other.read("UTF8_STRING"), "first");

    // The owner's thread is kept waiting for the server, in the middle of an
    // answer, while the other program takes the clipboard at time `taken`.
    other.askThroughMultiple();
    other.holdServer();
    const xcb_timestamp_t taken = other.serverTime();
    other.takeClipboard(taken);
    test::pressKeyAt(taken);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.releaseServer();
    });
    const bool copied = copy(buffer, "second");
    release.join();
    ASSERT_TRUE(copied);
    EXPECT_NE(other.clipboardOwner(), other.window());
    EXPECT_EQ(other.read("UTF8_STRING"), "second");
    EXPECT_TRUE(X11ClipboardOwner::instance()->owns(X11Selection::Clipboard));
}

}  // namespace
}  // namespace nobr

#include "memo/clipboard/x11/x11_event_time.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <atomic>
#include <cstring>

#include "memo/clipboard/x11/xcb_reply.h"

namespace nobr {
namespace {

std::atomic<std::uint32_t> userTime{0};
std::atomic<std::uint32_t> dropTime{0};

// XInput 2's device events, which Qt asks for the mouse (and touch) in place
// of the core ones where the server has them: a button's press and release.
constexpr std::uint16_t kXiButtonPress = 4;
constexpr std::uint16_t kXiButtonRelease = 5;
constexpr std::uint16_t kXiKeyPress = 2;
constexpr std::uint16_t kXiKeyRelease = 3;

// Reads, does not take: every event goes on to Qt.
class EventTimes final : public QAbstractNativeEventFilter {
public:
    EventTimes(std::uint8_t xinputOpcode, xcb_atom_t xdndDrop) : xinputOpcode_(xinputOpcode), xdndDrop_(xdndDrop) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            // The four share one layout (xcb_key_press_event_t).
            userTime = reinterpret_cast<const xcb_key_press_event_t*>(event)->time;
            break;
        case XCB_GE_GENERIC: {
            // A device event: its type, then its time, after the generic
            // event's header (xcb_input_button_press_event_t).
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (xinputOpcode_ == 0 || generic->extension != xinputOpcode_) break;
            const auto* bytes = reinterpret_cast<const unsigned char*>(event);
            std::uint16_t type = 0;
            std::uint32_t time = 0;
            std::memcpy(&type, bytes + 8, sizeof type);
            std::memcpy(&time, bytes + 12, sizeof time);
            if (type == kXiButtonPress || type == kXiButtonRelease || type == kXiKeyPress || type == kXiKeyRelease)
                userTime = time;
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // XdndDrop: the source's window, a reserved word, then the time.
            if (xdndDrop_ != XCB_NONE && client->type == xdndDrop_ && client->format == 32)
                dropTime = client->data.data32[2];
            break;
        }
        default: break;
        }
        return false;
    }

private:
    std::uint8_t xinputOpcode_;
    xcb_atom_t xdndDrop_;
};

}  // namespace

void installX11EventTimes() {
    static bool installed = false;
    if (installed || !qGuiApp) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    installed = true;
    xcb_connection_t* connection = x11->connection();
    static constexpr char kXinput[] = "XInputExtension";
    static constexpr char kXdndDrop[] = "XdndDrop";
    const xcb_query_extension_cookie_t xinputAsked = xcb_query_extension(connection, sizeof kXinput - 1, kXinput);
    const xcb_intern_atom_cookie_t dropAsked = xcb_intern_atom(connection, 0, sizeof kXdndDrop - 1, kXdndDrop);
    const XcbReply<xcb_query_extension_reply_t> xinput(xcb_query_extension_reply(connection, xinputAsked, nullptr));
    const XcbReply<xcb_intern_atom_reply_t> drop(xcb_intern_atom_reply(connection, dropAsked, nullptr));
    const std::uint8_t opcode = xinput && xinput->present ? xinput->major_opcode : 0;
    // Lives as long as the program: Qt holds it until the application goes.
    static EventTimes filter(opcode, drop ? drop->atom : xcb_atom_t{XCB_NONE});
    QCoreApplication::instance()->installNativeEventFilter(&filter);
}

std::uint32_t lastX11UserTime() { return userTime; }

std::uint32_t lastX11DropTime() { return dropTime; }

}  // namespace nobr

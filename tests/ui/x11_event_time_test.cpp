// The times of X events the program takes and reads selections at, as Qt's
// own connection delivers them (QT_QPA_PLATFORM=xcb): the application has
// installed the recorder; the events here are made by the test and handed
// to the same filters Qt hands every event it reads from the server.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "memo/clipboard/x11/x11_event_time.h"
#include "memo/clipboard/x11/xcb_reply.h"
#include "ui/native_events.h"

namespace nobr {
namespace {

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(const char* name) {
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        qtConnection(), xcb_intern_atom(qtConnection(), 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_NONE};
}

std::uint8_t xinputOpcode() {
    const char name[] = "XInputExtension";
    const XcbReply<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(
        qtConnection(), xcb_query_extension(qtConnection(), sizeof name - 1, name), nullptr));
    return reply && reply->present ? reply->major_opcode : 0;
}

xcb_key_press_event_t coreEvent(std::uint8_t type, std::uint32_t time) {
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.time = time;
    return event;
}

// An XInput 2 device event: the generic event's header, its type, the
// device, then the time.
std::array<unsigned char, 80> xinputEvent(std::uint8_t extension, std::uint16_t type, std::uint32_t time) {
    std::array<unsigned char, 80> event{};
    event[0] = XCB_GE_GENERIC;
    event[1] = extension;
    std::memcpy(&event[8], &type, 2);
    std::memcpy(&event[12], &time, 4);
    return event;
}

xcb_client_message_event_t clientMessage(xcb_atom_t type, std::uint32_t time) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.type = type;
    message.data.data32[0] = 0x1234;  // the source's window
    message.data.data32[2] = time;
    return message;
}

TEST(X11EventTimes, KeysAndButtonsAreUserTimesAndPassOnToQt) {
    ASSERT_NE(qtConnection(), nullptr) << "run on X (QT_QPA_PLATFORM=xcb)";
    std::uint32_t time = lastX11UserTime() + 1000;
    for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE, XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
        time += 7;
        EXPECT_FALSE(test::deliverNative(coreEvent(type, time))) << "Qt must still get event " << int(type);
        EXPECT_EQ(lastX11UserTime(), time) << "event " << int(type);
    }
    // Pointer motion, and a property's change, are not what a person does
    // to copy: the time stays that of the last key or button.
    const std::uint32_t pressed = lastX11UserTime();
    test::deliverNative(coreEvent(XCB_MOTION_NOTIFY, pressed + 50));
    xcb_property_notify_event_t property{};
    property.response_type = XCB_PROPERTY_NOTIFY;
    property.time = pressed + 60;
    test::deliverNative(property);
    EXPECT_EQ(lastX11UserTime(), pressed);
    // A key or button sent by another program (the send-event bit) counts
    // as any other: xdotool's and the like are what tests drive with.
    test::deliverNative(coreEvent(XCB_BUTTON_RELEASE | 0x80, pressed + 70));
    EXPECT_EQ(lastX11UserTime(), pressed + 70);
}

TEST(X11EventTimes, XInputButtonsAreUserTimesItsMotionIsNot) {
    const std::uint8_t opcode = xinputOpcode();
    if (opcode == 0) GTEST_SKIP() << "the server has no XInput";
    const std::uint32_t before = lastX11UserTime() + 1000;
    test::deliverNative(coreEvent(XCB_KEY_PRESS, before));
    constexpr std::uint16_t kButtonPress = 4, kButtonRelease = 5, kMotion = 6;
    test::deliverNative(xinputEvent(opcode, kButtonPress, before + 10));
    EXPECT_EQ(lastX11UserTime(), before + 10);
    EXPECT_FALSE(test::deliverNative(xinputEvent(opcode, kButtonRelease, before + 20)));
    EXPECT_EQ(lastX11UserTime(), before + 20);
    test::deliverNative(xinputEvent(opcode, kMotion, before + 30));
    // Another extension's generic event, whatever its bytes say.
    test::deliverNative(xinputEvent(std::uint8_t(opcode + 1), kButtonPress, before + 40));
    EXPECT_EQ(lastX11UserTime(), before + 20);
}

TEST(X11EventTimes, ADropsTimeIsTheOneItsMessageCarries) {
    const std::uint32_t user = lastX11UserTime();
    const std::uint32_t dropped = lastX11DropTime() + 5000;
    EXPECT_FALSE(test::deliverNative(clientMessage(atomNamed("XdndDrop"), dropped)));
    EXPECT_EQ(lastX11DropTime(), dropped);
    // The messages before the drop carry times of their own: not the drop's.
    test::deliverNative(clientMessage(atomNamed("XdndPosition"), dropped + 10));
    test::deliverNative(clientMessage(atomNamed("XdndEnter"), dropped + 20));
    EXPECT_EQ(lastX11DropTime(), dropped);
    EXPECT_EQ(lastX11UserTime(), user) << "a drop is no key or button";
}

}  // namespace
}  // namespace nobr

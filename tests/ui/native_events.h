#pragma once

#include <QAbstractEventDispatcher>
#include <QByteArray>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace nobr::test {

// Hands `event` to the native filters as Qt's own X connection hands every
// event it reads; whether a filter took it. The tests' keys and clicks are
// synthetic and carry no server time: this is how one is given.
template <class Event>
bool deliverNative(const Event& event) {
    // Room for an XInput 2 event, which is longer than the core's 32 bytes.
    std::array<unsigned char, 96> bytes{};
    static_assert(sizeof event <= sizeof bytes);
    std::memcpy(bytes.data(), &event, sizeof event);
    qintptr result = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"),
                                                                   bytes.data(), &result);
}

// A key pressed at the server's `time`: the copy that follows is the key's.
inline void pressKeyAt(xcb_timestamp_t time) {
    xcb_key_press_event_t key{};
    key.response_type = XCB_KEY_PRESS;
    key.time = time;
    deliverNative(key);
}

}  // namespace nobr::test

#include "memo/clipboard/x11/x11_clipboard_owner.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "charset/byte_codec.h"
#include "memo/clipboard/x11/x11_event_time.h"
#include "memo/clipboard/x11/xcb_reply.h"

namespace nobr {
namespace {

using Clock = std::chrono::steady_clock;

// As long as Qt waits for a reader (or the clipboard manager) to go on.
constexpr std::chrono::milliseconds kReaderTimeout{5000};
// How long taking the clipboard may take before Qt's clipboard is used.
constexpr std::chrono::milliseconds kOwnTimeout{2000};
// The size of a piece of an answer. Not the largest the server takes (16 MiB
// on Xorg and Xvfb): readers read a large piece more slowly than several
// small ones, as each is copied into a reply, a buffer and the text, and a
// piece is written only once the last has been read. Measured with xclip
// reading 64 MiB: pieces of 64 KiB 1.9 s, 128 KiB and 256 KiB 1.0 s (the
// floor of xclip's own owner), 512 KiB 1.1 s, 4 MiB 1.5 s, 16 MiB 2.3 s;
// again, written from the chunks, on a busy machine, interleaved (median
// of 9): 256 KiB, 512 KiB and 1 MiB alike (1.1 s) and xclip's owner, which
// sends pieces of 1 MiB, 1.2 s. Once more, copy until xclip has read it all,
// interleaved, median of 20, 256 KiB against 1 MiB: 1 MiB 42 / 53 ms (1 MiB
// pieces send it whole), 16 MiB 304 / 348 ms, 64 MiB 1.33 / 1.58 s.
// Converted text is made a third of a piece at a time: a character of 2
// bytes may be 3 bytes of UTF-8 (Big5's), and 2 of UTF-16 on the way.
constexpr std::size_t kPieceBytes = std::size_t{256} << 10;

// How an answer is written from the copied bytes.
enum class Form {
    AsIs,   // UTF-8 text of a UTF-8 code page: its bytes as they are
    Utf8,   // another code page's text, decoded to UTF-8
    Latin1  // STRING
};

// The most slices of the text's chunks one piece is written from: well
// under the most a write takes at once (IOV_MAX, 1024).
constexpr std::size_t kMostSlices = 64;

constexpr std::size_t kSelections = 2;
std::size_t slotOf(X11Selection selection) { return selection == X11Selection::Primary ? 1 : 0; }

}  // namespace

class X11ClipboardOwner::Server {
public:
    Server() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        static constexpr std::array<std::string_view, kAtoms> kNames = {
            "CLIPBOARD", "PRIMARY", "TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING",
            "text/plain;charset=utf-8", "text/plain", "TEXT", "INCR", "ATOM_PAIR", "INTEGER",
            "CLIPBOARD_MANAGER", "SAVE_TARGETS", "NOBR_TIMESTAMP", "NOBR_SAVE_TARGETS"};
        std::array<xcb_intern_atom_cookie_t, kAtoms> cookies;
        for (std::size_t i = 0; i < kAtoms; ++i)
            cookies[i] = xcb_intern_atom(connection_, 0, std::uint16_t(kNames[i].size()), kNames[i].data());
        for (std::size_t i = 0; i < kAtoms; ++i) {
            const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
            if (!reply) return;
            atoms_[i] = reply->atom;
        }
        // Pieces of kPieceBytes, or of the largest request the server takes
        // (BIG-REQUESTS asked for here) less a property change's own bytes
        // where that is less.
        const std::size_t units = xcb_get_maximum_request_length(connection_);
        piece_ = std::min(kPieceBytes, (units * 4 - 64) & ~std::size_t{3});
        windowBytes_ = piece_ / 3;
        xcb_flush(connection_);
        if (xcb_connection_has_error(connection_)) return;
        ready_ = true;
        thread_ = std::thread([this] { run(); });
    }

    ~Server() {
        if (thread_.joinable()) {
            post([this] { stopping_ = true; });
            thread_.join();
        }
        if (wake_[0] >= 0) close(wake_[0]);
        if (wake_[1] >= 0) close(wake_[1]);
        xcb_disconnect(connection_);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool ready() const { return ready_; }

    // Taken at `time`, the time of the key or button the copy came from
    // (ICCCM 2.1), or at the server's time now where there is none.
    //
    // At the event's time the program's thread asks the server itself, on
    // this connection (xcb takes requests and waits for replies from any
    // thread): no hand-off to the server's thread and back between the
    // click and the clipboard. The offer is in place, under the lock, before
    // the request goes out, so that a reader the server's thread answers
    // after the claim gets this text.
    bool own(X11Selection selection, std::shared_ptr<const ClipboardText> text, xcb_timestamp_t time) {
        const std::size_t slot = slotOf(selection);
        const bool claimed = time != XCB_CURRENT_TIME && claim(slot, text, time, nullptr);
        // Waiting for the reply may have read the server's events into the
        // library's queue, where the thread's poll() cannot see them.
        wake();
        if (claimed) return true;
        // Refused at the event's time, the selection has changed hands
        // since: that time may be older than the copy (one a screen reader
        // started has no key or button of its own), and the copy is what
        // the user asked for last. Taken at the server's time, which the
        // request must name and which comes back with the change of a
        // property of ours: the server's thread reads it.
        auto taken = std::make_shared<Answer>();
        post([this, pending = PendingOwn{slot, std::move(text), taken}]() mutable {
            if (givenUp(*pending.taken)) return;
            pendingOwns_.push_back(std::move(pending));
            xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, atom(Atom::NobrTimestamp),
                                XCB_ATOM_INTEGER, 32, 0, nullptr);
        });
        return waitFor(*taken, kOwnTimeout);
    }

    // The text offered as `selection` given up, the selection kept: its
    // readers get an empty text from now on.
    void empty(X11Selection selection) {
        std::lock_guard lock(mutex_);
        Offer& offer = offers_[slotOf(selection)];
        if (!offer.text) return;
        auto none = std::make_shared<ClipboardText>();
        none->page = offer.text->page;
        offer.text = std::move(none);
    }

    bool owns(X11Selection selection) const {
        std::lock_guard lock(mutex_);
        return owned_[slotOf(selection)];
    }

    void handOver() {
        auto saved = std::make_shared<Answer>();
        post([this, saved] { startHandOver(saved); });
        waitFor(*saved, kReaderTimeout + std::chrono::seconds(1));
    }

private:
    enum class Atom : std::size_t {
        Clipboard, Primary, Targets, Timestamp, Multiple, Utf8String, TextPlainUtf8, TextPlain, Text, Incr,
        AtomPair, Integer, ClipboardManager, SaveTargets, NobrTimestamp, NobrSaveTargets, Count
    };
    static constexpr std::size_t kAtoms = std::size_t(Atom::Count);
    xcb_atom_t atom(Atom a) const { return atoms_[std::size_t(a)]; }

    struct Offer {
        std::shared_ptr<const ClipboardText> text;
        xcb_timestamp_t since = 0;
        // The request that asked for the selection: a SelectionClear the
        // server sent before it had read this request is about an earlier
        // claim (times cannot tell: both may name the same millisecond).
        std::uint32_t claim = 0;
    };
    // What the program's thread waits for; false when the server's thread
    // gave up or ended.
    struct Answer {
        std::optional<bool> value;
        bool givenUp = false;  // the program no longer waits for it
    };
    struct PendingOwn {
        std::size_t slot;
        std::shared_ptr<const ClipboardText> text;
        std::shared_ptr<Answer> taken;
    };
    // An answer sent in pieces: the next piece is written when the reader
    // deletes the last one.
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        Form form;
        std::shared_ptr<const ClipboardText> text;
        std::size_t at = 0;      // the next of the copied bytes to send
        std::size_t chunk = 0;   // for text as it is: the chunk that holds it,
        std::size_t inChunk = 0;  // and where in the chunk (the skip, at first)
        bool ended = false;      // the empty piece that ends it is written
        Clock::time_point deadline = Clock::now();
    };

    // Runs `task` on the server's thread.
    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake();
    }

    // The server's thread goes round its loop once more.
    void wake() {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(wake_[1], &byte, 1);
    }

    void answer(const std::shared_ptr<Answer>& waiting, bool value) {
        {
            std::lock_guard lock(mutex_);
            waiting->value = value;
        }
        answered_.notify_all();
    }

    bool waitFor(Answer& waiting, std::chrono::milliseconds longest) {
        std::unique_lock lock(mutex_);
        answered_.wait_for(lock, longest, [&] { return waiting.value.has_value(); });
        if (!waiting.value) waiting.givenUp = true;
        return waiting.value.value_or(false);
    }

    bool givenUp(const Answer& waiting) const {
        std::lock_guard lock(mutex_);
        return waiting.givenUp;
    }

    void run() {
        while (!stopping_ && !xcb_connection_has_error(connection_)) {
            runTasks();
            while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) handle(*event);
            if (stopping_) break;
            dropLateReaders();
            xcb_flush(connection_);
            // A flush that had to wait for the server read what it sent
            // meanwhile into the library's queue, where poll() cannot see it.
            if (const XcbReply<xcb_generic_event_t> queued{xcb_poll_for_queued_event(connection_)}) {
                handle(*queued);
                continue;
            }
            std::array<pollfd, 2> fds{pollfd{xcb_get_file_descriptor(connection_), POLLIN, 0},
                                      pollfd{wake_[0], POLLIN, 0}};
            poll(fds.data(), fds.size(), timeoutMs());
            if (fds[1].revents & POLLIN) {
                char drained[64];
                while (::read(wake_[0], drained, sizeof drained) > 0) {
                }
            }
        }
        // Whoever waits is told at once.
        for (PendingOwn& pending : pendingOwns_) answer(pending.taken, false);
        pendingOwns_.clear();
        if (handOverDone_) answer(std::exchange(handOverDone_, nullptr), false);
        std::lock_guard lock(mutex_);
        owned_ = {};
    }

    void runTasks() {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(tasks_);
        }
        for (auto& task : tasks) task();
        xcb_flush(connection_);
    }

    int timeoutMs() const {
        if (transfers_.empty() && !handOverDone_) return -1;
        Clock::time_point next = handOverDone_ ? handOverDeadline_ : Clock::time_point::max();
        for (const Transfer& t : transfers_) next = std::min(next, t.deadline);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
        return int(std::clamp<std::int64_t>(left.count(), 0, 60000));
    }

    void handle(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7F) {
        case 0: {
            // A request to a reader's window that has gone: its transfers go.
            const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
            dropTransfersTo(error.resource_id);
            break;
        }
        case XCB_SELECTION_REQUEST:
            request(reinterpret_cast<const xcb_selection_request_event_t&>(event));
            break;
        case XCB_SELECTION_CLEAR: {
            const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
            std::lock_guard lock(mutex_);
            for (std::size_t slot = 0; slot < kSelections; ++slot) {
                const Offer& offer = offers_[slot];
                // Sent once the server had read our last claim: it is lost.
                if (clear.selection == selectionAtom(slot) && offer.text &&
                    std::int32_t(event.full_sequence - offer.claim) >= 0)
                    dropOffer(slot);
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: propertyChanged(reinterpret_cast<const xcb_property_notify_event_t&>(event)); break;
        case XCB_DESTROY_NOTIFY:
            dropTransfersTo(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
            break;
        case XCB_SELECTION_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            if (notify.requestor == window_ && notify.target == atom(Atom::SaveTargets) && handOverDone_)
                answer(std::exchange(handOverDone_, nullptr), notify.property != XCB_NONE);
            break;
        }
        default: break;
        }
    }

    xcb_atom_t selectionAtom(std::size_t slot) const { return slot == 0 ? atom(Atom::Clipboard) : atom(Atom::Primary); }

    // With the lock held.
    void dropOffer(std::size_t slot) {
        offers_[slot] = {};
        owned_[slot] = false;
    }

    // What is offered as the selection in `slot`, for a reader; none when
    // it is not ours.
    Offer offer(std::size_t slot) const {
        std::lock_guard lock(mutex_);
        return offers_[slot];
    }

    void propertyChanged(const xcb_property_notify_event_t& change) {
        if (change.window == window_) {
            if (change.atom == atom(Atom::NobrTimestamp) && change.state == XCB_PROPERTY_NEW_VALUE) takeSelections(change.time);
            return;
        }
        if (change.state != XCB_PROPERTY_DELETE) return;
        const auto found = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
            return t.requestor == change.window && t.property == change.atom;
        });
        if (found == transfers_.end()) return;
        if (found->ended) {
            const xcb_window_t requestor = found->requestor;
            transfers_.erase(found);
            stopWatching(requestor);
            return;
        }
        writePiece(*found);
    }

    // The selections asked for since the last time stamp, taken at its time.
    void takeSelections(xcb_timestamp_t time) {
        std::vector<PendingOwn> pending;
        pending.swap(pendingOwns_);
        for (PendingOwn& p : pending) answer(p.taken, claim(p.slot, std::move(p.text), time, p.taken.get()));
    }

    // Offers `text` as the selection in `slot` and asks the server for it
    // at `time`; true once the server says it is ours. On either thread.
    // Not asked for once the program has stopped waiting (`waiting` given
    // up): it has gone on with Qt's clipboard, and another program may
    // have taken the selection since.
    bool claim(std::size_t slot, std::shared_ptr<const ClipboardText> text, xcb_timestamp_t time,
               const Answer* waiting) {
        const xcb_atom_t selection = selectionAtom(slot);
        std::uint32_t claimed = 0;
        xcb_get_selection_owner_cookie_t asked{};
        {
            std::lock_guard lock(mutex_);
            if (waiting && waiting->givenUp) return false;
            claimed = xcb_set_selection_owner(connection_, window_, selection, time).sequence;
            offers_[slot] = Offer{std::move(text), time, claimed};
            asked = xcb_get_selection_owner(connection_, selection);
        }
        const XcbReply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection_, asked, nullptr));
        const bool ours = owner && owner->owner == window_;
        std::lock_guard lock(mutex_);
        // Unless a SelectionClear read meanwhile says another program has
        // taken it since, as it may a moment after the copy.
        if (offers_[slot].claim == claimed && offers_[slot].text) {
            if (ours)
                owned_[slot] = true;
            else
                dropOffer(slot);
        }
        return ours;
    }

    // ---- Answers

    std::optional<Form> formFor(xcb_atom_t target, const ClipboardText& text) const {
        if (target == XCB_ATOM_STRING) return Form::Latin1;
        if (target == atom(Atom::Utf8String) || target == atom(Atom::TextPlainUtf8) ||
            target == atom(Atom::TextPlain) || target == atom(Atom::Text))
            return text.page.isUtf8() ? Form::AsIs : Form::Utf8;
        return std::nullopt;
    }

    xcb_atom_t typeFor(xcb_atom_t target) const {
        // TEXT leaves the encoding to the owner, and the property's type
        // says which: UTF-8, which holds every character.
        return target == atom(Atom::Text) ? atom(Atom::Utf8String) : target;
    }

    void request(const xcb_selection_request_event_t& asked) {
        Offer offered;
        for (std::size_t s = 0; s < kSelections; ++s)
            if (asked.selection == selectionAtom(s)) offered = offer(s);
        // A request made before the selection was ours is not for us.
        const bool ours = offered.text && asked.owner == window_ &&
                          (asked.time == XCB_CURRENT_TIME || asked.time >= offered.since);
        // An obsolete reader names no property: the target's name is used.
        const xcb_atom_t property = asked.property == XCB_NONE ? asked.target : asked.property;
        bool given = false;
        if (ours) {
            if (asked.target == atom(Atom::Multiple))
                given = asked.property != XCB_NONE && answerMultiple(asked.requestor, property, offered);
            else
                given = write(asked.requestor, property, asked.target, offered);
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = asked.time;
        notify.requestor = asked.requestor;
        notify.selection = asked.selection;
        notify.target = asked.target;
        notify.property = given ? property : xcb_atom_t{XCB_NONE};
        xcb_send_event(connection_, 0, asked.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(connection_);
    }

    // MULTIPLE: a list of (target, property) pairs in the named property,
    // each answered in its property; one that cannot be has its property
    // replaced by None in the list.
    bool answerMultiple(xcb_window_t requestor, xcb_atom_t property, const Offer& offer) {
        const XcbReply<xcb_get_property_reply_t> list(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, requestor, property, atom(Atom::AtomPair), 0, 1 << 16),
            nullptr));
        if (!list || list->format != 32) return false;
        const int count = xcb_get_property_value_length(list.get()) / 4;
        std::vector<xcb_atom_t> pairs(static_cast<std::size_t>(count));
        std::memcpy(pairs.data(), xcb_get_property_value(list.get()), pairs.size() * 4);
        bool changed = false;
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            if (pairs[i + 1] == XCB_NONE || pairs[i] == atom(Atom::Multiple)) continue;
            if (!write(requestor, pairs[i + 1], pairs[i], offer)) {
                pairs[i + 1] = XCB_NONE;
                changed = true;
            }
        }
        if (changed)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, atom(Atom::AtomPair), 32,
                                std::uint32_t(pairs.size()), pairs.data());
        return true;
    }

    // Writes `target` of the offer to the reader's property, whole or as
    // the start of a transfer in pieces; false when it is not a target we
    // give.
    bool write(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target, const Offer& offer) {
        // A new request in the same property ends one still going there.
        std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
        if (target == atom(Atom::Targets)) {
            const std::array<xcb_atom_t, 8> targets{
                atom(Atom::Targets),       atom(Atom::Timestamp), atom(Atom::Multiple), atom(Atom::Utf8String),
                atom(Atom::TextPlainUtf8), atom(Atom::TextPlain), XCB_ATOM_STRING,      atom(Atom::Text)};
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                                std::uint32_t(targets.size()), targets.data());
            return true;
        }
        if (target == atom(Atom::Timestamp)) {
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, atom(Atom::Integer), 32, 1,
                                &offer.since);
            return true;
        }
        const std::optional<Form> form = formFor(target, *offer.text);
        if (!form) return false;
        const auto start = [&] {
            Transfer transfer{requestor, property, typeFor(target), *form, offer.text};
            transfer.inChunk = offer.text->bytes.skip;
            return transfer;
        };
        Transfer transfer = start();
        const std::size_t size = offer.text->bytes.size;
        // Whole, when it fits in one piece: UTF-8 as it is, or converted
        // text of no more than a window.
        if ((*form == Form::AsIs && size <= piece_) || (*form != Form::AsIs && size <= windowBytes_)) {
            const std::span<const std::string_view> piece = nextPiece(transfer);
            if (transfer.at == size) {
                replaceProperty(requestor, property, transfer.type, piece);
                converted_.clear();
                return true;
            }
            // Of more slices than a piece is written from: in pieces.
            transfer = start();
        }
        // In pieces (ICCCM 2.7.2): the property holds INCR and no fewer bytes
        // than the text has, and each piece goes once the reader has
        // deleted the one before. Its window's changes and its end are
        // watched on a connection of our own, which selects them apart from
        // the reader's own selection.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, requestor, XCB_CW_EVENT_MASK, &events);
        // A decoded text is at least a quarter of its bytes long (4 bytes of
        // GB18030 may be one of Latin-1).
        const std::size_t atLeast = *form == Form::AsIs ? size : size / 4;
        const std::uint32_t announced = std::uint32_t(std::min<std::size_t>(atLeast, UINT32_MAX));
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, atom(Atom::Incr), 32, 1,
                            &announced);
        transfer.deadline = Clock::now() + kReaderTimeout;
        transfers_.push_back(std::move(transfer));
        return true;
    }

    void writePiece(Transfer& transfer) {
        const std::span<const std::string_view> piece = nextPiece(transfer);
        replaceProperty(transfer.requestor, transfer.property, transfer.type, piece);
        xcb_flush(connection_);
        converted_.clear();
        if (piece.empty()) transfer.ended = true;
        transfer.deadline = Clock::now() + kReaderTimeout;
    }

    // Replaces the property with the bytes of `piece`, one slice after
    // another, in one request that xcb writes to the server from where the
    // slices lie, rather than gathered into a buffer first
    // (xcb_change_property with the slices as its data).
    void replaceProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                         std::span<const std::string_view> piece) {
        xcb_change_property_request_t request{};
        request.major_opcode = XCB_CHANGE_PROPERTY;
        request.mode = XCB_PROP_MODE_REPLACE;
        request.window = window;
        request.property = property;
        request.type = type;
        request.format = 8;
        std::size_t size = 0;
        // Two slots before the request are xcb's own; then the request, its
        // padding (none), the slices and the padding of the data to 4 bytes.
        parts_.assign(4, iovec{nullptr, 0});
        parts_[2] = {&request, sizeof request};
        for (const std::string_view slice : piece) {
            parts_.push_back({const_cast<char*>(slice.data()), slice.size()});
            size += slice.size();
        }
        parts_.push_back({nullptr, (4 - size % 4) % 4});
        request.data_len = std::uint32_t(size);
        const xcb_protocol_request_t kind{parts_.size() - 2, nullptr, XCB_CHANGE_PROPERTY, 1};
        xcb_send_request(connection_, 0, parts_.data() + 2, &kind);
    }

    // The next piece of a transfer: slices of its copied bytes, as they lie
    // in the chunks they are stored in, or a window of them converted into
    // buffers kept from piece to piece. Empty at the end.
    std::span<const std::string_view> nextPiece(Transfer& transfer) {
        const TextBuffer::SharedBytes& bytes = transfer.text->bytes;
        const std::size_t from = transfer.at;
        converted_.clear();
        slices_.clear();
        if (from >= bytes.size) return {};
        if (transfer.form == Form::AsIs) {
            // From where the last piece ended, chunk by chunk; a piece of
            // many small chunks (an edited text's) ends before the most
            // slices one write takes.
            std::size_t& in = transfer.inChunk;
            std::size_t left = std::min(piece_, bytes.size - from);
            while (left > 0 && transfer.chunk < bytes.chunks.size() && slices_.size() < kMostSlices) {
                const std::string& chunk = *bytes.chunks[transfer.chunk];
                if (in >= chunk.size()) {
                    in -= chunk.size();
                    ++transfer.chunk;
                    continue;
                }
                const std::size_t take = std::min(left, chunk.size() - in);
                slices_.push_back(std::string_view(chunk).substr(in, take));
                transfer.at += take;
                left -= take;
                in += take;
            }
            return slices_;
        }
        // A window that ends between two characters, as the code page cuts
        // them, so that each is converted whole: read a character's length
        // ahead, so that the last one is seen whole.
        const CodePage& page = transfer.text->page;
        unconverted_.clear();
        bytes.appendTo(from, windowBytes_ + CodePage::kLongestCharacter, unconverted_);
        std::size_t to = unconverted_.size();
        if (from + unconverted_.size() < bytes.size || unconverted_.size() > windowBytes_) {
            to = 0;
            while (to < windowBytes_) {
                const std::size_t length = page.characterLength(unconverted_, to);
                if (to + length > windowBytes_) break;
                to += length;
            }
            if (to == 0) to = windowBytes_;
        }
        transfer.at += to;
        const QString text = codecFor(page).toText(std::string_view(unconverted_).substr(0, to));
        const QByteArray out = transfer.form == Form::Latin1 ? text.toLatin1() : text.toUtf8();
        converted_.assign(out.constData(), std::size_t(out.size()));
        slices_.push_back(converted_);
        return slices_;
    }

    const ByteCodec& codecFor(const CodePage& page) {
        if (!codec_ || !(codec_->codePage() == page)) codec_ = std::make_unique<ByteCodec>(page);
        return *codec_;
    }

    void dropTransfersTo(xcb_window_t window) {
        const auto gone = std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == window; });
        if (gone > 0) stopWatching(window);
    }

    // A reader's window no longer watched once no transfer goes there.
    void stopWatching(xcb_window_t window) {
        if (std::any_of(transfers_.begin(), transfers_.end(), [&](const Transfer& t) { return t.requestor == window; }))
            return;
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &none);
    }

    void dropLateReaders() {
        const Clock::time_point now = Clock::now();
        std::vector<xcb_window_t> late;
        for (const Transfer& t : transfers_)
            if (t.deadline <= now) late.push_back(t.requestor);
        std::erase_if(transfers_, [&](const Transfer& t) { return t.deadline <= now; });
        for (xcb_window_t window : late) stopWatching(window);
        if (handOverDone_ && handOverDeadline_ <= now) answer(std::exchange(handOverDone_, nullptr), false);
    }

    // ---- The clipboard manager

    void startHandOver(const std::shared_ptr<Answer>& saved) {
        const XcbReply<xcb_get_selection_owner_reply_t> manager(xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, atom(Atom::ClipboardManager)), nullptr));
        const Offer clipboard = offer(0);
        if (!clipboard.text || !manager || manager->owner == XCB_NONE) return answer(saved, false);
        // The targets to keep, named in a property of ours: UTF-8 text, which
        // holds every character and costs no conversion.
        const std::array<xcb_atom_t, 2> kept{atom(Atom::Utf8String), atom(Atom::TextPlainUtf8)};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom(Atom::NobrSaveTargets), XCB_ATOM_ATOM,
                            32, std::uint32_t(kept.size()), kept.data());
        xcb_convert_selection(connection_, window_, atom(Atom::ClipboardManager), atom(Atom::SaveTargets),
                              atom(Atom::NobrSaveTargets), clipboard.since);
        xcb_flush(connection_);
        handOverDone_ = saved;
        handOverDeadline_ = Clock::now() + kReaderTimeout;
    }

    xcb_connection_t* connection_;
    int wake_[2] = {-1, -1};
    xcb_window_t window_ = XCB_NONE;
    std::array<xcb_atom_t, kAtoms> atoms_{};
    std::size_t piece_ = 0;
    std::size_t windowBytes_ = 0;
    bool ready_ = false;
    std::thread thread_;

    // Shared with the program's thread.
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::deque<std::function<void()>> tasks_;
    std::array<Offer, kSelections> offers_;
    std::array<bool, kSelections> owned_{};

    // The server's thread's own.
    bool stopping_ = false;
    std::vector<PendingOwn> pendingOwns_;
    std::vector<Transfer> transfers_;
    std::string converted_;
    std::string unconverted_;
    std::vector<std::string_view> slices_;
    std::vector<iovec> parts_;
    std::unique_ptr<ByteCodec> codec_;
    std::shared_ptr<Answer> handOverDone_;
    Clock::time_point handOverDeadline_;
};

namespace {

std::unique_ptr<X11ClipboardOwner>& theOwner() {
    static std::unique_ptr<X11ClipboardOwner> owner;
    return owner;
}

// Whether the owner was started, or given up, already.
bool triedOwner = false;

}  // namespace

X11ClipboardOwner::X11ClipboardOwner(std::unique_ptr<Server> server) : server_(std::move(server)) {}
X11ClipboardOwner::~X11ClipboardOwner() = default;

X11ClipboardOwner* X11ClipboardOwner::instance() {
    if (triedOwner) return theOwner().get();
    triedOwner = true;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !QCoreApplication::instance()) return nullptr;
    auto server = std::make_unique<Server>();
    if (!server->ready()) return nullptr;
    theOwner().reset(new X11ClipboardOwner(std::move(server)));
    // The clipboard goes to the manager as the program quits, while the
    // thread still serves it; the thread ends before the program does.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        if (!theOwner()) return;
        theOwner()->handOver();
        theOwner().reset();
    });
    return theOwner().get();
}

bool X11ClipboardOwner::own(X11Selection selection, std::shared_ptr<const ClipboardText> text) {
    return server_->own(selection, std::move(text), lastX11UserTime());
}

void X11ClipboardOwner::empty(X11Selection selection) { server_->empty(selection); }

bool X11ClipboardOwner::owns(X11Selection selection) const { return server_->owns(selection); }

void X11ClipboardOwner::handOver() { server_->handOver(); }

MemoryUse copyMemoryUse() { return X11ClipboardOwner::instance() ? MemoryUse::Serve : MemoryUse::Copy; }

namespace {

std::shared_ptr<const ClipboardText> sharedSelection(const TextBuffer& buffer) {
    const TextBuffer::Selection selected = buffer.selection();
    auto text = std::make_shared<ClipboardText>();
    text->page = buffer.codePage();
    text->bytes = buffer.sharedBytes(selected.start, selected.length);
    return text;
}

}  // namespace

bool copyToOwnClipboard(const TextBuffer& buffer) {
    X11ClipboardOwner* owner = X11ClipboardOwner::instance();
    if (!owner) return false;
    buffer.requireRoomFor(buffer.selection().length, MemoryUse::Serve);
    return owner->own(X11Selection::Clipboard, sharedSelection(buffer));
}

bool offerOwnPrimary(const TextBuffer& buffer) {
    X11ClipboardOwner* owner = X11ClipboardOwner::instance();
    // Serving costs no more than a window: no room to check, as for a copy.
    return owner && owner->own(X11Selection::Primary, sharedSelection(buffer));
}

void emptyOwnPrimary() {
    if (X11ClipboardOwner* owner = X11ClipboardOwner::instance()) owner->empty(X11Selection::Primary);
}

}  // namespace nobr

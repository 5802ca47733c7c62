#include "memo/clipboard/incoming_text.h"

#include <gtest/gtest.h>

#include <string>

#include "fixed_memory.h"
#include "text/memo_capacity_error.h"

namespace nobr {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The memory a paste of `bytes` needs, margin included, with `held` bytes
// of it in memory already.
std::size_t roomForPaste(std::size_t bytes, std::size_t held = 0) {
    return kMemoryMargin + std::size_t(memoryPeak(MemoryUse::Paste) * double(bytes)) - held;
}

TEST(IncomingText, AnAnnouncedTextTooLargeIsRefusedBeforeItsFirstByte) {
    const test::FixedMemory memory(roomForPaste(8 * kMiB));
    IncomingText fits(MemoryUse::Paste);
    fits.announce(0, 8 * kMiB);
    EXPECT_GE(fits.bytes().capacity(), 8 * kMiB) << "the announced size is taken at once";

    IncomingText tooLarge(MemoryUse::Paste);
    EXPECT_THROW(tooLarge.announce(0, 8 * kMiB + kMiB), MemoCapacityError);
    EXPECT_LT(tooLarge.bytes().capacity(), kMiB) << "room taken for a text refused";
}

// A sender may announce less than it sends (the size of a text in pieces is
// only a lower bound): once the pieces pass it, the text is checked as it
// grows, the bytes that arrived counted once, and stopped as soon as it
// could no longer fit.
TEST(IncomingText, PiecesPastTheAnnouncedSizeStopOnceTheTextNoLongerFits) {
    const std::size_t fitting = 8 * kMiB;
    // With all of it held, a text of `fitting` bytes needs this much more.
    const test::FixedMemory memory(roomForPaste(fitting, fitting));
    IncomingText text(MemoryUse::Paste);
    text.announce(0, kMiB);
    const std::string piece(64 << 10, 'x');
    try {
        while (text.bytes().size() < 4 * fitting) text.receive(piece);
        FAIL() << "a text of " << text.bytes().size() << " bytes was taken";
    } catch (const MemoCapacityError&) {
    }
    EXPECT_GE(text.bytes().size() + kMiB, fitting) << "stopped long before the text outgrew the room";
    EXPECT_LE(text.bytes().size(), fitting + kMiB) << "went on long after the text outgrew the room";
}

TEST(IncomingText, EachCopyOfTheBoxsBytesIsCheckedWithTheTextCountedOnce) {
    const std::size_t size = 8 * kMiB;
    IncomingText text(MemoryUse::Paste);
    text.announce(0, size);
    text.receive(std::string(size, 'x'));
    {
        const test::FixedMemory memory(roomForPaste(size, size));
        EXPECT_NO_THROW(text.roomCheck()(size));
        EXPECT_THROW(text.roomCheck()(size + kMiB), MemoCapacityError);
    }
}

TEST(IncomingText, Latin1BecomesUtf8AsItArrives) {
    static constexpr SentAs kLatin1[] = {SentAs::Utf8, SentAs::Latin1};
    IncomingText text(MemoryUse::Paste, kLatin1);
    text.announce(1, 6);
    text.receive("caf\xE9 ");
    text.receive("\xDF!");
    EXPECT_EQ(text.bytes(), "caf\xC3\xA9 \xC3\x9F!");
}

}  // namespace
}  // namespace nobr

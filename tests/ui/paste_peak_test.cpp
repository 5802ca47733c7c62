// What a paste holds at its peak, counted at each allocation of the
// program's own strings (this test replaces operator new): a text a little
// too large is refused before it is copied a second time, whatever its line
// breaks, and one that fits stays within the peak the check counts.
#include <gtest/gtest.h>

#include <QClipboard>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <tuple>

#include "case_name.h"
#include "fixed_memory.h"
#include "text/line_breaks.h"
#include "ui/form_fixture.h"
#include "ui/ui_test_support.h"

namespace {

// Bytes operator new handed out and not yet taken back, and the most at once.
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

void* take(std::size_t size) {
    void* block = std::malloc(std::max<std::size_t>(size, 1));
    if (!block) throw std::bad_alloc();
    const std::size_t now = held += malloc_usable_size(block);
    for (std::size_t seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
    return block;
}

void giveBack(void* block) noexcept {
    if (!block) return;
    held -= malloc_usable_size(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return take(size); }
void* operator new[](std::size_t size) { return take(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return take(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { giveBack(block); }
void operator delete[](void* block) noexcept { giveBack(block); }
void operator delete(void* block, std::size_t) noexcept { giveBack(block); }
void operator delete[](void* block, std::size_t) noexcept { giveBack(block); }

namespace nobr {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The most the program's strings held at once while `step` ran, above what
// they held before, in copies of a text of `size` bytes.
double peakCopies(std::size_t size, const std::function<void()>& step) {
    const std::size_t before = held;
    peak = before;
    step();
    return double(peak - before) / double(size);
}

struct BreaksCase {
    const char* name;
    const char* lineBreak;
};

// How the box's paste takes the clipboard's text in: the paste command, or
// Ctrl+V.
struct PasteCase {
    const char* name;
    MemoryUse use;
    std::function<void(TForm1&)> paste;
};

// HTML of about `size` bytes in lines of about 40, on the clipboard.
std::string offerLines(std::size_t size, const std::string& lineBreak) {
    std::string text;
    text.reserve(size + 64);
    for (unsigned row = 0; text.size() < size; ++row)
        text += "<tr><td>" + std::to_string(row) + "</td></tr>" + lineBreak;
    QApplication::clipboard()->setText(QString::fromStdString(text));
    return text;
}

class PastePeak : public test::FormTest,
                  public testing::WithParamInterface<std::tuple<BreaksCase, PasteCase>> {
protected:
    std::string offer(std::size_t size) { return offerLines(size, std::get<0>(GetParam()).lineBreak); }
};

// Memory for a text whose bytes are one line break short of `size` once its
// lines end in CR LF, but not for `size` bytes: a text just above capacity.
// Its clipboard text is no larger than capacity, so that only counting what
// its line breaks become shows it does not fit.
TEST_P(PastePeak, ATextJustAboveCapacityIsRefusedBeforeItIsCopiedAgain) {
    const PasteCase& paste = std::get<1>(GetParam());
    const std::string text = offer(8 * kMiB);
    const std::size_t normalised = normalisedSize(text);
    const test::FixedMemory memory(kMemoryMargin + std::size_t(memoryPeak(paste.use) * double(normalised)) - 64);
    std::optional<test::MessageBoxSeen> box;
    const double copies = peakCopies(text.size(), [&] {
        box = test::answeringMessageBox([&] {
            paste.paste(form);
            QApplication::processEvents();
        });
    });
    ASSERT_TRUE(box.has_value()) << "the text was taken";
    EXPECT_EQ(box->text, QStringLiteral("Text exceeds memo capacity."));
    EXPECT_EQ(form.ui.Memo1->wholeText(), "");
    // Its bytes are made once, from the clipboard's UTF-16 text.
    EXPECT_LT(copies, 1.1) << "the text was copied again before it was refused";
}

TEST_P(PastePeak, ATextThatFitsStaysWithinThePeakTheCheckCounts) {
    const PasteCase& paste = std::get<1>(GetParam());
    const std::string text = offer(8 * kMiB);
    const std::size_t normalised = normalisedSize(text);
    const double copies = peakCopies(normalised, [&] {
        const auto box = test::answeringMessageBox([&] {
            paste.paste(form);
            QApplication::processEvents();
        });
        EXPECT_FALSE(box.has_value()) << box->text.toStdString();
    });
    EXPECT_GT(form.ui.Memo1->byteCount(), text.size() / 2);
    // Ctrl+V keeps the pasted text for undo besides, which its check counts
    // apart.
    EXPECT_LE(copies, memoryPeak(paste.use) + (paste.use == MemoryUse::Edit ? 1 : 0)) << "beyond what the check counts";
}

INSTANTIATE_TEST_SUITE_P(
    PastePeak, PastePeak,
    testing::Combine(testing::Values(BreaksCase{"Lf", "\n"}, BreaksCase{"Cr", "\r"}, BreaksCase{"CrLf", "\r\n"}),
                     testing::Values(PasteCase{"PasteCommand", MemoryUse::Paste,
                                               [](TForm1& form) {
                                                   QTest::mouseClick(form.ui.Button4, Qt::LeftButton);
                                               }},
                                     PasteCase{"CtrlV", MemoryUse::Edit,
                                               [](TForm1& form) {
                                                   QTest::keyClick(form.ui.Memo1, Qt::Key_V, Qt::ControlModifier);
                                               }})),
    [](const auto& tested) {
        return std::string(std::get<0>(tested.param).name) + "_" + std::get<1>(tested.param).name;
    });

// The paste command checks its room again once the text has arrived, which
// the memory in use then holds: counted once, as one of the copies of its
// peak. Under a limit that counts what the program holds, as a cgroup's
// does, a text whose whole peak fits is taken, and stays within it. Its
// lines end in CR LF, as the box's do, so that the command's own check is
// the one that counts.
using PasteCommand = test::FormTest;

TEST_F(PasteCommand, ATextWhosePeakFitsIsTakenUnderALimit) {
    const std::string text = offerLines(8 * kMiB, "\r\n");
    const std::size_t room = std::size_t(memoryPeak(MemoryUse::Paste) * double(text.size())) + kMiB;
    std::optional<test::MessageBoxSeen> box;
    double copies = 0;
    {
        const test::LimitedMemory limit(kMemoryMargin + room);
        copies = peakCopies(text.size(), [&] {
            box = test::answeringMessageBox([&] {
                QTest::mouseClick(form.ui.Button4, Qt::LeftButton);
                QApplication::processEvents();
            });
        });
    }
    EXPECT_FALSE(box.has_value()) << box->text.toStdString();
    EXPECT_GT(form.ui.Memo1->byteCount(), text.size() / 2);
    EXPECT_LE(copies * double(text.size()), double(room)) << "beyond the limit";
}

}  // namespace
}  // namespace nobr

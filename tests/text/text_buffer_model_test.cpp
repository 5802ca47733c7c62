// TextBuffer against the plainest model of what it promises: one string and
// two offsets. Random edits with chunks of a few bytes put chunk borders
// everywhere: inside CR LF pairs, at the ends of edits, in emptied chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/line_breaks.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

struct Model {
    std::string text;
    std::size_t anchor = 0;
    std::size_t caret = 0;

    static std::string_view cutAtNul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

    void replace(std::size_t from, std::size_t length, std::string_view bytes) {
        from = std::min(from, text.size());
        length = std::min(length, text.size() - from);
        bytes = cutAtNul(bytes);
        text.replace(from, length, bytes);
        anchor = caret = from + bytes.size();
    }
    void select(std::size_t a, std::size_t c) {
        anchor = std::min(a, text.size());
        caret = std::min(c, text.size());
    }
    void appendLine(std::string_view line) {
        line = cutAtNul(line);
        if (text.empty() || text.ends_with("\r\n")) text.append(line).append("\r\n");
        else text.append("\r\n").append(line);
        anchor = caret = text.size();
    }

    // Offsets just after each CR LF pair.
    std::vector<std::size_t> lineStarts() const {
        std::vector<std::size_t> starts{0};
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
            starts.push_back(at + 2);
        return starts;
    }
};

class Differential : public testing::TestWithParam<std::size_t> {
protected:
    std::string randomBytes(std::size_t maxPieces) {
        // Breaks of every kind, bytes that lead in double-byte pages, a NUL
        // now and then, and runs long enough to span many chunks.
        static const std::vector<std::string> pieces = {"\r\n", "\r", "\n", "a", "<td>", "\xA4\x5C", "\xE4\xB8\xAD",
                                                        std::string("x\0y", 3), std::string(40, 'z'),
                                                        "\r\n\r\n", "\r\r\n"};
        std::string bytes;
        const std::size_t count = std::uniform_int_distribution<std::size_t>(0, maxPieces)(random_);
        for (std::size_t i = 0; i < count; ++i) bytes += pieces[random_() % pieces.size()];
        return bytes;
    }
    std::size_t anyOffset() { return std::uniform_int_distribution<std::size_t>(0, model_.text.size() + 2)(random_); }

    void expectSame(const std::string& step) {
        SCOPED_TRACE(step + " on \"" + model_.text + "\"");
        const std::string& text = model_.text;
        ASSERT_EQ(buffer_.wholeText(), text);
        ASSERT_EQ(buffer_.byteCount(), text.size());
        EXPECT_EQ(buffer_.anchor(), model_.anchor);
        EXPECT_EQ(buffer_.caret(), model_.caret);
        const std::size_t start = std::min(model_.anchor, model_.caret);
        const std::size_t length = std::max(model_.anchor, model_.caret) - start;
        EXPECT_EQ(buffer_.selection(), (TextBuffer::Selection{start, length}));
        EXPECT_EQ(buffer_.selectedText(), text.substr(start, length));

        const std::vector<std::size_t> starts = model_.lineStarts();
        ASSERT_EQ(buffer_.lineTotal(), starts.size());
        const bool openLast = !text.empty() && !text.ends_with("\r\n");
        ASSERT_EQ(buffer_.lineCount(), starts.size() - 1 + (openLast ? 1 : 0));
        auto lineEnd = [&](std::size_t p) { return p + 1 < starts.size() ? starts[p + 1] - 2 : text.size(); };
        // In order, as the join reads them, and then from the end back.
        for (std::size_t p = 0; p < starts.size(); ++p) {
            ASSERT_EQ(buffer_.lineStart(p), starts[p]) << p;
            ASSERT_EQ(buffer_.lineEnd(p), lineEnd(p)) << p;
            ASSERT_EQ(buffer_.lineAt(p), text.substr(starts[p], lineEnd(p) - starts[p])) << p;
        }
        for (std::size_t p = starts.size(); p-- > 0;) ASSERT_EQ(buffer_.lineStart(p), starts[p]) << p;
        for (std::size_t offset = 0; offset <= text.size(); ++offset) {
            const auto expected = static_cast<std::size_t>(
                std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1);
            ASSERT_EQ(buffer_.lineOf(offset), expected) << offset;
            if (offset < text.size()) {
                ASSERT_EQ(buffer_.byteAt(offset), static_cast<unsigned char>(text[offset])) << offset;
            }
        }
        const std::size_t from = anyOffset(), count = anyOffset();
        const std::size_t clamped = std::min(from, text.size());
        EXPECT_EQ(buffer_.bytes(from, count), text.substr(clamped, std::min(count, text.size() - clamped)));
        EXPECT_EQ(stored_.byteCount(), storedText_.size());
    }

    std::mt19937 random_{static_cast<unsigned>(GetParam())};
    TextBuffer buffer_{CodePage::utf8(), std::nullopt, GetParam()};
    Model model_;
    // The last whole text the buffer gave up, and what it should hold.
    TextBuffer::StoredText stored_;
    std::string storedText_;
};

TEST_P(Differential, AgreesWithAPlainStringUnderRandomEdits) {
    for (int step = 0; step < 1500; ++step) {
        const std::uint64_t revision = buffer_.revision();
        const std::string before = model_.text;
        std::string name;
        switch (random_() % 10) {
        case 0: case 1: case 2: case 3: {
            // Now and then a long stretch goes, which empties whole chunks
            // and keeps the text short enough to check whole.
            const std::size_t from = anyOffset();
            const std::size_t length = random_() % 8 == 0 ? anyOffset() : random_() % 4;
            const std::string bytes = randomBytes(random_() % 2 ? 1 : 4);
            buffer_.replace(from, length, bytes);
            model_.replace(from, length, bytes);
            name = "replace";
            break;
        }
        case 4: {
            const std::size_t a = anyOffset(), c = anyOffset();
            buffer_.select(a, c);
            model_.select(a, c);
            name = "select";
            break;
        }
        case 5: {
            const std::size_t a = anyOffset(), c = anyOffset();
            buffer_.select(a, a + c);
            const std::size_t start = std::min(a, model_.text.size());
            model_.select(start, start + std::min(c, model_.text.size() - start));
            const std::string bytes = randomBytes(3);
            buffer_.replaceSelection(bytes);
            const std::size_t selStart = std::min(model_.anchor, model_.caret);
            model_.replace(selStart, std::max(model_.anchor, model_.caret) - selStart, bytes);
            name = "replace selection";
            break;
        }
        case 6: {
            const std::string line = randomBytes(4);
            buffer_.appendLine(line);
            model_.appendLine(line);
            name = "append line";
            break;
        }
        case 7: {
            buffer_.selectAll();
            model_.select(0, model_.text.size());
            name = "select all";
            break;
        }
        case 8: {
            if (random_() % 4 == 0) {
                const std::string text = randomBytes(12);
                stored_ = buffer_.replaceWholeText(text);
                storedText_ = std::exchange(model_.text, normaliseLineBreaks(text));
                model_.anchor = model_.caret = 0;
                name = "replace whole text";
            } else if (random_() % 3 == 0) {
                // The whole text replaced, kept; then, now and then, taken
                // back in exchange for the buffer's, many edits later.
                const std::string bytes = randomBytes(4);
                stored_ = buffer_.replaceWhole(bytes);
                storedText_ = model_.text;
                model_.replace(0, model_.text.size(), bytes);
                name = "replace whole";
            } else if (random_() % 2 == 0) {
                buffer_.exchange(stored_);
                std::swap(model_.text, storedText_);
                model_.select(model_.anchor, model_.caret);
                name = "exchange";
            } else if (model_.text.size() > 400) {
                buffer_.clear();
                model_ = Model{};
                name = "clear";
            }
            break;
        }
        default: {
            // Reading from the middle moves the piece cursor; the next
            // edit must not trust it.
            if (buffer_.lineTotal() > 1) (void)buffer_.lineAt(random_() % buffer_.lineTotal());
            name = "read";
            break;
        }
        }
        if (model_.text != before) {
            ASSERT_NE(buffer_.revision(), revision) << name << ": bytes changed, revision did not";
        }
        expectSame(name);
        if (HasFatalFailure()) return;
    }
}

// 2 and 3 make a chunk border fall inside nearly every CR LF pair; 64 keeps
// whole texts in one chunk and splits them as they grow.
INSTANTIATE_TEST_SUITE_P(TextBuffer, Differential, testing::Values(2, 3, 5, 16, 64),
                         [](const testing::TestParamInfo<std::size_t>& chunkSize) {
                             return "ChunksOf" + std::to_string(chunkSize.param);
                         });

}  // namespace
}  // namespace nobr

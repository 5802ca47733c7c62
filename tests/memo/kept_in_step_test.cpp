#include <gtest/gtest.h>

#include <QApplication>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "case_name.h"
#include "charset/byte_codec.h"
#include "memo/model/char_advances.h"
#include "memo/model/utf16_offsets.h"
#include "memo/model/line_bounds.h"
#include "memo/model/line_geometry.h"
#include "text/characters.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

const CodePage kBig5 = CodePage::fromCharset("BIG5");

// The text a measure is kept in step with, and what its random texts and
// edits are made of.
struct Text {
    Text(const CodePage& page, std::vector<std::string> madeOf)
        : codec(page), buffer(page), advances(QApplication::font(), codec), lines(std::move(madeOf)) {}

    std::size_t pick(std::size_t n) { return std::size_t(random() % n); }
    // `count` lines; with `breaks` false, none that holds CR or LF.
    std::string randomText(std::size_t count, bool breaks = true) {
        std::string out;
        while (count > 0) {
            const std::string& line = lines[pick(lines.size())];
            if (!breaks && line.find_first_of("\r\n") != std::string::npos) continue;
            out += line;
            --count;
        }
        return out;
    }

    ByteCodec codec;
    TextBuffer buffer;
    CharAdvances advances;
    std::vector<std::string> lines;
    std::mt19937 random{7};
};

struct Edit {
    std::size_t from;
    std::size_t removed;
    std::string inserted;
};

// One measure the box keeps in step with its text edit by edit: its own
// text to start from and mix of edits, which aim where it reuses blocks, and
// the questions that compare it with the same measure taken afresh.
class Kept {
public:
    virtual ~Kept() = default;
    virtual std::string startText() = 0;
    virtual int steps() const = 0;
    virtual Edit nextEdit(int step) = 0;
    virtual void textChanged(std::size_t from, std::size_t removed, std::size_t inserted) = 0;
    // After the text it starts from is in place.
    virtual void started() {}
    virtual void expectAsFresh(int step, const Edit& edit, std::size_t insertedBytes) = 0;
};

// Where characters sit across: the blocks of long lines are reused around
// each change, so a block reused where it no longer holds shows up as a
// wrong x. The edits cut and join long lines, half of them near where a
// block begins or ends.
class KeptGeometry : public Kept {
public:
    explicit KeptGeometry(Text& text) : text_(text), kept_(text.buffer, text.advances) {}

    std::string startText() override {
        std::string start;
        for (int line = 0; line < 3; ++line) start += text_.randomText(20000, false) + "\r\n";
        return start;
    }
    int steps() const override { return 60; }
    Edit nextEdit(int step) override {
        const TextBuffer& buffer = text_.buffer;
        const std::size_t size = buffer.byteCount();
        std::size_t from = text_.random() % (size + 1);
        if (step % 2 == 0) {
            const std::size_t lineStart = buffer.lineStart(buffer.lineOf(from));
            from = std::min(size, lineStart + LineGeometry::kBlock * (1 + text_.random() % 4) + text_.random() % 7 - 3);
        }
        const std::size_t length = step % 5 == 0 ? text_.random() % 20000 : text_.random() % 8;
        // Small edits as typing makes them, now and then a line break, and
        // large ones that cut and join long lines.
        std::string inserted = step % 7 == 0 ? text_.randomText(3000, false) : text_.randomText(text_.random() % 3);
        if (step % 4 == 1) inserted += "\r\n";
        if (step % 9 == 2) inserted = "\n";  // may pair with a CR before it
        return {from, std::min(length, size - from), inserted};
    }
    void textChanged(std::size_t from, std::size_t removed, std::size_t inserted) override {
        kept_.textChanged(from, removed, inserted);
    }
    void expectAsFresh(int, const Edit&, std::size_t) override {
        const TextBuffer& buffer = text_.buffer;
        LineGeometry fresh(buffer, text_.advances);
        for (int probe = 0; probe < 40; ++probe) {
            const std::size_t at = characterStart(buffer, text_.random() % (buffer.byteCount() + 1));
            const LineBounds line = lineHolding(buffer, at);
            ASSERT_NEAR(kept_.xOf(line, at), fresh.xOf(line, at), 1e-3) << "at " << at;
        }
        for (std::size_t index = 0; index < buffer.lineTotal(); ++index) {
            const LineBounds line = lineBounds(buffer, index);
            ASSERT_NEAR(kept_.width(line), fresh.width(line), 1e-3) << "line " << index;
            const double x = fresh.width(line) * double(text_.random() % 1000) / 1000;
            ASSERT_EQ(kept_.boundaryAtOrBefore(line, x).offset, fresh.boundaryAtOrBefore(line, x).offset)
                << "line " << index << " x " << x;
        }
    }

private:
    Text& text_;
    LineGeometry kept_;
};

// Where a screen reader's characters lie, and the change in units each edit is
// announced as. Runs of bytes that are both lead and second bytes in Big5
// make an edit re-pair every byte after it up to the run's end; the edits
// often fall just after a lead byte, which they may pair with a second byte
// or part from one.
class KeptOffsets : public Kept {
public:
    KeptOffsets(Text& text, std::size_t blockBytes, std::size_t textPieces, std::size_t runBytes)
        : text_(text), kept_(text.buffer, text.codec, blockBytes), textPieces_(textPieces), runBytes_(runBytes) {}

    std::string startText() override {
        const std::string before = text_.randomText(textPieces_);
        return before + std::string(runBytes_, '\xA4') + text_.randomText(textPieces_);
    }
    int steps() const override { return 300; }
    void started() override { countBefore_ = kept_.count(); }
    Edit nextEdit(int step) override {
        const TextBuffer& buffer = text_.buffer;
        const std::size_t size = buffer.byteCount();
        std::size_t from = text_.pick(size + 1);
        if (step % 3 == 1)
            while (from < size && from > 0 && buffer.byteAt(from - 1) != 0xA4) ++from;
        const std::size_t removed = std::min(size - from, step % 50 == 0 ? text_.pick(size / 2 + 1) : text_.pick(12));
        std::string inserted = step % 7 == 0 ? std::string(1, '\xA4') : text_.randomText(text_.pick(4));
        return {from, removed, inserted};
    }
    void textChanged(std::size_t from, std::size_t removed, std::size_t inserted) override {
        kept_.textChanged(from, removed, inserted);
    }
    void expectAsFresh(int step, const Edit& edit, std::size_t insertedBytes) override {
        const TextBuffer& buffer = text_.buffer;
        const std::optional<Utf16Offsets::Change> change = kept_.lastChange();
        ASSERT_TRUE(kept_.measured()) << "kept in step, not dropped to be measured again";
        ASSERT_TRUE(change.has_value());

        Utf16Offsets fresh(buffer, text_.codec);
        ASSERT_EQ(kept_.count(), fresh.count());
        EXPECT_EQ(change->at, fresh.unitAt(edit.from));
        EXPECT_EQ(change->inserted, fresh.unitAt(edit.from + insertedBytes) - fresh.unitAt(edit.from));
        EXPECT_EQ(change->removed, countBefore_ - fresh.count() + change->inserted);
        countBefore_ = fresh.count();
        for (int probe = 0; probe < 8; ++probe) {
            const std::size_t byte = text_.pick(buffer.byteCount() + 1);
            ASSERT_EQ(kept_.unitAt(byte), fresh.unitAt(byte)) << "byte " << byte;
            const std::int64_t unit = std::int64_t(text_.pick(std::size_t(fresh.count()) + 1));
            ASSERT_EQ(kept_.byteAt(unit), fresh.byteAt(unit)) << "unit " << unit;
        }
        if (step % 30 == 0) {
            // The whole text decoded at once, as screen readers count it.
            const QString whole =
                text_.codec.toText(buffer.wholeText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            ASSERT_EQ(fresh.text(0, fresh.count()), whole);
            const std::int64_t start = std::int64_t(text_.pick(std::size_t(whole.size()) + 1));
            EXPECT_EQ(kept_.text(start, start + 5000), whole.mid(start, 5000));
        }
    }

private:
    Text& text_;
    Utf16Offsets kept_;
    std::size_t textPieces_;
    std::size_t runBytes_;
    std::int64_t countBefore_ = 0;
};

struct KeptCase {
    std::string name;
    CodePage page;
    std::vector<std::string> lines;
    std::function<std::unique_ptr<Kept>(Text&)> keep;
};

void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

// Each measure kept in step edit by edit answers as the same measure taken
// afresh of the text as it is now.
class KeptInStep : public testing::TestWithParam<KeptCase> {};

TEST_P(KeptInStep, AsIfMeasuredAfresh) {
    const KeptCase& c = GetParam();
    Text text(c.page, c.lines);
    const std::unique_ptr<Kept> kept = c.keep(text);
    text.buffer.replace(0, 0, kept->startText());
    kept->textChanged(0, 0, text.buffer.byteCount());
    kept->started();

    for (int step = 0; step < kept->steps(); ++step) {
        SCOPED_TRACE(step);
        const Edit edit = kept->nextEdit(step);
        const std::size_t size = text.buffer.byteCount();
        text.buffer.replace(edit.from, edit.removed, edit.inserted);
        const std::size_t insertedBytes = text.buffer.byteCount() + edit.removed - size;
        kept->textChanged(edit.from, edit.removed, insertedBytes);
        ASSERT_NO_FATAL_FAILURE(kept->expectAsFresh(step, edit, insertedBytes));
    }
}

const std::vector<std::string> kUtf8Html = {"<td>", "x", " ", "\t", "\xE4\xB8\xAD", "\xC2\xA0", "\r", "\n", "\xE4"};
// Lead bytes that pair with what an edit puts after them.
const std::vector<std::string> kBig5Html = {"<td>", "a", "\xA4\xA4", "\xB3\x5C", "\xA4", "\\", "\r", "\n"};
const std::vector<std::string> kUtf8Pieces = {"<td>", "x", " ", "\r\n", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                              "\xFF", "\xE4\xB8", "\r"};
const std::vector<std::string> kBig5Pieces = {"<td>", "x", "\r\n", "\xA4\xA4", "\xA5\x5C", "\xA4", "\\",
                                              "\xA4\xA4\xA4", "\n"};

auto geometry() {
    return [](Text& text) -> std::unique_ptr<Kept> { return std::make_unique<KeptGeometry>(text); };
}
auto utf16Offsets(std::size_t blockBytes, std::size_t textPieces, std::size_t runBytes) {
    return [=](Text& text) -> std::unique_ptr<Kept> {
        return std::make_unique<KeptOffsets>(text, blockBytes, textPieces, runBytes);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Measures, KeptInStep,
    testing::Values(
        KeptCase{"GeometryUtf8Html", CodePage::utf8(), kUtf8Html, geometry()},
        KeptCase{"GeometryBig5", kBig5, kBig5Html, geometry()},
        KeptCase{"ScreenReaderOffsetsUtf8", CodePage::utf8(), kUtf8Pieces,
                 utf16Offsets(Utf16Offsets::kBlockBytes, 5000, 9000)},
        KeptCase{"ScreenReaderOffsetsBig5", kBig5, kBig5Pieces, utf16Offsets(Utf16Offsets::kBlockBytes, 5000, 9000)},
        KeptCase{"ScreenReaderOffsetsUtf8SmallBlocks", CodePage::utf8(), kUtf8Pieces, utf16Offsets(16, 300, 100)},
        KeptCase{"ScreenReaderOffsetsBig5SmallBlocks", kBig5, kBig5Pieces, utf16Offsets(16, 300, 100)}),
    caseName<KeptCase>);

}  // namespace
}  // namespace nobr

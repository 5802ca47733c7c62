// Joins and normalises synthetic HTML of 1, 16 and 256 MiB and prints each
// figure beside a plain memcpy of the same bytes measured in the same run;
// then what the text box's edits cost in a single line of those sizes, and
// finding lines in a text of many. A report, not a test: nothing here fails
// on a slow machine.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "text/code_page.h"
#include "text/line_break_removal.h"
#include "text/line_breaks.h"
#include "text/text_buffer.h"

// Counts the bytes held on the heap so that a join's peak can be reported.
namespace {
std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);
}  // namespace

void* operator new(std::size_t size) {
    auto* block = static_cast<char*>(std::malloc(size + kHeader));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t live = gLive += size;
    std::size_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {}
    return block + kHeader;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    char* block = static_cast<char*>(p) - kHeader;
    gLive -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMiB = 1024 * 1024;

// Lines of about 80 bytes of table markup with some multi-byte text in it:
// UTF-8 Chinese, or the same characters in Big5.
std::string syntheticHtml(std::size_t size, bool big5, const char* lineBreak) {
    const char* word = big5 ? "\xA4\xA4\xA4\xE5\xBA\xF4\xAD\xB6" : "\xE4\xB8\xAD\xE6\x96\x87\xE7\xB6\xB2\xE9\xA0\x81";
    std::string text;
    text.reserve(size + 128);
    for (unsigned row = 0; text.size() < size; ++row) {
        text += "  <tr><td class=\"c\">";
        text += std::to_string(row);
        text += "</td><td>";
        text += word;
        text += "</td><td>&nbsp;x</td></tr>";
        text += lineBreak;
    }
    text.resize(size);
    return text;
}

// Every run starts as a command does: its text not in the caches, its
// output written to memory never touched before. Without this the smaller
// sizes run from the cache and the growth figures say nothing.
void evictCaches() {
    static std::string sweep(256 * kMiB, 'x');
    for (std::size_t i = 0; i < sweep.size(); i += 64) sweep[i] = static_cast<char>(sweep[i] + 1);
}

// Best of a few runs, in seconds.
double bestTime(const std::function<void()>& run, int runs) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        evictCaches();
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

struct Row {
    double join, normUtf8, normBig5;
};

Row measure(std::size_t size) {
    const int runs = size >= 100 * kMiB ? 3 : 7;
    const std::string utf8 = syntheticHtml(size, false, "\r\n");
    const std::string utf8Lf = syntheticHtml(size, false, "\n");
    const std::string big5Lf = syntheticHtml(size, true, "\n");
    // The baseline copies the text into a new buffer, as every command here
    // makes a new text.
    const double memcpyTime = bestTime(
        [&] {
            std::unique_ptr<char[]> copy(new char[size]);
            std::memcpy(copy.get(), utf8.data(), size);
            asm volatile("" : : "r"(copy.get()) : "memory");  // keep the copy
        },
        runs);

    // And into a buffer already in use, the copy at its fastest.
    std::string warm(size, '\0');
    const double warmMemcpyTime = bestTime(
        [&] {
            std::memcpy(warm.data(), utf8.data(), size);
            asm volatile("" : : "r"(warm.data()) : "memory");
        },
        runs);

    const double normUtf8 = bestTime([&] { (void)nobr::normaliseLineBreaks(utf8Lf); }, runs);
    const double normBig5 = bestTime([&] { (void)nobr::normaliseLineBreaks(big5Lf); }, runs);

    // The join's peak counts the text it starts from; taking a text in
    // counts the caller's bytes it is taken from.
    double join = 1e300;
    std::size_t joinPeak = 0, takePeak = 0;
    for (int i = 0; i < runs; ++i) {
        nobr::TextBuffer buffer;
        std::size_t before = gLive.load();
        gPeak = before;
        buffer.replaceWholeText(utf8);
        takePeak = std::max(takePeak, gPeak.load() - before + size);
        evictCaches();
        before = gLive.load();
        gPeak = before;
        const auto start = Clock::now();
        nobr::removeLineBreaks(buffer);
        join = std::min(join, std::chrono::duration<double>(Clock::now() - start).count());
        joinPeak = std::max(joinPeak, gPeak.load() - before + size);
    }

    auto rate = [&](double seconds) { return static_cast<double>(size) / kMiB / seconds; };
    std::printf("%4zu MiB  copy %8.0f MiB/s | join %7.0f MiB/s %5.2fx | normalise UTF-8 %7.0f MiB/s "
                "%5.2fx | normalise Big5 %7.0f MiB/s %5.2fx | peak: join %.2fx, take in %.2fx the text\n"
                "          into a used buffer: memcpy %6.0f MiB/s | join %5.2fx | normalise UTF-8 %5.2fx | normalise Big5 %5.2fx\n",
                size / kMiB, rate(memcpyTime), rate(join), memcpyTime / join, rate(normUtf8),
                memcpyTime / normUtf8, rate(normBig5), memcpyTime / normBig5,
                static_cast<double>(joinPeak) / static_cast<double>(size),
                static_cast<double>(takePeak) / static_cast<double>(size), rate(warmMemcpyTime),
                warmMemcpyTime / join, warmMemcpyTime / normUtf8, warmMemcpyTime / normBig5);
    return {join, normUtf8, normBig5};
}

// Microseconds per edit of one byte at `at` of a single line of `size`
// bytes, inserting and then taking it out again so the line stays as it
// was; beside them, the same edits of a plain std::string, which moves the
// rest of the line each time.
void measureEdits(std::size_t size) {
    nobr::TextBuffer buffer;
    buffer.replaceSelection(std::string(size, 'x'));
    std::string plain(size, 'x');
    const int edits = 2000;
    auto perEdit = [&](auto edit) {
        const auto start = Clock::now();
        for (int i = 0; i < edits; ++i) edit();
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / (2 * edits);
    };
    std::printf("%4zu MiB line, one byte in and out, us per edit:", size / kMiB);
    for (const auto& [name, at] : {std::pair{"start", std::size_t{0}}, std::pair{"middle", size / 2},
                                   std::pair{"end", size}}) {
        const double chunked = perEdit([&] {
            buffer.replace(at, 0, "y");
            buffer.replace(at, 1, "");
        });
        const double flat = perEdit([&] {
            plain.insert(at, 1, 'y');
            plain.erase(at, 1);
        });
        std::printf(" | %s %7.2f (std::string %9.2f)", name, chunked, flat);
    }
    std::printf("\n");
}

// Finding the line of an offset and the start of a line, at random, in a
// text of many short lines; and reading every line in order.
void measureLines(std::size_t size) {
    nobr::TextBuffer buffer;
    buffer.replaceSelection(syntheticHtml(size, false, "\r\n"));
    std::mt19937_64 random(1);
    std::vector<std::size_t> offsets(200000), lines(200000);
    for (auto& offset : offsets) offset = random() % buffer.byteCount();
    for (auto& line : lines) line = random() % buffer.lineTotal();

    std::size_t sink = 0;
    auto start = Clock::now();
    for (std::size_t offset : offsets) sink += buffer.lineOf(offset);
    const double lineOf = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / offsets.size();
    start = Clock::now();
    for (std::size_t line : lines) sink += buffer.lineStart(line);
    const double lineStart = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / lines.size();
    start = Clock::now();
    std::string line;
    for (std::size_t i = 0; i < buffer.lineCount(); ++i) {
        line.clear();
        buffer.appendLineTo(i, line);
        sink += line.size();
    }
    const double inOrder = std::chrono::duration<double>(Clock::now() - start).count();
    asm volatile("" : : "r"(sink));
    std::printf("%4zu MiB of %zu lines: lineOf %6.0f ns | lineStart %6.0f ns | every line in order %7.0f MiB/s\n",
                size / kMiB, buffer.lineTotal(), lineOf, lineStart, static_cast<double>(size) / kMiB / inOrder);
}

}  // namespace

int main() {
    // Large blocks always come fresh from the system, whatever their size,
    // so that every size is measured alike.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    std::printf("nobr text core: throughput, and ratio to a memcpy of the same bytes into a new buffer (higher is better)\n");
    measure(1 * kMiB);
    const Row sixteen = measure(16 * kMiB);
    const Row large = measure(256 * kMiB);
    std::printf("growth 16 -> 256 MiB (linear is 16x): join %.1fx, normalise UTF-8 %.1fx, normalise Big5 %.1fx\n\n",
                large.join / sixteen.join, large.normUtf8 / sixteen.normUtf8, large.normBig5 / sixteen.normBig5);

    std::printf("edits in one long line (TextBuffer, and a flat std::string for comparison)\n");
    for (std::size_t size : {1 * kMiB, 16 * kMiB, 256 * kMiB}) measureEdits(size);
    std::printf("\nlines in a text of many\n");
    for (std::size_t size : {1 * kMiB, 16 * kMiB, 256 * kMiB}) measureLines(size);
}

// Drives the real window offscreen with HTML of 100 KiB to 256 MiB and
// prints, by size: `tr -d '\r\n'` on the same bytes, the paste command
// (joined and shown) beside it, each key in the joined line (End, Home, a
// typed character, Backspace, Ctrl+End; in the middle of the line a word
// move, Ctrl+Right, and a double-click on a word), select all + copy, and the memory
// the process took at its peak while pasting; then, at 16 and 256 MiB, the
// peak of each operation whose memory grows with the text, in copies of
// the text, which the capacity check counts (src/text/memory_budget.cpp),
// for text with LF, CR and CR LF line breaks alike; and the save of 64 MiB
// beside writing the same bytes and syncing them.
// ./build/bench/nobr_window_bench autoscroll prints how far a drag-selection
// held beyond the edge for a second takes the caret in the text box and in
// Qt's own, each alone, sideways along a 7.7 KB line and down 20000 lines,
// with the pixels each box drew a paint, on average.
// A report of figures and ratios, not a test: run it by hand,
// ./build/bench/nobr_window_bench [largest size in MiB], or
// ./build/bench/nobr_window_bench peaks [largest size in MiB] for the
// peaks alone, ./build/bench/nobr_window_bench save for the save alone.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "text/memory_budget.h"
#include "memo/memo.h"
#include "ui/Unit1.h"

namespace {

using Clock = std::chrono::steady_clock;

// Rows of a table as office programs save them, Chinese and all, each
// ended by `lineBreak`: LF as on Linux, CR LF as on Windows, or CR.
std::string syntheticHtml(std::size_t size, std::string_view lineBreak = "\n") {
    std::string text;
    text.reserve(size + 128);
    for (unsigned row = 0; text.size() < size; ++row) {
        text += "  <tr><td>" + std::to_string(row) +
                "</td><td>\xE4\xB8\xAD\xE6\x96\x87 text</td><td>more text here</td></tr>";
        text += lineBreak;
    }
    return text;
}

double seconds(const std::function<void()>& step) {
    const auto start = Clock::now();
    step();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Kibibytes of a field of /proc/self/status (VmRSS, VmHWM).
long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size() + 1));
    return -1;
}

// Starts the peak anew, so that VmHWM tells the peak of what follows.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The window has drawn whatever the step changed.
void shown(nobr::TForm1& form) {
    form.repaint();
    QApplication::processEvents();
}

void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &up);
}

// Memory the program took at its peak while `step` ran, above what it held
// before, in copies of a text of `size` bytes. Freed memory goes back to
// the system first, so that the peak is not hidden in memory the allocator
// kept from before.
double peakCopies(std::size_t size, const std::function<void()>& step) {
    malloc_trim(0);
    resetPeak();
    const long before = statusKiB("VmRSS");
    step();
    const long peak = statusKiB("VmHWM");
    return double(peak - before) * 1024 / double(size);
}

// The peak of each operation the capacity check budgets for, for text with
// each kind of line break: the normalisation of the commands that take text
// in must not grow with the breaks it writes.
void printPeaks(nobr::TForm1& form, const QString& file, std::size_t largestMiB) {
    auto* memo = form.ui.Memo1;
    std::printf("\npeak of each operation above what the program held before it, in copies of the text\n");
    std::printf("%9s %6s %6s %6s %6s %6s %6s %6s %6s %10s %10s\n", "text", "breaks", "paste", "load", "join", "copy",
                "cut", "undo", "redo", "Ctrl+V", "undo all");
    const std::pair<const char*, std::string_view> kinds[] = {{"LF", "\n"}, {"CR", "\r"}, {"CR LF", "\r\n"}};
    for (const std::size_t size : {std::size_t{16} << 20, std::size_t{256} << 20}) {
        if (size > (largestMiB << 20)) break;
        for (const auto& [breaks, lineBreak] : kinds) {
            const std::string html = syntheticHtml(size, lineBreak);
            std::ofstream(file.toStdString(), std::ios::binary) << html;
            const auto toClipboard = [&] {
                QApplication::clipboard()->setText(QString::fromUtf8(html.data(), qsizetype(html.size())));
            };

            memo->clear();
            toClipboard();
            const double paste = peakCopies(size, [&] { form.Button4Click(form.ui.Button4), shown(form); });
            QApplication::clipboard()->clear();
            const double copy = peakCopies(size, [&] { form.Button5Click(form.ui.Button5), shown(form); });
            QApplication::clipboard()->clear();
            memo->clear();
            const std::string fileName = QFile::encodeName(file).toStdString();
            const double load = peakCopies(size, [&] { form.openFile(fileName), shown(form); });
            memo->replaceWholeText(html);
            const double join = peakCopies(size, [&] { form.Button2Click(form.ui.Button2), shown(form); });
            // All of the joined text but its first byte, so that the step
            // copies what it takes out: a step that replaces the whole text
            // copies nothing ("undo all" below).
            memo->control().setCaret(1, memo->byteCount());
            const double cut = peakCopies(size, [&] { memo->control().cut(), shown(form); });
            QApplication::clipboard()->clear();
            const double undo = peakCopies(size, [&] { memo->control().undo(), shown(form); });

            // Ctrl+V after a character keeps the pasted text for undo; undone,
            // its redo puts it back.
            memo->replaceWholeText("<");
            memo->control().setCaret(1, 1);
            toClipboard();
            const double ctrlV = peakCopies(size, [&] { memo->control().paste(), shown(form); });
            QApplication::clipboard()->clear();
            memo->control().undo();
            const double redo = peakCopies(size, [&] { memo->control().redo(), shown(form); });

            // Ctrl+A and a key, undone: the text comes back as it was kept.
            memo->selectAll();
            press(memo, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
            const double undoAll = peakCopies(size, [&] { memo->control().undo(), shown(form); });
            memo->clear();

            std::printf("%5.0f MiB %6s %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %10.2f %10.2f\n",
                        double(size) / (1 << 20), breaks, paste, load, join, copy, cut, undo, redo, ctrlV, undoAll);
            std::fflush(stdout);
        }
    }
    // What one check costs: the machine's figures, read anew.
    const nobr::SystemMemory machine;
    volatile std::size_t lastRead = 0;
    const double reads = seconds([&] {
        for (int i = 0; i < 1000; ++i) lastRead = machine.available().value_or(0);
    });
    std::printf("one check's reading of the memory there is (MemAvailable, cgroups, address space): %.0f us\n",
                reads * 1e3);
}

// Html存檔 of a joined line of 64 MiB to the name its dialog offers, from the
// Return in the dialog until the file holds every byte on the disk, beside
// the floor: the same bytes written to a new file in the same folder in
// pieces of 1 MiB, then synced. Each the least and the median of 9, taken in
// turns.
void printSave(nobr::TForm1& form, const QString& file) {
    constexpr std::size_t kSize = std::size_t{64} << 20;
    constexpr int kRuns = 9;
    std::ofstream(file.toStdString(), std::ios::binary) << syntheticHtml(kSize);
    ::sync();  // so that no run syncs what was written before it
    form.openFile(QFile::encodeName(file).toStdString());
    const std::string text = form.ui.Memo1->wholeText();
    const std::string floorFile = QFile::encodeName(file).toStdString() + ".floor";

    std::vector<double> saves, floors;
    // Each step starts once the disk is quiet: what the step before left
    // to the system (the old file's release, say) is not counted in the next.
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
    // The first of each is not counted: it warms what the others find warm.
    for (int run = 0; run < 1 + kRuns; ++run) {
        ::unlink(floorFile.c_str());
        settle();
        floors.push_back(seconds([&] {
            const int fd = ::open(floorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            for (std::size_t at = 0; at < text.size(); at += std::size_t{1} << 20)
                if (::write(fd, text.data() + at, std::min(text.size() - at, std::size_t{1} << 20)) < 0) break;
            ::fsync(fd);
            ::close(fd);
        }));
        // The user's Return, a moment after the dialog came up: time enough
        // for it to have read the folder in its own thread, as it has by the
        // time a person presses a key.
        Clock::time_point returned;
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                answering.stop();
                QTimer::singleShot(300, dialog, [&returned, dialog] {
                    returned = Clock::now();
                    static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
                });
            }
        });
        answering.start(1);
        form.Button3Click(form.ui.Button3);
        saves.push_back(std::chrono::duration<double>(Clock::now() - returned).count());
        // What the event loop does once the command is over: the dialog goes.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ::unlink(floorFile.c_str());
    form.ui.Memo1->clear();
    saves.erase(saves.begin());
    floors.erase(floors.begin());
    const auto least = [](const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); };
    std::printf("\nsaving %.0f MiB, one joined line, synced, in ms (least/median of %d): Html存檔 %.1f/%.1f, "
                "writing it in 1 MiB pieces + fsync %.1f/%.1f; median %.2fx the floor\n",
                double(text.size()) / (1 << 20), kRuns, least(saves) * 1e3, median(saves) * 1e3, least(floors) * 1e3,
                median(floors) * 1e3, median(saves) / median(floors));
    std::fflush(stdout);
}

// A double-click of the left button at `point` of the text box's viewport.
void doubleClick(QWidget* viewport, QPointF point) {
    const QPointF global = viewport->mapToGlobal(point);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, point, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

double trSeconds(const QString& file) {
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        QProcess tr;
        tr.setStandardInputFile(file);
        tr.setStandardOutputFile(QProcess::nullDevice());
        runs.push_back(seconds([&] {
            tr.start(QStringLiteral("tr"), {QStringLiteral("-d"), QStringLiteral("\r\n")});
            tr.waitForFinished(-1);
        }));
    }
    return median(runs);
}

// The pixels a widget is asked to draw, paint after paint.
class PaintedArea : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        ++paints;
        for (const QRect& part : static_cast<QPaintEvent*>(event)->region()) area += double(part.width()) * part.height();
        return false;
    }
    double perPaint() const { return area / std::max(1, paints); }
    int paints = 0;
    double area = 0;
};

// The caret's column (sideways) or line (down) after the left button,
// pressed near the top left of `box`, was held `beyond` px out of it for a
// second of the event loop: each step of Qt's auto-scroll runs as soon as
// its interval allows, so far out the figure is how fast a step is drawn.
int heldOut(QAbstractScrollArea& box, bool across, int beyond, PaintedArea& painted) {
    QWidget* viewport = box.viewport();
    viewport->installEventFilter(&painted);
    const QPoint outside = across ? QPoint(viewport->width() + beyond, 10) : QPoint(10, viewport->height() + beyond);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(6, 6), viewport->mapToGlobal(QPointF(6, 6)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QCursor::setPos(viewport->mapToGlobal(outside));
    QMouseEvent move(QEvent::MouseMove, outside, viewport->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    int reached;
    if (auto* memo = qobject_cast<nobr::TMemo*>(&box)) {
        const std::size_t caret = memo->buffer().caret();
        const std::size_t line = memo->buffer().lineOf(caret);
        reached = across ? int(caret - memo->buffer().lineStart(line)) : int(line);
    } else {
        const QTextCursor cursor = static_cast<QPlainTextEdit&>(box).textCursor();
        reached = across ? cursor.positionInBlock() : cursor.blockNumber();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, outside, viewport->mapToGlobal(outside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    viewport->removeEventFilter(&painted);
    return reached;
}

void printAutoScroll() {
    std::string line, rows;
    for (int i = 0; line.size() < 7700; ++i) line += "<td>cell " + std::to_string(i) + "</td>";
    for (int i = 0; i < 20000; ++i) rows += "<td>row " + std::to_string(i) + "</td>\r\n";
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    std::printf("auto-scroll held out for 1 s, each box alone: column (sideways) or line (down) reached, box / Qt's\n");
    for (const bool across : {true, false}) {
        const std::string& text = across ? line : rows;
        nobr::TMemo memo;
        QPlainTextEdit plain;
        memo.replaceWholeText(text);
        plain.setPlainText(QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        plain.setLineWrapMode(QPlainTextEdit::NoWrap);
        for (QAbstractScrollArea* box : {static_cast<QAbstractScrollArea*>(&memo), static_cast<QAbstractScrollArea*>(&plain)}) {
            box->setFont(font);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->resize(300, 150);
        }
        for (const int beyond : across ? std::vector<int>{5, 30, 60, 100, 200} : std::vector<int>{14, 64, 204}) {
            int reached[2];
            PaintedArea painted[2];
            for (int which = 0; which < 2; ++which) {
                memo.control().setCaret(0, 0);
                plain.moveCursor(QTextCursor::Start);
                QAbstractScrollArea& box = which == 0 ? static_cast<QAbstractScrollArea&>(memo) : plain;
                box.show();
                QApplication::processEvents();
                reached[which] = heldOut(box, across, beyond, painted[which]);
                box.hide();
            }
            std::printf("%s %3d px: %5d / %5d = %.2fx; px drawn a paint %6.0f / %6.0f\n", across ? "sideways" : "down    ",
                        beyond, reached[0], reached[1], double(reached[0]) / std::max(1, reached[1]),
                        painted[0].perPaint(), painted[1].perPaint());
            std::fflush(stdout);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program itself does at start-up.
    nobr::giveLargeBlocksBack();
    const bool peaksOnly = argc > 1 && std::string(argv[1]) == "peaks";
    const bool saveOnly = argc > 1 && std::string(argv[1]) == "save";
    if (argc > 1 && std::string(argv[1]) == "autoscroll") {
        printAutoScroll();
        return 0;
    }
    const int sizeArgument = peaksOnly || saveOnly ? 2 : 1;
    const std::size_t largestMiB = argc > sizeArgument ? std::stoul(argv[sizeArgument]) : 256;
    nobr::TForm1 form(nobr::CodePage::utf8());
    form.show();
    shown(form);
    auto* memo = form.ui.Memo1;
    memo->setFocus();
    QTemporaryDir folder;
    const QString file = folder.filePath("page.htm");
    const long emptyKiB = statusKiB("VmRSS");
    if (peaksOnly) {
        printPeaks(form, file, largestMiB);
        return 0;
    }
    if (saveOnly) {
        printSave(form, file);
        return 0;
    }

    std::printf("nobr window, offscreen; times in ms (tr and paste in s); each key: median of 3, drawn\n");
    std::printf("%9s %8s %8s %7s | %6s %6s %6s %6s %6s | %7s %7s | %9s | %s\n", "text", "tr s", "paste s", "x tr", "End",
                "Home", "type", "BkSp", "C+End", "C+Right", "dbl-clk", "sel+copy",
                "peak while pasting, above the empty window");
    for (const std::size_t size :
         {std::size_t{100} << 10, std::size_t{1} << 20, std::size_t{16} << 20, std::size_t{256} << 20}) {
        if (size > (largestMiB << 20)) break;
        {
            const std::string html = syntheticHtml(size);
            std::ofstream(file.toStdString(), std::ios::binary) << html;
            QApplication::clipboard()->setText(QString::fromUtf8(html.data(), qsizetype(html.size())));
        }
        const double tr = trSeconds(file);
        memo->clear();
        shown(form);
        resetPeak();
        const double paste = seconds([&] {
            form.Button4Click(form.ui.Button4);
            shown(form);
        });
        const long peakKiB = statusKiB("VmHWM");

        // The joined line is line 0; the caret starts at its start.
        std::vector<double> end, home, type, backspace, ctrlEnd, ctrlRight, doubleClicks;
        for (int run = 0; run < 3; ++run) {
            memo->control().setCaret(0, 0);
            shown(form);
            end.push_back(seconds([&] { press(memo, Qt::Key_End), shown(form); }));
            home.push_back(seconds([&] { press(memo, Qt::Key_Home), shown(form); }));
            press(memo, Qt::Key_End);
            shown(form);
            type.push_back(seconds([&] { press(memo, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")), shown(form); }));
            backspace.push_back(seconds([&] { press(memo, Qt::Key_Backspace), shown(form); }));
            ctrlEnd.push_back(seconds([&] { press(memo, Qt::Key_End, Qt::ControlModifier), shown(form); }));
            // Halfway along the line, scrolled there.
            const std::size_t middle = memo->byteCount() / 2;
            memo->control().setCaret(middle, middle);
            shown(form);
            ctrlRight.push_back(seconds([&] { press(memo, Qt::Key_Right, Qt::ControlModifier), shown(form); }));
            const QPointF onAWord = memo->control().characterRect(memo->buffer().caret() + 2).center();
            doubleClicks.push_back(seconds([&] { doubleClick(memo->viewport(), onAWord), shown(form); }));
        }
        const double copy = seconds([&] {
            form.Button5Click(form.ui.Button5);
            shown(form);
        });
        const double textMiB = double(size) / (1 << 20);
        const double aboveMiB = double(peakKiB - emptyKiB) / 1024;
        std::printf(
            "%5.1f MiB %8.3f %8.3f %7.1f | %6.1f %6.1f %6.1f %6.1f %6.1f | %7.2f %7.2f | %9.1f | %.0f MiB = %.1fx the text\n",
            textMiB, tr, paste, paste / tr, median(end) * 1e3, median(home) * 1e3, median(type) * 1e3,
            median(backspace) * 1e3, median(ctrlEnd) * 1e3, median(ctrlRight) * 1e3, median(doubleClicks) * 1e3,
            copy * 1e3, aboveMiB, aboveMiB / textMiB);
        std::fflush(stdout);
        QApplication::clipboard()->clear();
        memo->clear();
    }
    printSave(form, file);
    // Commands that make a copy of the text pay for memory the system hands
    // out fresh; what that costs on this machine puts their figures in place.
    {
        const std::size_t size = std::size_t{16} << 20;
        void* fresh = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fresh == MAP_FAILED) return 1;
        const double touch = seconds([&] { std::memset(fresh, 1, size); });
        const double again = seconds([&] { std::memset(fresh, 2, size); });
        munmap(fresh, size);
        std::printf("writing 16 MiB of fresh memory: %.1f ms (the same memory again: %.1f ms)\n", touch * 1e3,
                    again * 1e3);
    }
    printPeaks(form, file, largestMiB);
}

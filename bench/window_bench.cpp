// Drives the real window offscreen and times paste, copy, load and save of
// 100 KiB, 1 MiB and 10 MiB of HTML, each beside the time the text box alone
// takes to show the same final text: a single long line, which the box lays
// out in full. A report, not a test.
#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "ui/Unit1.h"
#include "ui/file_io.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string syntheticHtml(std::size_t size) {
    std::string text;
    for (unsigned row = 0; text.size() < size; ++row)
        text += "  <tr><td class=\"c\">" + std::to_string(row) +
                "</td><td>\xE4\xB8\xAD\xE6\x96\x87\xE7\xB6\xB2\xE9\xA0\x81</td><td>x</td></tr>\n";
    return text;
}

// Seconds a step takes until the window has drawn its result; best of `runs`.
double timed(nobr::TForm1& form, int runs, const std::function<void()>& prepare,
             const std::function<void()>& step) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QApplication::processEvents();
        const auto start = Clock::now();
        step();
        form.repaint();
        QApplication::processEvents();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    nobr::TForm1 form(nobr::CodePage::utf8());
    form.show();
    QApplication::processEvents();
    auto* memo = form.ui.Memo1;
    QTemporaryDir folder;
    const QString file = folder.filePath("page.htm");
    const auto clearBox = [&] { memo->clear(); };

    std::printf("nobr window, offscreen: seconds, and ratio to the text box showing the final text alone\n");
    double previous[5] = {};
    for (const std::size_t size : {std::size_t{100} << 10, std::size_t{1} << 20, std::size_t{10} << 20}) {
        const int runs = size >= (std::size_t{10} << 20) ? 1 : 3;
        const std::string html = syntheticHtml(size);
        const QString clipboardText = QString::fromStdString(html);
        std::string joined;
        for (char c : html)
            if (c != '\n') joined += c;
        const std::string shown = joined + "\r\n";

        const double floor = timed(form, runs, clearBox, [&] { memo->replaceWholeText(shown); });
        const double paste = timed(
            form, runs, [&] { clearBox(); QApplication::clipboard()->setText(clipboardText); },
            [&] { form.Button4Click(form.ui.Button4); });
        const double copy = timed(form, runs, [] {}, [&] { form.Button5Click(form.ui.Button5); });
        // What copy costs apart from Qt drawing the long line selected.
        const double copyOut = timed(form, runs, [] {}, [&] { memo->copyToClipboard(); });
        nobr::writeWholeFile(file, html);
        // The load command after its dialog has answered.
        const double load = timed(form, runs, clearBox, [&] {
            memo->replaceWholeText(nobr::readWholeFile(file));
            form.Button2Click(form.ui.Button1);
        });
        const double save = timed(form, runs, [] {}, [&] { nobr::writeWholeFile(file, memo->wholeText()); });

        std::printf("%6zu KiB  box alone %7.3f | paste %7.3f %5.2fx | copy %7.3f %5.3fx (to the clipboard alone %5.3fx) | load %7.3f %5.2fx | save %7.3f %5.3fx\n",
                    size >> 10, floor, paste, paste / floor, copy, copy / floor, copyOut / floor, load, load / floor, save,
                    save / floor);
        if (previous[0] > 0)
            std::printf("           growth from the size before (10x is linear): box %.1fx paste %.1fx copy %.1fx load %.1fx save %.1fx\n",
                        floor / previous[0], paste / previous[1], copy / previous[2], load / previous[3],
                        save / previous[4]);
        const double now[5] = {floor, paste, copy, load, save};
        std::copy(std::begin(now), std::end(now), previous);
    }
}

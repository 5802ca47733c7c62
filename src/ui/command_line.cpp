#include "ui/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QLocale>
#include <QStringList>

#include <cstdio>
#include <cstring>

#include "charset/byte_codec.h"

namespace nobr {
namespace {

// Qt's own options, which the application object takes out of the command
// line once it is made: they pass here, and a value they take is never
// read as a file's name. Qt reads each with one dash or two.
constexpr const char* kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowtitle",
    "title",    "qwindowicon",        "icon",          "session", "display",        "name",     "visual",
    "style",    "stylesheet",         "qmljsdebugger"};
constexpr const char* kQtFlags[] = {"reverse", "testability", "widgetcount", "qdevel", "qdebug", "nograb", "dograb"};

// The language of Qt's own texts, chosen the same way (LANGUAGE, then
// LC_ALL, LC_MESSAGES, LANG): the window's texts are Traditional Chinese
// everywhere, but a terminal's answer is read in the user's language.
bool inTraditionalChinese() {
    const QLocale language(QLocale::system().uiLanguages().value(0));
    return language.language() == QLocale::Chinese && language.script() == QLocale::TraditionalChineseScript;
}

QString usage() {
    if (inTraditionalChinese())
        return QStringLiteral(
            "用法：nobr [選項] [檔案]\n"
            "將 HTML 合併成一行，貼到會把每個換行變成 <br> 的論壇。\n"
            "指定的檔案在視窗開啟後立刻讀入並合併。\n"
            "\n"
            "選項：\n"
            "  -h, --help   顯示這份說明後結束\n"
            "  --version    顯示版本後結束\n"
            "  --           選項到此為止：其後是檔名，以 - 開頭的也是\n"
            "\n"
            "Qt 本身的選項（-style、-platform、-display 等）照常可用。\n"
            "文字和檔名都以語系的字元集讀取（LC_ALL、LC_CTYPE、LANG）。\n");
    return QStringLiteral(
        "Usage: nobr [options] [file]\n"
        "Joins HTML into one line for forums that turn line breaks into <br>.\n"
        "A file named here is loaded and joined as soon as the window is shown.\n"
        "\n"
        "Options:\n"
        "  -h, --help   show this help and exit\n"
        "  --version    show the version and exit\n"
        "  --           end of the options: what follows is a file name,\n"
        "               even one that starts with -\n"
        "\n"
        "Qt's own options (-style, -platform, -display and others) work as in\n"
        "every Qt program. Text and file names are read in the locale's\n"
        "character set (LC_ALL, LC_CTYPE, LANG).\n");
}

QString unknownOption(const QString& option) {
    if (inTraditionalChinese()) return QStringLiteral("沒有「%1」這個選項").arg(option);
    return QStringLiteral("unknown option '%1'").arg(option);
}

QString misuseText(const QString& misuse) {
    if (inTraditionalChinese()) return QStringLiteral("nobr：%1\n用法請看「nobr --help」。\n").arg(misuse);
    return QStringLiteral("nobr: %1\nTry 'nobr --help' for more information.\n").arg(misuse);
}

// The unknown option as the user typed it ("--colour", "-x"), without a
// value given with "=": the parser names it without its dashes.
QString typedOption(const QStringList& arguments, const QString& name) {
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QLatin1String("--")) break;
        const QString option = argument.section(u'=', 0, 0);
        qsizetype dashes = 0;
        while (dashes < option.size() && dashes < 2 && option[dashes] == u'-') ++dashes;
        if (dashes > 0 && option.mid(dashes) == name) return option;
    }
    return QStringLiteral("--") + name;
}

bool print(std::FILE* stream, const QString& text, const CodePage& localeCharset) {
    const std::string bytes = ByteCodec(localeCharset).fromText(text);
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::fflush(stream) == 0;
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv, const CodePage& localeCharset) {
    // Every argument as text that turns back into the same bytes, so that a
    // file's name comes out as it went in, whatever it reads as.
    const ByteCodec codec(localeCharset);
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << codec.toText(argv[i]);

    QCommandLineParser parser;
    // Qt's options are words after a single dash (-style); ours read the
    // same way with one dash or two.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : kQtOptionsWithValue)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char* name : kQtFlags) parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    CommandLine line;
    line.qtArgumentCount = argc;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            line.qtArgumentCount = i;
            break;
        }
    }
    if (!parser.parse(arguments)) {
        line.request = CommandLine::Request::Misuse;
        const QStringList unknown = parser.unknownOptionNames();
        line.misuse = unknown.isEmpty() ? parser.errorText() : unknownOption(typedOption(arguments, unknown.first()));
        return line;
    }
    if (parser.isSet(help)) {
        line.request = CommandLine::Request::Help;
    } else if (parser.isSet(version)) {
        line.request = CommandLine::Request::Version;
    } else if (const QStringList files = parser.positionalArguments(); !files.isEmpty()) {
        line.file = codec.fromText(files.first());
    }
    return line;
}

int answerWithoutWindow(const CommandLine& line, const CodePage& localeCharset) {
    switch (line.request) {
    case CommandLine::Request::Help: return print(stdout, usage(), localeCharset) ? 0 : 1;
    case CommandLine::Request::Version:
        return print(stdout, QStringLiteral("nobr " NOBR_VERSION "\n"), localeCharset) ? 0 : 1;
    case CommandLine::Request::Misuse: print(stderr, misuseText(line.misuse), localeCharset); return 2;
    case CommandLine::Request::OpenWindow: break;
    }
    return 0;
}

}  // namespace nobr

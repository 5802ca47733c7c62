#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "case_name.h"
#include "charset/file_name.h"
#include "fixed_memory.h"
#include "text/memo_capacity_error.h"
#include "ui/file_io.h"
#include "ui/form_fixture.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

using test::bytes;

std::string readBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const QString& path, const std::string& content) {
    std::ofstream(path.toStdString(), std::ios::binary) << content;
}

class FileCommands : public test::FormTest {
protected:
    QString path(const char* name) const { return folder.filePath(name); }

    // Clicks a file button and answers its dialog with `answer` (nothing:
    // cancel); returns the message box shown, if any.
    std::optional<test::MessageBoxSeen> clickAnswering(QAbstractButton* button,
                                                       const std::optional<QString>& answer,
                                                       QString* offered = nullptr) {
        return test::answeringMessageBox([&] {
            const auto dialog = test::answeringFileDialog([&] { click(button); }, answer);
            ASSERT_TRUE(dialog.has_value()) << "no file dialog opened";
            if (offered) *offered = dialog->offeredName;
        });
    }
    auto load(const std::optional<QString>& file) { return clickAnswering(form.ui.Button1, file); }
    auto save(const std::optional<QString>& file) { return clickAnswering(form.ui.Button3, file); }

    QTemporaryDir folder;
};

struct LoadCase {
    const char* name;
    std::string file;
    std::string joined;
};

class Load : public FileCommands, public testing::WithParamInterface<LoadCase> {};

TEST_P(Load, JoinsTheFilesText) {
    writeBytes(path("page.htm"), GetParam().file);
    EXPECT_FALSE(load(path("page.htm")).has_value());
    EXPECT_EQ(text(), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(
    FileCommands, Load,
    testing::Values(LoadCase{"CrLf", "<tr>\r\n<td>a</td>\r\n</tr>\r\n", "<tr><td>a</td></tr>\r\n"},
                    LoadCase{"LfOnly", "<tr>\n<td>a</td>\n</tr>\n", "<tr><td>a</td></tr>\r\n"},
                    LoadCase{"CrOnly", "<tr>\r<td>a</td>\r</tr>\r", "<tr><td>a</td></tr>\r\n"},
                    LoadCase{"Empty", "", "\r\n"},
                    LoadCase{"NoBreak", "<td>x</td>", "<td>x</td>\r\n"},
                    LoadCase{"CutAtNul", bytes("ab\r\ncd\0ef\r\n", 11), "abcd\r\n"},
                    LoadCase{"Utf16", bytes("\xFF\xFE<\0t\0", 6), "\xFF\xFE<\r\n"},
                    // Bytes of no UTF-8 character (Big5 here) come through.
                    LoadCase{"Big5Bytes", "\xA4\xA4\xA4\xE5\r\n\xA5\x5C", "\xA4\xA4\xA4\xE5\xA5\x5C\r\n"}),
    caseName<LoadCase>);

TEST_F(FileCommands, LoadThenSaveAtOnceReplacesTheFileWithItsJoinedText) {
    const std::string stray = "\xA4\xA4\xE2\x80\xA9\xC2\xA0\xFF";  // bytes that must not change
    writeBytes(path("page.htm"), "<table>\n  <tr>" + stray + "</tr>\n</table>\n");
    ASSERT_FALSE(load(path("page.htm")).has_value());
    QString offered;
    ASSERT_FALSE(clickAnswering(form.ui.Button3, path("page.htm"), &offered).has_value());
    EXPECT_EQ(offered, path("page.htm"));
    EXPECT_EQ(readBytes(path("page.htm")), "<table>  <tr>" + stray + "</tr></table>\r\n");
}

// A name of 255 bytes, the most a folder takes, loads and saves back; the
// Chinese one is 85 characters of three bytes each.
TEST_F(FileCommands, AFileOfTheLongestNameSavesBack) {
    std::string chinese;
    for (int i = 0; i < 85; ++i) chinese += "\xE4\xB8\xAD";
    for (const std::string& name : {std::string(251, 'n') + ".htm", chinese}) {
        ASSERT_EQ(name.size(), 255u);
        const QString file = folder.filePath(QString::fromStdString(name));
        writeBytes(file, "<p>\nold</p>\n");
        ASSERT_FALSE(load(file).has_value());
        form.ui.Memo1->replaceWholeText("<p>new</p>");
        EXPECT_FALSE(save(file).has_value());
        EXPECT_EQ(readBytes(file), "<p>new</p>");
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QString::fromStdString(name)})
            << "a temporary file was left";
        QFile::remove(file);
    }
}

TEST_F(FileCommands, EachDialogOffersTheNameLastChosenInIt) {
    writeBytes(path("a.htm"), "a");
    ASSERT_FALSE(load(path("a.htm")).has_value());
    ASSERT_FALSE(save(path("b.htm")).has_value());
    EXPECT_EQ(form.OpenDialog1.fileName(), path("a.htm").toStdString());  // saving never changes the open dialog
    EXPECT_EQ(form.SaveDialog1.fileName(), path("b.htm").toStdString());
    QString offered;
    clickAnswering(form.ui.Button1, std::nullopt, &offered);
    EXPECT_EQ(offered, path("a.htm"));
}

TEST_F(FileCommands, CancellingChangesNothing) {
    writeBytes(path("a.htm"), "a\r\nb");
    ASSERT_FALSE(load(path("a.htm")).has_value());
    form.ui.Memo1->replaceWholeText("typed");
    ASSERT_FALSE(load(std::nullopt).has_value());
    ASSERT_FALSE(save(std::nullopt).has_value());
    EXPECT_EQ(text(), "typed");
    EXPECT_EQ(form.OpenDialog1.fileName(), path("a.htm").toStdString());
    EXPECT_EQ(form.SaveDialog1.fileName(), path("a.htm").toStdString());
    EXPECT_EQ(readBytes(path("a.htm")), "a\r\nb");
}

TEST_F(FileCommands, SavingAnEmptyBoxWritesNoByte) {
    ASSERT_FALSE(save(path("empty.htm")).has_value());
    EXPECT_TRUE(QFile::exists(path("empty.htm")));
    EXPECT_EQ(readBytes(path("empty.htm")), "");
}

TEST_F(FileCommands, SaveFailuresLeaveTheExistingFileUntouched) {
    form.ui.Memo1->replaceWholeText("new text");
    writeBytes(path("read-only.htm"), "old");
    QFile::setPermissions(path("read-only.htm"), QFile::ReadOwner | QFile::ReadGroup);
    const QString cases[] = {path("read-only.htm"), path("no-such-folder/x.htm")};
    for (const QString& target : cases) {
        const auto box = save(target);
        ASSERT_TRUE(box.has_value()) << target.toStdString();
        EXPECT_EQ(box->text, "Cannot create file " + target + ".");
    }
    EXPECT_EQ(readBytes(path("read-only.htm")), "old");
}

// A load that fails changes nothing: not the text, and not the names the
// dialogs offer, so that saving never offers to replace a file that was
// never loaded.
struct FailedLoadCase {
    const char* name;
    std::function<void(const QString& path)> make;  // the file as the user meets it
    const char* message;                            // %1: the file's full path
};

class FailedLoad : public FileCommands, public testing::WithParamInterface<FailedLoadCase> {};

TEST_P(FailedLoad, ChangesNeitherTheTextNorTheOfferedNames) {
    writeBytes(path("before.htm"), "<p>\nbefore</p>");
    ASSERT_FALSE(load(path("before.htm")).has_value());
    form.ui.Memo1->replaceWholeText("typed since");

    GetParam().make(path("page.htm"));
    const auto box = load(path("page.htm"));
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, QString::fromUtf8(GetParam().message).arg(path("page.htm")));
    EXPECT_EQ(text(), "typed since");
    EXPECT_EQ(form.OpenDialog1.fileName(), path("before.htm").toStdString());
    EXPECT_EQ(form.SaveDialog1.fileName(), path("before.htm").toStdString());

    QString offered;
    ASSERT_FALSE(clickAnswering(form.ui.Button3, std::nullopt, &offered).has_value());
    EXPECT_EQ(offered, path("before.htm"));
    EXPECT_EQ(text(), "typed since");
}

// Sparse files: far more than the box takes, yet no room on the disk. The
// size is checked before anything is read, so the load fails at once
// instead of asking for a terabyte of memory.
void sparseFile(const QString& path, qint64 size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
}

INSTANTIATE_TEST_SUITE_P(
    FileCommands, FailedLoad,
    testing::Values(FailedLoadCase{"Missing", [](const QString&) {}, "Cannot open file %1."},
                    FailedLoadCase{"OneTebibyte", [](const QString& path) { sparseFile(path, qint64{1} << 40); },
                                   "Text exceeds memo capacity."}),
    caseName<FailedLoadCase>);

// A load checks the room for its peak twice: for the bytes read, before
// reading them, and, once lone LFs have become CR LF, for what that added.
// Under a limit that counts what the program holds, as a cgroup's does,
// the text already read is in use by then, and must not be counted again.
struct OnceCountedCase {
    const char* name;
    std::function<std::string()> file;  // made when the test runs, not when the program starts
    std::size_t limit;  // beside the margin
    bool loads;
};

void PrintTo(const OnceCountedCase& once, std::ostream* out) { *out << once.name; }

class OnceCounted : public FileCommands, public testing::WithParamInterface<OnceCountedCase> {};

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Short LF-separated lines: what normalising adds is a megabyte and more.
std::string shortLines(std::size_t size) {
    std::string text;
    text.reserve(size + 16);
    while (text.size() < size) text += "<b>1</b>\n";
    return text;
}

std::size_t loadPeak(std::size_t bytes) { return std::size_t(memoryPeak(MemoryUse::Load) * double(bytes)); }

TEST_P(OnceCounted, TheTextReadIsCountedOnceInEachCheck) {
    const std::string read = GetParam().file();
    writeBytes(path("page.htm"), read);
    const std::string file = path("page.htm").toStdString();
    bool refused = false;
    {
        const test::LimitedMemory limit(kMemoryMargin + GetParam().limit);
        try {
            form.openFile(file);
        } catch (const MemoCapacityError&) {
            refused = true;
        }
    }
    EXPECT_EQ(refused, !GetParam().loads);
    // Joined: every LF gone, one CR LF at the end.
    const std::size_t joined = read.size() - std::size_t(std::count(read.begin(), read.end(), '\n')) + 2;
    EXPECT_EQ(text().size(), GetParam().loads ? joined : 0);
}

INSTANTIATE_TEST_SUITE_P(
    FileCommands, OnceCounted,
    testing::Values(
        // The load's whole peak fits, with 2 MiB to spare: 16 MiB read, and
        // 1.8 MiB of CRs added.
        OnceCountedCase{"WhenTheWholePeakFits", [] { return shortLines(16 * kMiB); },
                        loadPeak(16 * kMiB + 16 * kMiB / 9 + kMiB) + 2 * kMiB, true},
        // 4 MiB of LFs become 8 MiB of CR LF: the first check passes, the
        // second must still refuse what the growth does not fit in.
        OnceCountedCase{"NotWhenWhatNormalisingAddedDoesNotFit", [] { return std::string(4 * kMiB, '\n'); },
                        loadPeak(4 * kMiB) + kMiB, false}),
    caseName<OnceCountedCase>);

const FileNameCodec utf8Names(CodePage::utf8());

TEST(ReadWholeFile, HandsOverTheSizeBeforeReadingAnything) {
    QTemporaryDir folder;
    const std::string file = folder.filePath("huge.htm").toStdString();
    sparseFile(QString::fromStdString(file), qint64{1} << 40);
    std::size_t seen = 0;
    EXPECT_THROW(readWholeFile(file, utf8Names,
                               [&](std::size_t size) {
                                   seen = size;
                                   throw MemoCapacityError();
                               }),
                 MemoCapacityError);
    EXPECT_EQ(seen, std::size_t{1} << 40);

    writeBytes(QString::fromStdString(file), "<b>x</b>");
    EXPECT_EQ(readWholeFile(file, utf8Names, [&](std::size_t size) { seen = size; }), "<b>x</b>");
    EXPECT_EQ(seen, 8u);
}

// Files of /proc report size 0 and are made as they are read; /proc/version
// holds the same line for as long as the system runs.
TEST(ReadWholeFile, ReadsAFileThatReportsNoSizeToItsEnd) {
    const std::string version = readBytes(QStringLiteral("/proc/version"));
    ASSERT_FALSE(version.empty());
    std::vector<std::size_t> seen;
    EXPECT_EQ(readWholeFile("/proc/version", utf8Names, [&](std::size_t size) { seen.push_back(size); }), version);
    ASSERT_FALSE(seen.empty()) << "the size was never checked";
    EXPECT_EQ(seen.back(), version.size());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // The check refuses such a file as soon as the text would grow too large.
    EXPECT_THROW(readWholeFile("/proc/version", utf8Names,
                               [&](std::size_t size) {
                                   if (size > 10) throw MemoCapacityError();
                               }),
                 MemoCapacityError);
}

// Dialogs step into a folder rather than return it, so these are read as a
// dropped or typed name would be.
TEST(ReadWholeFile, RefusesWhatIsNoRegularFileAtOnce) {
    QTemporaryDir folder;
    const QString fifo = folder.filePath("pipe");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& target : {folder.path(), fifo, QStringLiteral("/dev/zero")}) {
        try {
            readWholeFile(target.toStdString(), utf8Names);
            ADD_FAILURE() << "read " << target.toStdString();
        } catch (const std::exception& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), "Cannot open file " + target);
        }
    }
}

// A full disk must not cost the user the file that was there.
TEST(WriteWholeFile, AFullDiskLeavesTheOldFileAsItWas) {
    QTemporaryDir mountPoint;
    const QByteArray where = mountPoint.path().toLocal8Bit();
    if (geteuid() != 0 || mount("nobr-test", where.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root and a system that allows it";
    struct Unmount {
        QByteArray at;
        ~Unmount() { umount(at.constData()); }
    } unmount{where};

    const QString file = mountPoint.filePath("page.htm");
    const std::string old = "<p>the old text</p>\r\n";
    writeBytes(file, old);
    writeBytes(mountPoint.filePath("filler"), std::string(40 * 1024, 'f'));

    try {
        writeWholeFile(file.toStdString(), utf8Names, std::string(48 * 1024, 'n'));
        ADD_FAILURE() << "a write past the end of the disk succeeded";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
    }
    EXPECT_EQ(readBytes(file), old);
    EXPECT_EQ(QDir(mountPoint.path()).entryList(QDir::Files).size(), 2) << "a temporary file was left";
}

// What lies in a folder, as the system sees each name without following
// links: a save that fails must leave all of it as it was.
struct Entry {
    ino_t inode;
    mode_t mode;
    uid_t owner;
    gid_t group;
    std::string linkTarget;
    std::string content;
    friend bool operator==(const Entry&, const Entry&) = default;
};

std::map<std::string, Entry> lookInto(const QString& folder) {
    std::map<std::string, Entry> entries;
    for (const auto& item : std::filesystem::directory_iterator(folder.toStdString())) {
        struct stat status {};
        lstat(item.path().c_str(), &status);
        Entry entry{status.st_ino, status.st_mode, status.st_uid, status.st_gid, {}, {}};
        if (S_ISLNK(status.st_mode)) entry.linkTarget = std::filesystem::read_symlink(item.path()).native();
        if (S_ISREG(status.st_mode)) entry.content = readBytes(QString::fromStdString(item.path().native()));
        entries[item.path().filename().native()] = entry;
    }
    return entries;
}

std::string nameOf(const QString& path) { return path.toStdString(); }

struct RefusedSaveCase {
    const char* name;
    // Makes what the name stands for in `folder`; false when this system
    // does not let the test make it.
    std::function<bool(const QString& folder)> make;
};

void PrintTo(const RefusedSaveCase& refused, std::ostream* out) { *out << refused.name; }

bool makeFifo(const QString& path) { return mkfifo(nameOf(path).c_str(), 0600) == 0; }
bool makeLink(const QString& path, const char* target) { return symlink(target, nameOf(path).c_str()) == 0; }

// A copy of /dev/null, made in the test's folder: making a device node
// takes the superuser. The real one is never a target here, since a faulty
// save run as root would replace it for the whole system.
bool makeNullDevice(const QString& path) {
    return geteuid() == 0 && mknod(nameOf(path).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

class RefusedSave : public testing::TestWithParam<RefusedSaveCase> {};

// Replacing any of these with a regular file would destroy what the name
// stands for: a pipe another program listens on, a device node, a link.
TEST_P(RefusedSave, TouchesNothing) {
    QTemporaryDir folder;
    writeBytes(folder.filePath("real.htm"), "real");
    if (!GetParam().make(folder.path())) GTEST_SKIP() << "this system does not let the test make it";
    const auto before = lookInto(folder.path());
    const QString target = folder.filePath("target");
    try {
        writeWholeFile(nameOf(target), utf8Names, "new text");
        ADD_FAILURE() << "the save went through";
    } catch (const std::exception& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), "Cannot create file " + target);
    }
    EXPECT_EQ(lookInto(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    WriteWholeFile, RefusedSave,
    testing::Values(
        RefusedSaveCase{"Fifo", [](const QString& folder) { return makeFifo(folder + "/target"); }},
        RefusedSaveCase{"CharacterDevice", [](const QString& folder) { return makeNullDevice(folder + "/target"); }},
        RefusedSaveCase{"Socket",
                        [](const QString& folder) {
                            sockaddr_un address{};
                            address.sun_family = AF_UNIX;
                            const std::string path = nameOf(folder + "/target");
                            if (path.size() >= sizeof address.sun_path) return false;
                            path.copy(address.sun_path, path.size());
                            const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
                            const bool bound =
                                bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                            close(listening);
                            return bound;
                        }},
        RefusedSaveCase{"Folder", [](const QString& folder) { return QDir(folder).mkdir("target"); }},
        RefusedSaveCase{"LinkLoop",
                        [](const QString& folder) {
                            return makeLink(folder + "/target", "other") && makeLink(folder + "/other", "target");
                        }},
        RefusedSaveCase{"LinkToItself", [](const QString& folder) { return makeLink(folder + "/target", "target"); }},
        RefusedSaveCase{"LinkToFifo",
                        [](const QString& folder) {
                            return makeFifo(folder + "/pipe") && makeLink(folder + "/target", "pipe");
                        }},
        RefusedSaveCase{"LinkToFolder", [](const QString& folder) { return makeLink(folder + "/target", "."); }},
        RefusedSaveCase{"LinkToNothing",
                        [](const QString& folder) { return makeLink(folder + "/target", "missing.htm"); }},
        RefusedSaveCase{"LinkThroughLinkToDevice",
                        [](const QString& folder) {
                            return makeNullDevice(folder + "/null") && makeLink(folder + "/hop", "null") &&
                                   makeLink(folder + "/target", "hop");
                        }}),
    caseName<RefusedSaveCase>);

TEST(WriteWholeFile, ALinkToAFileStaysALinkAndItsFileGetsTheText) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("pages"));
    writeBytes(folder.filePath("pages/real.htm"), "old");
    ASSERT_TRUE(makeLink(folder.filePath("link.htm"), "pages/real.htm"));
    ASSERT_TRUE(makeLink(folder.filePath("pages/hop.htm"), "real.htm"));
    ASSERT_TRUE(makeLink(folder.filePath("two-hops.htm"), "pages/hop.htm"));

    writeWholeFile(nameOf(folder.filePath("link.htm")), utf8Names, "first");
    EXPECT_EQ(readBytes(folder.filePath("pages/real.htm")), "first");
    writeWholeFile(nameOf(folder.filePath("two-hops.htm")), utf8Names, "second");
    EXPECT_EQ(readBytes(folder.filePath("pages/real.htm")), "second");

    const auto entries = lookInto(folder.path());
    EXPECT_EQ(entries.at("link.htm").linkTarget, "pages/real.htm");
    EXPECT_EQ(entries.at("two-hops.htm").linkTarget, "pages/hop.htm");
    EXPECT_EQ(lookInto(folder.filePath("pages")).size(), 2u) << "a temporary file was left";
}

struct KeptStateCase {
    const char* name;
    mode_t mode;
    bool givenAway;  // owned by nobody:nogroup, which only the superuser can keep
};

void PrintTo(const KeptStateCase& kept, std::ostream* out) { *out << kept.name; }

class KeptState : public testing::TestWithParam<KeptStateCase> {};

// The replaced file is the same file to everyone else: its owner can still
// read it after the superuser saved over it.
TEST_P(KeptState, TheReplacedFileKeepsItsModeOwnerAndGroup) {
    QTemporaryDir folder;
    const QString file = folder.filePath("page.htm");
    writeBytes(file, "old");
    ASSERT_EQ(chmod(nameOf(file).c_str(), GetParam().mode), 0);
    if (GetParam().givenAway) {
        const passwd* nobody = getpwnam("nobody");
        const group* nogroup = getgrnam("nogroup");
        if (geteuid() != 0 || !nobody || !nogroup) GTEST_SKIP() << "giving a file away takes the superuser";
        ASSERT_EQ(chown(nameOf(file).c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
    }
    const auto before = lookInto(folder.path()).at("page.htm");

    writeWholeFile(nameOf(file), utf8Names, "new");
    const auto after = lookInto(folder.path()).at("page.htm");
    EXPECT_EQ(after.content, "new");
    EXPECT_NE(after.inode, before.inode) << "written in place, not replaced";
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_EQ(after.group, before.group);
}

INSTANTIATE_TEST_SUITE_P(WriteWholeFile, KeptState,
                         testing::Values(KeptStateCase{"OwnersOnly", 0600, false},
                                         KeptStateCase{"ReadableByOthers", 0604, false},
                                         KeptStateCase{"Executable", 0755, false},
                                         KeptStateCase{"NobodysGroupReadable", 0640, true}),
                         caseName<KeptStateCase>);

TEST(WriteWholeFile, ANewFileGetsTheModeAnyProgramsNewFileGets) {
    QTemporaryDir folder;
    const mode_t previous = umask(027);
    writeWholeFile(nameOf(folder.filePath("new.htm")), utf8Names, "new");
    umask(previous);
    EXPECT_EQ(lookInto(folder.path()).at("new.htm").mode, S_IFREG | 0640);
}

// The failure reaches the user as the save command's usual failure box.
TEST_F(FileCommands, SavingOntoAFifoSaysSoAndLeavesIt) {
    form.ui.Memo1->replaceWholeText("new text");
    ASSERT_TRUE(makeFifo(path("pipe")));
    const auto box = save(path("pipe"));
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "Cannot create file " + path("pipe") + ".");
    EXPECT_TRUE(std::filesystem::is_fifo(nameOf(path("pipe"))));
}

TEST_F(FileCommands, LoadingAFileThatReportsNoSizeGivesWhatItHolds) {
    const std::string version = readBytes(QStringLiteral("/proc/version"));
    ASSERT_TRUE(version.ends_with('\n'));
    EXPECT_FALSE(load(QStringLiteral("/proc/version")).has_value());
    EXPECT_EQ(text(), version.substr(0, version.size() - 1) + "\r\n");
}

struct FullNameCase {
    const char* name;
    std::string given;
    std::string full;  // after the current folder
};

void PrintTo(const FullNameCase& full, std::ostream* out) { *out << full.name; }

class FullFileName : public testing::TestWithParam<FullNameCase> {};

TEST_P(FullFileName, IsTakenFromTheCurrentFolderAndCleaned) {
    const std::string current = std::filesystem::current_path().native();
    EXPECT_EQ(fullFileName(GetParam().given), current + GetParam().full);
}

INSTANTIATE_TEST_SUITE_P(FileNames, FullFileName,
                         testing::Values(FullNameCase{"Plain", "page.htm", "/page.htm"},
                                         FullNameCase{"Steps", "a/./b/../c.htm", "/a/c.htm"},
                                         FullNameCase{"DoubledAndTrailingSlashes", "a//b/", "/a/b"},
                                         FullNameCase{"NotUtf8", "\xA4\xA4\xFF.htm", "/\xA4\xA4\xFF.htm"},
                                         FullNameCase{"Empty", "", ""}),
                         caseName<FullNameCase>);

TEST(FullFileName, KeepsAnAbsoluteNameAndTheRoot) {
    EXPECT_EQ(fullFileName("/tmp/../etc//x\xFF"), "/etc/x\xFF");
    EXPECT_EQ(fullFileName("/"), "/");
    EXPECT_EQ(fullFileName("/.."), "/");
}

}  // namespace
}  // namespace nobr

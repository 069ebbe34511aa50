/*
 * Tests the file-list layer against real trees built in a sandbox: path joining, odd-character and
 * UTF-8 checks, file attribute values, and parsing of typed extensions. It also covers
 * single-folder listing, the breadth-first folder gathering, the whole-tree walk, and the message
 * for names that are not UTF-8. MakeTree turns short entry strings into files, folders, links,
 * FIFOs and sockets with chosen modes, and ClearTree removes what Qt cannot. For the permission
 * cases this same executable is rerun with a marker argument. main spots that marker before any
 * test setup and walks the tree as an unprivileged user, printing rows and failures for the parent
 * to parse.
 */
#include <QTest>
#include "TestSupport.h"
#include "filelist/FileTests.h"
#include "filelist/FolderListing.h"
#include "filelist/GatherSubFolders.h"
#include "platform/FileHelpers.h"
#include "filelist/TreeFiles.h"
#include "filelist/UnlistableNames.h"
#include "report/Failure.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using TestSupport::Sandbox;

namespace {

// This is the user and group id the child switches to when the tests run as root. The tree is
// chowned to it so that the owner's mode bits are the ones that apply.
constexpr uid_t Nobody = 65534;
// main looks for this marker as argv[1] to run the child's walk instead of the test suite.
constexpr char WalkAsNobody[] = "--walk-as-nobody";

void MakeParents(const QByteArray &path)
{
    // Creates each ancestor of path. The search starts at index 1, so a leading slash does not
    // yield an empty prefix, and mkdir failures such as "exists" are ignored. For example,
    // /s/R/A/b.webp makes /s, /s/R and /s/R/A but not the file itself.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0755);
}

// Builds a tree under root from entries relative to it:
//   "A/"          a folder            "A/b.webp"      a file
//   "A/l -> T"    a symbolic link     "A/p |fifo"     a FIFO ("|socket": a socket)
//   "<entry> :0444" gives the entry that mode once everything is made (deepest first).
void MakeTree(const QString &root, const QStringList &entries)
{
    // Modes are collected and applied only after everything exists, so a folder made read-only or
    // unsearchable cannot block the creation of its own entries.
    QList<std::pair<QByteArray, mode_t>> modes;
    for (QString entry : entries) {
        // A trailing " :" with 3 or 4 octal digits is taken off before the entry is parsed
        // further, and later read as base 8.
        const QRegularExpressionMatch mode = QRegularExpression(" :([0-7]{3,4})$").match(entry);
        if (mode.hasMatch())
            entry.chop(mode.capturedLength());
        QByteArray target;
        // " -> " marks a symbolic link. The target goes through escapedBytes like the path, so
        // targets may also carry \x escapes.
        const qsizetype arrow = entry.indexOf(QLatin1String(" -> "));
        QString kind;
        if (arrow >= 0) {
            target = TestSupport::escapedBytes(entry.mid(arrow + 4));
            entry.truncate(arrow);
        } else if (entry.contains(QLatin1String(" |"))) {
            kind = entry.section(QLatin1String(" |"), 1);
            entry = entry.section(QLatin1String(" |"), 0, 0);
        }
        // The data rows write raw bytes as \x escapes, and escapedBytes gives the bytes that the
        // POSIX calls receive.
        const QByteArray path = TestSupport::escapedBytes(JoinPath(root, entry));
        MakeParents(path);
        if (mode.hasMatch())
            modes.append({path.endsWith('/') ? path.chopped(1) : path, mode.captured(1).toUInt(nullptr, 8)});
        bool made = true;
        if (!target.isEmpty()) {
            made = ::symlink(target.constData(), path.constData()) == 0;
        } else if (kind == QLatin1String("fifo")) {
            made = ::mkfifo(path.constData(), 0644) == 0;
        } else if (kind == QLatin1String("socket")) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path must hold the path plus the terminating zero that the zero-initialised
            // address supplies. A path that is too long fails here rather than being cut short.
            QVERIFY(size_t(path.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            // Binding a Unix socket creates its file, which stays in place after the descriptor is
            // closed.
            made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
            ::close(fd);
        } else if (path.endsWith('/')) {
            // A folder may already exist as the parent of an earlier entry, so EEXIST counts as
            // made.
            made = ::mkdir(path.constData(), 0755) == 0 || errno == EEXIST;
        } else {
            // O_EXCL makes a duplicate file entry fail instead of reusing the file, and each file
            // gets one byte of content.
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            made = fd >= 0 && ::write(fd, "x", 1) == 1;
            ::close(fd);
        }
        // QVERIFY2 returns only from MakeTree, so callers check QTest::currentTestFailed
        // afterwards.
        QVERIFY2(made, qPrintable(QStringLiteral("cannot make %1: %2").arg(entry, qt_error_string(errno))));
    }
    // Sorting longest path first puts every child before its ancestors, so a child's mode is set
    // before a parent can lose write or search rights.
    std::sort(modes.begin(), modes.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    for (const auto &[path, mode] : modes)
        QVERIFY2(::chmod(path.constData(), mode) == 0, path.constData());
}

// Empties a tree with the POSIX calls, giving folders their owner's rights back first: Qt's own
// removal neither sees names that are not UTF-8 nor enters folders without rights (when the tests
// do not run as root).
void ClearTree(const QByteArray &folder)
{
    ::chmod(folder.constData(), 0700);
    // Children are collected first and removed afterwards, so nothing is deleted while the folder
    // is still being read.
    QList<QByteArray> children;
    ReadFolderEntries(folder, [&](const dirent &entry) { children << folder + '/' + entry.d_name; });
    for (const QByteArray &child : std::as_const(children)) {
        struct stat st;
        // lstat is used rather than stat, so a link to a folder is unlinked as a link and never
        // followed into its target or around a loop.
        if (::lstat(child.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // The recursive call restores the child's rights and empties it, which rmdir needs
            // because it fails on a non-empty folder.
            ClearTree(child);
            ::rmdir(child.constData());
        } else {
            ::unlink(child.constData());
        }
    }
}

// Strips root plus one slash from each path under root and leaves other paths untouched. For
// example, root /s and /s/R/a.webp give R/a.webp, so expected values can be written relative to
// the sandbox.
QStringList Relative(const QString &root, QStringList paths)
{
    for (QString &path : paths)
        if (path.startsWith(root + QLatin1Char('/')))
            path.remove(0, root.size() + 1);
    return paths;
}

// The child's side of the permission cases: as an unprivileged user, print what the walk finds.
int WalkAsUnprivilegedUser(const char *folder, const char *pattern)
{
    // As root, the child drops supplementary groups, then the group, then the user, because after
    // setuid it could no longer change groups. If setuid(0) still succeeds afterwards, privileges
    // were not dropped and the child exits with 3.
    if (::geteuid() == 0
        && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0
            || ::setuid(0) == 0)) {
        std::perror("cannot become an unprivileged user");
        return 3;
    }
    UnlistableNames unlistable;
    QStringList failures;
    // The yield callback always continues. Failures are collected and printed so that the parent
    // can fail on them.
    const QStringList rows = FilesOfTree(QString::fromUtf8(folder), QString::fromUtf8(pattern),
                                         [] { return true; }, &unlistable, &failures);
    // Each line carries a prefix so the parent can tell rows from failures and ignore any other
    // output.
    for (const QString &row : rows)
        std::printf("row %s\n", row.toUtf8().constData());
    for (const QString &failure : failures)
        std::printf("failure %s\n", failure.toUtf8().constData());
    return 0;
}

}  // namespace

class TestFileList : public QObject
{
    Q_OBJECT
private slots:
    void joinsWithOneSeparator_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        // JoinPath adds a slash only when the folder lacks a trailing one. The last row shows that
        // doubled slashes and blanks in the name are left as given.
        QTest::newRow("folder") << "/home/u/pics" << "a.webp" << "/home/u/pics/a.webp";
        QTest::newRow("trailing separator") << "/home/u/pics/" << "a.webp" << "/home/u/pics/a.webp";
        QTest::newRow("root") << "/" << "a.webp" << "/a.webp";
        QTest::newRow("nothing else changed") << "/pics//x/" << " b .webp" << "/pics//x/ b .webp";
    }
    void joinsWithOneSeparator()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(JoinPath(folder, name), path);
    }

    void oddCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("odd");
        QTest::newRow("plain") << "holiday 2024.webp" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("café 日本 ÿ") << false;
        QTest::newRow("blank and tilde are not odd") << " ~" << false;
        QTest::newRow("no-break space (160) is not odd") << QString(QChar(160)) << false;
        // Question marks, controls below 32, 127 and the range 128 to 159 count as odd, as does
        // the replacement character. 160, letters beyond ASCII, blanks and tilde pass.
        QTest::newRow("question mark") << "a?b" << true;
        QTest::newRow("tab") << "a\tb" << true;
        QTest::newRow("unit separator (31)") << QString(QChar(31)) << true;
        QTest::newRow("delete (127)") << QString(QChar(127)) << true;
        QTest::newRow("C1 control (133)") << QString(QChar(133)) << true;
        QTest::newRow("last C1 control (159)") << QString(QChar(159)) << true;
        QTest::newRow("replacement character") << QString::fromUtf8("x\xEF\xBF\xBD") << true;
    }
    void oddCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, odd);
        QCOMPARE(HasOddCharacters(text), odd);
    }

    void fileTests_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("existingFile");
        // -1 stands for a path whose value cannot be read, where AttributeValue throws Failure.
        QTest::addColumn<int>("attributes");  // -1: cannot be read
        // The rows show how values add up. Read-only rows are one above their writable forms, dot
        // names add 2, folders give 16 where files give 32, and links add 1024 to what their
        // target gives. For example, a dot link to a file gives 1024 + 32 + 2 = 1058.
        QTest::newRow("file") << "f.webp" << "f.webp" << true << 32;
        QTest::newRow("read-only file") << "f.webp :0444" << "f.webp" << true << 33;
        QTest::newRow("writable dot file") << ".f.webp" << ".f.webp" << true << 34;
        QTest::newRow("read-only dot file") << ".f.webp :0400" << ".f.webp" << true << 35;
        QTest::newRow("folder") << "d/" << "d" << false << 16;
        // A trailing separator on a folder path gives the same value as the bare path.
        QTest::newRow("folder with separator") << "d/" << "d/" << false << 16;
        QTest::newRow("dot folder") << ".d/" << ".d" << false << 18;
        QTest::newRow("read-only folder") << "d/ :0555" << "d" << false << 17;
        // IsExistingFile follows links: a link to a file counts, while links to a folder, a device
        // or nowhere do not.
        QTest::newRow("link to a file") << "l -> target.webp" << "l" << true << 1056;
        QTest::newRow("dot link to a file") << ".l -> target.webp" << ".l" << true << 1058;
        QTest::newRow("link to a folder") << "l -> targetdir" << "l" << false << 1040;
        QTest::newRow("link that leads nowhere") << "l -> missing" << "l" << false << 1024;
        QTest::newRow("link to a device") << "l -> /dev/null" << "l" << false << 1024;
        // FIFOs and sockets are neither file nor folder, so they give 0 and are not existing
        // files.
        QTest::newRow("FIFO") << "p |fifo" << "p" << false << 0;
        QTest::newRow("socket") << "s |socket" << "s" << false << 0;
        QTest::newRow("missing") << "f.webp" << "g.webp" << false << -1;
    }
    void fileTests()
    {
        QFETCH(QString, entry);
        QFETCH(QString, path);
        QFETCH(bool, existingFile);
        QFETCH(int, attributes);
        Sandbox sandbox;
        // target.webp and targetdir/ are made in every row so the link rows have something to
        // point at.
        MakeTree(sandbox.root(), {"target.webp", "targetdir/", entry});
        // A failed QVERIFY inside MakeTree leaves only MakeTree, so the test stops here.
        if (QTest::currentTestFailed())
            return;
        const QString full = sandbox.path(path);
        QCOMPARE(IsExistingFile(full), existingFile);
        if (attributes < 0)
            QVERIFY_THROWS_EXCEPTION(Failure, AttributeValue(full));
        else
            QCOMPARE(AttributeValue(full), attributes);
    }

    void rootIsAFolderThatAlwaysPasses()
    {
        QCOMPARE(AttributeValue("/") & Attribute::Directory, Attribute::Directory);
        QVERIFY(IsRootFolder("/"));
        QVERIFY(!IsRootFolder("/tmp"));
        QVERIFY(FolderPasses("/"));
    }

    // The extension as users type it.
    void extensionOfTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("extension");
        // ScanExtension trims blanks and tabs, strips a leading "*." or ".", and keeps case and
        // inner blanks. It maps the every-file forms to * and gives an empty string when nothing
        // is left. For example, "\t *.WEBP  " trims to "*.WEBP" and gives WEBP.
        QTest::newRow("bare") << "webp" << "webp";
        QTest::newRow("a wildcard pattern") << "*.webp" << "webp";
        QTest::newRow("a leading dot") << ".webp" << "webp";
        QTest::newRow("blanks around") << " webp " << "webp";
        QTest::newRow("a tab and blanks around a pattern") << "\t *.WEBP  " << "WEBP";
        QTest::newRow("every file") << "*" << "*";
        QTest::newRow("every file as a pattern") << "*.*" << "*";
        QTest::newRow("every file after a dot") << ".*" << "*";
        QTest::newRow("two parts") << "*.tar.gz" << "tar.gz";
        QTest::newRow("only blanks: nothing") << "   " << "";
        QTest::newRow("only a pattern's start: nothing") << "*." << "";
        QTest::newRow("a blank inside stays") << "my ext" << "my ext";
    }
    void extensionOfTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, extension);
        QCOMPARE(ScanExtension(typed), extension);
        // Each is the bare extension already.
        QCOMPARE(ScanExtension(extension), extension);
    }

    void patternOfTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("every file") << "*" << "*.*";
        QTest::newRow("extension") << "txt" << "*.txt";
        QTest::newRow("default") << "mobi" << "*.mobi";
        // PatternFor maps * to *.* and otherwise puts "*." before the text as given, without
        // trimming.
        QTest::newRow("as typed, blanks kept") << " webp" << "*. webp";
    }
    void patternOfTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pattern);
        QCOMPARE(PatternFor(typed), pattern);
    }

    // One real folder listed with each pattern: matching, hidden files, folders, order.
    void listsMatchingFiles_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("names");
        // *.* also lists names without a dot, such as README and webp, exactly as * does. The
        // subfolder, the link to it and the FIFO never appear, while the link to a file does.
        // Names come in a case-blind order, for example B.WebP between a.wxbp and c.WEBP.txt.
        const QStringList every{".hidden.webp", "a.wbp", "a.webp", "a.wxbp", "B.WebP", "c.WEBP.txt",
                                "link.webp", "notes.txt", "README", "webp", "x.tar.gz", "y.gz",
                                "~$lock.webp"};
        QTest::newRow("*") << "*" << every;
        QTest::newRow("*.*") << "*.*" << every;
        // Matching ignores case, includes dot and ~$ names, and looks at the end of the name, so
        // c.WEBP.txt does not match *.webp.
        const QStringList webp{".hidden.webp", "a.webp", "B.WebP", "link.webp", "~$lock.webp"};
        QTest::newRow("WEBP") << "*.WEBP" << webp;
        QTest::newRow("webp") << "*.webp" << webp;
        QTest::newRow("txt") << "*.txt" << QStringList{"c.WEBP.txt", "notes.txt"};
        QTest::newRow("dotted text") << "*.tar.gz" << QStringList{"x.tar.gz"};
        // *.gz matches on the last extension and so takes both x.tar.gz and y.gz.
        QTest::newRow("last part only") << "*.gz" << QStringList{"x.tar.gz", "y.gz"};
        // ? stands for exactly one character, so a.wxbp matches and a.wbp does not.
        QTest::newRow("question mark") << "*.w?bp"
                                       << QStringList{".hidden.webp", "a.webp", "a.wxbp", "B.WebP",
                                                      "link.webp", "~$lock.webp"};
        QTest::newRow("nothing") << "*.mobi" << QStringList{};
        // Brackets are plain characters rather than a character class, so *.[ab] matches nothing
        // here.
        QTest::newRow("brackets are plain") << "*.[ab]" << QStringList{};
    }
    void listsMatchingFiles()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, names);
        Sandbox sandbox;
        MakeTree(sandbox.root(),
                 {"F/webp", "F/a.webp", "F/B.WebP", "F/c.WEBP.txt", "F/notes.txt", "F/README",
                  "F/.hidden.webp", "F/x.tar.gz", "F/y.gz", "F/a.wxbp", "F/a.wbp", "F/~$lock.webp",
                  "F/sub.webp/", "F/dir.txt -> sub.webp", "F/link.webp -> a.webp",
                  "F/pipe.webp |fifo"});
        QCOMPARE(ListFilesInFolder(sandbox.path("F"), pattern), names);
    }

    void listingAMissingFolderGivesNothing()
    {
        Sandbox sandbox;
        // A missing folder lists as empty without throwing, unlike GatherSubFolders.
        QCOMPARE(ListFilesInFolder(sandbox.path("missing"), "*.*"), QStringList());
    }

    // The whole walk of the folder scan and the drop over a real tree.
    void walksATree_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("pattern");
        // folders is the gathered list, rows holds the files found by FilesOfTree, and unlistable
        // holds the names UnlistableNames shows, unlistableFolders of which are folders.
        QTest::addColumn<QStringList>("folders");  // gathered, in order
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("unlistable");
        QTest::addColumn<int>("unlistableFolders");

        // Gathering goes breadth first, one whole level before the next. R/A/A1 therefore comes
        // after R/B, and its file after d.webp.
        QTest::newRow("breadth first, deeper levels last")
            << QStringList{"R/a.webp", "R/A/b.webp", "R/A/A1/c.webp", "R/B/d.webp"} << "R" << "*.webp"
            << QStringList{"R", "R/A", "R/B", "R/A/A1"}
            << QStringList{"R/a.webp", "R/A/b.webp", "R/B/d.webp", "R/A/A1/c.webp"} << QStringList{} << 0;
        // Levels span parents: A1, A2 and B1 all come before the third-level X.
        QTest::newRow("levels across parents")
            << QStringList{"R/A/A1/X/x.webp", "R/A/A2/", "R/B/B1/"} << "R" << "*.*"
            << QStringList{"R", "R/A", "R/B", "R/A/A1", "R/A/A2", "R/B/B1", "R/A/A1/X"}
            << QStringList{"R/A/A1/X/x.webp"} << QStringList{} << 0;
        // The chosen folder keeps its trailing separator as given, and its children are joined
        // without doubling it.
        QTest::newRow("trailing separator on the chosen folder")
            << QStringList{"R/a.webp", "R/A/b.webp"} << "R/" << "*.webp"
            << QStringList{"R/", "R/A"} << QStringList{"R/a.webp", "R/A/b.webp"} << QStringList{} << 0;
        QTest::newRow("every extension, no dotless names lost")
            << QStringList{"R/README", "R/a.webp", "R/n.txt"} << "R" << "*.*"
            << QStringList{"R"} << QStringList{"R/a.webp", "R/n.txt", "R/README"} << QStringList{} << 0;
        // The walk drops the writable .w.webp and ~$notes.webp. It keeps the read-only .ro.webp,
        // the dot link and the file inside the dot folder .git.
        QTest::newRow("hidden files, ~ names and value 34")
            << QStringList{"R/a.webp", "R/.w.webp", "R/.ro.webp :0444", "R/~$notes.webp",
                           "R/.lnk.webp -> a.webp", "R/.git/g.webp"}
            << "R" << "*.webp" << QStringList{"R", "R/.git"}
            << QStringList{"R/.lnk.webp", "R/.ro.webp", "R/a.webp", "R/.git/g.webp"} << QStringList{} << 0;
        // Folders whose names hold odd characters are not entered, and they are not counted as
        // unlistable. A file with ? in its name is still found.
        QTest::newRow("odd-character folders")
            << QStringList{"R/ok dir/1.webp", QString::fromUtf8("R/café/2.webp"), "R/bad?dir/3.webp",
                           "R/tab\tdir/4.webp", "R/del\\x7Fdir/5.webp", "R/c1\\xC2\\x85dir/6.webp",
                           "R/fffd\\xEF\\xBF\\xBDdir/7.webp", "R/q?.webp"}
            << "R" << "*.webp" << QStringList{"R", QString::fromUtf8("R/café"), "R/ok dir"}
            << QStringList{"R/q?.webp", QString::fromUtf8("R/café/2.webp"), "R/ok dir/1.webp"}
            << QStringList{} << 0;
        // Self and parent links, B linking to the already gathered A, and the x/y pair pointing at
        // each other add no folder and never loop.
        QTest::newRow("link loop")
            << QStringList{"R/A/b.webp", "R/A/loop -> ..", "R/A/self -> .", "R/B -> A", "R/x -> y",
                           "R/y -> x"}
            << "R" << "*" << QStringList{"R", "R/A"} << QStringList{"R/A/b.webp"} << QStringList{} << 0;
        QTest::newRow("link to an ancestor")
            << QStringList{"R/A/B/c.webp", "R/A/B/up -> ../.."} << "R" << "*.webp"
            << QStringList{"R", "R/A", "R/A/B"} << QStringList{"R/A/B/c.webp"} << QStringList{} << 0;
        // A folder outside the tree that two links reach is gathered once, under the link name met
        // first (out, before out2).
        QTest::newRow("link to a folder outside, entered once")
            << QStringList{"Out/o.webp", "R/r.webp", "R/out -> ../Out", "R/out2 -> ../Out"} << "R"
            << "*.webp" << QStringList{"R", "R/out"} << QStringList{"R/r.webp", "R/out/o.webp"}
            << QStringList{} << 0;
        // Only files and links to files become rows. The FIFO, socket, device link and dangling
        // link are left out without failures.
        QTest::newRow("FIFO, socket, device and dangling link")
            << QStringList{"R/a.webp", "R/pipe.webp |fifo", "R/sock.webp |socket",
                           "R/null.webp -> /dev/null", "R/gone.webp -> nowhere"}
            << "R" << "*.webp" << QStringList{"R"} << QStringList{"R/a.webp"} << QStringList{} << 0;
        // The non-UTF-8 folder and the matching non-UTF-8 file are counted rather than listed, and
        // the folder's contents are not walked. The .txt name, which does not match the pattern,
        // is not counted.
        QTest::newRow("names that are not UTF-8 are counted")
            << QStringList{"R/ok.webp", "R/caf\\xE9.webp", "R/n\\xE9.txt", "R/bad\\xFFdir/x.webp"}
            << "R" << "*.webp" << QStringList{"R"} << QStringList{"R/ok.webp"}
            << QStringList{"R/bad\\xFFdir", "R/caf\\xE9.webp"} << 1;
        // Within a folder, names sort with case ignored and _ placed after letters, and X.webp
        // comes before x.webp. All of a folder's files come before those of its subfolders.
        QTest::newRow("listing order, case ignored")
            << QStringList{"R/b.webp", "R/A.webp", "R/_c.webp", "R/a2.webp", "R/B1.webp", "R/x.webp",
                           "R/X.webp", "R/b/f.webp", "R/_sub/f.webp", "R/Asub/f.webp"}
            << "R" << "*.webp" << QStringList{"R", "R/Asub", "R/b", "R/_sub"}
            << QStringList{"R/A.webp", "R/a2.webp", "R/b.webp", "R/B1.webp", "R/X.webp", "R/x.webp",
                           "R/_c.webp", "R/Asub/f.webp", "R/b/f.webp", "R/_sub/f.webp"}
            << QStringList{} << 0;
    }
    void walksATree()
    {
        QFETCH(QStringList, tree);
        QFETCH(QString, folder);
        QFETCH(QString, pattern);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, unlistable);
        QFETCH(int, unlistableFolders);
        Sandbox sandbox;
        // The guard is declared after the sandbox, so it empties the tree on every way out,
        // including early returns from failed checks, before the sandbox goes away.
        const auto clear = qScopeGuard([&] { ClearTree(sandbox.root().toUtf8()); });
        MakeTree(sandbox.root(), tree);
        if (QTest::currentTestFailed())
            return;
        const QString chosen = sandbox.path(folder);

        int yields = 0;
        // GatherSubFolders appends to the list it is given, with the chosen folder staying first.
        QStringList gathered{chosen};
        // The yield callback counts its calls and always continues. The call returns true when it
        // was not stopped.
        QVERIFY(GatherSubFolders(gathered, true, [&] { ++yields; return true; }));
        QCOMPARE(Relative(sandbox.root(), gathered), folders);
        QVERIFY2(yields >= gathered.size(), "the gathering lets events run for every folder");

        UnlistableNames names;
        QStringList failures;
        // FilesOfTree both gathers and lists in one call, reporting failures and unlistable names
        // through the two pointers.
        const QStringList found = FilesOfTree(chosen, pattern, [] { return true; }, &names, &failures);
        QCOMPARE(failures, QStringList());
        QCOMPARE(Relative(sandbox.root(), found), rows);
        QCOMPARE(Relative(sandbox.root(), names.shown()), unlistable);
        QCOMPARE(names.folders(), unlistableFolders);
        // The shown names are split between folders and files, so files is the rest after the
        // folders.
        QCOMPARE(names.files(), int(unlistable.size()) - unlistableFolders);
    }

    // Permissions mean nothing to root, who runs CI: an unprivileged child walks the tree.
    void walksAsAnUnprivilegedUser_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("rows");
        // A folder without rights is left out along with everything below it, while its siblings
        // still appear.
        QTest::newRow("unreadable subfolder dropped with everything below")
            << QStringList{"R/a.webp", "R/Locked/b.webp", "R/Locked/Deep/c.webp", "R/Open/d.webp",
                           "R/Locked/ :0000"}
            << QStringList{"R/a.webp", "R/Open/d.webp"};
        // 0111 allows search but not listing, and 0444 in the next row allows listing but not
        // search. In both cases the folder's files are left out.
        QTest::newRow("subfolder that can be searched but not listed")
            << QStringList{"R/a.webp", "R/X/b.webp", "R/X/ :0111"} << QStringList{"R/a.webp"};
        QTest::newRow("subfolder that can be listed but not searched")
            << QStringList{"R/a.webp", "R/L/b.webp", "R/L/Sub/c.webp", "R/L/ :0444"}
            << QStringList{"R/a.webp"};
        QTest::newRow("unreadable file") << QStringList{"R/a.webp", "R/secret.webp :0000"}
                                         << QStringList{"R/a.webp"};
        // When the chosen folder itself cannot be read, nothing is found and no failure line may
        // be printed.
        QTest::newRow("unreadable chosen folder") << QStringList{"R/a.webp", "R/ :0000"}
                                                  << QStringList{};
        QTest::newRow("read-only dot file added, writable one not")
            << QStringList{"R/.ro.webp :0444", "R/.w.webp"} << QStringList{"R/.ro.webp"};
        // The walk must get past a FIFO that no one writes to. The 60000 ms limit on the child
        // turns a hang into a failure.
        QTest::newRow("FIFO never blocks the walk")
            << QStringList{"R/pipe.webp |fifo", "R/z.webp"} << QStringList{"R/z.webp"};
    }
    void walksAsAnUnprivilegedUser()
    {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, rows);
        Sandbox sandbox;
        const auto clear = qScopeGuard([&] { ClearTree(sandbox.root().toUtf8()); });
        MakeTree(sandbox.root(), tree);
        if (QTest::currentTestFailed())
            return;
        // Without root, the tests' own user already owns the tree and its modes already apply.
        if (::geteuid() == 0) {
            // The tree belongs to the user the child becomes; modes stay as made.
            QVERIFY(::lchown(sandbox.root().toUtf8().constData(), Nobody, Nobody) == 0);
            // lchown changes links rather than their targets, and the iterator includes hidden and
            // system entries, so FIFOs and sockets are handed over too.
            QDirIterator it(sandbox.root(), QDir::AllEntries | QDir::Hidden | QDir::System
                                                | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext())
                QVERIFY(::lchown(it.next().toUtf8().constData(), Nobody, Nobody) == 0);
        }
        // This reruns this same executable with the marker, so main sends it to
        // WalkAsUnprivilegedUser.
        const TestSupport::RunResult result = TestSupport::run(
            QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(WalkAsNobody), sandbox.path("R"), "*.webp"}, {}, 60000);
        QVERIFY2(result.finished && result.exitCode == 0, qPrintable(TestSupport::describe(result)));
        QStringList found;
        // Lines that are neither row nor failure lines are ignored, and any failure line fails the
        // row.
        for (const QByteArray &line : result.out.split('\n')) {
            QVERIFY2(!line.startsWith("failure "), line.constData());
            if (line.startsWith("row "))
                found << QString::fromUtf8(line.mid(4));
        }
        QCOMPARE(Relative(sandbox.root(), found), rows);
    }

    void gatheringTheRootJoinsWithOneSeparator()
    {
        QStringList folders{"/"};
        // The real root is gathered with an empty yield callback. Its children must never start
        // with "//".
        QVERIFY(GatherSubFolders(folders, false, {}));
        QCOMPARE(folders.first(), QStringLiteral("/"));
        // The check needs /tmp and /usr to exist on the machine running the tests.
        QVERIFY2(folders.contains("/tmp") && folders.contains("/usr"), qPrintable(folders.join(' ')));
        for (const QString &folder : std::as_const(folders))
            QVERIFY2(!folder.startsWith("//"), qPrintable(folder));
    }

    void gatheringAMissingFolderFails()
    {
        Sandbox sandbox;
        QStringList folders{sandbox.path("missing")};
        // A missing start folder throws Failure and leaves the list as it was given.
        QVERIFY_THROWS_EXCEPTION(Failure, GatherSubFolders(folders, true, {}));
        QCOMPARE(folders, QStringList{sandbox.path("missing")});

        // The drop goes on without a trap: the failure is handed back, nothing is found.
        QStringList failures;
        // With no UnlistableNames, FilesOfTree reports the same problem as a single failure naming
        // the path instead of throwing.
        QCOMPARE(FilesOfTree(sandbox.path("missing"), "*.*", {}, nullptr, &failures), QStringList());
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(sandbox.path("missing")), qPrintable(failures.first()));
    }

    void stopsWhenAskedTo()
    {
        Sandbox sandbox;
        MakeTree(sandbox.root(), {"R/a.webp", "R/A/b.webp", "R/A/A1/c.webp"});
        int yields = 0;
        // The callback returns true twice and false on the third call, so gathering stops at its
        // third yield and returns false.
        const auto stopAtThird = [&] { return ++yields < 3; };
        QStringList folders{sandbox.path("R")};
        QVERIFY(!GatherSubFolders(folders, true, stopAtThird));
        QCOMPARE(yields, 3);
        yields = 0;
        // The walk stops the same way and returns no rows even though files exist.
        QCOMPARE(FilesOfTree(sandbox.path("R"), "*.*", stopAtThird), QStringList());
    }

    void unlistableMessage_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("folders");
        QTest::addColumn<QString>("message");
        // No names give an empty message. The wording switches between singular and plural, and
        // folders come after files with "(with everything in it)".
        QTest::newRow("none") << 0 << 0 << QString();
        QTest::newRow("one file") << 1 << 0
            << "1 file was not added because its name is not valid UTF-8 text:\n"
               "/p/f0-\\xE9\\x01.webp\n\nRename it with a valid UTF-8 name to add it.";
        QTest::newRow("one folder") << 0 << 1
            << "1 folder (with everything in it) was not added because its name is not valid UTF-8 "
               "text:\n/p/d0-\\xFF\n\nRename it with a valid UTF-8 name to add it.";
        QTest::newRow("files and a folder") << 2 << 1
            << "2 files and 1 folder (with everything in it) were not added because their names are "
               "not valid UTF-8 text:\n/p/f0-\\xE9\\x01.webp\n/p/f1-\\xE9\\x01.webp\n/p/d0-\\xFF\n\n"
               "Rename them with valid UTF-8 names to add them.";
    }
    void unlistableMessage()
    {
        QFETCH(int, files);
        QFETCH(int, folders);
        QFETCH(QString, message);
        UnlistableNames names;
        for (int i = 0; i < files; ++i)
            names.addFile("/p", "f" + QByteArray::number(i) + "-\xE9\x01.webp");
        for (int i = 0; i < folders; ++i)
            names.addFolder("/p", "d" + QByteArray::number(i) + "-\xFF");
        QCOMPARE(names.message(), message);
    }

    void unlistableMessageShowsTheFirstFew()
    {
        UnlistableNames names;
        // With twelve names, the message lists the first ten after its heading and sums up the
        // remaining two.
        for (int i = 0; i < 12; ++i)
            names.addFile(QString::fromUtf8("/pïcs"), "\xFE" + QByteArray::number(i));
        const QStringList lines = names.message().split('\n');
        QCOMPARE(lines.first(), "12 files were not added because their names are not valid UTF-8 text:");
        QCOMPARE(lines.at(1), QString::fromUtf8("/pïcs/\\xFE0"));
        QCOMPARE(lines.at(10), QString::fromUtf8("/pïcs/\\xFE9"));
        QCOMPARE(lines.at(11), "... and 2 more.");
    }

    void validUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("shown");
        // IsValidUtf8 rejects overlong forms, surrogates, values above U+10FFFF and cut sequences.
        // ShownBytes keeps valid text but writes control characters, and each byte it cannot show
        // as text, as \x with two uppercase hex digits.
        QTest::newRow("ASCII") << QByteArray("a.webp") << true << "a.webp";
        QTest::newRow("two, three and four bytes") << QByteArray("\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80")
                                                   << true << QString::fromUtf8("é日😀");
        QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9") << false << "caf\\xE9";
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false << "\\xC0\\xAF";
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << false << "\\xE0\\x80\\xAF";
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << "\\xED\\xA0\\x80";
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false
                                         << "\\xF4\\x90\\x80\\x80";
        QTest::newRow("cut short") << QByteArray("a\xE6\x97") << false << "a\\xE6\\x97";
        QTest::newRow("control characters escaped") << QByteArray("a\nb\x7F\xC2\x85") << true
                                                    << "a\\x0Ab\\x7F\\xC2\\x85";
    }
    void validUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(QString, shown);
        QCOMPARE(IsValidUtf8(bytes), valid);
        QCOMPARE(ShownBytes(bytes), shown);
    }
};

int main(int argc, char **argv)
{
    // This is checked before QCoreApplication or QTest see the arguments, so the child never runs
    // the suite. argc must be exactly 4: program, marker, folder and pattern.
    if (argc == 4 && std::strcmp(argv[1], WalkAsNobody) == 0)
        return WalkAsUnprivilegedUser(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    TestFileList test;
    // The hand-written main replaces QTEST_MAIN so it can dispatch the child, and this macro does
    // the source-path setup that QTEST_MAIN would do.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_filelist.moc"

// "Add All WebP File(s) In Folder" in the window, on real folder trees: its prompts, the busy
// state around the scan, the rows it appends, the names it cannot add, a failure of the
// gathering, and the application quitting in the middle of it. (The walk's own rules are
// tested with the file list's functions.)
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "TestSupport.h"
#include "WindowFixture.h"
#include "app/window/QtDialogs.h"
#include "report/ErrorReport.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

const QString Prompt = QStringLiteral(
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc files, etc.)");

// Builds a tree under root: "A/" a folder, "A/b.webp" a file, "A/l -> ../.." a symbolic link,
// "A/p |fifo" a FIFO; " :0444" after an entry gives it that mode.
void makeTree(const QString &root, const QStringList &entries)
{
    for (QString entry : entries) {
        mode_t mode = 0;
        if (const qsizetype at = entry.indexOf(QLatin1String(" :")); at >= 0) {
            mode = entry.mid(at + 2).toUInt(nullptr, 8);
            entry.truncate(at);
        }
        QString target;
        if (const qsizetype arrow = entry.indexOf(QLatin1String(" -> ")); arrow >= 0) {
            target = entry.mid(arrow + 4);
            entry.truncate(arrow);
        }
        const bool fifo = entry.endsWith(QLatin1String(" |fifo"));
        if (fifo)
            entry.chop(6);
        const QString path = root + QLatin1Char('/') + entry;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        bool made;
        if (!target.isEmpty())
            made = ::symlink(target.toUtf8().constData(), path.toUtf8().constData()) == 0;
        else if (fifo)
            made = ::mkfifo(path.toUtf8().constData(), 0644) == 0;
        else if (entry.endsWith(QLatin1Char('/')))
            made = QDir().mkpath(path);
        else
            made = writeFile(path, "x");
        QVERIFY2(made, qPrintable(entry));
        if (mode)
            QVERIFY2(::chmod(path.toUtf8().constData(), mode) == 0, qPrintable(entry));
    }
}

QStringList under(const QString &root, const QStringList &relative)
{
    QStringList paths;
    for (const QString &r : relative)
        paths << root + QLatin1Char('/') + r;
    return paths;
}

// The window's pointer each time it is applied, and at any moment asked for.
class PointerLog : public QObject
{
public:
    explicit PointerLog(MainWindow &window) : m_window(window) { window.installEventFilter(this); }
    QList<Pointer> changes;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::CursorChange)
            changes << m_window.pointer();
        return false;
    }

private:
    MainWindow &m_window;
};

// Runs at the next turn of the event loop: during a scan, inside its gathering.
template <typename F>
void duringTheGathering(QObject *context, F f)
{
    QMetaObject::invokeMethod(context, f, Qt::QueuedConnection);
}

int quittingChild(WindowFixture &fixture, MainWindow &window);

// A scan asked for: its folders are gathered on a thread of their own. True once it has ended.
bool scanEnded(const MainWindow &window)
{
    return waitUntil([&] { return window.pointer() != Pointer::Hourglass; }, 60000);
}

}  // namespace

class TestFolderScan : public QObject
{
    Q_OBJECT
private slots:
    void promptsAndCancel_data();
    void promptsAndCancel();
    void scan_data();
    void scan();
    void scanningTwice();
    void namesThatAreNotUtf8();
    void gatheringFailure();
    void quittingEndsTheGathering_data();
    void quittingEndsTheGathering();
};

void TestFolderScan::promptsAndCancel_data()
{
    QTest::addColumn<std::optional<QString>>("extension");  // nothing: Cancel
    QTest::addColumn<bool>("chooseFolder");  // the folder is asked for (and cancelled)
    QTest::newRow("Cancel in the input box") << std::optional<QString>() << false;
    QTest::newRow("an empty answer") << std::optional<QString>(QString()) << false;
    QTest::newRow("blanks only") << std::optional<QString>(QStringLiteral("  ")) << false;
    QTest::newRow("a pattern's start only") << std::optional<QString>(QStringLiteral("*.")) << false;
    QTest::newRow("Cancel in the folder chooser") << std::optional<QString>(QStringLiteral("webp")) << true;
}

void TestFolderScan::promptsAndCancel()
{
    QFETCH(std::optional<QString>, extension);
    QFETCH(bool, chooseFolder);
    Sandbox sandbox;
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    controls(window).Text1->setText(sandbox.root());
    window.appendRow(QStringLiteral("/pictures/a.webp"));
    fixture.dialogs.inputAnswers.enqueue(extension);
    PointerLog pointer(window);

    QTest::mouseClick(controls(window).PushButton4, Qt::LeftButton);
    QVERIFY(scanEnded(window));

    QCOMPARE(fixture.dialogs.shown.size(), chooseFolder ? 2 : 1);
    const ScriptedDialogs::Shown &input = fixture.dialogs.shown.first();
    QCOMPARE(input.kind, ScriptedDialogs::Kind::Input);
    QCOMPARE(input.text, Prompt);
    QCOMPARE(QtDialogs::displayText(input.text),
             QStringLiteral("Enter file extension to load:\n\n(* for all files, txt for all txt files, doc for all "
                            "doc files, etc.)"));
    QCOMPARE(input.title, QStringLiteral("Tessaline"));
    // The button scans for WebP files: that is what is offered.
    QCOMPARE(input.defaultText, QStringLiteral("webp"));
    if (chooseFolder) {
        const ScriptedDialogs::Shown &chooser = fixture.dialogs.shown.at(1);
        QCOMPARE(chooser.kind, ScriptedDialogs::Kind::ChooseFolder);
        QCOMPARE(chooser.title, QStringLiteral("Please select folder:"));
    }
    QCOMPARE(window.rows(), QStringList{QStringLiteral("/pictures/a.webp")});
    // Never busy, not for a moment.
    QCOMPARE(pointer.changes, QList<Pointer>());
    QCOMPARE(window.pointer(), Pointer::Default);
}

void TestFolderScan::scan_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("chosen");  // relative to the tree's root ("" is the root itself)
    QTest::addColumn<QStringList>("rows");  // relative to the tree's root
    QTest::addColumn<QString>("said");      // the message after the scan, "{root}" for the chosen folder
    const QStringList order{"a.webp", "A/b.webp", "A/A1/c.webp", "B/d.webp"};
    const QStringList byLevel{"a.webp", "A/b.webp", "B/d.webp", "A/A1/c.webp"};
    QTest::newRow("level by level") << order << "webp" << "" << byLevel << "";
    QTest::newRow("a subfolder chosen") << order << "webp" << "A" << QStringList{"A/b.webp", "A/A1/c.webp"} << "";
    QTest::newRow("a chosen folder ending in '/'") << order << "webp" << "A/" << QStringList{"A/b.webp", "A/A1/c.webp"}
                                                   << "";
    QTest::newRow("WEBP matches every spelling")
        << QStringList{"a.webp", "b.WEBP", "c.WebP", "d.png", "ewebp"} << "WEBP" << ""
        << QStringList{"a.webp", "b.WEBP", "c.WebP"} << "";
    QTest::newRow("mobi") << QStringList{"book.mobi", "a.webp"} << "mobi" << "" << QStringList{"book.mobi"} << "";
    // As users type an extension.
    QTest::newRow("typed as *.webp") << order << "*.webp" << "" << byLevel << "";
    QTest::newRow("typed as .webp") << order << ".webp" << "" << byLevel << "";
    QTest::newRow("typed with blanks around") << order << " webp " << "" << byLevel << "";
    QTest::newRow("typed as *.*") << QStringList{"a.webp", "README", "A/b.png"} << "*.*" << ""
                                  << QStringList{"a.webp", "README", "A/b.png"} << "";
    QTest::newRow("* takes every file")
        << QStringList{"a.webp", "notes.txt", "README", "~$notes.webp", ".hidden.webp", ".kept.webp :0444", "A/b.png",
                       "A/.also/c.webp"}
        << "*" << ""
        << QStringList{".kept.webp", "a.webp", "notes.txt", "README", "A/b.png", "A/.also/c.webp"} << "";
    QTest::newRow("a dotted extension") << QStringList{"x.tar.gz", "y.gz", "z.tar"} << "tar.gz" << ""
                                        << QStringList{"x.tar.gz"} << "";
    // A scan that adds nothing says so, naming what it looked for and where.
    QTest::newRow("nothing matches")
        << QStringList{"a.webp"} << "txt" << "" << QStringList{}
        << "No files with the extension \"txt\" were found in \"{root}\" or in the folders in it.";
    QTest::newRow("nothing matches *.mobi")
        << QStringList{"a.webp", "A/b.webp"} << " *.mobi" << "A" << QStringList{}
        << "No files with the extension \"mobi\" were found in \"{root}/A\" or in the folders in it.";
    QTest::newRow("an empty folder") << QStringList{"E/"} << "*" << "E" << QStringList{}
                                     << "No files were found in \"{root}/E\" or in the folders in it.";
    QTest::newRow("only files left out") << QStringList{"~$lock.webp", "p.webp |fifo"} << "webp" << ""
                                         << QStringList{}
                                         << "No files with the extension \"webp\" were found in \"{root}\" or in the "
                                            "folders in it.";
    QTest::newRow("folders with odd characters passed over")
        << QStringList{"a.webp", "what?/b.webp", "tab\there/c.webp", "plain/d.webp"} << "webp" << ""
        << QStringList{"a.webp", "plain/d.webp"} << "";
    QTest::newRow("a link to an ancestor and a link loop")
        << QStringList{"a.webp", "A/b.webp", "A/up -> ..", "A/self -> self"} << "webp" << ""
        << QStringList{"a.webp", "A/b.webp"} << "";
    QTest::newRow("a FIFO is no file") << QStringList{"a.webp", "p.webp |fifo"} << "webp" << "" << QStringList{"a.webp"}
                                       << "";
}

void TestFolderScan::scan()
{
    QFETCH(QStringList, tree);
    QFETCH(QString, extension);
    QFETCH(QString, chosen);
    QFETCH(QStringList, rows);
    QFETCH(QString, said);
    Sandbox sandbox;
    const QString root = sandbox.mkdir(QStringLiteral("tree"));
    makeTree(root, tree);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    window.appendRow(QStringLiteral("/earlier.webp"));
    fixture.dialogs.inputAnswers.enqueue(extension);
    fixture.dialogs.folderAnswers.enqueue(chosen.isEmpty() ? root : root + QLatin1Char('/') + chosen);
    PointerLog pointer(window);
    std::optional<Pointer> meanwhile;
    int rowsMeanwhile = -1;
    duringTheGathering(&window, [&] {
        meanwhile = window.pointer();
        rowsMeanwhile = window.rowCount();
    });

    QTest::mouseClick(controls(window).PushButton4, Qt::LeftButton);
    QVERIFY(scanEnded(window));

    QCOMPARE(window.rows(), QStringList{QStringLiteral("/earlier.webp")} + under(root, rows));
    // The window was live and busy during the gathering, and no row was added yet.
    QCOMPARE(meanwhile, std::optional<Pointer>(Pointer::Hourglass));
    QCOMPARE(rowsMeanwhile, 1);
    QCOMPARE(pointer.changes, (QList<Pointer>{Pointer::Hourglass, Pointer::Default}));
    QVERIFY(fixture.reports().isEmpty());
    QCOMPARE(fixture.messages(), said.isEmpty() ? QStringList{} : QStringList{QString(said).replace(
                                                                      QStringLiteral("{root}"), root)});
    if (!said.isEmpty())
        QCOMPARE(fixture.dialogs.shown.last().title, QStringLiteral("Tessaline"));
}

void TestFolderScan::scanningTwice()
{
    Sandbox sandbox;
    const QString root = sandbox.mkdir(QStringLiteral("tree"));
    makeTree(root, {QStringLiteral("a.webp"), QStringLiteral("A/b.webp")});
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    for (int i = 0; i < 2; ++i) {
        fixture.dialogs.inputAnswers.enqueue(QStringLiteral("webp"));
        fixture.dialogs.folderAnswers.enqueue(root);
        QTest::mouseClick(controls(window).PushButton4, Qt::LeftButton);
        QVERIFY(scanEnded(window));
    }
    const QStringList once = under(root, {QStringLiteral("a.webp"), QStringLiteral("A/b.webp")});
    QCOMPARE(window.rows(), once + once);
    QVERIFY(fixture.reports().isEmpty());
}

// A file or folder name that is not UTF-8 cannot be a row: the user is told after the scan.
void TestFolderScan::namesThatAreNotUtf8()
{
    Sandbox sandbox;
    const QString root = sandbox.mkdir(QStringLiteral("tree"));
    makeTree(root, {QStringLiteral("a.webp"), QStringLiteral("B/b.webp")});
    const QByteArray base = QFile::encodeName(root);
    const QByteArray badFile = base + "/caf\xe9.webp", badFolder = base + "/B/d\xfc" "r", inside = badFolder + "/c.webp";
    const auto cleanUp = qScopeGuard([&] {
        ::unlink(inside.constData());
        ::rmdir(badFolder.constData());
        ::unlink(badFile.constData());
    });
    QVERIFY(::mkdir(badFolder.constData(), 0755) == 0);
    for (const QByteArray &file : {badFile, inside}) {
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    fixture.dialogs.inputAnswers.enqueue(QStringLiteral("webp"));
    fixture.dialogs.folderAnswers.enqueue(root);
    PointerLog pointer(window);
    QTest::mouseClick(controls(window).PushButton4, Qt::LeftButton);
    QVERIFY(scanEnded(window));

    QCOMPARE(window.rows(), under(root, {QStringLiteral("a.webp"), QStringLiteral("B/b.webp")}));
    QCOMPARE(fixture.dialogs.shown.size(), 3);
    const ScriptedDialogs::Shown &message = fixture.dialogs.shown.last();
    QCOMPARE(message.kind, ScriptedDialogs::Kind::Message);
    QCOMPARE(message.title, QStringLiteral("Tessaline"));
    QCOMPARE(message.text,
             QStringLiteral("1 file and 1 folder (with everything in it) were not added because their names are not "
                            "valid UTF-8 text:\n%1/B/d\\xFCr\n%1/caf\\xE9.webp\n\nRename them with valid UTF-8 names "
                            "to add them.")
                 .arg(root));
    QCOMPARE(pointer.changes, (QList<Pointer>{Pointer::Hourglass, Pointer::Default}));
    QVERIFY(fixture.reports().isEmpty());
}

// The chosen folder goes away before it is gathered: reported at 116, and the scan ends with
// the folders it had, the window no longer busy.
void TestFolderScan::gatheringFailure()
{
    Sandbox sandbox;
    const QString root = sandbox.mkdir(QStringLiteral("tree"));
    makeTree(root, {QStringLiteral("a.webp"), QStringLiteral("A/b.webp")});
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    fixture.dialogs.inputAnswers.enqueue(QStringLiteral("webp"));
    fixture.dialogs.folderAnswers.enqueue(root);
    PointerLog pointer(window);
    // Gone before its gathering begins, which is on a thread of its own.
    QVERIFY(QDir(root).removeRecursively());

    controls(window).PushButton4->click();
    QVERIFY(scanEnded(window));

    QCOMPARE(fixture.reports(),
             QStringList{ErrorReport::text(
                 QStringLiteral("Cannot read the attributes of \"%1\": No such file or directory.").arg(root),
                 QString::fromLatin1(Locations::PushButton4_Click), 116)});
    QCOMPARE(window.rows(), QStringList());
    QCOMPARE(pointer.changes, (QList<Pointer>{Pointer::Hourglass, Pointer::Default}));
}

void TestFolderScan::quittingEndsTheGathering_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the window closed") << "close";
    QTest::newRow("the application quitting") << "quit";
    // Ends the event loops but closes no window.
    QTest::newRow("the application's exit") << "exit";
}

// After the application quits, every later local event loop returns at once: so the scan runs
// in a child process of its own.
void TestFolderScan::quittingEndsTheGathering()
{
    QFETCH(QString, how);
    Sandbox sandbox;
    const QString root = sandbox.mkdir(QStringLiteral("tree"));
    QStringList tree;
    for (int i = 0; i < 20; ++i)
        tree << QStringLiteral("F%1/G/p.webp").arg(i);
    makeTree(root, tree);
    const RunResult child = runWindowChild(how.toUtf8(), {{"CHILD_FOLDER", QFile::encodeName(root)}}, 60000);
    const QString output = QString::fromLocal8Bit(child.out);
    QVERIFY2(child.finished && child.exitCode == 0, qPrintable(describe(child) + output));
    // The gathering stopped at once: no row, no report, and the pointer set back.
    QCOMPARE(output, QStringLiteral("rows 0, reports 0, messages 0, pointer default\nevent loop ended\n"));
}

namespace {

int quittingChild(WindowFixture &fixture, MainWindow &window)
{
    const QString how = windowChildMode();
    window.show();
    fixture.dialogs.inputAnswers.enqueue(QStringLiteral("webp"));
    fixture.dialogs.folderAnswers.enqueue(qEnvironmentVariable("CHILD_FOLDER"));
    QTimer::singleShot(0, &window, [&] {
        duringTheGathering(&window, [&] {
            if (how == QLatin1String("close"))
                window.close();
            else if (how == QLatin1String("quit"))
                QCoreApplication::quit();
            else
                QCoreApplication::exit(0);
        });
        controls(window).PushButton4->click();
    });
    const int code = QApplication::exec();
    std::printf("rows %d, reports %d, messages %d, pointer %s\n", window.rowCount(), int(fixture.reports().size()),
                int(fixture.messages().size()), window.pointer() == Pointer::Default ? "default" : "busy");
    std::printf("event loop ended\n");
    return code;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (!windowChildMode().isEmpty())
        return windowChildMain(quittingChild);
    QApplication app(argc, argv);
    TestFolderScan test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_folderscan.moc"

// Dragging over the main window's list on the offscreen platform: files and folders dropped as
// file URLs become rows, and a row dragged with the mouse exchanges places with the rows it
// passes. Real folders, real widgets, synthesized drop and mouse events.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "TestSupport.h"
#include "WindowFixture.h"
#include "app/window/ListDrag.h"

#include <QScopeGuard>

#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// Makes the entries under root: "A/" a folder, "A/b.webp" a file, "<entry> :0444" with that mode.
void makeTree(const QString &root, const QStringList &entries)
{
    // A suffix " :NNN" is read as an octal mode and removed. For example "R/.kept.webp :0444"
    // gives mode 0444 and the entry "R/.kept.webp".
    for (QString entry : entries) {
        mode_t mode = 0;
        if (entry.contains(QLatin1String(" :"))) {
            mode = mode_t(entry.section(QLatin1String(" :"), 1).toUInt(nullptr, 8));
            entry = entry.section(QLatin1String(" :"), 0, 0);
        }
        // The path as bytes from escapedBytes, used for every POSIX call here, so entries such as
        // "\\xFF.webp" in the rows below can name files whose names are not UTF-8.
        const QByteArray path = escapedBytes(root + QLatin1Char('/') + entry);
        // Creates each parent folder in turn. The search starts at index 1 so a leading slash
        // never yields an empty name. For root/R/A/b.webp the loop makes root, root/R and
        // root/R/A. mkdir failing on a folder that exists is ignored.
        for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
            ::mkdir(path.left(slash).constData(), 0755);
        // A trailing slash makes only a folder. Any other entry becomes a file holding the four
        // bytes "RIFF".
        if (!entry.endsWith(QLatin1Char('/'))) {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY2(fd >= 0, path.constData());
            QVERIFY(::write(fd, "RIFF", 4) == 4);
            ::close(fd);
        }
        // The mode is applied after the file is written, so a read-only mode such as 0444 does not
        // stop the write. Zero keeps the mode from creation.
        if (mode)
            QVERIFY(::chmod(path.constData(), mode) == 0);
    }
}

// Empties a tree with the POSIX calls: Qt's removal leaves names that are not UTF-8 behind.
void clearTree(const QString &root)
{
    ::nftw(QFile::encodeName(root).constData(),
           [](const char *path, const struct stat *, int, FTW *) { return ::remove(path) == 0 ? 0 : 0; }, 16,
           FTW_DEPTH | FTW_PHYS);
}

// Replaces every "{root}" in each text with the sandbox folder, for both dragged items and
// expected rows.
QStringList withRoot(const QStringList &texts, const QString &root)
{
    QStringList out;
    for (const QString &text : texts)
        out << QString(text).replace(QLatin1String("{root}"), root);
    return out;
}

// The drag data as another program hands it over: "path:REL" is a local file URL of root/REL
// (its bytes percent-encoded), "text:T" plain text, anything else a URL as written.
QMimeData *dragData(const QStringList &items, const QString &root)
{
    // The caller owns the result; the tests keep it in a unique_ptr for as long as the events use
    // it.
    auto *data = new QMimeData;
    QByteArray uriList;
    for (const QString &item : items) {
        if (item.startsWith(QLatin1String("text:"))) {
            data->setText(item.mid(5));
        } else if (item.startsWith(QLatin1String("path:"))) {
            // Every byte except '/' is percent-encoded, so blanks, quotes, '#' and bytes that are
            // not UTF-8 all reach the window inside one file URL. Each line ends with CR LF, as
            // text/uri-list lines do.
            uriList += "file://" + escapedBytes(root + QLatin1Char('/') + item.mid(5)).toPercentEncoding("/") + "\r\n";
        } else {
            uriList += item.toUtf8() + "\r\n";
        }
    }
    // With only text items no URL list is set at all, which is how "text only" offers no files.
    if (!uriList.isEmpty())
        data->setData(QStringLiteral("text/uri-list"), uriList);
    return data;
}

// Rows are numbered from 1 in these tests, so row 1 is topLevelItem(0).
QPoint rowCentre(QTreeWidget *list, int row)
{
    return list->visualItemRect(list->topLevelItem(row - 1)).center();
}

// Below the last row, where no row is.
QPoint belowRows(QTreeWidget *list)
{
    // A point 8 pixels under the last row's bottom edge. It needs at least one row and room below
    // it in the viewport.
    const QRect last = list->visualItemRect(list->topLevelItem(list->topLevelItemCount() - 1));
    return QPoint(last.center().x(), last.bottom() + 8);
}

void moveOver(QWidget *surface, QPoint at, Qt::MouseButtons buttons)
{
    // A move with the given buttons held and no button changing, as the moves of a drag are.
    QMouseEvent move(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
}

int currentRow(QTreeWidget *list)
{
    // 0 when there is no current item, otherwise its row counted from 1.
    return list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) + 1 : 0;
}

QList<int> selectedRows(QTreeWidget *list)
{
    QList<int> rows;
    for (QTreeWidgetItem *item : list->selectedItems())
        rows << list->indexOfTopLevelItem(item) + 1;
    return rows;
}

QString dragIconOfTheBuild()
{
    // The drag.ico that the build puts in the program's folder.
    return QFileInfo(tessalinePath()).absolutePath() + QStringLiteral("/drag.ico");
}

// Runs a function once, as the drop's deferred handling (a queued call to the list's drag part)
// is about to begin.
class DropHandlingWatch final : public QObject
{
public:
    // Filters events for the whole application, so it sees the queued call posted to any ListDrag
    // object.
    explicit DropHandlingWatch(std::function<void()> then) : m_then(std::move(then))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The first QMetaCall event delivered to a ListDrag runs the function. std::exchange
        // clears m_then first, so it runs only once. Returning false lets every event through
        // unchanged.
        if (m_then && event->type() == QEvent::MetaCall && qobject_cast<ListDrag *>(watched))
            std::exchange(m_then, nullptr)();
        return false;
    }

private:
    std::function<void()> m_then;
};

// A drag entering the list and dropped at once; true when the drop was taken.
bool dropOn(QWidget *surface, QMimeData *data)
{
    // Enter and drop both happen at the centre and offer only a copy. The drop's own acceptance is
    // returned.
    QDragEnterEvent enter(surface->rect().center(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &enter);
    QDropEvent drop(surface->rect().center(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &drop);
    return drop.isAccepted();
}

// The child's part of closingEndsTheGathering: drops a folder and a file on the window, closes
// it (or quits) while the folder is gathered, and prints what the window holds afterwards.
int closingChild(WindowFixture &fixture, MainWindow &window)
{
    // "close" or "quit", as set by the parent case.
    const QString how = windowChildMode();
    window.show();
    const std::unique_ptr<QMimeData> data(
        dragData({QStringLiteral("path:R"), QStringLiteral("path:x.webp")}, qEnvironmentVariable("CHILD_FOLDER")));
    // As the drop's queued handling begins, a zero timer is started. It fires inside the gathering
    // that follows and then closes the window or quits the application.
    DropHandlingWatch watch([&] {
        QTimer::singleShot(0, &window, [&] {
            if (how == QLatin1String("close"))
                window.close();
            else
                QCoreApplication::quit();
        });
    });
    // The drop is sent from inside the event loop, once exec has started, so the quit or close has
    // a loop to end.
    QTimer::singleShot(0, &window, [&] { dropOn(controls(window).ListView1->viewport(), data.get()); });
    const int code = QApplication::exec();
    // Printed after exec has returned. The parent expects no rows, no messages and no drop left
    // pending.
    std::printf("rows %d, messages %d, pending %d\n", window.rowCount(), int(fixture.messages().size()),
                int(window.dropPending()));
    return code;
}

}  // namespace

class TestMainWindowDrag : public QObject
{
    Q_OBJECT

private slots:
    void drops_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("dragged");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("message");

        // Besides plain files, the tree holds a name starting "~$", a hidden file, a read-only
        // hidden file, subfolders two levels deep and an upper-case extension.
        const QStringList treeR{"R/a.webp", "R/notes.txt", "R/~$lock.webp", "R/.hidden.webp", "R/.kept.webp :0444",
                                "R/A/b.webp", "R/A/A1/c.webp", "R/B/d.webp", "R/B/e.WEBP"};
        // Expected rows for R. The "~$" file and the writable hidden file are left out, but the
        // read-only hidden file, the .txt file and the upper-case extension are kept. R's own
        // files come first, then those one folder down, then those two down, each level in name
        // order.
        const QStringList filesOfR{"{root}/R/.kept.webp", "{root}/R/a.webp", "{root}/R/notes.txt",
                                   "{root}/R/A/b.webp", "{root}/R/B/d.webp", "{root}/R/B/e.WEBP",
                                   "{root}/R/A/A1/c.webp"};
        QTest::newRow("a file") << QStringList{"a.webp"} << QStringList{"path:a.webp"} << false << true
                                << QStringList{"{root}/a.webp"} << QString();
        QTest::newRow("a text file") << QStringList{"notes.txt"} << QStringList{"path:notes.txt"} << false << true
                                     << QStringList{"{root}/notes.txt"} << QString();
        QTest::newRow("a name with blanks, quotes and letters beyond ASCII")
            << QStringList{"it's \"a\" café #1.webp"} << QStringList{"path:it's \"a\" café #1.webp"} << false << true
            << QStringList{"{root}/it's \"a\" café #1.webp"} << QString();
        // A dropped path that does not exist is added just as it was dropped.
        QTest::newRow("a path that is not there, unchanged") << QStringList{} << QStringList{"path:gone.webp"}
                                                             << false << true << QStringList{"{root}/gone.webp"}
                                                             << QString();
        QTest::newRow("a folder tree") << treeR << QStringList{"path:R"} << false << true << filesOfR << QString();
        QTest::newRow("two folders") << QStringList{"R/a.webp", "R/A/b.webp", "S/c.webp", "S/C/d.webp"}
                                     << QStringList{"path:S", "path:R"} << false << true
                                     << QStringList{"{root}/S/c.webp", "{root}/S/C/d.webp", "{root}/R/a.webp",
                                                    "{root}/R/A/b.webp"}
                                     << QString();
        QTest::newRow("file, folder, file")
            << QStringList{"x.webp", "y.webp", "R/a.webp", "R/A/b.webp"}
            << QStringList{"path:x.webp", "path:R", "path:y.webp"} << false << true
            << QStringList{"{root}/x.webp", "{root}/R/a.webp", "{root}/R/A/b.webp", "{root}/y.webp"} << QString();
        // An empty folder adds no row and shows no message.
        QTest::newRow("an empty folder") << QStringList{"E/"} << QStringList{"path:E"} << false << true
                                         << QStringList{} << QString();
        // A drop made while a job runs is still taken, and the hourglass stays.
        QTest::newRow("a file while a job runs") << QStringList{"a.webp"} << QStringList{"path:a.webp"} << true
                                                 << true << QStringList{"{root}/a.webp"} << QString();
        QTest::newRow("a folder while a job runs") << treeR << QStringList{"path:R"} << true << true << filesOfR
                                                   << QString();
        // A file whose name is not UTF-8 is skipped. One message gives the count and lists each
        // skipped path on its own line.
        QTest::newRow("a file named in bytes that are not UTF-8")
            << QStringList{"a.webp", "\\xFF.webp"} << QStringList{"path:\\xFF.webp", "path:a.webp"} << false << true
            << QStringList{"{root}/a.webp"} << "1 file was not added because its name is not valid UTF-8 text:\n"
                                               "{root}/\\xFF.webp\n";
        QTest::newRow("a folder named in bytes that are not UTF-8")
            << QStringList{"a.webp", "\\xFE/b.webp"} << QStringList{"path:a.webp", "path:\\xFE"} << false << true
            << QStringList{"{root}/a.webp"}
            << "1 folder (with everything in it) was not added because its name is not valid UTF-8 text:\n"
               "{root}/\\xFE\n";
        // Inside a folder, skipped files and folders are counted apart. A skipped folder is left
        // out with everything in it.
        QTest::newRow("a folder holding names that are not UTF-8")
            << QStringList{"R/a.webp", "R/\\xC3(.webp", "R/\\xE9t\\xE9/b.webp"} << QStringList{"path:R"} << false
            << true << QStringList{"{root}/R/a.webp"}
            << "1 file and 1 folder (with everything in it) were not added because their names are not valid "
               "UTF-8 text:\n";
        // Plain text alone is refused even when it is a path. Only a URL list is taken.
        QTest::newRow("text only") << QStringList{"a.webp"} << QStringList{"text:{root}/a.webp"} << false << false
                                   << QStringList{} << QString();
        // A URL that is not a local file refuses the drop.
        QTest::newRow("a remote URL") << QStringList{} << QStringList{"https://example.com/a.webp"} << false
                                      << false << QStringList{} << QString();
        // A file URL naming localhost as its host counts as local.
        QTest::newRow("a file of this host by name") << QStringList{"a.webp"}
                                                     << QStringList{"file://localhost{root}/a.webp"} << false
                                                     << true << QStringList{"{root}/a.webp"} << QString();
        QTest::newRow("a file of another host") << QStringList{"a.webp"}
                                                << QStringList{"file://elsewhere.example{root}/a.webp"} << false
                                                << false << QStringList{} << QString();
        // One remote URL refuses the whole drop, the local file with it.
        QTest::newRow("local and remote together") << QStringList{"a.webp"}
                                                   << QStringList{"path:a.webp", "sftp://example.com/b.webp"}
                                                   << false << false << QStringList{} << QString();
    }

    // Each drop is answered at once and its paths are added after it has returned, in order.
    void drops()
    {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, dragged);
        QFETCH(bool, busy);
        QFETCH(bool, accepted);
        QFETCH(QStringList, expected);
        QFETCH(QString, message);
        Sandbox sandbox;
        const QString root = sandbox.mkdir(QStringLiteral("drop"));
        // Runs when the case ends, even after a failed check, so names that are not UTF-8 do not
        // stay behind in the sandbox.
        const auto clear = qScopeGuard([&] { clearTree(root); });
        makeTree(root, tree);
        WindowFixture fixture;
        MainWindow &window = fixture.open();
        // The hourglass pointer is how a running job is shown to the window here.
        if (busy)
            window.setPointer(Pointer::Hourglass);
        QWidget *surface = controls(window).ListView1->viewport();
        const QPoint at = surface->rect().center();
        const std::unique_ptr<QMimeData> data(dragData(withRoot(dragged, root), root));

        // Copy and move are both offered, and an accepted drag must choose copy.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        QDragMoveEvent over(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &over);
        QCOMPARE(over.isAccepted(), accepted);
        if (accepted) {
            QCOMPARE(enter.dropAction(), Qt::CopyAction);
            QCOMPARE(over.dropAction(), Qt::CopyAction);
        }

        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &drop);
        QCOMPARE(drop.isAccepted(), accepted);
        // Answered before anything is gathered: the dragging program is not kept waiting.
        QCOMPARE(window.rowCount(), 0);
        // Right after an accepted drop, its handling is still pending. A refused drop leaves
        // nothing pending.
        QCOMPARE(window.dropPending(), accepted);
        QVERIFY(waitUntil([&] { return !window.dropPending(); }));
        QCOMPARE(window.rows(), withRoot(expected, root));
        // Once the drop is handled the pointer is what it was before: the hourglass for a running
        // job, otherwise the default.
        QCOMPARE(window.pointer(), busy ? Pointer::Hourglass : Pointer::Default);

        const QStringList messages = fixture.messages();
        if (message.isEmpty()) {
            QCOMPARE(messages, QStringList());
        } else {
            QCOMPARE(messages.size(), 1);
            // Only the start is compared, because the message for a folder goes on listing the
            // names inside it.
            QVERIFY2(messages.first().startsWith(withRoot({message}, root).first()), qPrintable(messages.first()));
        }
        // Whatever the row, a drop produces no reports.
        QCOMPARE(fixture.reports(), QStringList());
    }

    // The action chosen for each offer: copy when offered, link when copy is not, and a drop that
    // offers only move is refused.
    void dropActions_data()
    {
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("expected");
        QTest::newRow("copy") << int(Qt::CopyAction) << int(Qt::CopyAction);
        QTest::newRow("copy or move") << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::CopyAction);
        QTest::newRow("link") << int(Qt::LinkAction) << int(Qt::LinkAction);
        QTest::newRow("move or link") << int(Qt::MoveAction | Qt::LinkAction) << int(Qt::LinkAction);
        // A move would tell the program the files came from to delete them.
        QTest::newRow("move only") << int(Qt::MoveAction) << int(Qt::IgnoreAction);
    }

    void dropActions()
    {
        QFETCH(int, offered);
        QFETCH(int, expected);
        Sandbox sandbox;
        const QString root = sandbox.mkdir(QStringLiteral("drop"));
        makeTree(root, {QStringLiteral("a.webp")});
        WindowFixture fixture;
        MainWindow &window = fixture.open();
        QWidget *surface = controls(window).ListView1->viewport();
        const std::unique_ptr<QMimeData> data(dragData({QStringLiteral("path:a.webp")}, root));
        const auto actions = Qt::DropActions(offered);

        QDragEnterEvent enter(surface->rect().center(), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &enter);
        // The drag is accepted exactly when some action is chosen. The chosen action is checked on
        // the drop.
        QCOMPARE(enter.isAccepted(), expected != Qt::IgnoreAction);
        QDropEvent drop(surface->rect().center(), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &drop);
        QCOMPARE(drop.isAccepted(), expected != Qt::IgnoreAction);
        if (expected != Qt::IgnoreAction)
            QCOMPARE(int(drop.dropAction()), expected);
        QVERIFY(waitUntil([&] { return !window.dropPending(); }));
        // A refused drop adds nothing. Otherwise the one file is added.
        QCOMPARE(window.rows(), expected == Qt::IgnoreAction ? QStringList() : QStringList{root + "/a.webp"});
    }

    // Drops on the list's header count as drops on the list; the rows come after those already there.
    void dropOnTheHeaderAppends()
    {
        Sandbox sandbox;
        const QString root = sandbox.mkdir(QStringLiteral("drop"));
        makeTree(root, {QStringLiteral("a.webp")});
        WindowFixture fixture;
        MainWindow &window = fixture.open();
        // A row is already there before the drop, so the test can tell appending from inserting.
        window.appendRow(QStringLiteral("/first.webp"));
        const std::unique_ptr<QMimeData> data(dragData({QStringLiteral("path:a.webp")}, root));
        // Both events go to the header's viewport, not the list's.
        QWidget *header = controls(window).ListView1->header()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header, &enter);
        QVERIFY(enter.isAccepted());
        // The drop goes where the drag was accepted.
        QDropEvent drop(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(waitUntil([&] { return !window.dropPending(); }));
        QCOMPARE(window.rows(), (QStringList{QStringLiteral("/first.webp"), root + "/a.webp"}));
    }

    // While a dropped folder is gathered the window stays live: a drop made meanwhile adds its
    // rows at once, and the folder's rows follow once its gathering is complete.
    void dropDuringAGathering()
    {
        Sandbox sandbox;
        const QString root = sandbox.mkdir(QStringLiteral("drop"));
        // Several subfolders give the folder's gathering more than one folder to walk, and x.webp
        // is a single file to drop meanwhile.
        makeTree(root, {QStringLiteral("R/a.webp"), QStringLiteral("R/A/b.webp"), QStringLiteral("R/B/c.webp"),
                        QStringLiteral("R/C/d.webp"), QStringLiteral("x.webp")});
        WindowFixture fixture;
        MainWindow &window = fixture.open();
        QWidget *surface = controls(window).ListView1->viewport();
        const std::unique_ptr<QMimeData> folder(dragData({QStringLiteral("path:R")}, root));
        const std::unique_ptr<QMimeData> file(dragData({QStringLiteral("path:x.webp")}, root));
        // The second drop comes from a timer started as the first drop's handling begins, so it
        // arrives while the folder is being gathered.
        int rowsBeforeSecond = -1;
        bool secondAccepted = false;
        // The timer is started as the folder's drop handling begins, so the file's drop is made
        // while the folder is being gathered.
        DropHandlingWatch watch([&] {
            QTimer::singleShot(0, &window, [&] {
                rowsBeforeSecond = window.rowCount();
                secondAccepted = dropOn(surface, file.get());
            });
        });
        QVERIFY(dropOn(surface, folder.get()));
        QVERIFY(waitUntil([&] { return !window.dropPending(); }));
        QVERIFY(secondAccepted);
        // When the second drop came, the folder had added nothing, because its rows come only once
        // it is fully gathered.
        QCOMPARE(rowsBeforeSecond, 0);
        // The file dropped second comes first, and the folder's rows follow in level order.
        QCOMPARE(window.rows(), (QStringList{root + "/x.webp", root + "/R/a.webp", root + "/R/A/b.webp",
                                             root + "/R/B/c.webp", root + "/R/C/d.webp"}));
    }

    void closingEndsTheGathering_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the window closed") << "close";
        QTest::newRow("the application quitting") << "quit";
    }

    // Closing the window while a dropped folder is gathered ends the drop at once: nothing more
    // is added, and the program ends. Once the application quits every later event loop returns
    // at once, so this runs in a child process of its own.
    void closingEndsTheGathering()
    {
        QFETCH(QString, how);
        Sandbox sandbox;
        const QString root = sandbox.mkdir(QStringLiteral("drop"));
        QStringList tree{QStringLiteral("x.webp")};
        // Twenty subfolders, each with a folder inside, give the gathering many folders to walk
        // while the close arrives.
        for (int i = 0; i < 20; ++i)
            tree << QStringLiteral("R/F%1/G/p.webp").arg(i);
        makeTree(root, tree);
        // The test binary runs again as a child in mode how, with the tree's root passed in
        // CHILD_FOLDER and 60 s allowed. Its main sends it to closingChild.
        const RunResult child = runWindowChild(how.toUtf8(), {{"CHILD_FOLDER", root.toUtf8()}}, 60000);
        QVERIFY2(child.finished && child.exitCode == 0, qPrintable(describe(child)));
        // Ending during the gathering leaves no rows, no messages and no drop pending, and the
        // child's event loop still returns 0.
        QCOMPARE(QString::fromLocal8Bit(child.out), QStringLiteral("rows 0, messages 0, pending 0\n"));
    }

    // Each script runs on rows A to E, numbered from 1. A row dragged over another row exchanges
    // places with it, and the dragged row stays current.
    void moves_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("script");
        const int left = int(Qt::LeftButton);
        // Steps: "press N" / "press below" (no row), "over N" / "over below", "release",
        // "remove N", "clear", "append T", "busy", "idle", and the checks "rows ...", "current N",
        // "armed" / "disarmed".
        QTest::newRow("slow drag") << left
                                   << QStringList{"press 2",     "current 2",   "over 2",      "rows A B C D E",
                                                  "over 3",      "rows A C B D E", "current 3", "over 4",
                                                  "rows A C D B E", "current 4", "release",     "disarmed"};
        // Jumping from row 1 to row 4 passes rows 2 and 3 too: A is exchanged with B, C and D in
        // turn, giving B C D A E.
        QTest::newRow("jump") << left << QStringList{"press 1", "over 4", "rows B C D A E", "current 4", "release"};
        // Moves that skip rows pass every row between, as a slow drag does.
        QTest::newRow("a fast drag to the bottom")
            << left << QStringList{"append F", "press 1", "over 3", "over 6", "rows B C D E F A", "current 6"};
        QTest::newRow("back up again") << left << QStringList{"press 4", "over 3", "over 2", "rows A D B C E",
                                                              "current 2", "over 3", "rows A B D C E", "current 3"};
        // Equal texts are never exchanged. A dragged from row 1 over row 3 passes B and then stops
        // beside the other A, so row 2 is current. Moving on to row 4 gives B C A A with row 4
        // current.
        QTest::newRow("equal texts never exchanged")
            << left << QStringList{"clear", "append A", "append B", "append A", "append C", "press 1", "over 3",
                                   "rows B A A C", "current 2", "over 4", "rows B C A A", "current 4"};
        // The right button drags just as the left does.
        QTest::newRow("any button") << int(Qt::RightButton) << QStringList{"press 2", "over 3", "rows A C B D E"};
        // After the release, moves with no button down exchange nothing and leave the drag
        // disarmed.
        QTest::newRow("nothing without a button down") << left
                                                       << QStringList{"press 2", "release", "over 4",
                                                                      "rows A B C D E", "disarmed"};
        // The empty part below the last row is the end of the list, reached fast or slowly; the
        // row stays selected when the button comes up there.
        QTest::newRow("fast into the empty part below the rows")
            << left << QStringList{"press 2", "over below", "rows A C D E B", "current 5", "armed",
                                   "release below", "rows A C D E B", "current 5", "over 3", "rows A C D E B"};
        QTest::newRow("slowly into the empty part below the rows")
            << left << QStringList{"press 3", "over 4", "over 5", "over below", "rows A B D E C", "current 5",
                                   "release below", "current 5"};
        QTest::newRow("from the last row into the empty part")
            << left << QStringList{"press 5", "over below", "rows A B C D E", "current 5", "release below",
                                   "current 5"};
        // Pressing where no row is does not pick a new row: after the release, B is still the
        // dragged row and moves from 2 to 4.
        QTest::newRow("the pressed row stays the dragged one after the release")
            << left << QStringList{"press 2", "release", "press below", "over 4", "rows A C D B E", "current 4"};
        // With no row pressed yet, a press below the rows arms the drag but nothing moves.
        QTest::newRow("no row pressed yet") << left << QStringList{"press below", "over 2", "over 4",
                                                                   "rows A B C D E", "armed"};
        // Removing the dragged row disarms the drag, so no later move changes the list.
        QTest::newRow("dragged row removed") << left << QStringList{"press 2", "remove 2", "over 3",
                                                                    "rows A C D E", "disarmed", "over 1",
                                                                    "rows A C D E"};
        QTest::newRow("list cleared and filled again")
            << left << QStringList{"press 2", "clear", "append A", "append B", "append C", "over 3", "rows A B C",
                                   "disarmed"};
        // While the hourglass shows, moves exchange nothing and the drag stays armed. Once idle,
        // the same move takes B from 2 to 4.
        QTest::newRow("busy: nothing exchanged, the drag goes on when idle")
            << left << QStringList{"press 2", "busy", "over 4", "rows A B C D E", "current 2", "armed", "idle",
                                   "over 4", "rows A C D B E", "current 4"};
    }

    void moves()
    {
        QFETCH(int, button);
        QFETCH(QStringList, script);
        WindowFixture fixture;
        MainWindow &window = fixture.open();
        for (const char *text : {"A", "B", "C", "D", "E"})
            window.appendRow(QString::fromLatin1(text));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidget *list = controls(window).ListView1;
        QWidget *surface = list->viewport();
        const auto mouse = Qt::MouseButton(button);
        // The buttons held down, given with each synthesised move. Because "over" uses them, a
        // move after a release carries no button.
        Qt::MouseButtons held;
        const auto place = [&](const QString &where) {
            return where == QLatin1String("below") ? belowRows(list) : rowCentre(list, where.toInt());
        };
        for (const QString &step : std::as_const(script)) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString rest = step.section(QLatin1Char(' '), 1);
            if (verb == QLatin1String("press")) {
                QTest::mousePress(surface, mouse, {}, place(rest));
                held = mouse;
            } else if (verb == QLatin1String("release")) {
                // A bare "release" happens over row 1.
                QTest::mouseRelease(surface, mouse, {}, rest.isEmpty() ? rowCentre(list, 1) : place(rest));
                held = {};
            } else if (verb == QLatin1String("over")) {
                moveOver(surface, place(rest), held);
            } else if (verb == QLatin1String("remove")) {
                // The script counts rows from 1, while removeRow counts from 0.
                window.removeRow(rest.toInt() - 1);
            } else if (verb == QLatin1String("clear")) {
                window.clearRows();
            } else if (verb == QLatin1String("append")) {
                window.appendRow(rest);
            } else if (verb == QLatin1String("busy")) {
                window.setPointer(Pointer::Hourglass);
            } else if (verb == QLatin1String("idle")) {
                window.setPointer(Pointer::Default);
            } else if (verb == QLatin1String("rows")) {
                QVERIFY2(window.rows() == rest.split(QLatin1Char(' ')),
                         qPrintable(step + QStringLiteral(": ") + window.rows().join(QLatin1Char(' '))));
            } else if (verb == QLatin1String("current")) {
                QCOMPARE(currentRow(list), rest.toInt());
                QCOMPARE(selectedRows(list), QList<int>{rest.toInt()});
            } else if (verb == QLatin1String("armed") || verb == QLatin1String("disarmed")) {
                QVERIFY2(window.dragArmed() == (verb == QLatin1String("armed")), qPrintable(step));
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
        // Releases a button that a script left down, so the window is not left in a drag.
        if (held != Qt::NoButton)
            QTest::mouseRelease(surface, mouse, {}, rowCentre(list, 1));
        QCOMPARE(fixture.reports(), QStringList());
        QCOMPARE(fixture.messages(), QStringList());
    }

    // Where drag.ico comes from, whether a job runs, and the cursor shape expected while a row is
    // pressed. "drawn" is a 32 by 32 picture written here as a cursor file.
    void dragCursor_data()
    {
        QTest::addColumn<QString>("icon");  // "build": the program's own drag.ico; "none"; "garbage"; "folder"
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("shape");
        QTest::newRow("the program's drag.ico") << "build" << false << int(Qt::BitmapCursor);
        QTest::newRow("drawn here") << "drawn" << false << int(Qt::BitmapCursor);
        QTest::newRow("no drag.ico") << "none" << false << int(Qt::ArrowCursor);
        QTest::newRow("drag.ico that is no icon") << "garbage" << false << int(Qt::ArrowCursor);
        QTest::newRow("drag.ico that is a folder") << "folder" << false << int(Qt::ArrowCursor);
        QTest::newRow("busy: the hourglass stays") << "build" << true << int(Qt::WaitCursor);
    }

    // A pressed row shows the drag cursor over the list until the button comes up.
    void dragCursor()
    {
        QFETCH(QString, icon);
        QFETCH(bool, busy);
        QFETCH(int, shape);
        WindowFixture fixture;
        // The icon is put in the fixture's program folder before the window is opened, as the
        // build puts it next to the program.
        const QString iconPath = fixture.programFolder + QStringLiteral("/drag.ico");
        if (icon == QLatin1String("build"))
            QVERIFY(QFile::copy(dragIconOfTheBuild(), iconPath));
        else if (icon == QLatin1String("drawn"))
            QVERIFY(writeFile(iconPath, cursorFileBytes(makePicture(32, 32, 5, true), std::nullopt)));
        else if (icon == QLatin1String("garbage"))
            QVERIFY(writeFile(iconPath, QByteArray("not an icon at all")));
        else if (icon == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(iconPath));
        MainWindow &window = fixture.open();
        const WindowControls ui = controls(window);
        for (const char *text : {"A", "B", "C"})
            window.appendRow(QString::fromLatin1(text));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *surface = ui.ListView1->viewport();
        if (busy)
            window.setPointer(Pointer::Hourglass);
        // Before any press the list shows the arrow, or the hourglass while a job runs.
        const Qt::CursorShape before = busy ? Qt::WaitCursor : Qt::ArrowCursor;
        QCOMPARE(surface->cursor().shape(), before);

        QTest::mousePress(surface, Qt::LeftButton, {}, rowCentre(ui.ListView1, 2));
        QCOMPARE(int(surface->cursor().shape()), shape);
        if (shape == Qt::BitmapCursor) {
            const QImage shown = surface->cursor().pixmap().toImage();
            const QImage file = QImage(iconPath, "ico");
            // An empty result means the shown cursor's picture matches the drag.ico file.
            QCOMPARE(firstDifference(shown, file), QString());
        }
        moveOver(surface, rowCentre(ui.ListView1, 3), Qt::LeftButton);
        QCOMPARE(int(surface->cursor().shape()), shape);
        if (busy) {
            // Once the job ends, the drag cursor shows while the button is still down.
            window.setPointer(Pointer::Default);
            // With the button still down when the job ends, the drag cursor shows, or the arrow
            // when no usable icon exists. When the job starts again, the hourglass covers it once
            // more.
            QCOMPARE(surface->cursor().shape(), icon == QLatin1String("build") ? Qt::BitmapCursor : Qt::ArrowCursor);
            window.setPointer(Pointer::Hourglass);
            QCOMPARE(surface->cursor().shape(), Qt::WaitCursor);
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, rowCentre(ui.ListView1, 3));
        // Releasing the button brings back the cursor shown before the press.
        QCOMPARE(surface->cursor().shape(), before);
        QCOMPARE(fixture.reports(), QStringList());
    }

    // A job that starts while a row is dragged covers the drag cursor with the hourglass.
    void hourglassCoversTheDragCursor()
    {
        WindowFixture fixture;
        QVERIFY(QFile::copy(dragIconOfTheBuild(), fixture.programFolder + QStringLiteral("/drag.ico")));
        MainWindow &window = fixture.open();
        const WindowControls ui = controls(window);
        window.appendRow(QStringLiteral("A"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *surface = ui.ListView1->viewport();
        QTest::mousePress(surface, Qt::LeftButton, {}, rowCentre(ui.ListView1, 1));
        QCOMPARE(surface->cursor().shape(), Qt::BitmapCursor);
        window.setPointer(Pointer::Hourglass);
        QCOMPARE(surface->cursor().shape(), Qt::WaitCursor);
        window.setPointer(Pointer::Default);
        // When the job ends, the drag cursor returns because the button is still down. After the
        // release the arrow shows.
        QCOMPARE(surface->cursor().shape(), Qt::BitmapCursor);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, rowCentre(ui.ListView1, 1));
        QCOMPARE(surface->cursor().shape(), Qt::ArrowCursor);
    }

    // The thresholds are screen heights: 365 and below on the screen scrolls down, 304 and above
    // scrolls up, and 305 to 364 does not scroll. The list scrolls only when the pointer is at
    // such a height and the row reached is the last or first one wholly shown, in the direction of
    // the move.
    void scrolling_data()
    {
        QTest::addColumn<int>("screenY");
        QTest::addColumn<QString>("onto");  // the first or last row wholly shown, or the one partly shown below
        QTest::addColumn<int>("scrolled");  // -1 up, 0 not, 1 down
        QTest::newRow("low on the screen, down") << 365 << "last" << 1;
        QTest::newRow("very low, down") << 599 << "last" << 1;
        QTest::newRow("just above 365, down") << 364 << "last" << 0;
        QTest::newRow("305, down") << 305 << "last" << 0;
        // High on the screen while moving down onto the last whole row does not scroll, because
        // the row above it is already in view.
        QTest::newRow("high on the screen, down: the row above is in view") << 304 << "last" << 0;
        QTest::newRow("high on the screen, up") << 304 << "first" << -1;
        QTest::newRow("top of the screen, up") << 0 << "first" << -1;
        QTest::newRow("305, up") << 305 << "first" << 0;
        QTest::newRow("low on the screen, up: the row below is in view") << 365 << "first" << 0;
        // The list does not scroll by itself to the row that became current.
        QTest::newRow("between the thresholds, onto a row partly shown") << 330 << "partly" << 0;
        QTest::newRow("low on the screen, onto a row partly shown") << 400 << "partly" << 1;
    }

    // Each exchange scrolls by the pointer's height on the screen, not by where the list is.
    void scrolling()
    {
        QFETCH(int, screenY);
        QFETCH(QString, onto);
        QFETCH(int, scrolled);
        WindowFixture fixture;
        MainWindow &window = fixture.open();
        const auto name = [](int row) { return QStringLiteral("/pictures/%1.webp").arg(row, 2, 10, QLatin1Char('0')); };
        for (int row = 1; row <= 40; ++row)
            window.appendRow(name(row));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidget *list = controls(window).ListView1;
        QWidget *surface = list->viewport();
        // Row 20 is put at the top so rows lie hidden both above and below the viewport.
        list->scrollToItem(list->topLevelItem(19), QAbstractItemView::PositionAtTop);
        const auto rectOf = [&](int row) { return list->visualItemRect(list->topLevelItem(row - 1)); };
        QList<int> whole;
        for (int row = 1; row <= 40; ++row)
            if (surface->rect().contains(rectOf(row)))
                whole << row;
        QVERIFY(whole.size() >= 3);
        // By default the drag goes from the row above the last whole row onto that row. "first"
        // drags from the row below the first whole row onto it, and "partly" drags from the last
        // whole row onto the one cut off below it.
        int from = whole.last() - 1, target = whole.last();
        if (onto == QLatin1String("first")) {
            from = whole.first() + 1;
            target = whole.first();
        } else if (onto == QLatin1String("partly")) {
            from = whole.last();
            target = whole.last() + 1;
            // The "partly" rows need a row cut off at the bottom of the viewport.
            QVERIFY2(rectOf(target).intersects(surface->rect()), "no row is partly shown below the others");
        }

        // The real pointer, moved beside the window so that it reaches no widget.
        const QPoint pointer(2, screenY);
        // The real pointer is put at screen x 2 and the given height, outside the window's frame,
        // so only its height matters.
        QVERIFY(!window.frameGeometry().contains(pointer));
        QCursor::setPos(pointer);
        // On a platform that cannot place the pointer the case cannot be run, so it is skipped.
        if (QCursor::pos() != pointer)
            QSKIP("this platform does not move the pointer");
        QTest::mousePress(surface, Qt::LeftButton, {}, rowCentre(list, from));
        const int before = list->verticalScrollBar()->value();
        // The move goes to the visible part of the target's rectangle, so a row cut off below is
        // still hit inside the viewport.
        moveOver(surface, rectOf(target).intersected(surface->rect()).center(), Qt::LeftButton);
        // The exchange happened: the target row, counted from 0 in row(), now holds the dragged
        // row's name.
        QCOMPARE(window.row(target - 1), name(from));
        QCOMPARE(currentRow(list), target);
        const int after = list->verticalScrollBar()->value();
        // The scroll bar's change is reduced to -1, 0 or 1.
        QCOMPARE(after > before ? 1 : after < before ? -1 : 0, scrolled);
        if (scrolled != 0) {
            const int wanted = scrolled < 0 ? target - 1 : target + 1;
            // After a scroll, the next row in the same direction is wholly shown.
            QVERIFY(surface->rect().contains(rectOf(wanted)));
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, rowCentre(list, 1));
    }

    // The list scrolls by itself only outside a drag: after it, moving with the keyboard brings
    // the current row into view again.
    void keyboardScrollsAfterADrag()
    {
        WindowFixture fixture;
        MainWindow &window = fixture.open();
        for (int i = 1; i <= 40; ++i)
            window.appendRow(QStringLiteral("/pictures/%1.webp").arg(i));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidget *list = controls(window).ListView1;
        QWidget *surface = list->viewport();
        QTest::mousePress(surface, Qt::LeftButton, {}, rowCentre(list, 1));
        // A press and release on row 1 makes it current and ends the drag before the keys.
        QTest::mouseRelease(surface, Qt::LeftButton, {}, rowCentre(list, 1));
        QCOMPARE(currentRow(list), 1);
        // Thirty presses of Down move from row 1 to row 31.
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(currentRow(list), 31);
        // Row 31 (topLevelItem(30)) lies wholly inside the viewport, so the list scrolled to it.
        QVERIFY(surface->rect().contains(list->visualItemRect(list->topLevelItem(30))));
    }

    // The list adds, moves and shows rows but never edits one in place or drags one out.
    void listNeitherEditsNorDragsOut()
    {
        WindowFixture fixture;
        MainWindow &window = fixture.open();
        const WindowControls ui = controls(window);
        // No edit triggers and no dragging out, but drops are accepted and the list can scroll by
        // itself.
        QCOMPARE(ui.ListView1->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!ui.ListView1->dragEnabled());
        QVERIFY(ui.ListView1->viewport()->acceptDrops());
        QVERIFY(ui.ListView1->hasAutoScroll());
    }
};

int main(int argc, char *argv[])
{
    // In a child run, closingChild runs through windowChildMain before any application is created
    // here. Otherwise the test cases run.
    if (!windowChildMode().isEmpty())
        return windowChildMain(closingChild);
    QApplication app(argc, argv);
    TestMainWindowDrag test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_mainwindow_drag.moc"

// The window with many rows, driven through its own code on the offscreen platform, as a user
// would: opened with N files, "Move Up" and "Move Down" on the last row, a double-click removal,
// "Clear List", a drop of a folder of N files. Prints one line a step: "what: milliseconds".
//   windowrows [N]   (N default 10000)
#include "app/window/MainWindow.h"
#include "WindowBench.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <cstdio>
#include <functional>

namespace {

// findChild searches all descendants for a T with this object name and gives nullptr when none has
// it.
template <typename T>
T *named(QWidget &window, const char *name)
{
    return window.findChild<T *>(QString::fromLatin1(name));
}

// Makes the last row current and scrolls it into view, so its visualItemRect lies on the viewport;
// count >= 2 keeps the list non-empty at each call below.
void selectLast(QTreeWidget &list)
{
    QTreeWidgetItem *last = list.topLevelItem(list.topLevelItemCount() - 1);
    list.setCurrentItem(last);
    list.scrollToItem(last);
}

}  // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox;
    WindowBench::StartOffscreen(sandbox);
    QApplication app(argc, argv);
    // toInt gives 0 for text that is not a number, so a bad argument fails the check; two rows are
    // needed because Move Up is checked at index count - 2.
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    if (count < 2) {
        std::fprintf(stderr, "usage: windowrows [N]   (N >= 2)\n");
        return 2;
    }
    // The rows need not be pictures: the list takes any file.
    const QString folder = sandbox.path() + QStringLiteral("/pictures");
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 1; i <= count; ++i) {
        // Padded to five digits, 7 giving 00007.webp, so listing order equals creation order up to
        // 99999 files.
        files << folder + QStringLiteral("/%1.webp").arg(i, 5, 10, QLatin1Char('0'));
        QFile file(files.last());
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }

    WindowBench::SilentDialogs dialogs("windowrows", true);
    WindowSetup setup = WindowSetup::ForProgram();
    setup.programFolder = sandbox.path();
    setup.settingsPath = sandbox.path() + QStringLiteral("/config/Varnelle.ini");
    setup.random = [] { return 0.5; };
    // A pointer, so the window's construction falls inside the timed step, not before it.
    std::unique_ptr<MainWindow> window;
    QTreeWidget *list = nullptr;
    bool ok = true;
    // A negative result from Timed marks a failed step, and ok then stays false for the rest of
    // the run.
    ok &= WindowBench::Timed("open with the rows", [&] {
        window = std::make_unique<MainWindow>(&dialogs, setup);
        window->addStartFiles(files, {});
        window->show();
        list = named<QTreeWidget>(*window, "ListView1");
    }, [&] { return window->isVisible() && list->topLevelItemCount() == count; }) >= 0;
    // Checked after the timing, so the first step does not include the wait for exposure.
    if (!QTest::qWaitForWindowExposed(window.get()))
        std::fprintf(stderr, "windowrows: the window was not shown\n");

    auto *moveUp = named<QPushButton>(*window, "PushButton3");
    auto *moveDown = named<QPushButton>(*window, "PushButton5");
    auto *clear = named<QPushButton>(*window, "PushButton6");
    const QString last = files.last();
    selectLast(*list);
    // Index count - 2 is the second-to-last row: with 10000 rows, 9998 must hold the last path
    // once it has moved up one.
    ok &= WindowBench::Timed("Move Up on the last row", [&] { QTest::mouseClick(moveUp, Qt::LeftButton); },
                [&] { return list->topLevelItem(count - 2)->text(0) == last; }) >= 0;
    selectLast(*list);
    // The last row has nowhere lower to go, so the check is only that no row was lost.
    ok &= WindowBench::Timed("Move Down on the last row", [&] { QTest::mouseClick(moveDown, Qt::LeftButton); },
                [&] { return list->topLevelItemCount() == count; }) >= 0;
    selectLast(*list);
    // In viewport coordinates, with the row already scrolled into view by selectLast.
    const QRect row = list->visualItemRect(list->currentItem());
    ok &= WindowBench::Timed("double-click removal of the last row",
                [&] { QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center()); },
                [&] { return list->topLevelItemCount() == count - 1; }) >= 0;
    ok &= WindowBench::Timed("Clear List", [&] { QTest::mouseClick(clear, Qt::LeftButton); },
                [&] { return list->topLevelItemCount() == 0; }) >= 0;

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    // A drag enter then a drop, sent straight to the viewport's center; the folder holds exactly
    // the count files made above, so the step ends when the list is full again.
    ok &= WindowBench::Timed("drop of a folder of the files", [&] {
        QWidget *surface = list->viewport();
        QDragEnterEvent enter(surface->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &enter);
        QDropEvent drop(surface->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &drop);
    }, [&] { return list->topLevelItemCount() == count; }) >= 0;
    // Destroys the window while data, declared after it, still exists; otherwise data would be
    // destroyed first.
    window.reset();
    return ok ? 0 : 1;
}

// The file list's editing in the window: adding through the open-file dialog, removing by
// double-click and the Delete key, Move Up, Move Down and Clear List; and the real open-file
// dialog the program shows.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "TestSupport.h"
#include "WindowFixture.h"
#include "app/window/ArrowButton.h"
#include "app/window/ProgressBar.h"
#include "app/window/QtDialogs.h"
#include "report/ErrorReport.h"

using namespace TestSupport;

namespace {


// Replaces the list's rows with rows, in the given order; clearing first means no row left by the
// fixture or an earlier step comes before them.
void setRows(MainWindow &window, const QStringList &rows)
{
    window.clearRows();
    for (const QString &row : rows)
        window.appendRow(row);
}

// Selects row (counted from 1) as a click does; 0 selects none.
void selectRow(MainWindow &window, int row)
{
    // Clearing first is what makes row 0 leave nothing selected; without it, an earlier selection
    // would stay in place.
    controls(window).ListView1->clearSelection();
    if (row > 0)
        controls(window).ListView1->setCurrentItem(controls(window).ListView1->topLevelItem(row - 1));
}

// A shown, active window, so that focus can be seen.
MainWindow &shownWindow(WindowFixture &fixture)
{
    MainWindow &window = fixture.open();
    window.show();
    window.activateWindow();
    // A window that never becomes active only raises a warning, not a failure, so the focus checks
    // in the callers decide whether the test fails.
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the window did not become active");
    return window;
}

// Index counts from 0. The result is true only when the row's whole rectangle lies inside the
// viewport, so a row partly scrolled off counts as hidden. An index with no item gives an invalid
// rectangle and so also counts as hidden.
bool rowVisible(const MainWindow &window, int index)
{
    const QRect rect = controls(window).ListView1->visualItemRect(controls(window).ListView1->topLevelItem(index));
    return rect.isValid() && controls(window).ListView1->viewport()->rect().contains(rect);
}

// Index counts from 0. The point is in viewport coordinates, which is why callers send their
// clicks to the viewport and not to the list itself.
QPoint rowCentre(const MainWindow &window, int index)
{
    return controls(window).ListView1->visualItemRect(controls(window).ListView1->topLevelItem(index)).center();
}

// A double-click as the system delivers one: press, release, press, double-click, release.
void doubleClick(QWidget *widget, Qt::MouseButton button, QPoint at)
{
    // mouseDClick sends only the double-click event. The click before it selects whatever lies
    // under the point, as a real first click does, so a double-click below the rows deselects the
    // current row before the double-click arrives.
    QTest::mouseClick(widget, button, Qt::NoModifier, at);
    QTest::mousePress(widget, button, Qt::NoModifier, at);
    QTest::mouseDClick(widget, button, Qt::NoModifier, at);
    QTest::mouseRelease(widget, button, Qt::NoModifier, at);
}

// Splits "A B C" into {"A", "B", "C"}; SkipEmptyParts turns "" into an empty list, so the
// empty-list cases get no rows at all.
QStringList letters(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

// Each test slot with a _data partner runs once per newRow of that partner, with the values
// fetched by QFETCH in the order of its addColumn calls.
class TestListEditing : public QObject
{
    Q_OBJECT
private slots:
    void addByDialog_data();
    void addByDialog();
    void moveRows_data();
    void moveRows();
    void movedRowScrolledIntoView_data();
    void movedRowScrolledIntoView();
    void removeRow_data();
    void removeRow();
    void whileBusy_data();
    void whileBusy();
    void addAndClearDuringAJob();
    void openFileDialog_data();
    void openFileDialog();
};

void TestListEditing::addByDialog_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("answer");  // the dialog's paths; empty: cancelled
    // "@" stands for the sandbox folder of real files.
    QTest::newRow("one file") << QStringList{} << QStringList{"@/a.webp"};
    QTest::newRow("three, in the dialog's order")
        << QStringList{} << QStringList{"@/b.webp", "@/a.webp", "@/c.webp"};
    QTest::newRow("after the rows there are") << QStringList{"@/c.webp"} << QStringList{"@/a.webp", "@/b.webp"};
    // These paths have no "@", so they pass through unchanged and name files that the sandbox
    // never creates.
    QTest::newRow("in the root folder") << QStringList{} << QStringList{"/a.webp", "/b.webp"};
    QTest::newRow("cancelled") << QStringList{"@/a.webp"} << QStringList{};
    // Since the expectation is before + answer, a path already in the list must be appended a
    // second time rather than skipped.
    QTest::newRow("a duplicate") << QStringList{"@/a.webp"} << QStringList{"@/a.webp"};
    QTest::newRow("the same file twice at once") << QStringList{} << QStringList{"@/a.webp", "@/a.webp"};
    QTest::newRow("blanks, quotes, letters, dashes")
        << QStringList{} << QStringList{"@/my pictures/beach at noon.webp", "@/it's \"here\".webp",
                                        "@/Grüße ñ 写真.webp", "@/-rf.webp", "@/--help"};
    // Not tested for existence, type or extension.
    QTest::newRow("whatever the dialog gives")
        << QStringList{} << QStringList{"@/missing.webp", "@/notes.txt", "@/my pictures"};
}

// The sandbox creates every named file as a real 4×4 WebP picture; only missing.webp and the
// folder "my pictures" are not picture files.
void TestListEditing::addByDialog()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, answer);
    Sandbox sandbox;
    const QString folder = sandbox.mkdir(QStringLiteral("pictures"));
    sandbox.mkdir(QStringLiteral("pictures/my pictures"));
    for (const char *name : {"a.webp", "b.webp", "c.webp", "my pictures/beach at noon.webp", "it's \"here\".webp",
                             "Grüße ñ 写真.webp", "-rf.webp", "--help", "notes.txt"})
        writeWebp(makePicture(4, 4), folder + QLatin1Char('/') + QString::fromUtf8(name));
    // Takes the list by value, so the data row stays untouched; each "@" becomes the sandbox
    // folder, for example "@/a.webp" becomes folder + "/a.webp".
    const auto real = [&](QStringList paths) {
        for (QString &path : paths)
            path.replace(QStringLiteral("@"), folder);
        return paths;
    };
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    setRows(window, real(before));
    // The scripted dialog answers from this queue, so the answer must be queued before the click
    // that opens the dialog; an empty list plays the part of Cancel.
    fixture.dialogs.openFilesAnswers.enqueue(real(answer));

    QTest::mouseClick(controls(window).PushButton1, Qt::LeftButton);

    // Exactly one dialog must be shown per click, and it must be an open-files dialog.
    QCOMPARE(fixture.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown &dialog = fixture.dialogs.shown.first();
    QCOMPARE(dialog.kind, ScriptedDialogs::Kind::OpenFiles);
    QCOMPARE(dialog.title, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    QCOMPARE(dialog.filter, QStringLiteral("WebP (*.webp)"));
    // An empty start folder is expected, so the button passes no folder of its own.
    QCOMPARE(dialog.startFolder, QString());
    QCOMPARE(window.rows(), real(before) + real(answer));
}

void TestListEditing::moveRows_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("current");  // counted from 1; 0: none selected
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<QStringList>("reports");
    // For example, "A B C D" with row 3 (C) current moves up to give A C B D, and C stays current
    // at its new position 2.
    QTest::newRow("row 3 up") << "A B C D" << 3 << true << "A C B D" << 2 << QStringList{};
    QTest::newRow("row 2 down") << "A B C D" << 2 << false << "A C B D" << 3 << QStringList{};
    QTest::newRow("row 2 up") << "A B C D" << 2 << true << "B A C D" << 1 << QStringList{};
    QTest::newRow("row 3 down") << "A B C D" << 3 << false << "A B D C" << 4 << QStringList{};
    QTest::newRow("last row up") << "A B C D" << 4 << true << "A B D C" << 3 << QStringList{};
    QTest::newRow("first row down") << "A B C D" << 1 << false << "B A C D" << 2 << QStringList{};
    // Moving past either end leaves the order unchanged; only the focus moves to the list.
    QTest::newRow("first row up: only focus") << "A B C D" << 1 << true << "A B C D" << 1 << QStringList{};
    QTest::newRow("last row down: only focus") << "A B C D" << 4 << false << "A B C D" << 4 << QStringList{};
    QTest::newRow("one row up") << "A" << 1 << true << "A" << 1 << QStringList{};
    QTest::newRow("one row down") << "A" << 1 << false << "A" << 1 << QStringList{};
    // Swapping two equal texts leaves the list looking the same, yet the current row must still
    // follow the moved row to position 1.
    QTest::newRow("equal texts up") << "A A B" << 2 << true << "A A B" << 1 << QStringList{};
    QTest::newRow("empty list up") << "" << 0 << true << "" << 0 << QStringList{};
    QTest::newRow("empty list down") << "" << 0 << false << "" << 0 << QStringList{};
    // A harmless click is no fault: nothing is reported.
    QTest::newRow("no current row up: nothing, only focus") << "A B C D" << 0 << true << "A B C D" << 0 << QStringList{};
    // With nothing current, Down selects row 1 without moving it, while Up does nothing.
    QTest::newRow("no current row down: row 1 selected") << "A B C D" << 0 << false << "A B C D" << 1 << QStringList{};
    QTest::newRow("no current row of one down: row 1 selected") << "A" << 0 << false << "A" << 1 << QStringList{};
}

void TestListEditing::moveRows()
{
    QFETCH(QString, rows);
    QFETCH(int, current);
    QFETCH(bool, up);
    QFETCH(QString, after);
    QFETCH(int, currentAfter);
    QFETCH(QStringList, reports);
    WindowFixture fixture;
    MainWindow &window = shownWindow(fixture);
    const WindowControls ui = controls(window);
    setRows(window, letters(rows));
    selectRow(window, current);
    // Row index 1 is made current without being selected, so the test proves that a current index
    // alone does not count as a current row.
    if (current == 0 && window.rowCount() > 0) {
        // Focus gives the list a current index without selecting it: that is no current row.
        ui.ListView1->selectionModel()->setCurrentIndex(ui.ListView1->model()->index(1, 0),
                                                            QItemSelectionModel::NoUpdate);
        QVERIFY(ui.ListView1->selectedItems().isEmpty());
    }
    // Focus starts on a third control, so the final focus check shows where the click and the
    // operation left it.
    ui.PushButton8->setFocus();
    // PushButton3 moves up and PushButton5 moves down.
    QPushButton *button = up ? ui.PushButton3 : ui.PushButton5;

    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(window.rows(), letters(after));
    // currentRow() counts from 0, so adding 1 matches the data's numbering. The no-current-row
    // cases require -1 here even though the view holds a current index.
    QCOMPARE(window.currentRow() + 1, currentAfter);
    // A current row must also be the single selected row.
    QCOMPARE(ui.ListView1->selectedItems().size(), currentAfter ? 1 : 0);
    // Each expected report would come with one shown dialog; since every reports list here is
    // empty, no dialog may appear.
    QCOMPARE(fixture.reports(), reports);
    QCOMPARE(fixture.dialogs.shown.size(), reports.size());
    // The click focuses the button; but for an empty list, the operation gives the list the focus.
    QCOMPARE(window.focusWidget(), rows.isEmpty() ? static_cast<QWidget *>(button)
                                                  : static_cast<QWidget *>(ui.ListView1));
}

void TestListEditing::movedRowScrolledIntoView_data()
{
    // For example, with row 31 current, scrolling to row 50 pushes row 31 above the view; after
    // Move Up it sits at row 30, which must be back in view.
    QTest::addColumn<int>("current");  // counted from 1, of 60 rows
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("scrolledTo");  // the row scrolled to first, out of view
    QTest::newRow("up into the rows above the view") << 31 << true << 50;
    QTest::newRow("down into the rows below the view") << 30 << false << 1;
    QTest::newRow("down from above the view") << 5 << false << 60;
}

void TestListEditing::movedRowScrolledIntoView()
{
    QFETCH(int, current);
    QFETCH(bool, up);
    QFETCH(int, scrolledTo);
    WindowFixture fixture;
    MainWindow &window = shownWindow(fixture);
    const WindowControls ui = controls(window);
    QStringList rows;
    for (int i = 1; i <= 60; ++i)
        rows << QStringLiteral("/pictures/%1.webp").arg(i, 2, 10, QLatin1Char('0'));
    setRows(window, rows);
    selectRow(window, current);
    ui.ListView1->scrollToItem(ui.ListView1->topLevelItem(scrolledTo - 1));
    // This checks the precondition: the current row must start out of view, or the final
    // visibility check would prove nothing.
    QVERIFY(!rowVisible(window, current - 1));

    QTest::mouseClick(up ? ui.PushButton3 : ui.PushButton5, Qt::LeftButton);

    // moved is the row's new position, counted from 1; row() and rowVisible() take it counted from
    // 0.
    const int moved = up ? current - 1 : current + 1;
    QCOMPARE(window.row(moved - 1), rows.at(current - 1));
    QCOMPARE(window.currentRow() + 1, moved);
    QVERIFY(rowVisible(window, moved - 1));
    QVERIFY(fixture.reports().isEmpty());
}

void TestListEditing::removeRow_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("current");  // counted from 1; 0: none selected
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("after");
    // The current column is 0 here, yet row 2 is removed, because the double-click's own first
    // click makes row 2 current.
    QTest::newRow("double-click on row 2") << "A B C" << 0 << "double-click 2" << "A C";
    QTest::newRow("double-click on the last row") << "A B C" << 1 << "double-click 3" << "A B";
    // Its first click, on no row, leaves no row selected.
    QTest::newRow("double-click below the rows") << "A B C" << 1 << "double-click below" << "A B C";
    // Only the left button removes a row; a right double-click leaves the list unchanged.
    QTest::newRow("right double-click") << "A B C" << 2 << "right double-click 2" << "A B C";
    QTest::newRow("Delete") << "A B C" << 2 << "Delete" << "A C";
    QTest::newRow("Shift+Delete") << "A B C" << 1 << "Shift+Delete" << "B C";
    QTest::newRow("Ctrl+Delete") << "A B C" << 3 << "Ctrl+Delete" << "A B";
    QTest::newRow("Alt+Delete") << "A B C" << 2 << "Alt+Delete" << "A C";
    QTest::newRow("the only row") << "A" << 1 << "Delete" << "";
    // Only the row at the current position goes, not every row with the same text.
    QTest::newRow("a duplicate: only the current one") << "A B A" << 3 << "Delete" << "A B";
    QTest::newRow("Backspace ignored") << "A B C" << 2 << "Backspace" << "A B C";
    QTest::newRow("X ignored") << "A B C" << 2 << "X" << "A B C";
    QTest::newRow("Delete, none current") << "A B C" << 0 << "Delete" << "A B C";
    QTest::newRow("Delete, empty list") << "" << 0 << "Delete" << "";
    QTest::newRow("double-click, empty list") << "" << 0 << "double-click below" << "";
}

void TestListEditing::removeRow()
{
    QFETCH(QString, rows);
    QFETCH(int, current);
    QFETCH(QString, action);
    QFETCH(QString, after);
    WindowFixture fixture;
    MainWindow &window = shownWindow(fixture);
    const WindowControls ui = controls(window);
    setRows(window, letters(rows));
    selectRow(window, current);
    QWidget *viewport = ui.ListView1->viewport();
    if (action.contains(QLatin1String("double-click"))) {
        const Qt::MouseButton button = action.startsWith(QLatin1String("right")) ? Qt::RightButton : Qt::LeftButton;
        // The last word of the action is the target: a row number counted from 1, or "below".
        const QString where = action.section(QLatin1Char(' '), -1);
        // This point is 20 pixels in and 5 above the viewport's bottom edge, where three rows do
        // not reach and an empty list has no row at all.
        const QPoint at = where == QLatin1String("below") ? QPoint(20, viewport->height() - 5)
                                                          : rowCentre(window, where.toInt() - 1);
        doubleClick(viewport, button, at);
    } else {
        // With no '+', the whole action is the key; "Shift+Delete" gives "Delete", with the
        // modifier taken from its prefix below.
        const QString key = action.section(QLatin1Char('+'), -1);
        Qt::KeyboardModifiers modifiers;
        if (action.startsWith(QLatin1String("Shift")))
            modifiers = Qt::ShiftModifier;
        else if (action.startsWith(QLatin1String("Ctrl")))
            modifiers = Qt::ControlModifier;
        else if (action.startsWith(QLatin1String("Alt")))
            modifiers = Qt::AltModifier;
        // Any key other than Delete or Backspace becomes X, which stands for an ordinary letter.
        const Qt::Key code = key == QLatin1String("Delete")  ? Qt::Key_Delete
                           : key == QLatin1String("Backspace") ? Qt::Key_Backspace
                                                               : Qt::Key_X;
        // The list is given focus, as it would have when a user types into it.
        ui.ListView1->setFocus();
        QTest::keyClick(ui.ListView1, code, modifiers);
    }
    QCOMPARE(window.rows(), letters(after));
    // Removing never asks for confirmation, so no dialog may be shown.
    QVERIFY(fixture.dialogs.shown.isEmpty());
}

void TestListEditing::whileBusy_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("after");
    // Rows A B C D with row 3 current.
    QTest::newRow("Move Up refused") << "Move Up" << "A B C D";
    QTest::newRow("Move Down refused") << "Move Down" << "A B C D";
    QTest::newRow("Delete refused") << "Delete" << "A B C D";
    QTest::newRow("double-click refused") << "double-click" << "A B C D";
    QTest::newRow("Add still adds") << "Add" << "A B C D E";
    QTest::newRow("Clear still clears") << "Clear" << "";
}

void TestListEditing::whileBusy()
{
    QFETCH(QString, operation);
    QFETCH(QString, after);
    WindowFixture fixture;
    MainWindow &window = shownWindow(fixture);
    const WindowControls ui = controls(window);
    setRows(window, letters(QStringLiteral("A B C D")));
    selectRow(window, 3);
    // Only the Add case pops this answer; in the other cases it stays queued unused.
    fixture.dialogs.openFilesAnswers.enqueue({QStringLiteral("E")});
    // The hourglass pointer alone makes the window count as busy here; no job is running.
    window.setPointer(Pointer::Hourglass);

    if (operation == QLatin1String("Move Up"))
        QTest::mouseClick(ui.PushButton3, Qt::LeftButton);
    else if (operation == QLatin1String("Move Down"))
        QTest::mouseClick(ui.PushButton5, Qt::LeftButton);
    else if (operation == QLatin1String("Delete"))
        QTest::keyClick(ui.ListView1, Qt::Key_Delete);
    else if (operation == QLatin1String("double-click"))
        doubleClick(ui.ListView1->viewport(), Qt::LeftButton, rowCentre(window, 2));
    else if (operation == QLatin1String("Add"))
        QTest::mouseClick(ui.PushButton1, Qt::LeftButton);
    else
        QTest::mouseClick(ui.PushButton6, Qt::LeftButton);

    QCOMPARE(window.rows(), letters(after));
    QVERIFY(fixture.reports().isEmpty());
    // The handlers test the busy state; they never change it.
    QCOMPARE(window.pointer(), Pointer::Hourglass);
}

// While a job runs, Clear List and Add WebP File(s) change the list, moving and removing are
// refused, and the job joins the rows it started with.
void TestListEditing::addAndClearDuringAJob()
{
    Sandbox sandbox;
    const QString in = sandbox.mkdir(QStringLiteral("in"));
    const QString out = sandbox.mkdir(QStringLiteral("out"));
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    QStringList rows;
    // The three starting pictures are each 16×12; the third argument makes each one differ.
    for (int i = 0; i < 3; ++i) {
        rows << in + QStringLiteral("/p%1.webp").arg(i);
        writeWebp(makePicture(16, 12, i), rows.last());
    }
    setRows(window, rows);
    selectRow(window, 2);
    ui.Text1->setText(out);
    const QString added = in + QStringLiteral("/added.webp");
    // The added picture is 40×40, so its size would show in the output if the job had picked it
    // up.
    writeWebp(makePicture(40, 40, 9), added);
    // The Add made during the job answers with the new file and then the first original row again.
    fixture.dialogs.openFilesAnswers.enqueue({added, rows.first()});

    // The flag limits the edits to the first progress change seen while busy; later changes must
    // not repeat them.
    bool edited = false;
    QStringList seenWhileBusy;
    connect(static_cast<ProgressBar *>(ui.ProgressBar1), &ProgressBar::textChanged, &window, [&] {
        if (edited || window.pointer() != Pointer::Hourglass)
            return;
        edited = true;
        // As a user would, between two of the job's steps.
        QTimer::singleShot(0, &window, [&] {
            QTest::keyClick(ui.ListView1, Qt::Key_Delete);
            QTest::mouseClick(ui.PushButton3, Qt::LeftButton);
            QTest::mouseClick(ui.PushButton5, Qt::LeftButton);
            // The row list is captured after the three refused edits and before Clear, so it must
            // still equal the starting rows.
            seenWhileBusy = window.rows();
            QTest::mouseClick(ui.PushButton6, Qt::LeftButton);
            // Add after Clear leaves exactly the dialog's two paths, as checked below.
            QTest::mouseClick(ui.PushButton1, Qt::LeftButton);
        });
    });
    // PushButton2 starts the join, and joinEnded waits until the job has finished.
    QTest::mouseClick(ui.PushButton2, Qt::LeftButton);
    QVERIFY(joinEnded(window));

    QVERIFY(edited);
    QCOMPARE(seenWhileBusy, rows);
    QCOMPARE(window.rows(), (QStringList{added, rows.first()}));
    QCOMPARE(fixture.told(), QStringList{WindowFixture::doneWith(out + QStringLiteral("/joined.webp"))});
    QVERIFY(fixture.reports().isEmpty());
    // Three 16×12 pictures side by side make 3 × 16 = 48 by 12. A width of 48 shows the job joined
    // the rows it started with and not the 40×40 one added later.
    QCOMPARE(decodeWebp(out + QStringLiteral("/joined.webp")).size(), QSize(48, 12));
}

void TestListEditing::openFileDialog_data()
{
    QTest::addColumn<QString>("typed");  // empty: cancelled
    QTest::addColumn<QStringList>("chosen");
    // Quoted names typed together choose several files, and the result keeps the typed order, not
    // alphabetical order.
    QTest::newRow("two, in the typed order") << "\"b.WebP\" \"a.webp\"" << QStringList{"b.WebP", "a.webp"};
    QTest::newRow("one upper-case") << "IMG.WEBP" << QStringList{"IMG.WEBP"};
    QTest::newRow("cancelled") << "" << QStringList{};
}

// The real dialog: Qt's own (so it is the same on every desktop and can be typed into), several
// files at once, and the filter shows every spelling of the extension.
void TestListEditing::openFileDialog()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, chosen);
    Sandbox sandbox;
    const QString folder = sandbox.mkdir(QStringLiteral("pictures"));
    // None of these is a real picture; the dialog filters by name only. c.png, d.webp.txt and
    // "webp" must be hidden by the filter.
    for (const char *name : {"a.webp", "b.WebP", "IMG.WEBP", "c.png", "d.webp.txt", "webp"})
        QVERIFY(writeFile(folder + QLatin1Char('/') + QLatin1String(name), "x"));
    // Folders are not filtered, so "sub" is expected among the shown names.
    sandbox.mkdir(QStringLiteral("pictures/sub"));

    // native starts as true, so a dialog that was never seen also fails the native check.
    bool seen = false, native = true;
    QString title;
    QStringList filters, shown;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    // openFiles blocks in the dialog's own event loop; this zero timer fires inside that loop,
    // once the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        mode = dialog->fileMode();
        // These object names belong to Qt's widget-based file dialog, which is why the dialog must
        // not be the native one.
        auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
        auto *model = dialog->findChild<QFileSystemModel *>();
        const auto names = [&] {
            QStringList found;
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < view->model()->rowCount(root); ++r)
                found << view->model()->index(r, 0, root).data().toString();
            // Sorting is case-sensitive, so "IMG.WEBP" comes before "a.webp" because 'I' sorts
            // before 'a'; this makes the expected list independent of the view's order.
            found.sort();
            return found;
        };
        // The folder is read in the background.
        waitUntil([&] { return view && model && names().size() >= 4; });
        shown = names();
        if (typed.isEmpty()) {
            // Rejecting the dialog is the cancel case: openFiles must then return an empty list.
            dialog->reject();
            return;
        }
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open)->click();
    });
    // This is the real dialog class, not the scripted one, driven only through the timer above.
    QtDialogs dialogs;
    const QStringList result =
        dialogs.openFiles(QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
                          QStringLiteral("WebP (*.webp)"), folder);

    QVERIFY(seen);
    QVERIFY(!native);
    QCOMPARE(title, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
    QCOMPARE(filters, QStringList{QStringLiteral("WebP (*.webp)")});
    // ExistingFiles lets the user choose several files, all of which must already exist.
    QCOMPARE(mode, QFileDialog::ExistingFiles);
    QCOMPARE(shown, (QStringList{"IMG.WEBP", "a.webp", "b.WebP", "sub"}));
    QStringList expected;
    // Chosen names are turned into full paths in the sandbox folder, in the typed order.
    for (const QString &name : chosen)
        expected << folder + QLatin1Char('/') + name;
    QCOMPARE(result, expected);
}

// QTEST_MAIN creates the application object the windows and dialogs need, then runs every private
// slot in turn.
QTEST_MAIN(TestListEditing)
#include "test_listediting.moc"

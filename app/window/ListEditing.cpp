// The file list's editing: adding files through the open-file dialog, removing the current row,
// moving it up or down, and clearing the list.
#include "app/window/MainWindow.h"

#include "app/window/ArrowButton.h"
#include "app/window/WindowLabels.h"
#include "report/Dialogs.h"
#include "report/ErrorReport.h"
#include "report/Failure.h"
#include "report/Trap.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const QString AddTitle = QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
const QString WebPFilter = QStringLiteral("WebP (*.webp)");

// Hands the list's double-clicks and key presses to the window's handlers.
class ListInput final : public QObject
{
public:
    explicit ListInput(MainWindow *window) : QObject(window->ListView1), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window->ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_window->ListView1_DblClick();
            // The row under the pointer may be another one now: the view must not act on it.
            return true;
        }
        if (watched == m_window->ListView1 && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            m_window->ListView1_KeyDown(key);
            return key == Qt::Key_Delete;
        }
        return false;
    }

private:
    MainWindow *m_window;
};

// The row at a position counted from 1, or a failure naming the rows there are.
QTreeWidgetItem *rowAt(const QTreeWidget *list, int position)
{
    QTreeWidgetItem *item = position >= 1 ? list->topLevelItem(position - 1) : nullptr;
    if (!item)
        fail(QStringLiteral("The list has no row %1 (it has %2).")
                 .arg(position)
                 .arg(list->topLevelItemCount() == 1 ? QStringLiteral("1 row")
                                                     : QStringLiteral("%1 rows").arg(list->topLevelItemCount())));
    return item;
}

// The current row's position counted from 1; a failure when no row is selected.
int currentPosition(const MainWindow &window)
{
    const int index = window.currentRow();
    if (index < 0)
        fail(QStringLiteral("No row of the list is selected. Click the row first, then try again."));
    return index + 1;
}

}  // namespace

void MainWindow::connectListEditing()
{
    auto *input = new ListInput(this);
    ListView1->installEventFilter(input);
    ListView1->viewport()->installEventFilter(input);
    connect(PushButton1, &QPushButton::clicked, this, &MainWindow::PushButton1_Click);
    connect(PushButton3, &QPushButton::clicked, this, &MainWindow::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &MainWindow::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &MainWindow::PushButton5_Click);
    connect(PushButton6, &QPushButton::clicked, this, &MainWindow::PushButton6_Click);
}

int MainWindow::currentRow() const
{
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    return selected.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(selected.first());
}

void MainWindow::PushButton1_Click()
{
    namespace L = Label::PushButton1_Click;
    Trap trap(*m_dialogs, QString::fromLatin1(Locations::PushButton1_Click));
    QStringList chosen;
    QString title, filter;
    // The dialog allows several files; it has no read-only box to tick, and no start folder.
    trap.run(L::SetTitle, [&] { title = AddTitle; });
    trap.run(L::SetFilter, [&] { filter = WebPFilter; });
    trap.run(L::ShowOpenDialog, [&] { chosen = m_dialogs->openFiles(title, filter, QString()); });
    if (trap.test(L::CheckCancelled, [&] { return chosen.isEmpty(); }))
        return;
    // The dialog gives full paths, in its order: each becomes a row as it stands, however often
    // it is listed already and whatever it names.
    if (trap.test(L::CheckOneFile, [&] { return chosen.size() == 1; })) {
        trap.run(L::AddOneFile, [&] { appendRow(chosen.first()); });
        return;
    }
    for (const QString &path : std::as_const(chosen))
        trap.run(L::AddEachFile, [&] { appendRow(path); });
}

void MainWindow::ListView1_DblClick()
{
    if (m_pointer == Pointer::Hourglass || rowCount() == 0)
        return;
    // Rows but none selected: nothing to remove.
    if (const int index = currentRow(); index >= 0)
        removeRow(index);
}

void MainWindow::ListView1_KeyDown(int key)
{
    // Shift, Ctrl and Alt do not matter; no other key removes anything.
    if (key == Qt::Key_Delete)
        ListView1_DblClick();
}

void MainWindow::PushButton3_Click()
{
    namespace L = Label::PushButton3_Click;
    Trap trap(*m_dialogs, QString::fromLatin1(Locations::PushButton3_Click));
    if (trap.test(L::CheckBusy, [&] { return m_pointer == Pointer::Hourglass; }))
        return;
    if (trap.test(L::CheckEmpty, [&] { return rowCount() == 0; }))
        return;
    int p = 0;
    trap.run(L::ReadPosition, [&] { p = currentPosition(*this); });
    if (trap.test(L::CheckFirstRow, [&] { return p < 2; })) {
        trap.run(L::FocusListAtTop, [&] { ListView1->setFocus(); });
        return;
    }
    trap.run(L::InsertCopyAbove, [&] { insertRow(p - 2, rowAt(ListView1, p)->text(0)); });
    trap.run(L::RemoveOriginal, [&] { delete rowAt(ListView1, p + 1); });
    trap.run(L::SelectCopy, [&] { ListView1->setCurrentItem(rowAt(ListView1, p - 1)); });
    trap.run(L::ScrollToCopy, [&] { ListView1->scrollToItem(rowAt(ListView1, p - 1)); });
    trap.run(L::FocusList, [&] { ListView1->setFocus(); });
}

void MainWindow::PushButton5_Click()
{
    namespace L = Label::PushButton5_Click;
    Trap trap(*m_dialogs, QString::fromLatin1(Locations::PushButton5_Click));
    if (trap.test(L::CheckBusy, [&] { return m_pointer == Pointer::Hourglass; }))
        return;
    if (trap.test(L::CheckEmpty, [&] { return rowCount() == 0; }))
        return;
    int p = 0;
    trap.run(L::ReadPosition, [&] { p = currentPosition(*this); });
    if (trap.test(L::CheckNotLastRow, [&] { return p < rowCount(); })) {
        // Without a current row there is no text to copy and no row 0 to remove; row 1 is
        // then selected.
        trap.run(L::InsertCopyBelow, [&] { insertRow(p + 1, rowAt(ListView1, currentPosition(*this))->text(0)); });
        trap.run(L::RemoveOriginal, [&] { delete rowAt(ListView1, p); });
        trap.run(L::SelectCopy, [&] { ListView1->setCurrentItem(rowAt(ListView1, p + 1)); });
        trap.run(L::ScrollToCopy, [&] { ListView1->scrollToItem(rowAt(ListView1, p + 1)); });
        trap.run(L::FocusList, [&] { ListView1->setFocus(); });
    } else {
        trap.run(L::FocusListAtBottom, [&] { ListView1->setFocus(); });
    }
}

void MainWindow::PushButton6_Click()
{
    namespace L = Label::PushButton6_Click;
    Trap trap(*m_dialogs, QString::fromLatin1(Locations::PushButton6_Click));
    trap.run(L::ClearRows, [&] { clearRows(); });
}

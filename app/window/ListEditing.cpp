// The file list's editing: adding files through the open-file dialog, removing the current row,
// moving it up or down, and clearing the list.
#include "app/window/ListEditing.h"

#include "app/window/FileRows.h"
#include "app/window/ListHost.h"
#include "app/window/WindowLabels.h"
#include "report/Dialogs.h"
#include "report/ErrorReport.h"
#include "report/Failure.h"
#include "report/Trap.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

const QString AddTitle = QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
const QString WebPFilter = QStringLiteral("WebP (*.webp)");

// The index of the row at a position counted from 1, or a failure naming the rows there are.
int RowAt(const FileRows &rows, int position)
{
    if (position < 1 || position > rows.rowCount())
        fail(QStringLiteral("The list has no row %1 (it has %2).")
                 .arg(position)
                 .arg(rows.rowCount() == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows.rowCount())));
    return position - 1;
}

}  // namespace

ListEditing::ListEditing(FileRows &rows, ListHost &host, const Buttons &buttons) : m_rows(rows), m_host(host)
{
    m_rows.watch(*this);
    connect(buttons.add, &QAbstractButton::clicked, this, &ListEditing::PushButton1_Click);
    connect(buttons.moveUp, &QAbstractButton::clicked, this, &ListEditing::PushButton3_Click);
    connect(buttons.moveDown, &QAbstractButton::clicked, this, &ListEditing::PushButton5_Click);
    connect(buttons.clear, &QAbstractButton::clicked, this, &ListEditing::PushButton6_Click);
}

bool ListEditing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_rows.surface() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        ListView1_DblClick();
        // The row under the pointer may be another one now: the view must not act on it.
        return true;
    }
    if (m_rows.isList(watched) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        ListView1_KeyDown(key);
        return key == Qt::Key_Delete;
    }
    return false;
}

void ListEditing::PushButton1_Click()
{
    namespace L = Label::PushButton1_Click;
    Trap trap(m_host.dialogs(), QString::fromLatin1(Locations::PushButton1_Click));
    QStringList chosen;
    QString title, filter;
    // The dialog allows several files; it has no read-only box to tick, and no start folder.
    trap.run(L::SetTitle, [&] { title = AddTitle; });
    trap.run(L::SetFilter, [&] { filter = WebPFilter; });
    trap.run(L::ShowOpenDialog, [&] { chosen = m_host.dialogs().openFiles(title, filter, QString()); });
    if (trap.test(L::CheckCancelled, [&] { return chosen.isEmpty(); }))
        return;
    // The dialog gives full paths, in its order: each becomes a row as it stands, however often
    // it is listed already and whatever it names.
    if (trap.test(L::CheckOneFile, [&] { return chosen.size() == 1; })) {
        trap.run(L::AddOneFile, [&] { m_rows.appendRow(chosen.first()); });
        return;
    }
    for (const QString &path : std::as_const(chosen))
        trap.run(L::AddEachFile, [&] { m_rows.appendRow(path); });
}

void ListEditing::ListView1_DblClick()
{
    if (m_host.busy() || m_rows.rowCount() == 0)
        return;
    // Rows but none selected: nothing to remove.
    if (const int index = m_rows.currentRow(); index >= 0)
        m_rows.removeRow(index);
}

void ListEditing::ListView1_KeyDown(int key)
{
    // Shift, Ctrl and Alt do not matter; no other key removes anything.
    if (key == Qt::Key_Delete)
        ListView1_DblClick();
}

void ListEditing::PushButton3_Click()
{
    moveCurrentRow(Direction::Up);
}

void ListEditing::PushButton5_Click()
{
    moveCurrentRow(Direction::Down);
}

void ListEditing::moveCurrentRow(Direction direction)
{
    namespace L = Label::MoveRow;
    const bool up = direction == Direction::Up;
    Trap trap(m_host.dialogs(),
              QString::fromLatin1(up ? Locations::PushButton3_Click : Locations::PushButton5_Click));
    if (trap.test(L::CheckBusy, [&] { return m_host.busy(); }))
        return;
    if (trap.test(L::CheckEmpty, [&] { return m_rows.rowCount() == 0; }))
        return;
    // A list with rows but none selected is no fault of the user's: Move Down starts at row 1,
    // Move Up has nowhere to go. Position 0 stands for no current row.
    int position = 0;
    trap.run(L::ReadPosition, [&] { position = m_rows.currentRow() + 1; });
    if (position == 0 && !up) {
        trap.run(L::SelectCopy, [&] { m_rows.makeCurrent(RowAt(m_rows, 1)); });
        trap.run(L::ScrollToCopy, [&] { m_rows.scrollTo(RowAt(m_rows, 1)); });
        trap.run(L::FocusList, [&] { m_rows.focus(); });
        return;
    }
    // Move Up stops at the first row, Move Down at the last. Each test keeps its own sense (a
    // test that fails counts as true).
    const bool moves = up ? !trap.test(L::CheckRowCanMove, [&] { return position < 2; })
                          : trap.test(L::CheckRowCanMove, [&] { return position < m_rows.rowCount(); });
    if (!moves) {
        trap.run(L::FocusListAtEnd, [&] { m_rows.focus(); });
        return;
    }
    // A copy goes in on the far side of the neighbour, then the original goes. copyIndex counts
    // from 0, the positions from 1.
    const int copyIndex = up ? position - 2 : position + 1;
    const int originalAfterInsert = up ? position + 1 : position;
    const int copyAfterRemove = up ? position - 1 : position + 1;
    trap.run(L::InsertCopy, [&] { m_rows.insertRow(copyIndex, m_rows.row(RowAt(m_rows, position))); });
    trap.run(L::RemoveOriginal, [&] { m_rows.removeRow(RowAt(m_rows, originalAfterInsert)); });
    trap.run(L::SelectCopy, [&] { m_rows.makeCurrent(RowAt(m_rows, copyAfterRemove)); });
    trap.run(L::ScrollToCopy, [&] { m_rows.scrollTo(RowAt(m_rows, copyAfterRemove)); });
    trap.run(L::FocusList, [&] { m_rows.focus(); });
}

void ListEditing::PushButton6_Click()
{
    namespace L = Label::PushButton6_Click;
    Trap trap(m_host.dialogs(), QString::fromLatin1(Locations::PushButton6_Click));
    trap.run(L::ClearRows, [&] { m_rows.clearRows(); });
}

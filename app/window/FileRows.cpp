/*
 * Lets the rest of the window treat the file list's QTreeWidget as a list of path strings
 * addressed by index. Each row is a top-level item that holds its path in column 0. The private
 * item() turns an index into that item and returns null when the index is out of range; row,
 * makeCurrent and scrollTo all pass that result on. The mouse helpers map points on the viewport
 * back to row indexes in the same way.
 */
#include "app/window/FileRows.h"

#include <QTreeWidget>

QStringList FileRows::rows() const
{
    QStringList out;
    // Reserving the count up front avoids growing the list once per row.
    out.reserve(m_view.topLevelItemCount());
    for (int i = 0; i < m_view.topLevelItemCount(); ++i)
        out << m_view.topLevelItem(i)->text(0);
    return out;
}

int FileRows::rowCount() const
{
    return m_view.topLevelItemCount();
}

QString FileRows::row(int index) const
{
    const QTreeWidgetItem *found = item(index);
    return found ? found->text(0) : QString();
}

void FileRows::appendRow(const QString &path)
{
    insertRow(rowCount(), path);
}

void FileRows::insertRow(int index, const QString &path)
{
    auto *made = new QTreeWidgetItem(QStringList{path});
    // The flags leave out ItemIsEditable and ItemIsDragEnabled, so a row can be selected but never
    // edited or dragged. It also never shows an expand mark.
    made->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    m_view.insertTopLevelItem(index, made);
}

void FileRows::removeRow(int index)
{
    // takeTopLevelItem returns null for an index out of range, and deleting null does nothing.
    delete m_view.takeTopLevelItem(index);
}

void FileRows::clearRows()
{
    m_view.clear();
}

void FileRows::rewriteRows(const QStringList &texts)
{
    // Extra texts and extra rows are both ignored: with 3 rows and 5 texts, only the first 3 texts
    // are applied.
    for (int i = 0; i < texts.size() && i < rowCount(); ++i) {
        QTreeWidgetItem *row = m_view.topLevelItem(i);
        if (row->text(0) != texts.at(i))
            row->setText(0, texts.at(i));
    }
}

int FileRows::currentRow() const
{
    const QList<QTreeWidgetItem *> selected = m_view.selectedItems();
    // With several rows selected, the first item in selectedItems' order is the one taken.
    return selected.isEmpty() ? -1 : m_view.indexOfTopLevelItem(selected.first());
}

void FileRows::makeCurrent(int index)
{
    m_view.setCurrentItem(item(index));
}

void FileRows::selectOnly(int index)
{
    // Goes through the selection model directly, so none of the pressed or clicked signals that a
    // mouse click sends are emitted.
    m_view.selectionModel()->setCurrentIndex(m_view.model()->index(index, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QPersistentModelIndex FileRows::markCurrent() const
{
    // siblingAtColumn(0) keeps the mark on the path column even when the current index lies in
    // another column.
    return QPersistentModelIndex(m_view.currentIndex().siblingAtColumn(0));
}

QPersistentModelIndex FileRows::markRow(int index) const
{
    return QPersistentModelIndex(m_view.model()->index(index, 0));
}

void FileRows::scrollTo(int index)
{
    m_view.scrollToItem(item(index), QAbstractItemView::EnsureVisible);
}

void FileRows::setAutoScroll(bool on)
{
    m_view.setAutoScroll(on);
}

void FileRows::focus()
{
    m_view.setFocus();
}

QWidget &FileRows::surface() const
{
    return *m_view.viewport();
}

int FileRows::rowAt(const QPoint &point) const
{
    QTreeWidgetItem *found = m_view.itemAt(point);
    return found ? m_view.indexOfTopLevelItem(found) : -1;
}

bool FileRows::belowRows(const QPoint &point) const
{
    if (rowCount() == 0 || !surface().rect().contains(point))
        return false;
    // An invalid rectangle means the last row has no place on screen, and then no point counts as
    // below it.
    const QRect last = m_view.visualItemRect(m_view.topLevelItem(rowCount() - 1));
    return last.isValid() && point.y() > last.bottom();
}

void FileRows::takeDropsOnly()
{
    m_view.setAcceptDrops(true);
    m_view.viewport()->setAcceptDrops(true);
    m_view.setDragEnabled(false);
    m_view.setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void FileRows::watch(QObject &filter) const
{
    // Both objects are filtered because mouse events arrive on the viewport while key events go to
    // the view.
    m_view.installEventFilter(&filter);
    m_view.viewport()->installEventFilter(&filter);
}

bool FileRows::isList(const QObject *object) const
{
    return object == &m_view;
}

void FileRows::onPressed(QObject &context, std::function<void()> pressed) const
{
    QObject::connect(&m_view, &QAbstractItemView::pressed, &context, [pressed = std::move(pressed)] { pressed(); });
}

QTreeWidgetItem *FileRows::item(int index) const
{
    return m_view.topLevelItem(index);
}

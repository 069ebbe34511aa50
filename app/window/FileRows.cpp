#include "app/window/FileRows.h"

#include <QTreeWidget>

QStringList FileRows::rows() const
{
    QStringList out;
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
    const QTreeWidgetItem *item = m_view.topLevelItem(index);
    return item ? item->text(0) : QString();
}

void FileRows::appendRow(const QString &path)
{
    insertRow(rowCount(), path);
}

void FileRows::insertRow(int index, const QString &path)
{
    auto *item = new QTreeWidgetItem(QStringList{path});
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    m_view.insertTopLevelItem(index, item);
}

void FileRows::removeRow(int index)
{
    delete m_view.takeTopLevelItem(index);
}

void FileRows::clearRows()
{
    m_view.clear();
}

int FileRows::currentRow() const
{
    const QList<QTreeWidgetItem *> selected = m_view.selectedItems();
    return selected.isEmpty() ? -1 : m_view.indexOfTopLevelItem(selected.first());
}

#pragma once
#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

// The rows of ListView1: one full path each, in picture order. Every part of the window that
// changes the list goes through here.
class FileRows
{
public:
    explicit FileRows(QTreeWidget &view) : m_view(view) {}

    QTreeWidget &view() const { return m_view; }

    QStringList rows() const;
    int rowCount() const;
    QString row(int index) const;
    void appendRow(const QString &path);
    void insertRow(int index, const QString &path);
    void removeRow(int index);
    void clearRows();

    // The selected row, -1 when no row is selected (a focused row that is not selected does
    // not count).
    int currentRow() const;

private:
    QTreeWidget &m_view;
};

#pragma once
#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The rows of ListView1: one full path each, in picture order. Every part of the window that
// changes the list, its current row or its scrolling goes through here; none is handed the list
// itself.
class FileRows
{
public:
    explicit FileRows(QTreeWidget &view) : m_view(view) {}

    QStringList rows() const;
    int rowCount() const;
    QString row(int index) const;
    void appendRow(const QString &path);
    void insertRow(int index, const QString &path);
    void removeRow(int index);
    void clearRows();
    // The rows take these texts, as many as there are rows; a row whose text is the same is left
    // alone, so a row keeps its place in the model and its selection.
    void rewriteRows(const QStringList &texts);

    // The selected row, -1 when no row is selected (a focused row that is not selected does
    // not count).
    int currentRow() const;
    // The row becomes current and selected, as a click on it makes it.
    void makeCurrent(int index);
    // The row alone becomes selected and current, without what a click does besides.
    void selectOnly(int index);
    // A mark that follows the row through insertions and removals: invalid once it has gone.
    QPersistentModelIndex markCurrent() const;
    QPersistentModelIndex markRow(int index) const;

    // Scrolled so that the row shows.
    void scrollTo(int index);
    // The list scrolls to the current row as it changes (true), or only when told (false).
    void setAutoScroll(bool on);
    void focus();

    // The surface the rows are drawn on, which the mouse meets: its pointer and its events.
    QWidget &surface() const;
    // The row drawn at a point of the surface, -1 where there is none.
    int rowAt(const QPoint &point) const;
    // True at a point of the surface below the last row.
    bool belowRows(const QPoint &point) const;

    // The list takes drops from other programs; it neither drags its rows out nor edits them.
    void takeDropsOnly();
    // The list's and its surface's events reach filter before the list sees them.
    void watch(QObject &filter) const;
    // True for the list itself (keys and its pointer go to it), not its surface.
    bool isList(const QObject *object) const;
    // Called after a mouse press on a row has made it current.
    void onPressed(QObject &context, std::function<void()> pressed) const;

private:
    QTreeWidgetItem *item(int index) const;

    QTreeWidget &m_view;
};

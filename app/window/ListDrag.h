#pragma once
#include <QByteArray>
#include <QCursor>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

#include <memory>

class BackgroundWork;
class FileRows;
class ListHost;
class QDropEvent;

// Two kinds of dragging over ListView1: files and folders dropped from other programs are added
// as rows, and a row dragged with the mouse exchanges places with the rows it passes. Neither
// makes the window busy, and neither has an error trap.
class ListDrag final : public QObject
{
    Q_OBJECT
public:
    // drag.ico, the pointer of a row being dragged, is looked for in programFolder.
    ListDrag(FileRows &rows, ListHost &host, const QString &programFolder);
    // A drop still being gathered stops; it adds nothing.
    ~ListDrag() override;

    // True from a drop until its paths have been added (dropped folders are gathered later).
    bool dropPending() const { return m_dropsPending > 0; }
    // A mouse button went down over the list and has not come up.
    bool dragArmed() const { return m_dragArmed; }

protected:
    // Sees the list's events before the list does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The action a drag over the list gets: a copy of local files, otherwise none.
    Qt::DropAction ListView1_OLEDragOver(const QDropEvent &event) const;
    void ListView1_OLEDragDrop(QDropEvent &event);
    struct Drop;
    // Adds a drop's paths from the next one on, in order: a file at once, a folder's files once
    // they are gathered on a thread of their own.
    void addFrom(const std::shared_ptr<Drop> &drop);
    // The program is ending: drops still being gathered add nothing.
    void stopAll();
    void ListView1_ItemClick();
    void ListView1_MouseDown();
    void ListView1_MouseMove(const QPoint &position);
    void ListView1_MouseUp();
    void applyListPointer();

    FileRows &m_rows;
    ListHost &m_host;
    const QString m_dragIconPath;
    bool m_dragArmed = false;
    bool m_dragRowSet = false;       // a row was pressed since the window opened
    QPersistentModelIndex m_dragRow; // invalid once that row has left the list
    bool m_dragCursorShown = false;
    QCursor m_dragCursor{Qt::ArrowCursor};
    int m_dropsPending = 0;
    QList<std::shared_ptr<Drop>> m_drops;  // dropped, not all added yet
};

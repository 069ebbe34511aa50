// Two kinds of dragging over ListView1: files and folders dropped from other programs are added
// as rows, and a row dragged with the mouse exchanges places with the rows it passes.
#include "app/window/ListDrag.h"

#include "app/window/BackgroundWork.h"
#include "app/window/Cursors.h"
#include "app/window/FileRows.h"
#include "app/window/ListHost.h"
#include "filelist/DragExchange.h"
#include "filelist/TreeFiles.h"
#include "filelist/UnlistableNames.h"
#include "platform/FileHelpers.h"
#include "report/Failure.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSysInfo>
#include <QWidget>
#include <QUrl>
#include <atomic>
#include <memory>
#include <optional>

namespace {

// A file URL names a file of this machine: no host, "localhost" or this machine's name, and an
// absolute path.
bool IsLocalFileUrl(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("file"))
        return false;
    const QString host = url.host();
    if (!host.isEmpty() && host != QLatin1String("localhost")
        && host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return false;
    return url.path().startsWith(QLatin1Char('/'));
}

// The dropped paths as the bytes the file system knows them by, in the order given; nothing
// when the data is not a list of local files (text, remote addresses, or a mixture).
std::optional<QList<QByteArray>> DroppedPaths(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty())
        return std::nullopt;
    QList<QByteArray> paths;
    for (const QUrl &url : urls) {
        if (!IsLocalFileUrl(url))
            return std::nullopt;
        // Decoded by hand: a name that is not UTF-8 would otherwise lose its bytes.
        paths << QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    }
    return paths;
}

// A copy, or failing that a link; never a move, which would tell the program the files came
// from that they have been taken away (a file manager then deletes them).
Qt::DropAction SafeAction(Qt::DropActions possible)
{
    if (possible & Qt::CopyAction)
        return Qt::CopyAction;
    if (possible & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

}  // namespace

ListDrag::ListDrag(FileRows &rows, ListHost &host, const QString &programFolder)
    : m_rows(rows), m_host(host), m_dragIconPath(programFolder + QStringLiteral("/drag.ico"))
{
    m_rows.watch(*this);
    // Rows move only by the exchange below.
    m_rows.takeDropsOnly();
    m_rows.onPressed(*this, [this] { ListView1_ItemClick(); });
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ListDrag::stopAll);
}

// One drop's paths, added in order.
struct ListDrag::Drop
{
    QList<QByteArray> paths;
    qsizetype next = 0;          // the first path not added yet
    UnlistableNames unlistable;  // filled by the gathering while it runs, read once it has ended
    QStringList gathered;        // the files of the folder just gathered
    BackgroundWork gathering;
};

ListDrag::~ListDrag() = default;

void ListDrag::stopAll()
{
    m_drops.clear();
    m_dropsPending = 0;
}

bool ListDrag::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The list's own drop handling never runs: it would insert rows of its own.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const Qt::DropAction action = ListView1_OLEDragOver(*drag);
        if (action == Qt::IgnoreAction) {
            drag->ignore();
        } else {
            drag->setDropAction(action);
            drag->accept();
        }
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop:
        ListView1_OLEDragDrop(*static_cast<QDropEvent *>(event));
        return true;
    case QEvent::CursorChange:
        // The window has just set the list's pointer (busy or not): the drag cursor shows
        // only when it is not busy.
        if (m_rows.isList(watched))
            applyListPointer();
        return false;
    default:
        break;
    }
    if (watched != &m_rows.surface())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        ListView1_MouseDown();
        return false;  // the list makes the pressed row current, then says which it was
    case QEvent::MouseButtonRelease:
        ListView1_MouseUp();
        return false;
    case QEvent::MouseMove:
        if (!m_dragArmed)
            return false;
        ListView1_MouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
        // While armed the move is ours alone: the list would select rows as it passes them.
        return true;
    default:
        return false;
    }
}

Qt::DropAction ListDrag::ListView1_OLEDragOver(const QDropEvent &event) const
{
    if (!DroppedPaths(event.mimeData()))
        return Qt::IgnoreAction;
    return SafeAction(event.possibleActions());
}

void ListDrag::ListView1_OLEDragDrop(QDropEvent &event)
{
    const std::optional<QList<QByteArray>> paths = DroppedPaths(event.mimeData());
    const Qt::DropAction action = paths ? SafeAction(event.possibleActions()) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        event.ignore();
        return;
    }
    event.setDropAction(action);
    event.accept();
    // The program that dragged waits for the drop to return: a large folder is gathered after.
    ++m_dropsPending;
    auto drop = std::make_shared<Drop>();
    drop->paths = *paths;
    m_drops << drop;
    QMetaObject::invokeMethod(this, [this, drop] { addFrom(drop); }, Qt::QueuedConnection);
}

void ListDrag::addFrom(const std::shared_ptr<Drop> &drop)
{
    if (!m_drops.contains(drop) || m_host.closing())
        return;
    while (drop->next < drop->paths.size()) {
        const QByteArray bytes = drop->paths.at(drop->next);
        if (!IsValidUtf8(bytes)) {
            drop->unlistable.addPath(bytes);
            ++drop->next;
            continue;
        }
        const QString path = QString::fromUtf8(bytes);
        if (!IsDirectory(path)) {
            // A dropped file is added whatever it is.
            m_rows.appendRow(path);
            ++drop->next;
            continue;
        }
        // On a thread of its own, so the window stays live while a large folder is gathered;
        // closing the window ends the drop. A failure ends this folder's gathering with what was
        // found so far; the drop goes on.
        Drop *gathering = drop.get();
        drop->gathering.start(
            [gathering, path](const std::atomic_bool &stop) {
                gathering->gathered = FilesOfTree(path, QStringLiteral("*.*"), [&stop] { return !stop; },
                                                  &gathering->unlistable);
            },
            [this, drop] {
                if (m_host.closing())
                    return;
                for (const QString &file : std::as_const(drop->gathered))
                    m_rows.appendRow(file);
                drop->gathered.clear();
                ++drop->next;
                addFrom(drop);
            });
        return;
    }
    m_drops.removeOne(drop);
    --m_dropsPending;
    // Not from inside its own gathering's end: the drop goes on the next turn.
    QMetaObject::invokeMethod(this, [drop] {}, Qt::QueuedConnection);
    if (!drop->unlistable.isEmpty())
        m_host.tell(drop->unlistable.message());
}

void ListDrag::ListView1_ItemClick()
{
    // Read at every press, so a drag.ico put beside the program is used at once.
    m_dragCursor = QCursor(Qt::ArrowCursor);
    if (RegularFileExists(m_dragIconPath)) {
        try {
            m_dragCursor = LoadCursorFile(m_dragIconPath);
        } catch (const Failure &) {
            // An unreadable icon leaves the arrow: nothing here reports.
        }
    }
    m_dragCursorShown = true;
    applyListPointer();
    m_dragRow = m_rows.markCurrent();
    m_dragRowSet = true;
}

void ListDrag::ListView1_MouseDown()
{
    m_dragArmed = true;
    // The list scrolls only as the drag says: not to the pressed row, not to the current one.
    m_rows.setAutoScroll(false);
}

void ListDrag::ListView1_MouseUp()
{
    m_dragArmed = false;
    m_rows.setAutoScroll(true);
    m_dragCursorShown = false;
    applyListPointer();
}

void ListDrag::ListView1_MouseMove(const QPoint &position)
{
    if (!m_dragArmed)
        return;
    using namespace DragExchange;
    int dragged = NoRow;
    if (m_dragRowSet)
        dragged = m_dragRow.isValid() ? m_dragRow.row() + 1 : GoneRow;
    const int hover = m_rows.rowAt(position);
    int hovered = hover >= 0 ? hover + 1 : NoRow;
    // The empty part below the last row stands for the end of the list, however fast the
    // pointer got there.
    if (hover < 0 && m_rows.belowRows(position))
        hovered = m_rows.rowCount();
    const Step step = Move(m_rows.rows(), dragged, hovered, QCursor::pos().y());
    if (step.outcome == Outcome::DraggedGone) {
        // The dragged row was removed or the list cleared: this drag is over.
        m_dragRowSet = false;
        m_dragRow = QPersistentModelIndex();
        ListView1_MouseUp();
        return;
    }
    // Busy: rows are not moved, as Move Up and Move Down refuse.
    if (step.outcome != Outcome::Exchanged || m_host.busy())
        return;
    m_rows.rewriteRows(step.rows);
    m_rows.selectOnly(step.current - 1);
    m_dragRow = m_rows.markRow(step.dragged - 1);
    if (step.scrollTo != NoRow)
        m_rows.scrollTo(step.scrollTo - 1);
}

void ListDrag::applyListPointer()
{
    // The hourglass of a busy window covers the list; the drag cursor never replaces it.
    QWidget &surface = m_rows.surface();
    if (m_dragCursorShown && !m_host.busy())
        surface.setCursor(m_dragCursor);
    else
        surface.unsetCursor();
}

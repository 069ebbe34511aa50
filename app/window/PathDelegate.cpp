/*
 * Draws list rows whose text is a path, shortened to the text room the style leaves, and shows the
 * row's whole path as its tool tip. paint copies the option, lets the base class fill it from the
 * index, measures the style's text rectangle less its margins and swaps the text for ElidedPath's
 * result before the style draws the row. ElidedPath keeps the file name whole when the name and an
 * ellipsis fit, shortening only the folder.
 */
#include "app/window/PathDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

// Example: "/a/long/folder/x.webp" gives name "x.webp" and folder "/a/long/folder/"; for a bare
// "x.webp" lastIndexOf returns -1, so name is the whole path and folder is empty.
QString PathDelegate::ElidedPath(const QString &path, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString folder = path.left(slash + 1);  // with its '/', empty for a bare name
    const int nameWidth = metrics.horizontalAdvance(name);
    const int ellipsis = metrics.horizontalAdvance(QChar(0x2026));
    // The name's width plus one ellipsis must fit, or the folder would get no room for its cut.
    if (folder.isEmpty() || nameWidth + ellipsis > width)
        return metrics.elidedText(path, Qt::ElideMiddle, width);
    return metrics.elidedText(folder, Qt::ElideMiddle, width - nameWidth) + name;
}

void PathDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem shown = option;
    initStyleOption(&shown, index);
    const QStyle *style = shown.widget ? shown.widget->style() : QApplication::style();
    // The style keeps a margin on each side of the text it draws.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, shown.widget) + 1;
    // Without the margins, elidedText would allow text that the style then clips at the edge.
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &shown, shown.widget).width() - 2 * margin;
    shown.text = ElidedPath(shown.text, shown.fontMetrics, room);
    style->drawControl(QStyle::CE_ItemViewItem, &shown, painter, shown.widget);
}

bool PathDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                             const QModelIndex &index)
{
    // Over no row the list's own hint shows: the view passes the event on to the list.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Given the row's rectangle, the tip hides once the pointer leaves that row.
    QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(),
                       view->visualRect(index));
    return true;
}

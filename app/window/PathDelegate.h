#pragma once
#include <QStyledItemDelegate>

class QFontMetrics;

// Draws ListView1's rows: a path too long for its column loses the middle of its folder, never
// its file name, so two files of one long folder still look different; the row's tool tip is
// its whole path.
class PathDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The path as it fits in width pixels: whole; else its folder cut in the middle before the
    // file name; a file name that alone does not fit is cut in its middle too.
    static QString ElidedPath(const QString &path, const QFontMetrics &metrics, int width);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};

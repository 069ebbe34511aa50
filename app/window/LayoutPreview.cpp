/*
 * Draws the latest PreviewPlan scaled into the widget: each picture as a thumbnail or a named box,
 * cut lines, the current row highlighted, and a band of left-out pictures along the bottom.
 * setSettings() feeds a one-thread plan pool whose result comes back to the widget's thread
 * through a queued call to showPlan(), which then has requestThumbnails() queue decodes on a
 * second pool that return the same way into m_thumbnails. Both pools' tasks capture this, so the
 * destructor must empty and wait for them.
 */
#include "app/window/LayoutPreview.h"

#include "app/window/ControlTable.h"
#include "app/window/PreviewSources.h"
#include "join/OutputFiles.h"
#include "platform/MemoryAvailable.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace {

// Below this many device pixels a side a box shows no thumbnail: too small to tell apart.
constexpr double SmallestThumbnail = 6;
// Thumbnails kept at most, in bytes; beyond it those of pictures no longer shown go.
constexpr qint64 ThumbnailBytes = qint64(96) << 20;
constexpr int Margin = 4;
constexpr int LeftOutHeight = 30;
constexpr int LeftOutWidth = 72;

const QColor BoxFill(0xdd, 0xe4, 0xee);
const QColor BoxEdge(0x6b, 0x7a, 0x8f);
const QColor CutColour(0xc0, 0x20, 0x20);

// 8-pixel grey squares on white, shifted by one square on alternate rows; the clip keeps partial
// squares inside area.
void drawCheckerboard(QPainter &painter, const QRectF &area)
{
    constexpr int Square = 8;
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, QColor(0xff, 0xff, 0xff));
    const QRect bounds = area.toAlignedRect();
    for (int y = bounds.top(); y < bounds.bottom(); y += Square)
        for (int x = bounds.left() + (((y - bounds.top()) / Square) % 2) * Square; x < bounds.right(); x += 2 * Square)
            painter.fillRect(QRect(x, y, Square, Square), QColor(0xcc, 0xcc, 0xcc));
    painter.restore();
}

}  // namespace

LayoutPreview::LayoutPreview(QWidget *parent) : QWidget(parent), m_headers(std::make_shared<HeaderCache>())
{
    Name(*this, Control::Preview);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // A single plan thread makes plans one at a time; decodes get half the ideal thread count kept
    // within 1 to 4, so eight cores give 4 threads and two give 1.
    m_planPool.setMaxThreadCount(1);
    m_thumbnailPool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
}

LayoutPreview::~LayoutPreview()
{
    // clear() drops tasks not yet started and waitForDone() waits for running ones, since every
    // task captures this.
    m_planPool.clear();
    m_thumbnailPool.clear();
    m_planPool.waitForDone();
    m_thumbnailPool.waitForDone();
}

// Settings arriving during a plan replace any waiting ones: changes A, B and C in quick succession
// plan A, then C when A returns; B is never planned.
void LayoutPreview::setSettings(const JobSettings &settings)
{
    if (m_planRunning) {
        m_pending = settings;
        return;
    }
    startPlan(settings);
}

void LayoutPreview::startPlan(JobSettings settings)
{
    m_planRunning = true;
    const quint64 generation = ++m_generation;
    std::shared_ptr<HeaderCache> headers = m_headers;
    m_planPool.start([this, headers, settings = std::move(settings), generation] {
        QList<InputHeader> read;
        QStringList stamps;
        read.reserve(settings.rows.size());
        stamps.reserve(settings.rows.size());
        for (const QString &path : settings.rows) {
            QString stamp;
            read << headers->header(path, &stamp);
            stamps << stamp;
        }
        OutputFolderFacts facts = OutputFiles::FindFacts(settings.outputFolder, settings.rows);
        facts.memoryAvailable = MemoryAvailable();
        PreviewPlan plan = MakePreviewPlan(settings, read, facts);
        for (PreviewPlan::Box &box : plan.boxes)
            box.stamp = stamps.value(box.row);
        // With this as context the queued call runs showPlan() on the widget's thread.
        QMetaObject::invokeMethod(
            this, [this, plan = std::move(plan), generation]() mutable { showPlan(std::move(plan), generation); },
            Qt::QueuedConnection);
    });
}

void LayoutPreview::showPlan(PreviewPlan plan, quint64 generation)
{
    // Cleared before the pending check so startPlan() below may run; waiting settings start only
    // once a result is back, keeping one plan at a time.
    m_planRunning = false;
    if (generation > m_shownGeneration) {
        m_shownGeneration = generation;
        m_plan = std::move(plan);
        setAccessibleDescription(m_plan.words);
        requestThumbnails();
        update();
    }
    if (m_pending) {
        JobSettings next = std::move(*m_pending);
        m_pending.reset();
        startPlan(std::move(next));
    }
    // Emitted after every result, even one not newer than the shown plan, and after any waiting
    // plan has started.
    emit planned();
}

void LayoutPreview::setCurrentRow(int row)
{
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    update();
}

int LayoutPreview::thumbnailsShown() const
{
    int shown = 0;
    for (const PreviewPlan::Box &box : m_plan.boxes)
        if (m_thumbnails.contains(box.stamp))
            ++shown;
    return shown;
}

// Example: a 400 by 300 widget gives a 392 by 292 area; a 2000 by 500 canvas gets scale min(1,
// 0.196, 0.584) = 0.196, drawn 392 by 98 with its top at 4 + floor(97) = 101. Left-out pictures
// first take the bottom 30 pixels plus a margin.
LayoutPreview::Frame LayoutPreview::frame() const
{
    Frame f;
    QRectF area = QRectF(rect()).adjusted(Margin, Margin, -Margin, -Margin);
    if (!m_plan.leftOut.isEmpty()) {
        f.leftOutBand = QRectF(area.left(), area.bottom() - LeftOutHeight, area.width(), LeftOutHeight);
        area.setBottom(area.bottom() - LeftOutHeight - Margin);
    }
    const double width = double(m_plan.canvas.width), height = double(m_plan.canvas.height);
    // An empty plan or a widget smaller than its margins leaves scale 0, which callers read as
    // nothing to draw; the left-out band is already set.
    if (width <= 0 || height <= 0 || area.width() <= 0 || area.height() <= 0)
        return f;
    // Drawn to scale, never larger than the pictures themselves.
    f.scale = std::min({1.0, area.width() / width, area.height() / height});
    const QSizeF shown(width * f.scale, height * f.scale);
    f.origin = QPointF(area.left() + std::floor((area.width() - shown.width()) / 2),
                       area.top() + std::floor((area.height() - shown.height()) / 2));
    f.canvas = QRectF(f.origin, shown);
    return f;
}

QRectF LayoutPreview::shownRect(const PreviewPlan::Box &box, const Frame &frame) const
{
    return QRectF(frame.origin.x() + box.place.x() * frame.scale, frame.origin.y() + box.place.y() * frame.scale,
                  box.place.width() * frame.scale, box.place.height() * frame.scale);
}

// Slots run left to right, 76 pixels apart; slots past the band's right edge are still returned,
// and paintEvent() stops drawing at the first of them.
QRectF LayoutPreview::leftOutRect(int index, const Frame &frame) const
{
    return QRectF(frame.leftOutBand.left() + index * (LeftOutWidth + Margin), frame.leftOutBand.top(), LeftOutWidth,
                  LeftOutHeight);
}

QRect LayoutPreview::boxRect(int row) const
{
    const Frame f = frame();
    for (const PreviewPlan::Box &box : m_plan.boxes)
        if (box.row == row)
            return shownRect(box, f).toAlignedRect();
    return {};
}

// Queues a decode for each box big enough to see and not yet covered, then, once the cache is over
// its byte limit, drops thumbnails of stamps not wanted this time. Called after a new plan and on
// resize, so a larger window gets sharper thumbnails.
void LayoutPreview::requestThumbnails()
{
    const Frame f = frame();
    if (f.scale <= 0)
        return;
    const double ratio = devicePixelRatioF();
    QSet<QString> wanted;
    for (const PreviewPlan::Box &box : std::as_const(m_plan.boxes)) {
        const QSizeF shown = shownRect(box, f).size() * ratio;
        if (shown.width() < SmallestThumbnail || shown.height() < SmallestThumbnail || box.stamp.isEmpty())
            continue;
        wanted.insert(box.stamp);
        // Sizes asked for in steps, so that a window a pixel larger decodes nothing again.
        const QSize size(std::min(box.picture.width(), (int(std::ceil(shown.width())) + 31) / 32 * 32),
                         std::min(box.picture.height(), (int(std::ceil(shown.height())) + 31) / 32 * 32));
        // Example: a box drawn 100.3 device pixels wide asks for 128, or the picture's own width
        // if smaller, say 90. A thumbnail already that large on either side is kept.
        const QImage &have = m_thumbnails.value(box.stamp);
        if (!have.isNull() && (have.width() >= size.width() || have.height() >= size.height()))
            continue;
        // The key joins stamp and size, so the same decode is never queued twice while a larger
        // size for the same stamp still is.
        const QString request = box.stamp + QStringLiteral("\n%1x%2").arg(size.width()).arg(size.height());
        if (m_requested.contains(request))
            continue;
        m_requested.insert(request);
        ++m_thumbnailsPending;
        m_thumbnailPool.start([this, path = box.path, stamp = box.stamp, size] {
            QImage image = DecodeThumbnail(path, size);
            QMetaObject::invokeMethod(
                this,
                [this, stamp, image = std::move(image)] {
                    // Runs on the widget's thread, so the counter and cache are touched only
                    // there. A result replaces the held thumbnail only when wider, and the byte
                    // total changes by the difference, a null old image counting as 0.
                    --m_thumbnailsPending;
                    if (!image.isNull()) {
                        const QImage &old = m_thumbnails.value(stamp);
                        if (old.isNull() || old.width() < image.width()) {
                            m_thumbnailBytes += image.sizeInBytes() - old.sizeInBytes();
                            m_thumbnails.insert(stamp, image);
                        }
                    }
                    update();
                    emit thumbnailArrived();
                },
                Qt::QueuedConnection);
        });
    }
    // The limit is checked only here, so later arrivals can push the total past it until the next
    // request. Clearing m_requested lets evicted stamps be asked for again.
    if (m_thumbnailBytes > ThumbnailBytes) {
        for (auto it = m_thumbnails.begin(); it != m_thumbnails.end();) {
            if (!wanted.contains(it.key())) {
                m_thumbnailBytes -= it->sizeInBytes();
                it = m_thumbnails.erase(it);
            } else {
                ++it;
            }
        }
        m_requested.clear();
    }
}

void LayoutPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(0xa0, 0xa0, 0xa0));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const Frame f = frame();
    // With scale 0 no canvas is drawn, but the left-out band below still is.
    if (f.scale > 0) {
        if (m_plan.transparent)
            drawCheckerboard(painter, f.canvas);
        if (m_plan.fill.isValid())
            painter.fillRect(f.canvas, m_plan.fill);
        const QFontMetrics metrics(font());
        // A held thumbnail replaces the box entirely; otherwise the box gets an edge from 3 pixels
        // a side and its name when wider than 24 pixels and taller than a line of text.
        for (const PreviewPlan::Box &box : std::as_const(m_plan.boxes)) {
            const QRectF shown = shownRect(box, f);
            const QImage thumbnail = m_thumbnails.value(box.stamp);
            if (!thumbnail.isNull()) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter.drawImage(shown, thumbnail);
                continue;
            }
            painter.fillRect(shown, BoxFill);
            if (shown.width() >= 3 && shown.height() >= 3) {
                painter.setPen(BoxEdge);
                painter.drawRect(shown.adjusted(0.5, 0.5, -0.5, -0.5));
            }
            if (shown.width() > 24 && shown.height() > metrics.height()) {
                painter.setPen(Qt::black);
                painter.drawText(shown.adjusted(2, 0, -2, 0), Qt::AlignCenter,
                                 metrics.elidedText(box.name, Qt::ElideMiddle, int(shown.width()) - 4));
            }
        }
        QPen cut(CutColour, 2, Qt::DashLine);
        painter.setPen(cut);
        for (const QLine &line : std::as_const(m_plan.cuts))
            painter.drawLine(QLineF(f.origin + QPointF(line.p1()) * f.scale, f.origin + QPointF(line.p2()) * f.scale));
        // Drawn after thumbnails and cut lines so the highlight sits over them; every box of the
        // current row gets one.
        for (const PreviewPlan::Box &box : std::as_const(m_plan.boxes)) {
            if (box.row != m_currentRow)
                continue;
            const QRectF shown = shownRect(box, f);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
            painter.drawRect(shown.adjusted(-1, -1, 1, 1));
        }
    }
    // Pictures the join would leave out: a crossed box each, its reason in the tool tip.
    for (int i = 0; i < m_plan.leftOut.size(); ++i) {
        const QRectF box = leftOutRect(i, f);
        // Stops at the first slot crossing the band's right edge; later left-out pictures are not
        // drawn.
        if (box.right() > f.leftOutBand.right())
            break;
        const bool current = m_plan.leftOut.at(i).row == m_currentRow;
        painter.fillRect(box, QColor(0xf6, 0xe0, 0xe0));
        painter.setPen(QPen(current ? palette().color(QPalette::Highlight) : CutColour, current ? 3 : 1));
        painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(QPen(CutColour, 1));
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
        painter.setPen(Qt::black);
        painter.drawText(box.adjusted(2, 0, -2, 0), Qt::AlignCenter,
                         painter.fontMetrics().elidedText(m_plan.leftOut.at(i).name, Qt::ElideMiddle, LeftOutWidth - 4));
    }
}

// Left-out slots are tested first, even with scale 0; boxes are tested last to first so the one
// painted on top wins where boxes overlap.
int LayoutPreview::hit(const QPointF &point) const
{
    const Frame f = frame();
    for (int i = 0; i < m_plan.leftOut.size(); ++i)
        if (leftOutRect(i, f).contains(point))
            return -2 - i;
    if (f.scale <= 0)
        return -1;
    for (int i = int(m_plan.boxes.size()) - 1; i >= 0; --i)
        if (shownRect(m_plan.boxes.at(i), f).contains(point))
            return i;
    return -1;
}

void LayoutPreview::mousePressEvent(QMouseEvent *event)
{
    const int found = hit(event->position());
    if (found >= 0)
        emit rowClicked(m_plan.boxes.at(found).row);
    else if (found <= -2)
        emit rowClicked(m_plan.leftOut.at(-2 - found).row);
    QWidget::mousePressEvent(event);
}

void LayoutPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    requestThumbnails();
}

bool LayoutPreview::event(QEvent *event)
{
    // Shows a picture's name and pixel size, or a left-out picture's reason, and hides any tip
    // over nothing; true is returned in every case.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int found = hit(help->pos());
        if (found >= 0) {
            const PreviewPlan::Box &box = m_plan.boxes.at(found);
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("%1\n%2 × %3 pixels").arg(box.name).arg(box.picture.width()).arg(box.picture.height()),
                               this);
        } else if (found <= -2) {
            const PreviewPlan::LeftOut &out = m_plan.leftOut.at(-2 - found);
            QToolTip::showText(help->globalPos(), QStringLiteral("Left out: %1: %2").arg(out.name, out.reason), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

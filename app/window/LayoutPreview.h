#pragma once
// The live preview under the layout panel: the job's plan drawn to scale, each picture a box with
// its name until its thumbnail is decoded, then the thumbnail. Headers are read and plans made on
// a worker thread, thumbnails decoded on others; their results reach the window as events, so
// the window never waits for a file.
#include "app/window/PreviewPlan.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

class HeaderCache;

class LayoutPreview final : public QWidget
{
    Q_OBJECT
public:
    explicit LayoutPreview(QWidget *parent = nullptr);
    // Work under way is dropped; a decode already running is waited for.
    ~LayoutPreview() override;

    // Plans these settings on the worker; while one plan runs, only the latest settings wait.
    void setSettings(const JobSettings &settings);
    // The row whose picture is highlighted; -1: none.
    void setCurrentRow(int row);

    const PreviewPlan &plan() const { return m_plan; }
    int currentRow() const { return m_currentRow; }
    // True while a plan is made or waits to be.
    bool planning() const { return m_planRunning || m_pending.has_value(); }
    // Thumbnails asked for and not yet back.
    int thumbnailsPending() const { return m_thumbnailsPending; }
    int thumbnailsShown() const;
    // Where row's picture is drawn in this widget; empty when it is not.
    QRect boxRect(int row) const;
    QSize sizeHint() const override { return {320, 240}; }

signals:
    void rowClicked(int row);
    // A new plan shows; its words are plan().words.
    void planned();
    void thumbnailArrived();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Frame
    {
        double scale = 0;
        QPointF origin;
        QRectF canvas;
        QRectF leftOutBand;
    };
    Frame frame() const;
    QRectF shownRect(const PreviewPlan::Box &box, const Frame &frame) const;
    QRectF leftOutRect(int index, const Frame &frame) const;
    void startPlan(JobSettings settings);
    void showPlan(PreviewPlan plan, quint64 generation);
    void requestThumbnails();
    // The box or left-out picture at a point: its index in boxes (>= 0), or -2 - its index in
    // leftOut, or -1 for none.
    int hit(const QPointF &point) const;

    std::shared_ptr<HeaderCache> m_headers;
    QThreadPool m_planPool;
    QThreadPool m_thumbnailPool;
    bool m_planRunning = false;
    std::optional<JobSettings> m_pending;
    quint64 m_generation = 0;
    quint64 m_shownGeneration = 0;
    PreviewPlan m_plan;
    int m_currentRow = -1;
    // Thumbnails by file stamp; requests by stamp and size.
    QHash<QString, QImage> m_thumbnails;
    qint64 m_thumbnailBytes = 0;
    QSet<QString> m_requested;
    int m_thumbnailsPending = 0;
};

#pragma once
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

// A progress bar that shows its text as given: QProgressBar's own format would turn a "%v" or
// "%p" in a file name into numbers. A screen reader hears the text as the bar's description, so
// it learns the stage and not only a number. Its value and text follow every call at once, but it
// is painted at most once a frame of the screen: a job of ten thousand pictures calls it ten
// thousand times, and a paint for each would cost more than the work it shows.
class ProgressBar final : public QProgressBar
{
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr) : QProgressBar(parent)
    {
        m_frame.setSingleShot(true);
        connect(&m_frame, &QTimer::timeout, this, [this] {
            // Painting again, with whatever came last.
            setUpdatesEnabled(true);
            m_sincePaint.start();
        });
    }

    QString text() const override { return m_text; }
    void setText(const QString &text)
    {
        m_text = text;
        setAccessibleDescription(text);
        throttle();
        update();
        emit textChanged(text);
    }
    // The value and the text together; value() is the new one at once.
    void setProgress(int value, const QString &text)
    {
        throttle();
        setValue(value);
        setText(text);
    }

signals:
    // Every setText, also of the same text: two inputs may have one name.
    void textChanged(const QString &text);

private:
    // Within a frame of the last paint, holds painting until the frame ends.
    void throttle()
    {
        if (m_frame.isActive())
            return;
        const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
        const qreal rate = shown && shown->refreshRate() >= 1 ? shown->refreshRate() : 60.0;
        const int frameMs = std::max(1, int(1000.0 / rate));
        if (m_sincePaint.isValid() && m_sincePaint.elapsed() < frameMs) {
            setUpdatesEnabled(false);
            m_frame.start(frameMs);
        } else {
            m_sincePaint.start();
        }
    }

    QString m_text;
    QTimer m_frame;
    QElapsedTimer m_sincePaint;
};

// A small window that drags the paths it was started with as file URLs (text/uri-list), so an
// end-to-end test can make a real X drag and drop with the mouse alone: press on the grip, move,
// release over the target. Its status line says where the drag is, so a test waits on that
// (read through the accessibility interface) instead of sleeping.
//
//   dragsource [--at X,Y] [--] PATH...
#include <QApplication>
#include <QDrag>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace {

class DragGrip : public QFrame
{
public:
    DragGrip(QList<QUrl> urls, QLabel *status) : m_urls(std::move(urls)), m_status(status)
    {
        setFrameShape(QFrame::Box);
        setMinimumSize(160, 80);
        setAccessibleName(QStringLiteral("Drag grip"));
        setAccessibleDescription(QStringLiteral("Press here and move to drag the files"));
        setStatus(QStringLiteral("Ready"));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.drawText(contentsRect(), Qt::AlignCenter,
                         QStringLiteral("Drag %1 item(s) from here").arg(m_urls.size()));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_pressedAt = event->position().toPoint();
            m_armed = true;
        }
    }

    void mouseReleaseEvent(QMouseEvent *) override { m_armed = false; }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_armed || !(event->buttons() & Qt::LeftButton))
            return;
        if ((event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        m_armed = false;
        drag();
    }

private:
    void drag()
    {
        auto *mime = new QMimeData;
        mime->setUrls(m_urls);
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        // The target's answer arrives while the drag runs: a test releases the button only once a
        // target has accepted, so the drop never races the target's reply.
        connect(drag, &QDrag::actionChanged, this, [this](Qt::DropAction action) {
            setStatus(action == Qt::IgnoreAction ? QStringLiteral("Dragging, not accepted here")
                                                 : QStringLiteral("Dragging, accepted"));
        });
        setStatus(QStringLiteral("Dragging"));
        const Qt::DropAction result = drag->exec(Qt::CopyAction, Qt::CopyAction);
        setStatus(result == Qt::IgnoreAction ? QStringLiteral("Not dropped") : QStringLiteral("Dropped"));
    }

    void setStatus(const QString &text)
    {
        m_status->setText(text);
        m_status->setAccessibleName(QStringLiteral("Drag status: ") + text);
        std::fprintf(stderr, "dragsource: %s\n", qPrintable(text));
    }

    QList<QUrl> m_urls;
    QLabel *m_status;
    QPoint m_pressedAt;
    bool m_armed = false;
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QPoint at(0, 0);
    if (args.size() >= 2 && args.first() == QLatin1String("--at")) {
        const QStringList xy = args.at(1).split(QLatin1Char(','));
        at = QPoint(xy.value(0).toInt(), xy.value(1).toInt());
        args = args.mid(2);
    }
    if (!args.isEmpty() && args.first() == QLatin1String("--"))
        args.removeFirst();
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: dragsource [--at X,Y] [--] PATH...\n");
        return 2;
    }
    QList<QUrl> urls;
    for (const QString &path : args)
        urls << QUrl::fromLocalFile(path);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Drag source"));
    window.setAccessibleName(QStringLiteral("Drag source"));
    auto *status = new QLabel;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new DragGrip(urls, status));
    layout->addWidget(status);
    window.move(at);
    window.show();
    return app.exec();
}

// Where the window lies on a screen too small for it: 1024 × 600 (see tests/CMakeLists.txt),
// lower than the window.
#include "app/window/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

namespace {

// A window that places itself as the main window does, around controls of a fixed size with a
// last control at their bottom right.
class PlacedWindow final : public QWidget
{
public:
    explicit PlacedWindow(QSize controlsSize)
    {
        controls = new QWidget(this);
        controls->setFixedSize(controlsSize);
        last = new QWidget(controls);
        // A 30 × 15 control placed 40 from the right and 20 from the bottom, so it lies beyond any
        // view smaller than the controls.
        last->setGeometry(controlsSize.width() - 40, controlsSize.height() - 20, 30, 15);
        setFixedSize(controlsSize);
        // Made after the children and the fixed size exist, then asked to centre the window.
        placement = std::make_unique<WindowPlacement>(*this, *controls);
        placement->centre();
    }

    QWidget *controls;
    QWidget *last;
    std::unique_ptr<WindowPlacement> placement;

protected:
    bool event(QEvent *event) override
    {
        // Events can reach the widget before the constructor creates placement, hence the check;
        // after that every event type is passed on.
        if (placement)
            placement->follow(event->type());
        return QWidget::event(event);
    }
};

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

}  // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void keptOnTheScreen_data();
    void keptOnTheScreen();
    void movedAboveTheScreenComesBack();
};

void TestWindowPlacement::keptOnTheScreen_data()
{
    QTest::addColumn<QSize>("controls");
    QTest::addColumn<bool>("scrolls");
    // The rows rely on a screen lower than the window's 607 pixels.
    QVERIFY(available().height() < 607);
    QTest::newRow("fits") << QSize(500, 400) << false;
    // 24 by 20 less than the area, leaving room for the frame.
    QTest::newRow("nearly as large as the screen") << available().size() - QSize(24, 20) << false;
    QTest::newRow("too high") << QSize(500, 700) << true;
    QTest::newRow("too wide") << QSize(1100, 400) << true;
    QTest::newRow("the window's own size") << QSize(916, 607) << true;
}

void TestWindowPlacement::keptOnTheScreen()
{
    QFETCH(QSize, controls);
    QFETCH(bool, scrolls);
    PlacedWindow window(controls);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(available().contains(window.frameGeometry()),
             qPrintable(QStringLiteral("window at %1,%2 %3 × %4")
                            .arg(window.x())
                            .arg(window.y())
                            .arg(window.width())
                            .arg(window.height())));
    auto *scroller = window.findChild<QScrollArea *>();
    // A scroll area exists exactly when the controls do not fit.
    QCOMPARE(scroller != nullptr, scrolls);
    QCOMPARE(window.controls->size(), controls);
    if (!scrolls) {
        QCOMPARE(window.size(), controls);
        // In the middle of the screen, give or take the frame's border.
        const QPoint off = window.frameGeometry().center() - available().center();
        // Allows up to 4 pixels off in all for the frame's border.
        QVERIFY2(off.manhattanLength() <= 4, qPrintable(QStringLiteral("%1,%2 off").arg(off.x()).arg(off.y())));
        return;
    }
    QCOMPARE(scroller->accessibleName(), QStringLiteral("Window contents"));
    QCOMPARE(scroller->geometry(), window.rect());
    // The last control scrolls into view when asked to.
    const QRect viewport = scroller->viewport()->rect();
    // At first the last control lies outside the viewport.
    QVERIFY(!viewport.contains(window.last->geometry().translated(window.controls->pos())));
    window.placement->showControl(*window.last, 0);
    const QRect shown(window.last->mapTo(scroller->viewport(), QPoint(0, 0)), window.last->size());
    QVERIFY2(viewport.contains(shown), qPrintable(QStringLiteral("at %1,%2").arg(shown.x()).arg(shown.y())));
}

void TestWindowPlacement::movedAboveTheScreenComesBack()
{
    PlacedWindow window(QSize(916, 607));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.move(window.x(), available().top() - 200);
    // Waits up to 5000 ms for the placement to bring the whole frame back onto the screen.
    QVERIFY(QTest::qWaitFor([&] { return available().contains(window.frameGeometry()); }, 5000));
}

QTEST_MAIN(TestWindowPlacement)
#include "test_windowplacement.moc"

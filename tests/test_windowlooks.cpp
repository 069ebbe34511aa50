// The window as users see it: a dark colour scheme, small screens, long paths, the slider's value.
#include "WindowFixture.h"
#include "app/window/ControlTable.h"
#include "app/window/PathDelegate.h"
#include "app/window/WindowRules.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QHelpEvent>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <cmath>

namespace {

// The sRGB relative luminance: each channel scaled to 0–1, linearised, then weighted; white gives
// 1.0 and black 0.0.
double luminance(QColor c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The contrast between a picture's commonest colour (its background) and the colour that
// stands out most from it (its text).
double textContrast(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // On a tie the first colour met in the hash's iteration order wins.
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    const double lb = luminance(QColor(background));
    // Starting at the background means a picture of one colour gives a ratio of 1.
    double lt = lb;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double l = luminance(QColor(it.key()));
        if (std::abs(l - lb) > std::abs(lt - lb))
            lt = l;
    }
    // Always 1 or more; white on black gives (1.0 + 0.05) / (0.0 + 0.05) = 21.
    return (std::max(lb, lt) + 0.05) / (std::min(lb, lt) + 0.05);
}

// Only these six roles are set; every other role keeps QPalette's default.
QPalette darkScheme()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    return dark;
}

// The application palette for one test, as the desktop's colour scheme sets it.
class SchemeScope
{
public:
    explicit SchemeScope(const QPalette &palette) : m_saved(QApplication::palette()) { QApplication::setPalette(palette); }
    // Restores the saved palette even when a failed QVERIFY returns early, so later tests see the
    // scheme as it was.
    ~SchemeScope() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

}  // namespace

class TestWindowLooks : public QObject
{
    Q_OBJECT
private slots:
    void captionsReadableUnderDarkScheme_data();
    void captionsReadableUnderDarkScheme();
    void fittedClientSize_data();
    void fittedClientSize();
    void framePosition_data();
    void framePosition();
    void longPathsKeepTheirFileName_data();
    void longPathsKeepTheirFileName();
    void rowToolTipIsItsPath();
    void sliderShowsItsValue();
};

void TestWindowLooks::captionsReadableUnderDarkScheme_data()
{
    // One row for each control in ControlTable whose kind is Frame or Option, named by its object
    // name.
    QTest::addColumn<QString>("name");
    // Every frame's and option's caption: they lie on the window's white face.
    for (const ControlRow &row : ControlTable())
        if (row.kind == ControlKind::Frame || row.kind == ControlKind::Option)
            QTest::newRow(row.name) << ObjectName(row.control);
}

void TestWindowLooks::captionsReadableUnderDarkScheme()
{
    QFETCH(QString, name);
    SchemeScope scheme(darkScheme());
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const QImage shot = window.grab().toImage();
    auto *caption = window.findChild<QWidget *>(name);
    QVERIFY(caption);
    // A frame's caption is its title line; an option's, the whole button.
    QRect area(caption->mapTo(&window, QPoint(0, 0)), caption->size());
    if (qobject_cast<QGroupBox *>(caption))
        area.setHeight(caption->fontMetrics().height());
    const double contrast = textContrast(shot.copy(area));
    // 4.5 is the lowest ratio this test accepts.
    QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("contrast %1").arg(contrast)));
}

void TestWindowLooks::fittedClientSize_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("fitted");
    // The frame adds 2 pixels to the width and 21 to the height, so the client area of 536 × 607
    // needs 538 × 628.
    const QMargins openbox(1, 20, 1, 1);
    // A scroll bar 16 pixels wide.
    QTest::newRow("fits") << QRect(0, 0, 1280, 1024) << openbox << QSize(536, 607);
    QTest::newRow("exactly") << QRect(0, 0, 538, 628) << openbox << QSize(536, 607);
    // 600 − 21 leaves 579 high; too low, so 16 is added to the width for the vertical scroll bar:
    // 552.
    QTest::newRow("1024 x 600") << QRect(0, 0, 1024, 600) << openbox << QSize(552, 579);
    QTest::newRow("scale 2 on 1280 x 1024") << QRect(0, 0, 640, 512) << openbox << QSize(552, 491);
    // 545 − 2 = 543 is less than the 552 wanted with a scroll bar, so the width is capped at 543.
    QTest::newRow("no room for the scroll bar") << QRect(0, 0, 545, 600) << openbox << QSize(543, 579);
    QTest::newRow("narrow and low, with a panel") << QRect(0, 32, 500, 400) << openbox << QSize(498, 379);
    // Too narrow only, so 16 is added to the height for a horizontal scroll bar: 607 + 16 = 623.
    QTest::newRow("only too narrow") << QRect(0, 0, 500, 1024) << openbox << QSize(498, 623);
}

void TestWindowLooks::fittedClientSize()
{
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QSize, fitted);
    QCOMPARE(WindowRules::FittedClientSize(QSize(536, 607), available, frame, 16), fitted);
}

void TestWindowLooks::framePosition_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("position");
    // (1280 − 538) / 2 = 371 and (1024 − 628) / 2 = 198.
    QTest::newRow("centred") << QSize(538, 628) << QRect(0, 0, 1280, 1024) << QPoint(371, 198);
    QTest::newRow("as high as the area") << QSize(538, 600) << QRect(0, 0, 1024, 600) << QPoint(243, 0);
    // The y follows the area's top, 32, not the screen's.
    QTest::newRow("below a top panel") << QSize(538, 568) << QRect(0, 32, 1024, 568) << QPoint(243, 32);
    // The area's left, 1280, is added: 1280 + 371 = 1651.
    QTest::newRow("second screen") << QSize(538, 628) << QRect(1280, 0, 1280, 1024) << QPoint(1651, 198);
}

void TestWindowLooks::framePosition()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, position);
    QCOMPARE(WindowRules::FramePosition(frame, available), position);
}

void TestWindowLooks::longPathsKeepTheirFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("start");  // the shown text starts and ends so
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("cut");
    const QString folder = QStringLiteral("/home/someone/Pictures/holidays/2026/summer/by the sea/day three/");
    QTest::newRow("fits") << QStringLiteral("/home/a.webp") << 400 << QStringLiteral("/home/a.webp")
                          << QStringLiteral("/home/a.webp") << false;
    // The cut text keeps the path's start and the whole file name with its slash, so two files in
    // one folder stay told apart.
    QTest::newRow("long folder, first file") << folder + QStringLiteral("beach-01.webp") << 250
                                             << QStringLiteral("/home") << QStringLiteral("/beach-01.webp") << true;
    QTest::newRow("long folder, second file") << folder + QStringLiteral("beach-02.webp") << 250
                                              << QStringLiteral("/home") << QStringLiteral("/beach-02.webp") << true;
    // Here the name itself is cut, but its end and extension are kept.
    QTest::newRow("name alone too long") << QStringLiteral("/a/") + QString(80, QLatin1Char('n')) + QStringLiteral(".webp")
                                         << 200 << QStringLiteral("/a/") << QStringLiteral("n.webp") << true;
}

void TestWindowLooks::longPathsKeepTheirFileName()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, cut);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const QFontMetrics metrics = controls(window).ListView1->fontMetrics();
    const QString shown = PathDelegate::ElidedPath(path, metrics, width);
    // Measured with the list's own font, the shown text must fit the width given.
    QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
    QVERIFY2(shown.startsWith(start) && shown.endsWith(end), qPrintable(shown));
    // U+2026 is the ellipsis: it appears exactly when the path was cut.
    QCOMPARE(shown.contains(QChar(0x2026)), cut);
}

// Over a row its whole path; over the empty part of the list, the list's own hint.
void TestWindowLooks::rowToolTipIsItsPath()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    window.show();
    // The window is shown and exposed before tool tips are asked for.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString path = QStringLiteral("/home/someone/Pictures/a very long folder name indeed/and another/x.webp");
    window.appendRow(path);
    QTreeWidget *list = controls(window).ListView1;
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    const auto tipAt = [&](QPoint at) {
        // The help event goes straight to the viewport, at the point and its global position.
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(row.center()), path);
    // Hidden between the checks, so the second one cannot see the first tip still up.
    QToolTip::hideText();
    // Three rows below the only row lies the list's empty part.
    QCOMPARE(tipAt(QPoint(row.center().x(), row.bottom() + 3 * row.height())), list->toolTip());
}

void TestWindowLooks::sliderShowsItsValue()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    QSlider *slider = controls(window).Slider2;
    // The tool tip shows the starting value of 40 and then follows setValue.
    QCOMPARE(slider->toolTip(), QStringLiteral("40 %"));
    slider->setValue(73);
    QCOMPARE(slider->toolTip(), QStringLiteral("73 %"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(slider);
    QVERIFY(accessible && accessible->valueInterface());
    QCOMPARE(accessible->valueInterface()->currentValue().toInt(), 73);
    // Assistive tools get the value both as a number and as the same text as the tool tip.
    QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("73 %"));
}

QTEST_MAIN(TestWindowLooks)
#include "test_windowlooks.moc"

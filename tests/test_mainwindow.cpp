// The main window on the offscreen platform: its controls, start-up, pointer, Help, the folder
// chooser and "Start Joining" with real pictures and real tools.
#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QLabel>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

#include "TestSupport.h"
#include "WindowFixture.h"
#include "app/window/ArrowButton.h"
#include "app/window/ControlTable.h"
#include "app/window/SettingKeys.h"
#include "app/window/FileManager.h"
#include "join/JoinJob.h"
#include "app/window/FocusRing.h"
#include "app/window/ProgressBar.h"
#include "app/window/QtDialogs.h"
#include "app/window/WindowRules.h"
#include "report/BuildConfig.h"
#include "report/ErrorReport.h"

#include <QDir>
#include <QScreen>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// The Help text before the contact sentence: how the window is used, and where more help is.
const QString UsingTheWindow = QStringLiteral(
    "Add WebP pictures to the list with the buttons above it or by dragging them onto it, put them in order with "
    "Move Up and Move Down, choose the formation, full or reduced size and the output folder, then press Start "
    "Joining. The result is joined.webp in the output folder.\r\rOn the command line: tessaline join --help, and "
    "man tessaline.");

// Gives the caption exactly as set, with its '&' access-key mark still in it, for buttons and
// group boxes; for any other widget it gives an empty string, so a comparison against an expected
// caption fails instead of crashing.
QString buttonCaption(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return {};
}

// Asks Qt's accessibility layer rather than the widget's property, so the check covers what a
// screen reader is given, including a name Qt takes from the caption; without an interface the
// result is empty.
QString accessibleName(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Read the same way as the name, through the accessibility interface; the progress bar's stage
// reaches screen readers here.
QString accessibleDescription(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Description) : QString();
}

// The joined picture's size as dwebp reads it.
QSize joinedSize(const QString &folder)
{
    return decodeWebp(folder + QStringLiteral("/joined.webp")).size();
}

// Processes that a child of the test leaves behind become the test's own children: found, and
// ended by their ids.
struct OrphanCatcher
{
    // On Linux a process left without its parent while this flag is set is handed to this process
    // instead of to init, so childrenOf(getpid()) can see tools a child left running; the
    // destructor clears the flag again so later tests behave as usual.
    OrphanCatcher() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~OrphanCatcher() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }

    // Ends every left-over child by its id; returns them.
    static QStringList endLeftOvers()
    {
        // Each line holds the process id as its first blank-separated field, and the name after
        // it, as closingChild reads them too.
        const QStringList left = childrenOf(::getpid());
        for (const QString &line : left) {
            // SIGKILL cannot be caught or ignored, and waitpid then reaps the process so it does
            // not stay behind as a zombie and turn up in a later listing.
            const pid_t pid = line.section(QLatin1Char(' '), 0, 0).toInt();
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        // The list is the one found before anything was killed, so the caller can name what had
        // been left over.
        return left;
    }
};

// The child's part of closingDuringJob: starts the join of the rows given, closes the window
// the moment a tool of the kind asked for runs (or at once when none is asked for), and prints
// what the job said.
int closingChild(WindowFixture &fixture, MainWindow &window)
{
    // The parent passes the rows, the output folder and the tool to wait for in the environment
    // (see closingEndsProgram); rows are split on newlines and empty pieces dropped, so an empty
    // variable gives no rows.
    const QStringList rows = qEnvironmentVariable("CHILD_ROWS").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &row : rows)
        window.appendRow(row);
    controls(window).Text1->setText(qEnvironmentVariable("CHILD_OUTPUT"));
    const QString tool = qEnvironmentVariable("CHILD_CLOSE_WHEN");
    window.show();

    // Polled every millisecond once started: a tool of the job may run only briefly, and the
    // window must close while it is still running.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        // A child of ours by that name, or a child's child (the decoder under the decode
        // script): the job's tool is running now.
        QStringList running = childrenOf(::getpid());
        // Walks a copy because the loop appends to the list it reads; only one generation below
        // the direct children is added.
        for (const QString &child : QStringList(running))
            running += childrenOf(child.section(QLatin1Char(' '), 0, 0).toLongLong());
        for (const QString &process : running) {
            // Everything after the first blank, so a name with blanks in it stays whole;
            // startsWith lets any process whose name begins with the tool asked for count.
            const QString name = process.section(QLatin1Char(' '), 1);
            if (name.startsWith(tool)) {
                std::printf("closed while %s ran\n", qPrintable(name));
                // Stopped before the close so a later tick cannot close the window again while the
                // event loop winds down.
                watch.stop();
                window.close();
                return;
            }
        }
    });
    // With no tool asked for, the window closes on the event loop's first turn, before any job has
    // started: the idle case.
    if (tool.isEmpty()) {
        QTimer::singleShot(0, &window, &QWidget::close);
    } else {
        // The watch runs before the queued click, so it is already polling when the job's first
        // tool starts.
        watch.start(1);
        QTimer::singleShot(0, controls(window).PushButton2, &QPushButton::click);
    }
    // Returns once the close has made the application quit; what the job did up to then is
    // reported from the fixture and the window afterwards.
    const int status = QApplication::exec();
    // These printed lines are what the parent test searches for in the child's output.
    for (const QString &message : fixture.messages())
        std::printf("message: %s\n", qPrintable(QtDialogs::displayText(message)));
    std::printf("joining after exec: %d\n", window.joining() ? 1 : 0);
    // Standard output is a pipe here and so block-buffered; flushing makes every line reach the
    // parent before the child ends.
    std::fflush(stdout);
    return status;
}

}  // namespace

// Each private slot is a test QtTest runs in the order declared; a slot ending in _data builds the
// table of rows that its namesake is run once per row against.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void geometryFollowsTwips_data();
    void geometryFollowsTwips();
    void windowIsFixedWithMinimiseOnly();
    void captions_data();
    void captions();
    void accessKeysUnique();
    void plainCaption_data();
    void plainCaption();
    void ringColour_data();
    void ringColour();
    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();
    void everyControlHasAnAccessibleName();
    void controlTableMakesTheControls();
    void tabOrder();
    void listColumnAndToolTip();
    void sliderAndProgressBar();
    void fonts();
    void moveButtonsShowArrowAboveCaption_data();
    void moveButtonsShowArrowAboveCaption();
    void captionsFitTheirControls();
    void skin_data();
    void skin();
    void handCursor_data();
    void handCursor();
    void titleRule_data();
    void titleRule();
    void windowTitleAndIcon();
    void homePageDraw_data();
    void homePageDraw();
    void help();
    void helpText_data();
    void helpText();
    void chooser_data();
    void chooser();
    void pointerRules_data();
    void pointerRules();
    void progressTextShownAsGiven();
    void progressPaintedOnceAFrame();
    void startJoining_data();
    void startJoining();
    void doneText_data();
    void doneText();
    void showItemsCall_data();
    void showItemsCall();
    void finalBox_data();
    void finalBox();
    void homeExpanded_data();
    void homeExpanded();
    void joinsIntoATildeFolder();
    void startJoiningChecksFirst_data();
    void startJoiningChecksFirst();
    void secondPressStopsTheJoin_data();
    void secondPressStopsTheJoin();
    void startDuringFolderScanJoins();
    void startFilesThatCannotBeRows();
    void closingEndsProgram_data();
    void closingEndsProgram();
    void rowsKeepTheirOrder();
};

// Each control's place and size in the design's twips, relative to its container; an option's or a
// text box's rectangle is inside its frame.
void TestMainWindow::geometryFollowsTwips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<bool>("mayGrow");  // an option button is as wide as its caption needs
    // At 15 twips to the pixel 120 twips become 8 pixels and 7800 become 520.
    QTest::newRow("PushButton8") << "PushButton8" << QRect(120, 120, 7800, 405) << false;
    QTest::newRow("ListView1") << "ListView1" << QRect(120, 630, 6840, 2535) << false;
    QTest::newRow("PushButton3") << "PushButton3" << QRect(7080, 630, 840, 1200) << false;
    QTest::newRow("PushButton5") << "PushButton5" << QRect(7080, 1950, 840, 1200) << false;
    QTest::newRow("PushButton1") << "PushButton1" << QRect(120, 3250, 3840, 405) << false;
    QTest::newRow("PushButton4") << "PushButton4" << QRect(4080, 3250, 3840, 405) << false;
    QTest::newRow("PushButton6") << "PushButton6" << QRect(120, 3760, 3840, 405) << false;
    QTest::newRow("PushButton7") << "PushButton7" << QRect(4080, 3760, 3840, 405) << false;
    QTest::newRow("Frame2") << "Frame2" << QRect(120, 4260, 7800, 1065) << false;
    QTest::newRow("Option1") << "Option1" << QRect(240, 300, 3495, 255) << true;
    QTest::newRow("Option2") << "Option2" << QRect(240, 650, 2295, 255) << true;
    QTest::newRow("Frame1") << "Frame1" << QRect(120, 5400, 7800, 1635) << false;
    QTest::newRow("Option6") << "Option6" << QRect(240, 300, 1335, 255) << true;
    QTest::newRow("Option7") << "Option7" << QRect(240, 650, 1935, 255) << true;
    QTest::newRow("Slider2") << "Slider2" << QRect(240, 960, 7335, 495) << false;
    QTest::newRow("Frame3") << "Frame3" << QRect(120, 7110, 7800, 810) << false;
    QTest::newRow("Text1") << "Text1" << QRect(240, 300, 6495, 345) << false;
    QTest::newRow("PushButton9") << "PushButton9" << QRect(6840, 300, 720, 345) << false;
    QTest::newRow("PushButton2") << "PushButton2" << QRect(120, 8040, 7800, 405) << false;
    QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(120, 8560, 7800, 405) << false;
}

// Opens a fresh window for every row, so no earlier row's changes carry over.
void TestMainWindow::geometryFollowsTwips()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(bool, mayGrow);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    auto *control = window.findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    // 15 twips to the pixel, rounded: 3250 twips are 216.67 pixels, so 217.
    const QRect expected(qRound(twips.x() / 15.0), qRound(twips.y() / 15.0), qRound(twips.width() / 15.0),
                         qRound(twips.height() / 15.0));
    // An option button keeps its place and height, but its width may exceed the design's by up to
    // 4 pixels so its caption is not cut.
    if (mayGrow) {
        QCOMPARE(control->pos(), expected.topLeft());
        QCOMPARE(control->height(), expected.height());
        QVERIFY(control->width() >= expected.width());
        QVERIFY(control->width() <= expected.width() + 4);
        return;
    }
    // geometry() is relative to the parent, so Option1's 240, 300 twips must come out as 16, 20
    // pixels inside Frame2.
    QCOMPARE(control->geometry(), expected);
}

void TestMainWindow::windowIsFixedWithMinimiseOnly()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    QCOMPARE(window.objectName(), QStringLiteral("Form1"));
    // The design's 536 × 607, and the layout panel's column to its right.
    QCOMPARE(window.size(), QSize(536 + 380, 607));
    // A window whose minimum and maximum sizes are equal cannot be resized by the user.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    // Minimise and close are offered; maximise is not, matching the fixed size.
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Only the horizontal centre is compared, within one pixel so that halving an odd difference
    // may round either way.
    QVERIFY2(std::abs(window.geometry().center().x() - screen.center().x()) <= 1,
             qPrintable(QStringLiteral("window at %1").arg(window.geometry().x())));
}

// The caption as read, and the same caption as set, with '&' before its access key.
void TestMainWindow::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");  // with its access key marked
    QTest::newRow("PushButton8") << "PushButton8" << "Help" << "&Help";
    QTest::newRow("PushButton3") << "PushButton3" << "Move Up" << "Move &Up";
    QTest::newRow("PushButton5") << "PushButton5" << "Move Down" << "Move &Down";
    QTest::newRow("PushButton1") << "PushButton1" << "Add WebP File(s)" << "&Add WebP File(s)";
    QTest::newRow("PushButton4") << "PushButton4" << "Add All WebP File(s) In Folder" << "Add All WebP File(s) &In Folder";
    QTest::newRow("PushButton6") << "PushButton6" << "Clear List" << "&Clear List";
    QTest::newRow("PushButton7") << "PushButton7" << "Load Sample/Example Files" << "&Load Sample/Example Files";
    QTest::newRow("Frame2") << "Frame2" << "Picture Formation" << "Picture Formation";
    QTest::newRow("Option1") << "Option1" << "Left and right (horizontal)" << "Left and right (hori&zontal)";
    QTest::newRow("Option2") << "Option2" << "Up and down (vertical)" << "Up and down (&vertical)";
    QTest::newRow("Frame1") << "Frame1" << "Join Images As.." << "Join Images As..";
    QTest::newRow("Option6") << "Option6" << "Full-sized" << "&Full-sized";
    QTest::newRow("Option7") << "Option7" << "Reduced-size:" << "&Reduced-size:";
    QTest::newRow("Frame3") << "Frame3" << "Save Results To This Folder" << "Save Results To This Folder";
    QTest::newRow("PushButton9") << "PushButton9" << "..." << "...";
    QTest::newRow("PushButton2") << "PushButton2" << "Start Joining" << "Start &Joining";
}

void TestMainWindow::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    auto *control = window.findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    // The caption as set must carry the '&', otherwise the key would not work.
    QCOMPARE(buttonCaption(control), shown);
    // What a screen reader says is the caption itself, without the access key's mark.
    QCOMPARE(accessibleName(control), caption);
}

void TestMainWindow::accessKeysUnique()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    // A QMap keeps its keys sorted, so the string of every key at the end comes out in
    // alphabetical order.
    QMap<QChar, QString> keys;
    for (QAbstractButton *b : window.findChildren<QAbstractButton *>()) {
        // A caption without a key, such as "...", gives a null character and is skipped.
        const QChar key = WindowRules::AccessKey(b->text());
        if (key.isNull())
            continue;
        QVERIFY2(!keys.contains(key), qPrintable(QStringLiteral("%1 and %2 share the key %3")
                                                     .arg(keys.value(key), b->objectName(), key)));
        keys.insert(key, b->objectName());
        // Each key is a letter of the caption a user reads.
        QVERIFY(WindowRules::PlainCaption(b->text()).contains(key, Qt::CaseInsensitive));
    }
    // The captions that give their control its key.
    for (QLabel *label : window.findChildren<QLabel *>()) {
        const QChar key = WindowRules::AccessKey(label->text());
        if (key.isNull() || !label->buddy())
            continue;
        QVERIFY2(!keys.contains(key), qPrintable(QStringLiteral("%1 and %2 share the key %3")
                                                     .arg(keys.value(key), label->buddy()->objectName(), key)));
        keys.insert(key, label->buddy()->objectName());
    }
    // Every key of the window, lower-case and sorted: a control given a new key, or two controls
    // given the same one, changes this string.
    QCOMPARE(QStringList(keys.keyBegin(), keys.keyEnd()).join(QString()), QStringLiteral("abcdfghijlopqrstuvwz"));
}

// The rules of '&': it marks the next letter as the key, a doubled '&&' is one literal '&', and a
// lone '&' at the end stays as it is and gives no key.
void TestMainWindow::plainCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("key");
    QTest::newRow("first letter") << "&Help" << "Help" << "h";
    QTest::newRow("inside a word") << "Left and right (hori&zontal)" << "Left and right (horizontal)" << "z";
    QTest::newRow("none") << "..." << "..." << "";
    QTest::newRow("a doubled & is one &") << "Salt && &Pepper" << "Salt & Pepper" << "p";
    QTest::newRow("a lone & at the end") << "Rock &" << "Rock &" << "";
}

void TestMainWindow::plainCaption()
{
    QFETCH(QString, caption);
    QFETCH(QString, plain);
    QFETCH(QString, key);
    QCOMPARE(WindowRules::PlainCaption(caption), plain);
    const QChar found = WindowRules::AccessKey(caption);
    // A null character stands for no key, compared as the empty text of the table's "none" rows.
    QCOMPARE(found.isNull() ? QString() : QString(found), key);
}

// Highlights that would not read on the face themselves, white on white among them, must still
// yield a ring that does.
void TestMainWindow::ringColour_data()
{
    QTest::addColumn<QColor>("highlight");
    QTest::addColumn<QColor>("background");
    QTest::newRow("Fusion's blue on the white face") << QColor(0x30, 0x8c, 0xc6) << QColor(Qt::white);
    QTest::newRow("a pale highlight on the white face") << QColor(0xdd, 0xee, 0xff) << QColor(Qt::white);
    QTest::newRow("a dark scheme's highlight on the white face") << QColor(0x2a, 0x82, 0xda) << QColor(Qt::white);
    QTest::newRow("white on white") << QColor(Qt::white) << QColor(Qt::white);
    QTest::newRow("on a dark skin's face") << QColor(0x1a, 0x3a, 0x5a) << QColor(0x30, 0x30, 0x30);
}

void TestMainWindow::ringColour()
{
    QFETCH(QColor, highlight);
    QFETCH(QColor, background);
    // Whatever the highlight, the ring chosen must stand out from the background by a contrast
    // ratio of at least 4.5 to 1.
    const QColor ring = FocusRing::RingColour(highlight, background);
    QVERIFY2(FocusRing::Contrast(ring, background) >= 4.5, qPrintable(ring.name()));
}

void TestMainWindow::enterPressesFocusedButton_data()
{
    // Kept as int so the key and its modifiers can go through the test table and be cast back at
    // the call.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("pressed");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    // The keypad's Enter arrives as Key_Enter with the keypad modifier, and must press the button
    // like the main Enter.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    // With Ctrl held, Enter must not press the focused button.
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
    QTest::newRow("a letter") << int(Qt::Key_X) << int(Qt::NoModifier) << false;
}

void TestMainWindow::enterPressesFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, pressed);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    // The window is shown and made active first: focus and key events reach a button only in the
    // active window.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const WindowControls ui = controls(window);
    // Help, Start Joining and Move Up; the cast gives the braced list a single element type.
    for (QPushButton *button : {ui.PushButton8, ui.PushButton2, static_cast<QPushButton *>(ui.PushButton3)}) {
        // Cleared on each pass, so each button starts with no boxes recorded.
        fixture.dialogs.shown.clear();
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        int clicks = 0;
        // Counts clicks only during this one key press; disconnected at once so the lambda, which
        // holds a local by reference, does not outlive it.
        const QMetaObject::Connection counted = connect(button, &QPushButton::clicked, &window, [&] { ++clicks; });
        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        disconnect(counted);
        QCOMPARE(clicks, pressed ? 1 : 0);
    }
    // Help's box and "No files added." when pressed; nothing was reported.
    QCOMPARE(fixture.reports(), QStringList());
}

void TestMainWindow::everyControlHasAnAccessibleName()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    const QList<QWidget *> widgets = window.findChildren<QWidget *>();
    int checked = 0;
    // Only controls a user works or reads a caption of are checked; labels and plain containers
    // are left out.
    for (QWidget *w : widgets) {
        if (!w->inherits("QAbstractButton") && !w->inherits("QAbstractSlider") && !w->inherits("QLineEdit")
            && !w->inherits("QProgressBar") && !w->inherits("QTreeWidget") && !w->inherits("QGroupBox"))
            continue;
        if (w->inherits("QScrollBar"))  // the list's own, named by Qt
            continue;
        ++checked;
        QVERIFY2(!accessibleName(w).isEmpty(), qPrintable(w->objectName()));
        // Every checked control also needs an object name; the message then names its class, as
        // the name is empty.
        QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
    }
    // The design's 20, and the layout panel: its frame, the colour's button, Lossless, Split and
    // the text of its three spin boxes.
    QCOMPARE(checked, 27);
    // These four show no caption of their own, so each is given a name a screen reader can say.
    QCOMPARE(accessibleName(ui.ListView1), QStringLiteral("WebP files to join"));
    QCOMPARE(accessibleName(ui.Slider2), QStringLiteral("Reduced size percentage"));
    QCOMPARE(accessibleName(ui.Text1), QStringLiteral("Output folder"));
    QCOMPARE(accessibleName(ui.ProgressBar1), QStringLiteral("Progress"));
}

// Walks the table the window builds its controls from, checking each row against what was really
// made.
void TestMainWindow::controlTableMakesTheControls()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    QSet<QString> names;
    // Each row must stand at the index of its own Control value, so a control's row is found by
    // its enum alone.
    for (int i = 0; i < ControlTable().size(); ++i) {
        const ControlRow &row = ControlTable().at(i);
        const QString name = ObjectName(row.control);
        // Names must be non-empty and unique, as controls are looked up by name throughout.
        QVERIFY2(!name.isEmpty() && !names.contains(name), qPrintable(name));
        names << name;
        QCOMPARE(int(row.control), i);
        // Labels and the window are heard through their text and have no name in the table; every
        // other kind must have one.
        const bool heardByText = row.kind == ControlKind::Label || row.kind == ControlKind::Window;
        QVERIFY2(heardByText != !AccessibleName(row.control).isEmpty(), qPrintable(name));
        // Made only where the screen is too small for the window; this one is not.
        if (row.kind == ControlKind::ScrollArea)
            continue;
        // Form1 is the window itself rather than a child of it, so it has no child of its name.
        QWidget *made = row.control == Control::Form1 ? &window : window.findChild<QWidget *>(name);
        QVERIFY2(made, qPrintable(name));
        QCOMPARE(window.findChildren<QWidget *>(name).size(), row.control == Control::Form1 ? 0 : 1);
        // The name set must be the table's own; labels and the window are left to their text.
        if (!heardByText)
            QCOMPARE(made->accessibleName(), AccessibleName(row.control));
        if (row.description)
            QCOMPARE(made->accessibleDescription(), QString::fromUtf8(row.description));
        // In its container, and where its container's place says.
        if (row.container != Control::Form1) {
            // An ancestor rather than the direct parent, so a control may sit inside something the
            // container holds.
            QWidget *container = window.findChild<QWidget *>(ObjectName(row.container));
            QVERIFY2(container && container->isAncestorOf(made), qPrintable(name));
        }
        // A row with twips is placed by the same 15 to the pixel rounding; rows without twips are
        // placed some other way.
        if (!row.twips.isEmpty())
            QCOMPARE(made->pos(), QPoint(qRound(row.twips.x() / 15.0), qRound(row.twips.y() / 15.0)));
    }
    // Every remembered setting names a control of the table, and the design's keys are their
    // controls' names.
    for (const SettingKey &entry : SettingKeys()) {
        QVERIFY(window.findChild<QWidget *>(ObjectName(entry.control)));
        // The layout panel's settings may use keys of their own; for the design's controls the key
        // is the name, as "Tessaline/Text1" in the chooser test.
        if (RowOf(entry.control).container != Control::LayoutPanel)
            QCOMPARE(QString::fromLatin1(entry.key), ObjectName(entry.control));
    }
}

void TestMainWindow::tabOrder()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    // The window's controls as the focus chain meets them (not the parts Qt makes inside them).
    QSet<QString> named;
    for (const ControlRow &row : ControlTable())
        named << ObjectName(row.control);
    QStringList order;
    // The walk starts at Help and follows the focus chain, which is circular, until it comes back
    // there or the chain ends.
    const QWidget *first = controls(window).PushButton8;
    const QWidget *next = first;
    do {
        // Only widgets that take focus by Tab and are named in the table count; the window is left
        // out.
        if ((next->focusPolicy() & Qt::TabFocus) && named.contains(next->objectName()) && next != &window)
            order << next->objectName();
        next = next->nextInFocusChain();
    } while (next && next != first);
    // The design's order, then the layout panel's controls after Start Joining.
    QCOMPARE(order, (QStringList{"PushButton8", "ListView1", "PushButton3", "PushButton5", "PushButton1",
                                 "PushButton4", "PushButton6", "PushButton7", "Option1", "Option2", "Option6",
                                 "Option7", "Slider2", "Text1", "PushButton9", "PushButton2", "AlignBox", "GapBox",
                                 "BackgroundBox", "BackgroundSwatch", "WrapAfterBox", "SameSizeBox", "QualityBox",
                                 "LosslessBox", "SplitBox"}));
}

void TestMainWindow::listColumnAndToolTip()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    QTreeWidget *list = controls(window).ListView1;
    // One column whose header starts with a blank; 6500 twips are 433.3 pixels, so 433.
    QCOMPARE(list->columnCount(), 1);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral(" WebP File(s)"));
    QCOMPARE(list->columnWidth(0), 433);  // 6500 twips
    QCOMPARE(list->toolTip(), QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                                             "line to right and out of window to reveal full names."));
    // Sorting stays off so rows keep the order the user gave them; rowsKeepTheirOrder clicks the
    // header to check it.
    QVERIFY(!list->isSortingEnabled());
}

void TestMainWindow::sliderAndProgressBar()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    QSlider *slider = ui.Slider2;
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    // Percentages from 1 to 100, starting at 40.
    QCOMPARE(slider->minimum(), 1);
    QCOMPARE(slider->maximum(), 100);
    QCOMPARE(slider->value(), 40);
    QCOMPARE(slider->singleStep(), 1);
    QCOMPARE(slider->pageStep(), 5);
    QCOMPARE(slider->tickInterval(), 1);
    QVERIFY(slider->tickPosition() != QSlider::NoTicks);
    // The percentage reads right of "Reduced-size:", on its line, clear of every other control.
    QLabel *percentage = ui.Slider2Value;
    QCOMPARE(percentage->text(), QStringLiteral("40 %"));
    QCOMPARE(percentage->parentWidget(), ui.Frame1);
    // The label stands to the right of "Reduced-size:", centred on the same line, inside its frame
    // and clear of the slider.
    QVERIFY(percentage->geometry().left() > ui.Option7->geometry().right());
    QCOMPARE(percentage->geometry().center().y(), ui.Option7->geometry().center().y());
    QVERIFY(!percentage->geometry().intersects(ui.Slider2->geometry()));
    QVERIFY(ui.Frame1->rect().contains(percentage->geometry()));
    // Wide enough for the widest text, "100 %", so no value is cut.
    QVERIFY(percentage->width() >= percentage->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
    // The keys move it by those steps, and the percentage follows.
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(slider->value(), 41);
    QCOMPARE(percentage->text(), QStringLiteral("41 %"));
    QTest::keyClick(slider, Qt::Key_PageUp);
    QCOMPARE(slider->value(), 46);
    QCOMPARE(percentage->text(), QStringLiteral("46 %"));
    // A drag with the mouse moves it too.
    slider->setSliderDown(true);
    slider->setSliderPosition(73);
    QCOMPARE(percentage->text(), QStringLiteral("73 %"));
    slider->setSliderDown(false);

    // The bar starts empty with its own text in place of a percentage.
    QCOMPARE(ui.ProgressBar1->text(), QStringLiteral("Progress Bar"));
    QCOMPARE(ui.ProgressBar1->value(), 0);
    QVERIFY(ui.ProgressBar1->isTextVisible());
}

void TestMainWindow::fonts()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    // QFontInfo gives the family really used, which may be Liberation Sans where Arial is missing.
    const QStringList arial{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
    for (QWidget *w : std::initializer_list<QWidget *>{&window, ui.Frame1, ui.Option1, ui.Text1,
                                                        ui.ListView1}) {
        QVERIFY2(arial.contains(QFontInfo(w->font()).family()), qPrintable(QFontInfo(w->font()).family()));
        // The window, frames, options, text box and list use 9 point bold.
        QCOMPARE(w->font().pointSizeF(), 9.0);
        QVERIFY(w->font().bold());
    }
    // These buttons use a larger bold face, 11.25 points.
    for (QWidget *w : std::initializer_list<QWidget *>{ui.PushButton1, ui.PushButton3, ui.PushButton9}) {
        QVERIFY2(arial.contains(QFontInfo(w->font()).family()), qPrintable(QFontInfo(w->font()).family()));
        QCOMPARE(w->font().pointSizeF(), 11.25);
        QVERIFY(w->font().bold());
    }
}

void TestMainWindow::moveButtonsShowArrowAboveCaption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("up");
    QTest::newRow("Move Up") << "PushButton3" << true;
    QTest::newRow("Move Down") << "PushButton5" << false;
}

void TestMainWindow::moveButtonsShowArrowAboveCaption()
{
    QFETCH(QString, name);
    QFETCH(bool, up);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    // Found as an ArrowButton, so the arrow-drawing button is what is checked, not a plain push
    // button of that name.
    auto *button = window.findChild<ArrowButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->pointsUp(), up);
    // Scaled to the widget's size so a device pixel ratio above one does not move the pixels read
    // below.
    const QImage shot = button->grab().toImage().scaled(button->size());
    // Caption and arrow are dark, so any pixel darker than grey 128 counts as drawn.
    QVERIFY(qGray(button->palette().color(QPalette::ButtonText).rgb()) < 128);
    // The arrow's width across a row of its picture, which stands 6 pixels below the top.
    const int left = (button->width() - 32) / 2;
    // Counts the dark pixels on one row of the picture, across its 32 columns.
    auto inkedWidth = [&](int row) {
        int inked = 0;
        for (int x = left; x < left + 32; ++x)
            inked += qGray(shot.pixel(x, 6 + row)) < 128 ? 1 : 0;
        return inked;
    };
    // Its head is the wide part: near the top for Move Up, near the bottom for Move Down.
    const int upper = inkedWidth(14), lower = inkedWidth(31 - 14);
    QVERIFY2(upper > 0 && lower > 0, "no arrow above the caption");
    QVERIFY2(up ? upper > lower + 8 : lower > upper + 8, qPrintable(QStringLiteral("%1 / %2").arg(upper).arg(lower)));
    // Nothing of the caption reaches into the arrow's rows.
    QCOMPARE(inkedWidth(0), 0);
    // The caption, word-wrapped, fits below the arrow.
    const QRect wrapped = QFontMetrics(button->font()).boundingRect(
        QRect(0, 0, button->width() - 4, 1000), Qt::AlignHCenter | Qt::TextWordWrap, button->text());
    // Room under the arrow: the 6 pixels above it, its 32 rows and 4 more are taken from the
    // height; an 80-pixel button leaves 38.
    QVERIFY2(wrapped.height() <= button->height() - 6 - 32 - 4,
             qPrintable(QStringLiteral("caption needs %1 pixels").arg(wrapped.height())));
}

void TestMainWindow::captionsFitTheirControls()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    for (QAbstractButton *b : window.findChildren<QAbstractButton *>()) {
        // The arrow buttons are checked in moveButtonsShowArrowAboveCaption instead.
        if (qobject_cast<ArrowButton *>(b))
            continue;
        // A push button's hint holds a minimum width of the style's; its caption is what must fit.
        const int needs = qobject_cast<QRadioButton *>(b)
            ? b->sizeHint().width()
            : QFontMetrics(b->font()).horizontalAdvance(b->text()) + 8;
        QVERIFY2(needs <= b->width(), qPrintable(QStringLiteral("%1 needs %2 pixels, has %3")
                                                     .arg(b->objectName()).arg(needs).arg(b->width())));
    }
}

void TestMainWindow::skin_data()
{
    // The kinds: nothing, a file, or a folder at the skin's path.
    QTest::addColumn<QString>("kind");  // what stands at x/o.cjs
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("faced");    // the window and its frames and options in the button face
    QTest::addColumn<bool>("applied");
    // A sheet that parses, giving push buttons a text colour found in no other part of the look.
    const QString good = QStringLiteral("QPushButton { color: rgb(10, 20, 30); }");
    QTest::newRow("no file") << "none" << good << false << false;
    QTest::newRow("style sheet") << "file" << good << true << true;
    // A folder where the file would be is treated as no skin and reported as nothing.
    QTest::newRow("a folder of that name") << "folder" << good << false << false;
    // A sheet that cannot be read changes nothing: the window is as without a skin.
    QTest::newRow("a sheet not closed") << "file" << "QPushButton { color: rgb(10, 20, 30); " << false << false;
    QTest::newRow("a brace too many") << "file" << good + QStringLiteral(" }") << false << false;
}

void TestMainWindow::skin()
{
    QFETCH(QString, kind);
    QFETCH(QString, sheet);
    QFETCH(bool, faced);
    QFETCH(bool, applied);
    WindowFixture fixture;
    const QString skinPath = fixture.programFolder + QStringLiteral("/x/o.cjs");
    // The folder is made for every row, so only what stands at the file's path differs between
    // them.
    QDir().mkpath(fixture.programFolder + QStringLiteral("/x"));
    if (kind == QLatin1String("file"))
        QVERIFY(writeFile(skinPath, sheet.toUtf8()));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(skinPath));
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    // A sheet that is written but cannot be applied is reported as the skin step's failure.
    const bool reported = kind == QLatin1String("file") && !applied;
    QCOMPARE(fixture.reports(),
             reported ? QStringList{ErrorReport::text(
                 QStringLiteral("Cannot apply the skin \"%1\": it is not a style sheet that can be read. Correct it, "
                                "or remove it to use the plain look").arg(skinPath),
                 QString::fromLatin1(Locations::Form_Load), 100)}
                      : QStringList{});
    // The face must differ from white, otherwise faced and unfaced windows could not be told
    // apart.
    QVERIFY(QApplication::palette().color(QPalette::Button) != QColor(Qt::white));
    const QColor ground = faced ? QApplication::palette().color(QPalette::Button) : QColor(Qt::white);
    for (QWidget *w : std::initializer_list<QWidget *>{&window, ui.Frame1, ui.Frame2, ui.Frame3,
                                                        ui.Option1, ui.Option2, ui.Option6,
                                                        ui.Option7})
        QCOMPARE(w->palette().color(QPalette::Window), ground);
    // The sheet is set on the window only when it applied, and never in part.
    QCOMPARE(window.styleSheet(), applied ? sheet : QString());
    // The sheet takes effect on the controls it names.
    const QImage button = ui.PushButton2->grab().toImage();
    bool sheetInk = false;
    for (int y = 0; y < button.height() && !sheetInk; ++y)
        for (int x = 0; x < button.width() && !sheetInk; ++x)
            sheetInk = button.pixelColor(x, y) == QColor(10, 20, 30);
    QCOMPARE(sheetInk, applied);
    // The rest of the start-up ran.
    QCOMPARE(window.windowTitle(), QStringLiteral("Tessaline"));
    // Removing the skin and opening again gives the unskinned window to compare with, pixel for
    // pixel.
    if (!faced) {
        // Pixel for pixel the window without a skin: white, bold captions, each one whole.
        const QImage shown = window.grab().toImage();
        QDir(fixture.programFolder + QStringLiteral("/x")).removeRecursively();
        MainWindow &plain = fixture.open();
        QCOMPARE(shown, plain.grab().toImage());
        // The second opening adds no report of its own.
        QCOMPARE(fixture.reports().size(), reported ? 1 : 0);
    }
}

void TestMainWindow::handCursor_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QPoint>("hotspot");
    QTest::addColumn<bool>("reported");
    // A missing file is the plain arrow and no report.
    QTest::newRow("no file") << "none" << int(Qt::ArrowCursor) << QPoint() << false;
    QTest::newRow("cursor with its hotspot") << "cur" << int(Qt::BitmapCursor) << QPoint(9, 2) << false;
    // An icon has no hotspot of its own, so the centre of its 32 × 32 picture is used.
    QTest::newRow("icon: the centre") << "ico" << int(Qt::BitmapCursor) << QPoint(16, 16) << false;
    // Bytes that are no picture give the arrow and one report of the start-up step.
    QTest::newRow("not a picture") << "junk" << int(Qt::ArrowCursor) << QPoint() << true;
    // A folder where the file would be is as no file, with no report.
    QTest::newRow("a folder of that name") << "folder" << int(Qt::ArrowCursor) << QPoint() << false;
}

void TestMainWindow::handCursor()
{
    QFETCH(QString, kind);
    QFETCH(int, shape);
    QFETCH(QPoint, hotspot);
    QFETCH(bool, reported);
    WindowFixture fixture;
    const QString path = fixture.programFolder + QStringLiteral("/HAND-M.CUR");
    const QImage hand = makePicture(32, 32, 3, true);
    if (kind == QLatin1String("cur"))
        QVERIFY(writeFile(path, cursorFileBytes(hand, QPoint(9, 2))));
    else if (kind == QLatin1String("ico"))
        QVERIFY(writeFile(path, cursorFileBytes(hand, std::nullopt)));
    else if (kind == QLatin1String("junk"))
        QVERIFY(writeFile(path, "not a cursor"));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);

    QCOMPARE(fixture.reports().size(), reported ? 1 : 0);
    // The report must name the start-up step where the cursor is loaded.
    if (reported)
        QVERIFY2(fixture.reports().first().contains(QStringLiteral("Form_Load at line 106")),
                 qPrintable(fixture.reports().first()));
    // Every push button of the window gets the same cursor, 32 × 32 with the file's hotspot when
    // there is one.
    for (QPushButton *b : window.findChildren<QPushButton *>()) {
        QCOMPARE(int(b->cursor().shape()), shape);
        if (shape == Qt::BitmapCursor) {
            QCOMPARE(b->cursor().hotSpot(), hotspot);
            QCOMPARE(b->cursor().pixmap().size(), QSize(32, 32));
        }
    }
    // The arrow over the window's surface, the frames and the list.
    for (QWidget *w : std::initializer_list<QWidget *>{&window, ui.Frame1, ui.Frame2, ui.Frame3,
                                                        ui.ListView1})
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
}

void TestMainWindow::titleRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    // Names of up to 40 characters stay as they are.
    QTest::newRow("the product") << "Tessaline" << "Tessaline";
    QTest::newRow("40: unchanged") << "Tessaline joins WebP pictures in a row o" << "Tessaline joins WebP pictures in a row o";
    // 41 characters: the last word and its blank go, leaving 38.
    QTest::newRow("41: one word goes") << "Tessaline joins WebP pictures in a row ok"
                                       << "Tessaline joins WebP pictures in a row";
    QTest::newRow("several words go") << "Tessaline: join WebP pictures side by side or one below the other"
                                      << "Tessaline: join WebP pictures side by";
    // 47 characters: the first cut at the last blank still leaves 41, so another word goes,
    // leaving 37.
    QTest::newRow("cut at the last blank even when the rest is shorter")
        << "Tessaline WebP joiner for desktops of all kinds" << "Tessaline WebP joiner for desktops of";
    // Cut blank by blank until 40 are left, as the rule says.
    QTest::newRow("blanks at the end") << "Tessaline joins WebP pictures in a row          "
                                       << "Tessaline joins WebP pictures in a row  ";
    // Without a blank the name is cut at 40 characters, ending in "forevery".
    QTest::newRow("one long word") << "Tessalinejoinswebppicturesinarowforeveryone"
                                   << "Tessalinejoinswebppicturesinarowforevery";
    QTest::newRow("empty") << "" << "";
}

void TestMainWindow::titleRule()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    const QString made = WindowRules::ApplicationTitle(name);
    QCOMPARE(made, title);
    // Whatever the name, the title is never longer than 40 characters.
    QVERIFY(made.size() <= 40);
}

void TestMainWindow::windowTitleAndIcon()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    // The window's title is what the title rule makes of the product's name.
    QCOMPARE(window.windowTitle(), QStringLiteral("Tessaline"));
    QCOMPARE(window.applicationTitle(), QStringLiteral("Tessaline"));
    QVERIFY(!window.windowIcon().isNull());
    // Our own picture: the blue panel of the left half.
    const QImage icon = window.windowIcon().pixmap(64, 64).toImage();
    QCOMPARE(icon.size(), QSize(64, 64));
    QCOMPARE(icon.pixelColor(10, 20), QColor(0x2f, 0x7f, 0xc1));
}

void TestMainWindow::homePageDraw_data()
{
    // The fraction is the random number the start-up draws; the draw is from 1 to 100 and only 7
    // opens the home page.
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("homePage");
    QTest::addColumn<bool>("openSucceeds");
    QTest::addColumn<int>("draw");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("reported");
    const QString page = QStringLiteral("https://home.example/");
    // The rows bracket each edge: 0.0599 × 100 is 5.99 and draws 6, 0.06 draws 7, 0.07 draws 8, so
    // the draw is one more than the whole hundredths.
    QTest::newRow("0 draws 1") << 0.0 << page << true << 1 << false << false;
    QTest::newRow("0.0599 draws 6") << 0.0599 << page << true << 6 << false << false;
    QTest::newRow("0.06 draws 7: opens") << 0.06 << page << true << 7 << true << false;
    QTest::newRow("0.0699 draws 7: opens") << 0.0699 << page << true << 7 << true << false;
    QTest::newRow("0.07 draws 8") << 0.07 << page << true << 8 << false << false;
    QTest::newRow("0.9999 draws 100") << 0.9999 << page << true << 100 << false << false;
    // Without an address nothing is opened, even on 7, and nothing is reported.
    QTest::newRow("7 without an address opens nothing") << 0.06 << QString() << true << 7 << false << false;
    // When the desktop cannot open the page, the attempt is made and reported once.
    QTest::newRow("7, nothing can open it") << 0.06 << page << false << 7 << true << true;
}

void TestMainWindow::homePageDraw()
{
    QFETCH(double, fraction);
    QFETCH(QString, homePage);
    QFETCH(bool, openSucceeds);
    QFETCH(int, draw);
    QFETCH(bool, opened);
    QFETCH(bool, reported);
    // The rule is checked alone, then the start-up is run with the same fraction.
    QCOMPARE(WindowRules::HomePageDraw(fraction), draw);
    WindowFixture fixture;
    fixture.fraction = fraction;
    fixture.homePage = homePage;
    fixture.openSucceeds = openSucceeds;
    fixture.open();
    // The page is asked for once, by exactly its address, and only on the draw that opens it.
    QCOMPARE(fixture.opened, opened ? QList<QUrl>{QUrl(homePage)} : QList<QUrl>{});
    QCOMPARE(fixture.reports().size(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(fixture.reports().first(),
                 ErrorReport::text(QStringLiteral("The home page \"%1\" could not be opened").arg(homePage),
                                   QString::fromLatin1(Locations::Form_Load), 108));
}

void TestMainWindow::help()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    QTest::mouseClick(controls(window).PushButton8, Qt::LeftButton);
    // A single box, a plain message titled with the product's name.
    QCOMPARE(fixture.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown &box = fixture.dialogs.shown.first();
    QCOMPARE(box.kind, ScriptedDialogs::Kind::Message);
    QCOMPARE(box.title, QStringLiteral("Tessaline"));
    // The contact sentence only when the build names a contact page.
    QString expected = UsingTheWindow;
    // Checked against this build's own setting, so the test holds for a build with a contact page
    // and for one without.
    if (!QString::fromUtf8(BuildConfig::ContactPage).isEmpty())
        expected += QStringLiteral("\r\rQuestions? Please contact Team Varnelle at ")
            + QLatin1String(BuildConfig::ContactPage);
    QCOMPARE(box.text, expected);
    // Whatever the build, the box never holds that name.
    QVERIFY2(!box.text.contains(QLatin1String("tessaline.example")), qPrintable(box.text));
}

void TestMainWindow::helpText_data()
{
    QTest::addColumn<QString>("contactPage");
    QTest::addColumn<QString>("expected");
    QTest::newRow("contact page") << "https://example.org/contact"
                                  << UsingTheWindow + "\r\rQuestions? Please contact Team Varnelle at https://example.org/contact";
    QTest::newRow("no contact page") << "" << UsingTheWindow;
}

void TestMainWindow::helpText()
{
    QFETCH(QString, contactPage);
    QFETCH(QString, expected);
    // The rule alone, with the contact page given as an argument instead of taken from the build.
    const QString text = WindowRules::HelpText(contactPage);
    QCOMPARE(text, expected);
    // Shown with an empty line between the paragraphs, and no trailing blank line without one.
    const QString shown = QtDialogs::displayText(text);
    QVERIFY(shown.contains(QStringLiteral("output folder.\n\nOn the command line")));
    QCOMPARE(shown.contains(QStringLiteral("man tessaline.\n\nQuestions?")), !contactPage.isEmpty());
    QVERIFY(!shown.contains(QLatin1String("Framework")));
    // No trailing newline, with or without the contact sentence.
    QVERIFY(!shown.endsWith(QLatin1Char('\n')));
}

void TestMainWindow::chooser_data()
{
    QTest::addColumn<QString>("answer");  // empty: the user cancels
    QTest::addColumn<QString>("shown");
    // The chosen folder is shown with one '/' at its end; the root is already '/' and gets no
    // second.
    QTest::newRow("a folder gets one '/'") << "/data/pictures" << "/data/pictures/";
    QTest::newRow("the root stays '/'") << "/" << "/";
    // Blanks at the end of a folder's name are part of it and are kept.
    QTest::newRow("blanks kept") << "/data/my pictures " << "/data/my pictures /";
    // An empty answer stands for Cancel: the text box keeps what it had.
    QTest::newRow("cancel changes nothing") << "" << "/before/";
}

void TestMainWindow::chooser()
{
    QFETCH(QString, answer);
    QFETCH(QString, shown);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    ui.Text1->setText(QStringLiteral("/before/"));
    // Queued before the click, as the scripted chooser takes its answer while the click is
    // handled.
    fixture.dialogs.folderAnswers.enqueue(answer);
    QTest::mouseClick(ui.PushButton9, Qt::LeftButton);
    QCOMPARE(fixture.dialogs.shown.size(), 1);
    QCOMPARE(fixture.dialogs.shown.first().kind, ScriptedDialogs::Kind::ChooseFolder);
    QCOMPARE(fixture.dialogs.shown.first().title, QStringLiteral("Please select folder:"));
    QCOMPARE(ui.Text1->text(), shown);
    // Saved at once.
    QSettings stored(fixture.settingsPath(), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Tessaline/Text1")).toString(), shown);
    QVERIFY(fixture.reports().isEmpty());
}

void TestMainWindow::pointerRules_data()
{
    QTest::addColumn<bool>("handFile");
    QTest::newRow("without HAND-M.CUR") << false;
    QTest::newRow("with HAND-M.CUR") << true;
}

void TestMainWindow::pointerRules()
{
    QFETCH(bool, handFile);
    WindowFixture fixture;
    if (handFile)
        QVERIFY(writeFile(fixture.programFolder + QStringLiteral("/HAND-M.CUR"),
                          cursorFileBytes(makePicture(32, 32, 2, true), QPoint(4, 1))));
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    // Over buttons the hand when HAND-M.CUR is there, otherwise the arrow; elsewhere always the
    // arrow.
    const Qt::CursorShape hand = handFile ? Qt::BitmapCursor : Qt::ArrowCursor;
    const QList<QWidget *> arrowed{&window, ui.Frame1, ui.Frame2, ui.Frame3, ui.ListView1,
                                   ui.ListView1->viewport(), ui.Option1, ui.Option7, ui.Slider2,
                                   ui.Text1, ui.ProgressBar1};
    const QList<QPushButton *> buttons = window.findChildren<QPushButton *>();
    // Any push button added or taken away changes this count.
    QCOMPARE(buttons.size(), 10);  // the design's nine and the layout's colour button
    auto check = [&](Qt::CursorShape overButtons, Qt::CursorShape elsewhere) {
        for (QPushButton *b : buttons)
            QVERIFY2(b->cursor().shape() == overButtons, qPrintable(b->objectName()));
        for (QWidget *w : arrowed)
            QVERIFY2(w->cursor().shape() == elsewhere, qPrintable(w->objectName()));
    };
    // A fresh window starts with the default pointer.
    QCOMPARE(window.pointer(), Pointer::Default);
    check(hand, Qt::ArrowCursor);

    // Busy: the hourglass everywhere in the window, and nowhere else.
    window.setPointer(Pointer::Hourglass);
    QCOMPARE(window.pointer(), Pointer::Hourglass);
    check(Qt::WaitCursor, Qt::WaitCursor);
    QVERIFY(!QApplication::overrideCursor());
    // Moving over the controls leaves it in place.
    for (QWidget *w : std::initializer_list<QWidget *>{ui.PushButton1, ui.Frame2, ui.ListView1->viewport()})
        QTest::mouseMove(w);
    check(Qt::WaitCursor, Qt::WaitCursor);

    // Going back restores the hand over buttons, not an arrow everywhere.
    window.setPointer(Pointer::Default);
    check(hand, Qt::ArrowCursor);
}

void TestMainWindow::progressTextShownAsGiven()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    // A file name that looks like QProgressBar's own placeholders stays a name.
    window.setProgress(100.0 / 3.0, QStringLiteral("Processing: 50%v of %p%m.webp"));
    QCOMPARE(ui.ProgressBar1->text(), QStringLiteral("Processing: 50%v of %p%m.webp"));
    // The bar holds the value rounded, 33, while the window keeps the exact third.
    QCOMPARE(ui.ProgressBar1->value(), 33);
    QCOMPARE(window.progressValue(), 100.0 / 3.0);
    // A screen reader hears the stage, and every later one, as the bar's description; its name stays.
    QCOMPARE(accessibleDescription(ui.ProgressBar1), QStringLiteral("Processing: 50%v of %p%m.webp"));
    // A later stage replaces the description; the bar's name stays "Progress".
    window.stage(QStringLiteral("Joining..."));
    QCOMPARE(accessibleDescription(ui.ProgressBar1), QStringLiteral("Joining..."));
    QCOMPARE(accessibleName(ui.ProgressBar1), QStringLiteral("Progress"));
    // Resetting gives back the bar's own text and zero.
    window.resetProgress();
    QCOMPARE(ui.ProgressBar1->text(), QStringLiteral("Progress Bar"));
    QCOMPARE(ui.ProgressBar1->value(), 0);
}

// A job of many pictures calls the bar once a picture: every call is taken (value, text and its
// signal at once), but the bar is painted at most once a frame of the screen, ending on the last.
void TestMainWindow::progressPaintedOnceAFrame()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Counts the bar's paint events; returning false lets every one still be painted.
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    ui.ProgressBar1->installEventFilter(&counter);
    int texts = 0;
    // Every call must change the text at once, even when it is not painted.
    connect(ui.ProgressBar1, &ProgressBar::textChanged, &window, [&] { ++texts; });
    // 2000 calls: the first is 0.05 % and the bar shows 0; the last is 100 %.
    const int calls = 2000;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int j = 1; j <= calls; ++j) {
        window.setProgress(100.0 * j / calls, QStringLiteral("Processing: %1.webp").arg(j));
        QCOMPARE(ui.ProgressBar1->value(), qRound(100.0 * j / calls));
        // Lets the event loop run between calls, as a running job does, so paints can happen
        // whenever they are due.
        window.yield();
    }
    const qint64 ms = elapsed.elapsed();
    QCOMPARE(texts, calls);
    // A screen that gives a rate below 1 is taken as 60 a second; at 60 a run of 500 ms may paint
    // at most 32 times.
    const qreal rate = window.screen()->refreshRate() >= 1 ? window.screen()->refreshRate() : 60.0;
    QVERIFY2(counter.paints <= ms * rate / 1000 + 2,
             qPrintable(QStringLiteral("%1 paints in %2 ms").arg(counter.paints).arg(ms)));
    // Painting goes on once the frame has passed, with the last call's text.
    QTRY_VERIFY(ui.ProgressBar1->updatesEnabled());
    QCOMPARE(ui.ProgressBar1->text(), QStringLiteral("Processing: %1.webp").arg(calls));
}

void TestMainWindow::startJoining_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("percent");  // 0: full size
    QTest::addColumn<QSize>("joined");
    // Four pictures of 24 × 16.
    QTest::newRow("left and right, full size") << false << 0 << QSize(96, 16);
    QTest::newRow("up and down, full size") << true << 0 << QSize(24, 64);
    // At 50 % each picture is 12 × 8, so 48 × 8 side by side; at 25 % each is 6 × 4, so 6 × 16 one
    // below the other.
    QTest::newRow("left and right, reduced to 50%") << false << 50 << QSize(48, 8);
    QTest::newRow("up and down, reduced to 25%") << true << 25 << QSize(6, 16);
}

void TestMainWindow::startJoining()
{
    QFETCH(bool, vertical);
    QFETCH(int, percent);
    QFETCH(QSize, joined);
    Sandbox sandbox;
    const QString in = sandbox.mkdir(QStringLiteral("in"));
    const QString out = sandbox.mkdir(QStringLiteral("out"));
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    const QStringList names{QStringLiteral("one.webp"), QStringLiteral("two.webp"), QStringLiteral("three.webp"),
                            QStringLiteral("four.webp")};
    for (int i = 0; i < names.size(); ++i) {
        writeWebp(makePicture(24, 16, i * 3 + 1), in + QLatin1Char('/') + names.at(i));
        window.appendRow(in + QLatin1Char('/') + names.at(i));
    }
    (vertical ? ui.Option2 : ui.Option1)->click();
    if (percent) {
        // Reduced size must be chosen for the slider's percentage to count.
        ui.Option7->click();
        ui.Slider2->setValue(percent);
    }
    ui.Text1->setText(out);  // no trailing '/'

    // State at each change of the bar's text: its value, the text, the window's pointer and the
    // cursor over Start Joining.
    struct Seen { double value; QString text; Pointer pointer; Qt::CursorShape cursor; };
    QList<Seen> seen;
    connect(ui.ProgressBar1, &ProgressBar::textChanged, &window, [&](const QString &text) {
        seen.append({window.progressValue(), text, window.pointer(), ui.PushButton2->cursor().shape()});
    });
    QTest::mouseClick(ui.PushButton2, Qt::LeftButton);
    QVERIFY(joinEnded(window));

    // Four pictures, "Joining...", "Encoding joined.webp..." and the reset: seven texts in all.
    QCOMPARE(seen.size(), 7);
    for (int i = 0; i < 4; ++i) {
        // Each picture adds a quarter: 25, 50, 75 and 100.
        QCOMPARE(seen.at(i).value, 25.0 * (i + 1));
        QCOMPARE(seen.at(i).text, QStringLiteral("Processing: ") + names.at(i));
        QCOMPARE(seen.at(i).pointer, Pointer::Hourglass);
        QCOMPARE(seen.at(i).cursor, Qt::WaitCursor);
    }
    // Once the inputs are done the full bar says what the job does now.
    for (int i = 4; i < 6; ++i) {
        QCOMPARE(seen.at(i).text, i == 4 ? QStringLiteral("Joining...") : QStringLiteral("Encoding joined.webp..."));
        QCOMPARE(seen.at(i).value, 100.0);
        QCOMPARE(seen.at(i).pointer, Pointer::Hourglass);
    }
    // Reset after the job, before its message.
    QCOMPARE(seen.last().value, 0.0);
    QCOMPARE(seen.last().text, QStringLiteral("Progress Bar"));
    QCOMPARE(ui.ProgressBar1->value(), 0);
    // After the job the default pointer and the plain arrow over the button are back, and no job
    // is marked as running.
    QCOMPARE(window.pointer(), Pointer::Default);
    QCOMPARE(ui.PushButton2->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!window.joining());

    // Nothing reported, and exactly one message: "Done." with the result's path.
    QCOMPARE(fixture.reports(), QStringList());
    // "Done.", the result's path, and the buttons to open it or show it.
    QCOMPARE(fixture.told(), QStringList{WindowFixture::doneWith(out + QStringLiteral("/joined.webp"))});
    QCOMPARE(fixture.dialogs.shown.last().buttons,
             (QStringList{QStringLiteral("Open"), QStringLiteral("Show in Folder"), QStringLiteral("OK")}));
    QCOMPARE(fixture.dialogs.shown.last().title, QStringLiteral("Tessaline"));
    QCOMPARE(joinedSize(out), joined);
    // Only joined.webp is left in the output folder, nothing temporary.
    QCOMPARE(entriesOf(out), QStringList{QStringLiteral("joined.webp")});
}

void TestMainWindow::doneText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QString>("text");
    // The result's path goes after "Done." with an empty line between.
    QTest::newRow("joined.webp") << "Done." << QStringList{"/p/joined.webp"} << "Done.\r\n\r\n/p/joined.webp";
    // A longer message keeps its notes after the path.
    QTest::newRow("notes and files left out stay")
        << "Done.\r\n\r\nThis file was left out:\r\nx.webp: it could not be decoded" << QStringList{"/p/joined.webp"}
        << "Done.\r\n\r\n/p/joined.webp\r\n\r\nThis file was left out:\r\nx.webp: it could not be decoded";
    // With several strips only the first and last paths are listed, and the message follows them
    // in full.
    QTest::newRow("strips: the first and the last")
        << "The joined picture is wider than WebP allows (16383 pixels), so it was saved as 3 PNG strips in /p/: "
           "joined-1.png, joined-2.png, joined-3.png."
        << QStringList{"/p/joined-1.png", "/p/joined-2.png", "/p/joined-3.png"}
        << "Done.\r\n\r\n/p/joined-1.png\r\n/p/joined-3.png\r\n\r\nThe joined picture is wider than WebP allows "
           "(16383 pixels), so it was saved as 3 PNG strips in /p/: joined-1.png, joined-2.png, joined-3.png.";
}

void TestMainWindow::doneText()
{
    QFETCH(QString, message);
    QFETCH(QStringList, results);
    QFETCH(QString, text);
    QCOMPARE(WindowRules::DoneText(message, results), text);
}

// What "Show in Folder" asks of the desktop's file manager, as data.
void TestMainWindow::showItemsCall_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("uris");
    // A file's path becomes a file URI.
    QTest::newRow("one file") << QStringList{"/home/sam/Pictures/joined.webp"}
                              << QStringList{"file:///home/sam/Pictures/joined.webp"};
    // Blanks, '#' and letters beyond ASCII are percent-encoded, the latter as their UTF-8 bytes: a
    // blank is %20, '#' is %23, é is %C3%A9.
    QTest::newRow("blanks, # and letters beyond ASCII")
        << QStringList{"/home/sam/My Pictures/#1 \u00e9t\u00e9/joined.webp"}
        << QStringList{"file:///home/sam/My%20Pictures/%231%20%C3%A9t%C3%A9/joined.webp"};
    // Several strips go in one call, in order.
    QTest::newRow("strips") << QStringList{"/p/joined-1.png", "/p/joined-2.png"}
                            << QStringList{"file:///p/joined-1.png", "file:///p/joined-2.png"};
}

void TestMainWindow::showItemsCall()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, uris);
    const FileManager::Call call = FileManager::ShowItems(files);
    QCOMPARE(call.service, QStringLiteral("org.freedesktop.FileManager1"));
    QCOMPARE(call.path, QStringLiteral("/org/freedesktop/FileManager1"));
    QCOMPARE(call.interface, QStringLiteral("org.freedesktop.FileManager1"));
    QCOMPARE(call.method, QStringLiteral("ShowItems"));
    // ShowItems takes the list of URIs and a startup id, here left empty.
    QCOMPARE(call.arguments.size(), 2);
    QCOMPARE(call.arguments.at(0).toStringList(), uris);
    QCOMPARE(call.arguments.at(1).toString(), QString());
}

// The final box: what it offers, and what each button does.
void TestMainWindow::finalBox_data()
{
    QTest::addColumn<bool>("made");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<bool>("fileManager");  // a file manager takes "Show in Folder"
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("shown");   // files asked of the file manager
    QTest::addColumn<QStringList>("opened");  // what the desktop was asked to open
    const QStringList all{"Open", "Show in Folder", "OK"};
    // The pressed value is a button's index: 0 Open, 1 Show in Folder, 2 OK; -1 means no answer is
    // queued.
    QTest::newRow("made, OK") << true << "" << 2 << true << all << QStringList{} << QStringList{};
    QTest::newRow("made, Open") << true << "" << 0 << true << all << QStringList{} << QStringList{"/p/joined.webp"};
    QTest::newRow("made, Show in Folder") << true << "" << 1 << true << all << QStringList{"/p/joined.webp"}
                                          << QStringList{};
    // Without a file manager the desktop is asked to open the folder, given with its trailing '/'.
    QTest::newRow("made, no file manager: the folder opens")
        << true << "" << 1 << false << all << QStringList{"/p/joined.webp"} << QStringList{"/p/"};
    // Nothing made, but a kept file: only Show in Folder and OK, Show in Folder then being index
    // 0.
    QTest::newRow("kept, Show in Folder") << false << "/p/joined.png" << 0 << true
                                          << QStringList{"Show in Folder", "OK"} << QStringList{"/p/joined.png"}
                                          << QStringList{};
    // Nothing made and nothing kept: a plain message without buttons.
    QTest::newRow("nothing made: OK only") << false << "" << -1 << true << QStringList{} << QStringList{}
                                           << QStringList{};
}

void TestMainWindow::finalBox()
{
    QFETCH(bool, made);
    QFETCH(QString, kept);
    QFETCH(int, pressed);
    QFETCH(bool, fileManager);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, opened);
    WindowFixture fixture;
    fixture.fileManagerShows = fileManager;
    MainWindow &window = fixture.open();
    // The outcome is built by hand and told directly, without running a job.
    JobOutcome outcome;
    outcome.status = made ? JobOutcome::Status::Made : JobOutcome::Status::NotMade;
    outcome.message = made ? QStringLiteral("Done.") : QStringLiteral("No joined.webp was made: the job was stopped.");
    if (made)
        outcome.results = QStringList{QStringLiteral("/p/joined.webp")};
    outcome.kept = kept;
    if (pressed >= 0)
        fixture.dialogs.choiceAnswers.enqueue(pressed);
    window.tellOutcome(outcome, fixture.dialogs);
    QCOMPARE(fixture.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown &box = fixture.dialogs.shown.first();
    // A box without buttons is a plain message; one with buttons is a choice.
    QCOMPARE(box.kind, buttons.isEmpty() ? ScriptedDialogs::Kind::Message : ScriptedDialogs::Kind::Choice);
    QCOMPARE(box.buttons, buttons);
    QCOMPARE(box.text, made ? WindowFixture::doneWith(QStringLiteral("/p/joined.webp")) : outcome.message);
    // The first request made of the file manager, or an empty list when none was made.
    QCOMPARE(fixture.shownItems.isEmpty() ? QStringList() : fixture.shownItems.first(), shown);
    QStringList openedPaths;
    for (const QUrl &url : std::as_const(fixture.opened))
        openedPaths << url.toLocalFile();
    QCOMPARE(openedPaths, opened);
}

void TestMainWindow::homeExpanded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("used");
    // Only a "~" standing alone, or followed by '/', becomes the home folder.
    QTest::newRow("~/ and a folder") << "~/Out/" << "/home/sam" << "/home/sam/Out/";
    QTest::newRow("~ alone") << "~" << "/home/sam" << "/home/sam";
    QTest::newRow("~/ alone") << "~/" << "/home/sam" << "/home/sam/";
    // A home that ends in '/' does not give a doubled slash.
    QTest::newRow("a home with a slash") << "~/Out" << "/home/sam/" << "/home/sam/Out";
    // With the root as home, "~/Out" becomes "/Out", not "//Out".
    QTest::newRow("the root as home") << "~/Out" << "/" << "/Out";
    QTest::newRow("another user's home is not ours") << "~kim/Out" << "/home/sam" << "~kim/Out";
    QTest::newRow("a ~ inside stays") << "/data/~/Out" << "/home/sam" << "/data/~/Out";
    QTest::newRow("a folder called ~x") << "~x" << "/home/sam" << "~x";
    // Without a known home the text is used as typed.
    QTest::newRow("no home known") << "~/Out" << "" << "~/Out";
}

void TestMainWindow::homeExpanded()
{
    QFETCH(QString, text);
    QFETCH(QString, home);
    QFETCH(QString, used);
    QCOMPARE(WindowRules::HomeExpanded(text, home), used);
}

void TestMainWindow::joinsIntoATildeFolder()
{
    Sandbox sandbox;
    const QString home = sandbox.mkdir(QStringLiteral("home"));
    sandbox.mkdir(QStringLiteral("home/Out"));
    // HOME points into the sandbox for this test; the scope guard puts it back even when a check
    // fails and the test returns early.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
    const QString input = sandbox.mkdir(QStringLiteral("in")) + QStringLiteral("/one.webp");
    writeWebp(makePicture(8, 8), input);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    window.appendRow(input);
    ui.Text1->setText(QStringLiteral("~/Out/"));
    // The chooser opens on it too.
    QTest::mouseClick(ui.PushButton9, Qt::LeftButton);
    // The chooser is started on the expanded folder, not on the text as typed.
    QCOMPARE(fixture.dialogs.shown.last().startFolder, home + QStringLiteral("/Out/"));
    QTest::mouseClick(ui.PushButton2, Qt::LeftButton);
    QVERIFY(joinEnded(window));
    // The result is written under the expanded path.
    QCOMPARE(fixture.told(), QStringList{WindowFixture::doneWith(home + QStringLiteral("/Out/joined.webp"))});
    QCOMPARE(entriesOf(home + QStringLiteral("/Out")), QStringList{QStringLiteral("joined.webp")});
    // The box and the settings keep it as typed.
    QCOMPARE(ui.Text1->text(), QStringLiteral("~/Out/"));
    QSettings stored(fixture.settingsPath(), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("Tessaline/Text1")).toString(), QStringLiteral("~/Out/"));
}

void TestMainWindow::startJoiningChecksFirst_data()
{
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<QString>("folder");  // relative to the sandbox
    QTest::addColumn<QString>("message");
    // With no rows the check fails before the folder is looked at.
    QTest::newRow("no rows") << false << "out" << "No files added.";
    // The folder looked for is named on a second line.
    QTest::newRow("no such folder") << true << "missing"
                                    << "Folder does not exist. Please select another folder.\r\n{sandbox}/missing";
    // A file where the folder should be counts as no folder.
    QTest::newRow("a file, not a folder") << true << "in/one.webp"
                                          << "Folder does not exist. Please select another folder.\r\n"
                                             "{sandbox}/in/one.webp";
}

void TestMainWindow::startJoiningChecksFirst()
{
    QFETCH(bool, withRow);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    Sandbox sandbox;
    sandbox.mkdir(QStringLiteral("out"));
    const QString input = sandbox.mkdir(QStringLiteral("in")) + QStringLiteral("/one.webp");
    writeWebp(makePicture(8, 8), input);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    const WindowControls ui = controls(window);
    if (withRow)
        window.appendRow(input);
    ui.Text1->setText(sandbox.path(folder));
    QTest::mouseClick(ui.PushButton2, Qt::LeftButton);
    QVERIFY(joinEnded(window));
    // The table gives paths under a placeholder, replaced here by the sandbox's real root.
    QCOMPARE(fixture.messages(), QStringList{QString(message).replace(QStringLiteral("{sandbox}"), sandbox.root())});
    QCOMPARE(fixture.dialogs.shown.last().title, QStringLiteral("Tessaline"));
    QCOMPARE(window.pointer(), Pointer::Default);
    QCOMPARE(ui.ProgressBar1->text(), QStringLiteral("Progress Bar"));
    // A failed check writes nothing to the output folder.
    QCOMPARE(entriesOf(sandbox.path(QStringLiteral("out"))), QStringList());
}

void TestMainWindow::secondPressStopsTheJoin_data()
{
    QTest::addColumn<bool>("arrowMeanwhile");
    QTest::addColumn<bool>("escape");
    QTest::newRow("Stop Joining") << false << false;
    // A folder scan that ends during the job sets the arrow: the button still stops the join.
    QTest::newRow("Stop Joining, arrow set back meanwhile") << true << false;
    QTest::newRow("Esc") << false << true;
}

void TestMainWindow::secondPressStopsTheJoin()
{
    // A second press, or Esc, while the join runs stops it, as Ctrl+C stops the command line's:
    // nothing is made, earlier results stay as they were, and the box says it was stopped.
    QFETCH(bool, arrowMeanwhile);
    QFETCH(bool, escape);
    Sandbox sandbox;
    const QString in = sandbox.mkdir(QStringLiteral("in"));
    const QString out = sandbox.mkdir(QStringLiteral("out"));
    // An earlier result is in place, to show that a stopped job leaves it untouched.
    const QByteArray earlier("an earlier result");
    QVERIFY(writeFile(out + QStringLiteral("/joined.webp"), earlier));
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const WindowControls ui = controls(window);
    for (int i = 0; i < 3; ++i) {
        const QString path = in + QStringLiteral("/p%1.webp").arg(i);
        writeWebp(makePicture(16, 16, i), path);
        window.appendRow(path);
    }
    ui.Text1->setText(out);
    // Acts only on the first progress text, when the job has surely started.
    bool pressed = false;
    QString captionWhileJoining, nameWhileJoining;
    connect(ui.ProgressBar1, &ProgressBar::textChanged, &window, [&] {
        if (pressed)
            return;
        pressed = true;
        // Read while the job runs, when the button offers to stop it.
        captionWhileJoining = ui.PushButton2->text();
        nameWhileJoining = accessibleName(ui.PushButton2);
        if (arrowMeanwhile)
            window.setPointer(Pointer::Default);
        // Queued for the next turn of the event loop, so the second press comes while the job runs
        // and after this handler has returned.
        QTimer::singleShot(0, &window, [&] {
            if (escape)
                QTest::keyClick(&window, Qt::Key_Escape);
            else
                ui.PushButton2->click();
        });
    });
    QTest::mouseClick(ui.PushButton2, Qt::LeftButton);
    QVERIFY(joinEnded(window));
    QVERIFY(pressed);
    // While joining, the caption reads Stop Joining and keeps J as its key; a screen reader hears
    // it without the mark.
    QCOMPARE(captionWhileJoining, QStringLiteral("Stop &Joining"));
    QCOMPARE(nameWhileJoining, QStringLiteral("Stop Joining"));
    QCOMPARE(fixture.told(), QStringList{QStringLiteral("No joined.webp was made: the job was stopped.")});
    QCOMPARE(fixture.dialogs.shown.first().title, QStringLiteral("Tessaline"));
    QCOMPARE(fixture.reports(), QStringList());
    QVERIFY(!window.joining());
    QCOMPARE(entriesOf(out), QStringList{QStringLiteral("joined.webp")});
    // The earlier joined.webp is still there, byte for byte.
    QCOMPARE(readFile(out + QStringLiteral("/joined.webp")), earlier);
    QCOMPARE(ui.PushButton2->text(), QStringLiteral("Start &Joining"));
    QCOMPARE(accessibleName(ui.PushButton2), QStringLiteral("Start Joining"));
    // And a later press starts a new job; Esc then does nothing of the kind.
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::mouseClick(ui.PushButton2, Qt::LeftButton);
    QVERIFY(joinEnded(window));
    QCOMPARE(fixture.told().size(), 2);
    QCOMPARE(fixture.told().last(), WindowFixture::doneWith(out + QStringLiteral("/joined.webp")));
    // Three pictures of 16 × 16 side by side: 48 × 16.
    QCOMPARE(joinedSize(out), QSize(48, 16));
}

// A folder scan shows the hourglass without a job: "Start Joining" still joins.
void TestMainWindow::startDuringFolderScanJoins()
{
    Sandbox sandbox;
    const QString in = sandbox.mkdir(QStringLiteral("in"));
    const QString out = sandbox.mkdir(QStringLiteral("out"));
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    for (int i = 0; i < 2; ++i) {
        const QString path = in + QStringLiteral("/s%1.webp").arg(i);
        writeWebp(makePicture(8, 8, i), path);
        window.appendRow(path);
    }
    controls(window).Text1->setText(out);
    // The hourglass, as a folder scan in progress would show it.
    window.setPointer(Pointer::Hourglass);
    QTest::mouseClick(controls(window).PushButton2, Qt::LeftButton);
    QVERIFY(joinEnded(window));
    QCOMPARE(fixture.told(), QStringList{WindowFixture::doneWith(out + QStringLiteral("/joined.webp"))});
    // Two pictures of 8 × 8 side by side: 16 × 8.
    QCOMPARE(joinedSize(out), QSize(16, 8));
}

// `tessaline FILE...` with a name that is not UTF-8: no row for a file that does not exist, but
// one message once the window shows.
void TestMainWindow::startFilesThatCannotBeRows()
{
    Sandbox sandbox;
    const QString good = sandbox.path(QStringLiteral("good.webp"));
    QVERIFY(writeFile(good, "x"));
    // The byte 0xFF cannot begin any UTF-8 sequence, so this name cannot be turned into text.
    const QByteArray odd = QFile::encodeName(sandbox.root()) + "/odd\xff.webp";
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    // Names that are text and names left as bytes are given separately; only the first can become
    // rows.
    window.addStartFiles({good}, {odd});
    // The good file becomes a row although its content is no picture: it is not read when added.
    QCOMPARE(window.rows(), QStringList{good});
    // The message is not shown at once but only later, once the window shows; waitUntil polls
    // until it comes.
    QVERIFY(fixture.messages().isEmpty());
    QVERIFY(waitUntil([&] { return !fixture.messages().isEmpty(); }));
    const QString message = fixture.messages().constFirst();
    QVERIFY2(message.startsWith(QStringLiteral("1 file was not added because its name is not valid UTF-8 text:")),
             qPrintable(message));
    // The message shows the undecodable byte escaped as \xFF, in either case.
    QVERIFY2(message.contains(QStringLiteral("odd\\xFF.webp"), Qt::CaseInsensitive), qPrintable(message));
}

void TestMainWindow::closingEndsProgram_data()
{
    // The name of a tool of the job, or empty to close an idle window.
    QTest::addColumn<QString>("closeWhen");  // the tool running when the window closes; empty: idle
    QTest::newRow("idle") << "";
    QTest::newRow("while the encoder runs") << "cwebp";
    QTest::newRow("while the joiner decodes") << "pngjoin";
}

// After the application quits, every later local event loop of a program returns at once: so
// the window is closed in a child process of its own.
void TestMainWindow::closingEndsProgram()
{
    QFETCH(QString, closeWhen);
    Sandbox sandbox;
    const QString in = sandbox.mkdir(QStringLiteral("in"));
    const QString out = sandbox.mkdir(QStringLiteral("out"));
    QStringList rows;
    // Large enough that the encoder of the joined picture runs for a while.
    for (int i = 0; i < 3; ++i) {
        // Three pictures of 1500 × 1500 make the join and its encoding long enough to be caught
        // while running.
        rows << in + QStringLiteral("/big%1.webp").arg(i);
        writeWebp(makePicture(1500, 1500, i), rows.last());
    }
    // Set before the child starts, so tools that outlive it are handed to this process and found.
    OrphanCatcher catcher;
    // Runs this test program again in its "close" mode, with the rows, the folder and the tool to
    // wait for in its environment.
    const RunResult child = runWindowChild("close", {{"CHILD_ROWS", QFile::encodeName(rows.join(QLatin1Char('\n')))},
                                                     {"CHILD_OUTPUT", QFile::encodeName(out)},
                                                     {"CHILD_CLOSE_WHEN", closeWhen.toUtf8()}});
    // The child has ended by now, so any process still under this one is a tool the closing left
    // behind; all are ended before the checks, which may return early.
    const QStringList left = OrphanCatcher::endLeftOvers();
    const QString output = QString::fromLocal8Bit(child.out);
    // The child must have ended by itself with status 0.
    QVERIFY2(child.finished && child.exitCode == 0, qPrintable(describe(child) + output));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));

    // An idle window closes without a message and writes nothing.
    if (closeWhen.isEmpty()) {
        QVERIFY2(!output.contains(QStringLiteral("message:")), qPrintable(output));
        QCOMPARE(entriesOf(out), QStringList());
        return;
    }
    // The child's window closed while the tool asked for was running.
    QVERIFY2(output.contains(QStringLiteral("closed while ") + closeWhen), qPrintable(output));
    // The job ended inside the event loop's last turn, and said it was stopped.
    QVERIFY2(output.contains(QStringLiteral("joining after exec: 0")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("message: No joined.webp was made")), qPrintable(output));
    // Nothing at all: no joined.webp, no encoder's partial file, and no joined picture kept that
    // nobody was told of.
    QCOMPARE(entriesOf(out), QStringList());
    // The tools are gone from the work folder.
    const QStringList work = entriesOf(sandbox.tempBase() + QStringLiteral("/tessaline-") + QString::number(::getuid()));
    for (const char *tool : {"nconvert.exe", "cwebp32.exe", "cwebp64.exe", "dwebp.exe", "pngjoin.exe", "webp.bat"})
        QVERIFY2(!work.contains(QLatin1String(tool)), tool);
}

void TestMainWindow::rowsKeepTheirOrder()
{
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    // Duplicates and names beyond ASCII are rows like any other.
    const QStringList paths{QStringLiteral("/b/z.webp"), QStringLiteral("/a/a.webp"), QStringLiteral("/b/z.webp"),
                            QStringLiteral("/c/ünï cödé.webp")};
    for (const QString &p : paths)
        window.appendRow(p);
    QCOMPARE(window.rows(), paths);
    // Inserting at 1 and removing 0: z, m, a, z, ü becomes m, a, z, ü.
    window.insertRow(1, QStringLiteral("/m.webp"));
    window.removeRow(0);
    QCOMPARE(window.rows(), (QStringList{QStringLiteral("/m.webp"), QStringLiteral("/a/a.webp"),
                                        QStringLiteral("/b/z.webp"), QStringLiteral("/c/ünï cödé.webp")}));
    QCOMPARE(window.rowCount(), 4);
    QCOMPARE(window.row(3), QStringLiteral("/c/ünï cödé.webp"));
    // A click on the header never sorts.
    QTest::mouseClick(controls(window).ListView1->header()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(window.row(0), QStringLiteral("/m.webp"));
    window.clearRows();
    QCOMPARE(window.rowCount(), 0);
}

int main(int argc, char *argv[])
{
    // Checked before any QApplication is made: in child mode the program runs the window through
    // closingChild and ends.
    if (windowChildMode() == QLatin1String("close"))
        return windowChildMain(closingChild);
    QApplication app(argc, argv);
    TestMainWindow test;
    // Lets QtTest find data files relative to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_mainwindow.moc"

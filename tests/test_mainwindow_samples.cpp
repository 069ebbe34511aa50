// "Load Sample/Example Files" on the offscreen platform: real sample folders beside a program
// folder of the test's own, the question answered by the scripted dialogs, the opener recorded.
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "TestSupport.h"
#include "WindowFixture.h"
#include "report/ErrorReport.h"

#include <QDir>

#include <sys/stat.h>

using namespace TestSupport;

namespace {

const QString OpenSamplesQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you "
    "can view them before working with them)?");

// Makes each entry under folder: a name ending in '/' is a folder, "|" before a name a FIFO,
// anything else a small file.
void makeEntries(const QString &folder, const QStringList &entries)
{
    // A failing QVERIFY here returns from this helper only; the calling test goes on, with the
    // failure already recorded.
    QVERIFY(QDir().mkpath(folder));
    for (const QString &entry : entries) {
        // Entries are made in the order given, so the data rows list a folder such as "more/"
        // before "more/inside.webp".
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + entry));
        } else if (entry.startsWith(QLatin1Char('|'))) {
            // mid(1) drops the leading '|', so "|pipe" becomes folder/pipe; encodeName gives the
            // local 8-bit path that mkfifo takes.
            const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + entry.mid(1));
            QVERIFY2(::mkfifo(path.constData(), 0600) == 0, path.constData());
        } else {
            // Each file holds its own name as UTF-8, so "a.webp" holds six bytes and no sample
            // file is empty.
            QVERIFY(writeFile(folder + QLatin1Char('/') + entry, entry.toUtf8()));
        }
    }
}

}  // namespace

// Each private slot is run as a test, and a slot ending in _data supplies the rows for the slot of
// the same name without it.
class TestMainWindowSamples : public QObject
{
    Q_OBJECT

private slots:
    void loadSamples_data();
    void loadSamples();
    void questionAskedAsGiven();
    void folderThatDoesNotOpen_data();
    void folderThatDoesNotOpen();
};

void TestMainWindowSamples::loadSamples_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QStringList>("entries");    // made in the samples folder
    QTest::addColumn<QStringList>("rowsBefore"); // already in the list
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QStringList>("added");      // names added by each click, in order

    // Creation order; the expected order below differs, so a row list that simply followed
    // creation would fail.
    const QStringList three{QStringLiteral("harbour.webp"), QStringLiteral("Beach.webp"),
                            QStringLiteral("hills.webp")};
    // Listing order puts Beach.webp first though it is made second.
    const QStringList threeListed{QStringLiteral("Beach.webp"), QStringLiteral("harbour.webp"),
                                  QStringLiteral("hills.webp")};
    QTest::newRow("three pictures, in listing order")
        << true << three << QStringList() << 1 << false << threeListed;
    QTest::newRow("a second click adds them again")
        << true << three << QStringList() << 2 << false << threeListed;
    QTest::newRow("appended after the rows already there")
        << true << three << QStringList{QStringLiteral("/pictures/first.webp")} << 1 << false << threeListed;
    QTest::newRow("any type, tilde and hidden names too")
        << true
        << QStringList{QStringLiteral("notes.txt"), QStringLiteral("~draft.webp"), QStringLiteral(".hidden"),
                       QStringLiteral("b.webp"), QStringLiteral("noextension")}
        << QStringList() << 1 << false
        << QStringList{QStringLiteral(".hidden"), QStringLiteral("b.webp"), QStringLiteral("noextension"),
                       QStringLiteral("notes.txt"), QStringLiteral("~draft.webp")};
    // Neither the subfolder, the file inside it nor the FIFO is expected, only a.webp.
    QTest::newRow("subfolders and what cannot be opened as a file are left out")
        << true
        << QStringList{QStringLiteral("more/"), QStringLiteral("more/inside.webp"), QStringLiteral("|pipe"),
                       QStringLiteral("a.webp")}
        << QStringList() << 1 << false << QStringList{QStringLiteral("a.webp")};
    QTest::newRow("Yes opens the folder, the rows stay")
        << true << three << QStringList() << 1 << true << threeListed;
    QTest::newRow("an empty folder adds nothing")
        << true << QStringList() << QStringList() << 1 << false << QStringList();
    QTest::newRow("an empty folder, Yes still opens it")
        << true << QStringList() << QStringList() << 1 << true << QStringList();
    QTest::newRow("a missing folder adds nothing")
        << false << QStringList() << QStringList() << 1 << false << QStringList();
    // The row already there stays through both clicks, and nothing is added to it.
    QTest::newRow("a missing folder, asked twice")
        << false << QStringList() << QStringList{QStringLiteral("/pictures/first.webp")} << 2 << false
        << QStringList();
}

void TestMainWindowSamples::loadSamples()
{
    QFETCH(bool, folderExists);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, rowsBefore);
    QFETCH(int, clicks);
    QFETCH(bool, answerYes);
    QFETCH(QStringList, added);

    WindowFixture fixture;
    const QString samples = fixture.programFolder + QStringLiteral("/Samples");
    // The folder is filled before the window opens; with folderExists false it is never made at
    // all.
    if (folderExists)
        makeEntries(samples, entries);
    MainWindow &window = fixture.open();
    for (const QString &row : rowsBefore)
        window.appendRow(row);
    // Boxes shown while opening are dropped, so the counts below cover the clicks only.
    fixture.dialogs.shown.clear();

    QStringList expected = rowsBefore;
    QList<QUrl> expectedOpened;
    // Each click takes one answer from the queue, so one is queued before every click.
    for (int click = 0; click < clicks; ++click) {
        fixture.dialogs.questionAnswers.enqueue(answerYes);
        QTest::mouseClick(controls(window).PushButton7, Qt::LeftButton);
        // Every click appends the whole list again: two clicks over the three pictures give six
        // paths, the three repeated in listing order.
        for (const QString &name : added)
            expected << samples + QLatin1Char('/') + name;
        if (answerYes)
            expectedOpened << QUrl::fromLocalFile(samples + QLatin1Char('/'));
        // Checked after each click, so a second click that replaced the rows instead of appending
        // would fail here.
        QCOMPARE(window.rows(), expected);
    }
    // One question per click, even for a missing or empty folder.
    QCOMPARE(fixture.dialogs.texts(ScriptedDialogs::Kind::Question), QStringList(clicks, OpenSamplesQuestion));
    // The count equals the questions, so no message or report box appeared beside them.
    QCOMPARE(fixture.dialogs.shown.size(), clicks);  // no report, no other box
    QCOMPARE(fixture.opened, expectedOpened);
    // The recorded URL keeps the trailing slash of the folder path.
    if (answerYes)
        QCOMPARE(fixture.opened.constFirst().toLocalFile(), samples + QLatin1Char('/'));
}

void TestMainWindowSamples::questionAskedAsGiven()
{
    WindowFixture fixture;
    makeEntries(fixture.programFolder + QStringLiteral("/Samples"), {QStringLiteral("a.webp")});
    MainWindow &window = fixture.open();
    fixture.dialogs.shown.clear();
    fixture.dialogs.questionAnswers.enqueue(true);

    // click() rather than a mouse event; both reach the same question.
    controls(window).PushButton7->click();

    QCOMPARE(fixture.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown &question = fixture.dialogs.shown.constFirst();
    QCOMPARE(question.kind, ScriptedDialogs::Kind::Question);
    QCOMPARE(question.text, OpenSamplesQuestion);
    QCOMPARE(question.title, QStringLiteral("Tessaline"));
    // The question is shown with no icon.
    QCOMPARE(question.icon, Dialogs::QuestionIcon::None);
    QCOMPARE(fixture.opened.size(), 1);
    // The single row is the one sample file, a.webp.
    QCOMPARE(window.rowCount(), 1);
}

// The program's own opener, through the launcher, on a platform with nothing to open folders
// with (offscreen has none): the user who asked is told, with the folder named.
void TestMainWindowSamples::folderThatDoesNotOpen_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QString>("said");  // "{folder}" for the samples folder
    QTest::newRow("nothing to open it with")
        << true << true
        << "The folder of the sample files, \"{folder}\", could not be opened: the desktop has no program set to open "
           "it with. Open it in your file manager to look at the sample files.";
    QTest::newRow("no samples folder")
        << false << true << "The folder of the sample files, \"{folder}\", could not be opened: it does not exist.";
    // An empty said means no message box is expected at all.
    QTest::newRow("No: nothing opened, nothing said") << true << false << "";
}

void TestMainWindowSamples::folderThatDoesNotOpen()
{
    QFETCH(bool, folderExists);
    QFETCH(bool, answerYes);
    QFETCH(QString, said);
    WindowFixture fixture;
    const QString samples = fixture.programFolder + QStringLiteral("/Samples");
    if (folderExists)
        makeEntries(samples, {QStringLiteral("a.webp")});
    fixture.desktopOpensFolders = true;
    MainWindow &window = fixture.open();
    fixture.dialogs.shown.clear();
    fixture.dialogs.questionAnswers.enqueue(answerYes);

    controls(window).PushButton7->click();

    // The attempt is recorded even when it fails: the missing-folder row still expects one entry.
    QCOMPARE(fixture.opened.size(), answerYes ? 1 : 0);
    QCOMPARE(fixture.messages(),
             said.isEmpty() ? QStringList{} : QStringList{QString(said).replace(QStringLiteral("{folder}"), samples)});
    // A folder that fails to open is told as a message, never as an error report.
    QCOMPARE(fixture.reports(), QStringList());
    // The message is the last box shown, after the question.
    if (!said.isEmpty())
        QCOMPARE(fixture.dialogs.shown.last().title, QStringLiteral("Tessaline"));
    // The rows stay, whatever the folder did.
    QCOMPARE(window.rowCount(), folderExists ? 1 : 0);
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestMainWindowSamples)
#include "test_mainwindow_samples.moc"

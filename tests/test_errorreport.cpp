/*
 * Checks the exact text that ErrorReport::text builds from a description, a procedure location, a
 * line label and an optional support address. It also checks that ErrorReport::show hands that
 * same text to the dialog layer. Each _data slot declares columns that its test reads back by name
 * with QFETCH, so a column added on one side must be added on the other.
 * programUsesTheBuildSetting compares the three-argument call against BuildConfig::SupportEmail.
 * The dialog test inspects what ScriptedDialogs recorded in its shown list.
 */
#include <QTest>
#include "ScriptedDialogs.h"
#include "report/BuildConfig.h"
#include "report/ErrorReport.h"

class TestErrorReport : public QObject
{
    Q_OBJECT
private slots:
    void textIsExact_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");

        // The trailer added when an address is given is two bare carriage returns and then the
        // request. Each expected text below is the location line followed by this string.
        const QString request = QStringLiteral("\r\rPlease email screenshot of this message to help@example.org");
        QTest::newRow("start-up at 132")
            << "Type mismatch" << QString(Locations::Form_Load) << 132 << "help@example.org"
            << "Type mismatch\r\nin Polvane2017/04/05.Form1.Form_Load at line 132" + request;
        QTest::newRow("join at 100")
            << "File not found" << QString(Locations::JoinImages) << 100 << "help@example.org"
            << "File not found\r\nin Polvane2017/04/05.modJoinImages.JoinImages at line 100" + request;
        // An empty description still produces the CRLF and the location line, so the report begins
        // with the line break.
        QTest::newRow("empty description, label 0")
            << "" << QString(Locations::PushButton9_Click) << 0 << "help@example.org"
            << "\r\nin Polvane2017/04/05.Form1.PushButton9_Click at line 0" + request;
        QTest::newRow("non-ASCII description")
            << QString::fromUtf8("Kein Zugriff auf »Bild«") << QString(Locations::PushButton4_Click) << 1000
            << "help@example.org"
            << QString::fromUtf8("Kein Zugriff auf »Bild«\r\nin Polvane2017/04/05.Form1.PushButton4_Click at line 1000")
                   + request;
        // No address configured: the report ends after its location line.
        QTest::newRow("start-up at 132, no address")
            << "Type mismatch" << QString(Locations::Form_Load) << 132 << ""
            << "Type mismatch\r\nin Polvane2017/04/05.Form1.Form_Load at line 132";
        QTest::newRow("join at 100, no address")
            << "File not found" << QString(Locations::JoinImages) << 100 << ""
            << "File not found\r\nin Polvane2017/04/05.modJoinImages.JoinImages at line 100";
    }
    void textIsExact()
    {
        QFETCH(QString, description);
        QFETCH(QString, location);
        QFETCH(int, label);
        QFETCH(QString, address);
        QFETCH(QString, expected);

        const QString text = ErrorReport::text(description, location, label, address);
        // Comparing the UTF-8 encodings checks that the non-ASCII description comes out as the
        // same bytes.
        QCOMPARE(text.toUtf8(), expected.toUtf8());
        // There is exactly one line feed, the CRLF between description and location; the trailer
        // adds only bare carriage returns.
        QCOMPARE(text.count(QLatin1Char('\n')), 1);
        // With an address, the trailer's two returns join the CRLF's one, giving 3; without an
        // address, only the CRLF's return is left.
        QCOMPARE(text.count(QLatin1Char('\r')), address.isEmpty() ? 1 : 3);
    }

    // The reports the program shows name the support address it was built with, and only when it
    // was built with one.
    void programUsesTheBuildSetting()
    {
        // SupportEmail may be empty in a given build, so the expected text is chosen at run time
        // rather than fixed in a data row.
        const QString address = QString::fromUtf8(BuildConfig::SupportEmail);
        // This call passes no address, and the comparison below shows that the report then uses
        // the build's configured address.
        const QString text = ErrorReport::text("Path not found", Locations::PushButton7_Click, 104);
        const QString located = QStringLiteral("Path not found\r\nin Polvane2017/04/05.Form1.PushButton7_Click at line 104");
        if (address.isEmpty())
            QCOMPARE(text, located);
        else
            QCOMPARE(text, located + "\r\rPlease email screenshot of this message to " + address);
        // A fixed host name must never appear in a report, whatever the build setting; on failure
        // the text is printed.
        QVERIFY2(!text.contains(QLatin1String("tessaline.example")), qPrintable(text));
    }

    // The location line of every trapped procedure, as the user reads it.
    void locationsOfTheProgram_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("line");
        // Each expected line ends in a blank, so the rest of the line can be split off exactly at
        // the label text.
        const char *lines[] = {
            "in Polvane2017/04/05.Form1.Form_Load ",
            "in Polvane2017/04/05.Form1.PushButton1_Click ",
            "in Polvane2017/04/05.Form1.PushButton2_Click ",
            "in Polvane2017/04/05.Form1.PushButton3_Click ",
            "in Polvane2017/04/05.Form1.PushButton4_Click ",
            "in Polvane2017/04/05.Form1.PushButton5_Click ",
            "in Polvane2017/04/05.Form1.PushButton6_Click ",
            "in Polvane2017/04/05.Form1.PushButton7_Click ",
            "in Polvane2017/04/05.Form1.PushButton8_Click ",
            "in Polvane2017/04/05.Form1.PushButton9_Click ",
            "in Polvane2017/04/05.modJoinImages.JoinImages ",
        };
        // Rows pair Locations::All[i] with lines[i], so both tables need the same count and
        // Locations::All must keep this order.
        QCOMPARE(std::size(Locations::All), std::size(lines));
        for (size_t i = 0; i < std::size(lines); ++i)
            QTest::newRow(Locations::All[i]) << QString(Locations::All[i]) << QString(lines[i]);
    }
    void locationsOfTheProgram()
    {
        QFETCH(QString, location);
        QFETCH(QString, line);
        // Splitting on CRLF leaves the description as element 0 and the location line plus trailer
        // as element 1. value(1) gives an empty string rather than asserting when there is no
        // CRLF.
        const QStringList lines = ErrorReport::text("x", location, 7, "help@example.org").split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(1).left(line.size()), line);
        // After the location prefix must come only the label text and the trailer, so nothing may
        // sit between the procedure name and "at line".
        QCOMPARE(lines.value(1).mid(line.size()),
                 QStringLiteral("at line 7\r\rPlease email screenshot of this message to help@example.org"));
    }

    void showGoesThroughTheErrorReportDialog()
    {
        ScriptedDialogs dialogs;
        ErrorReport::show(dialogs, "Path not found", Locations::PushButton7_Click, 104);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].kind, ScriptedDialogs::Kind::ErrorReport);
        // The expected text comes from text() itself, so this checks only that show passes it
        // unchanged to a single dialog of the ErrorReport kind.
        QCOMPARE(dialogs.shown[0].text,
                 ErrorReport::text("Path not found", Locations::PushButton7_Click, 104));
    }
};

// QTEST_MAIN supplies main. The moc include below is needed because a Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestErrorReport)
#include "test_errorreport.moc"

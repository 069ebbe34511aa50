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
        QTest::addColumn<QString>("expectedHead");

        QTest::newRow("start-up at 132")
            << "Type mismatch" << QString(Locations::Form_Load) << 132
            << "Type mismatch\r\nin Polvane2017/04/05.Form1.Form_Load at line 132\r\r";
        QTest::newRow("join at 100")
            << "File not found" << QString(Locations::JoinImages) << 100
            << "File not found\r\nin Polvane2017/04/05.modJoinImages.JoinImages at line 100\r\r";
        QTest::newRow("empty description, label 0")
            << "" << QString(Locations::PushButton9_Click) << 0
            << "\r\nin Polvane2017/04/05.Form1.PushButton9_Click at line 0\r\r";
        QTest::newRow("non-ASCII description")
            << QString::fromUtf8("Kein Zugriff auf »Bild«") << QString(Locations::PushButton4_Click) << 1000
            << QString::fromUtf8("Kein Zugriff auf »Bild«\r\nin Polvane2017/04/05.Form1.PushButton4_Click at line 1000\r\r");
    }
    void textIsExact()
    {
        QFETCH(QString, description);
        QFETCH(QString, location);
        QFETCH(int, label);
        QFETCH(QString, expectedHead);

        const QString text = ErrorReport::text(description, location, label);
        const QString expected = expectedHead + "Please email screenshot of this message to "
            + QString::fromUtf8(BuildConfig::SupportEmail);
        QCOMPARE(text.toUtf8(), expected.toUtf8());
        QCOMPARE(text.count(QLatin1Char('\n')), 1);
        QCOMPARE(text.count(QLatin1Char('\r')), 3);
        QVERIFY(!QString::fromUtf8(BuildConfig::SupportEmail).isEmpty());
    }

    // The location line of every trapped procedure, as the user reads it.
    void locationsOfTheProgram_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("line");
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
        QCOMPARE(std::size(Locations::All), std::size(lines));
        for (size_t i = 0; i < std::size(lines); ++i)
            QTest::newRow(Locations::All[i]) << QString(Locations::All[i]) << QString(lines[i]);
    }
    void locationsOfTheProgram()
    {
        QFETCH(QString, location);
        QFETCH(QString, line);
        const QStringList lines = ErrorReport::text("x", location, 7).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(1).left(line.size()), line);
        QCOMPARE(lines.value(1).mid(line.size()), QStringLiteral("at line 7\r\rPlease email screenshot of this message to ")
                                                       + BuildConfig::SupportEmail);
    }

    void showGoesThroughTheErrorReportDialog()
    {
        ScriptedDialogs dialogs;
        ErrorReport::show(dialogs, "Path not found", Locations::PushButton7_Click, 104);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].kind, ScriptedDialogs::Kind::ErrorReport);
        QCOMPARE(dialogs.shown[0].text,
                 ErrorReport::text("Path not found", Locations::PushButton7_Click, 104));
    }
};

QTEST_MAIN(TestErrorReport)
#include "test_errorreport.moc"

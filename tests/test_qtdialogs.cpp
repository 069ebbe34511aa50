#include <QTest>
#include "TestSupport.h"
#include "app/QtDialogs.h"

class TestQtDialogs : public QObject
{
    Q_OBJECT
private slots:
    void lineBreaksShowAsOneBreak_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("crlf") << "a\r\nb" << "a\nb";
        QTest::newRow("cr") << "a\rb" << "a\nb";
        QTest::newRow("lf") << "a\nb" << "a\nb";
        QTest::newRow("cr cr") << "a\r\rb" << "a\n\nb";
    }
    void lineBreaksShowAsOneBreak()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(QtDialogs::displayText(text), shown);
    }
};

QTEST_MAIN(TestQtDialogs)
#include "test_qtdialogs.moc"

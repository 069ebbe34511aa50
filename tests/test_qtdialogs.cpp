#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include "app/window/QtDialogs.h"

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

    // A name that looks like markup is shown as it is, in every kind of message box.
    void textShownAsPlainText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("message") << 0;
        QTest::newRow("question") << 1;
        QTest::newRow("error report") << 2;
    }
    void textShownAsPlainText()
    {
        QFETCH(int, kind);
        const QString text = QStringLiteral("<b>x.webp</b>: not a WebP picture\r\nline two");
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        bool seen = false;
        // The box is modal: look at it from the event loop it runs, then close it.
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen = true;
                format = box->textFormat();
                shown = box->text();
                box->done(QMessageBox::No);
            }
        });
        QtDialogs dialogs;
        switch (kind) {
        case 0: dialogs.message(text, QStringLiteral("Tessaline")); break;
        case 1: dialogs.question(text, QStringLiteral("Tessaline")); break;
        default: dialogs.errorReport(text); break;
        }
        QVERIFY(seen);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, QStringLiteral("<b>x.webp</b>: not a WebP picture\nline two"));
    }
};

QTEST_MAIN(TestQtDialogs)
#include "test_qtdialogs.moc"

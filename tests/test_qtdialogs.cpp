#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <optional>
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

    // A question shows the question mark unless it is asked with none; the answer is the button.
    void questionIconAndAnswer_data()
    {
        QTest::addColumn<int>("icon");  // -1: the default
        QTest::addColumn<int>("button");
        QTest::addColumn<QMessageBox::Icon>("shownIcon");
        QTest::addColumn<bool>("answer");
        QTest::newRow("default icon, yes") << -1 << int(QMessageBox::Yes) << QMessageBox::Question << true;
        QTest::newRow("question icon, no") << int(Dialogs::QuestionIcon::Question) << int(QMessageBox::No)
                                           << QMessageBox::Question << false;
        QTest::newRow("no icon, yes") << int(Dialogs::QuestionIcon::None) << int(QMessageBox::Yes)
                                      << QMessageBox::NoIcon << true;
        QTest::newRow("no icon, no") << int(Dialogs::QuestionIcon::None) << int(QMessageBox::No)
                                     << QMessageBox::NoIcon << false;
    }
    void questionIconAndAnswer()
    {
        QFETCH(int, icon);
        QFETCH(int, button);
        QFETCH(QMessageBox::Icon, shownIcon);
        QFETCH(bool, answer);
        std::optional<QMessageBox::Icon> seenIcon;
        QMessageBox::StandardButtons buttons;
        QString title;
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seenIcon = box->icon();
                buttons = box->standardButtons();
                title = box->windowTitle();
                box->button(QMessageBox::StandardButton(button))->click();
            }
        });
        QtDialogs dialogs;
        const bool answered = icon < 0
            ? dialogs.question(QStringLiteral("Open it?"), QStringLiteral("Tessaline"))
            : dialogs.question(QStringLiteral("Open it?"), QStringLiteral("Tessaline"),
                               Dialogs::QuestionIcon(icon));
        QVERIFY(seenIcon.has_value());
        QCOMPARE(*seenIcon, shownIcon);
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(title, QStringLiteral("Tessaline"));
        QCOMPARE(answered, answer);
    }
};

QTEST_MAIN(TestQtDialogs)
#include "test_qtdialogs.moc"

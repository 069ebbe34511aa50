/*
 * Drives QtDialogs through real modal QMessageBox windows and through its static text helpers
 * displayText, fitToLines and breakLongLines. Each box test arms a zero-delay single-shot timer
 * before making the blocking call. The timer fires inside the box's own event loop, copies the
 * active modal widget's state into locals captured by reference, and then closes the box with
 * done(), a button click or Esc. The call then returns and the recorded values are compared. The
 * helper tests are table driven and run without any event loop.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <optional>
#include "app/window/QtDialogs.h"

// Each slot with a _data twin runs once per row added there, and QFETCH reads that row's columns
// by name.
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
        // Two lone CRs give two line feeds, so each bare CR counts as one break while a CR LF pair
        // counts as one break in total.
        QTest::newRow("cr cr") << "a\r\rb" << "a\n\nb";
    }
    void lineBreaksShowAsOneBreak()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // displayText is called statically, with no box, so only the conversion is checked here.
        QCOMPARE(QtDialogs::displayText(text), shown);
    }

    // A name that looks like markup is shown as it is, in every kind of message box.
    void textShownAsPlainText_data()
    {
        // kind picks the QtDialogs call in the switch below; 2 or any other value goes to
        // errorReport.
        QTest::addColumn<int>("kind");
        QTest::newRow("message") << 0;
        QTest::newRow("question") << 1;
        QTest::newRow("error report") << 2;
    }
    void textShownAsPlainText()
    {
        QFETCH(int, kind);
        // The text mixes tags with a CR LF, so one box checks both that the tags reach the label
        // verbatim and that the break is reduced as displayText does.
        const QString text = QStringLiteral("<b>x.webp</b>: not a WebP picture\r\nline two");
        // This starts at AutoText rather than PlainText, so the format check cannot pass by
        // default if no box was read.
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        bool seen = false;
        // The box is modal: look at it from the event loop it runs, then close it.
        QTimer::singleShot(0, [&] {
            // activeModalWidget is null when no box has opened yet; the lambda then records
            // nothing and seen stays false.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen = true;
                format = box->textFormat();
                shown = box->text();
                // done(No) ends the modal loop for every kind of box; the question's answer is not
                // examined in this test.
                box->done(QMessageBox::No);
            }
        });
        QtDialogs dialogs;
        switch (kind) {
        case 0: dialogs.message(text, QStringLiteral("Tessaline")); break;
        case 1: dialogs.question(text, QStringLiteral("Tessaline")); break;
        // errorReport is given no title, unlike the other two calls.
        default: dialogs.errorReport(text); break;
        }
        QVERIFY(seen);
        QCOMPARE(format, Qt::PlainText);
        // Tags are unchanged, and the CR LF has become a single line feed.
        QCOMPARE(shown, QStringLiteral("<b>x.webp</b>: not a WebP picture\nline two"));
    }

    // A question shows the question mark unless it is asked with none; the answer is the button.
    void questionIconAndAnswer_data()
    {
        // -1 makes the test call the two-argument overload, so the default is what is checked
        // rather than an explicitly passed Question.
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
        // This is optional so that a box that was never seen fails separately from NoIcon, which
        // is a legitimate expected value.
        std::optional<QMessageBox::Icon> seenIcon;
        QMessageBox::StandardButtons buttons;
        QString title;
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seenIcon = box->icon();
                buttons = box->standardButtons();
                title = box->windowTitle();
                // Clicking the box's real Yes or No button, instead of calling done(), checks that
                // the returned bool follows the button that was pressed.
                box->button(QMessageBox::StandardButton(button))->click();
            }
        });
        QtDialogs dialogs;
        // Row "default icon, yes" has icon -1, so only the short overload runs for it; the other
        // rows cast icon back to Dialogs::QuestionIcon.
        const bool answered = icon < 0
            ? dialogs.question(QStringLiteral("Open it?"), QStringLiteral("Tessaline"))
            : dialogs.question(QStringLiteral("Open it?"), QStringLiteral("Tessaline"),
                               Dialogs::QuestionIcon(icon));
        QVERIFY(seenIcon.has_value());
        QCOMPARE(*seenIcon, shownIcon);
        // Both buttons must be there whichever icon is requested.
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(title, QStringLiteral("Tessaline"));
        QCOMPARE(answered, answer);
    }

    // A box of the window's own buttons shows them left to right as given, the last one the
    // default and Esc's; the answer is the index of the one pressed.
    void choiceButtonsAndAnswer_data()
    {
        QTest::addColumn<QStringList>("buttons");
        // press is an index into the buttons as sorted by screen position below, so 0 is the
        // leftmost.
        QTest::addColumn<int>("press");  // -1: Esc
        QTest::addColumn<int>("answer");
        const QStringList three{QStringLiteral("Open"), QStringLiteral("Show in Folder"), QStringLiteral("OK")};
        QTest::newRow("the first") << three << 0 << 0;
        QTest::newRow("the second") << three << 1 << 1;
        QTest::newRow("the last") << three << 2 << 2;
        // Esc answers 2, the index of "OK", the last label given.
        QTest::newRow("Esc is the last") << three << -1 << 2;
        const QStringList two{QStringLiteral("Show in Folder"), QStringLiteral("OK")};
        QTest::newRow("two, the first") << two << 0 << 0;
        QTest::newRow("two, Esc") << two << -1 << 1;
    }
    void choiceButtonsAndAnswer()
    {
        QFETCH(QStringList, buttons);
        QFETCH(int, press);
        QFETCH(int, answer);
        QStringList shownLeftToRight;
        QString defaultButton, title;
        // This starts at Warning so the NoIcon check fails if the timer never found a box.
        QMessageBox::Icon icon = QMessageBox::Warning;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            icon = box->icon();
            // buttons() does not promise on-screen order, so the list is sorted by each button's
            // global x coordinate; press then indexes this sorted list.
            QList<QAbstractButton *> made = box->buttons();
            std::sort(made.begin(), made.end(), [](QAbstractButton *a, QAbstractButton *b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            for (QAbstractButton *button : std::as_const(made))
                shownLeftToRight << button->text();
            // If the box has no default button, defaultButton stays empty and the later comparison
            // with buttons.last() fails.
            if (QPushButton *chosen = box->defaultButton())
                defaultButton = chosen->text();
            if (press < 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                made.at(press)->click();
        });
        QtDialogs dialogs;
        // choice returns the index into buttons of the button that was pressed.
        const int answered = dialogs.choice(QStringLiteral("Done."), QStringLiteral("Tessaline"), buttons);
        QCOMPARE(shownLeftToRight, buttons);
        QCOMPARE(defaultButton, buttons.last());
        QCOMPARE(title, QStringLiteral("Tessaline"));
        // Boxes made by choice carry no icon.
        QCOMPARE(icon, QMessageBox::NoIcon);
        QCOMPARE(answered, answer);
    }

    // A long list is cut where it is a list; the text around it stays whole.
    void longTextFitsItsLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QString>("shown");
        // When true, details must equal the whole input; when false, details must be empty.
        QTest::addColumn<bool>("hasDetails");
        QTest::newRow("fits") << "a\nb\nc" << 3 << "a\nb\nc" << false;
        QTest::newRow("list at the end")
            << "Done.\n\nThese files were left out:\n1\n2\n3\n4\n5\n6" << 6
            << "Done.\n\nThese files were left out:\n1\n2\n... and 4 more." << true;
        QTest::newRow("list in the middle")
            << "Head\n\nx1\nx2\nx3\nx4\nx5\nx6\nx7\n\nRename them." << 8
            << "Head\n\nx1\nx2\nx3\n... and 4 more.\n\nRename them." << true;
        // The summary line counts toward maxLines, so being one line over drops two entries: 4
        // lines become a, b and "... and 2 more.".
        QTest::newRow("one line over") << "a\nb\nc\nd" << 3 << "a\nb\n... and 2 more." << true;
    }
    void longTextFitsItsLines()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        QFETCH(QString, shown);
        QFETCH(bool, hasDetails);
        // fitToLines is static and needs no box.
        const QtDialogs::BoxText fitted = QtDialogs::fitToLines(text, maxLines);
        QCOMPARE(fitted.shown, shown);
        // details carries the untouched input only when something was cut.
        QCOMPARE(fitted.details, hasDetails ? text : QString());
    }

    // A word too wide for a box's line (a path) breaks after its last "/" that fits, never after
    // its first; prose is left to Qt, which wraps at blanks; nothing but line feeds is added.
    // Each character here is 10 pixels wide.
    void longLinesBreak_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits") << "/home/sam/a.webp" << 20 << "/home/sam/a.webp";
        QTest::newRow("a path after its last folder that fits")
            << "/home/sam/Pictures/holiday/beach.webp" << 20 << "/home/sam/Pictures/\nholiday/beach.webp";
        QTest::newRow("a long first folder: where it must, not after the first /")
            << "/averyveryverylongfoldername/x" << 10 << "/averyvery\nverylongfo\nldername/x";
        QTest::newRow("prose is Qt's to wrap") << "No joined.webp was made: the job was stopped." << 16
                                               << "No joined.webp was made: the job was stopped.";
        QTest::newRow("a quoted path in prose")
            << "The folder \"/home/sam/Pictures/2024/summer\" does not exist." << 26
            << "The folder \"/home/sam/Pictures/2024/\nsummer\" does not exist.";
        QTest::newRow("each line on its own") << "Done.\n\n/a/bbbbbbbbbb/cccc.webp" << 14
                                              << "Done.\n\n/a/bbbbbbbbbb/\ncccc.webp";
        // A width of 0 cannot hold even one character; that character comes back as it was, with
        // no line feed added.
        QTest::newRow("one wide character") << "\u00e9" << 0 << "\u00e9";
    }
    void longLinesBreak()
    {
        QFETCH(QString, text);
        QFETCH(int, maxChars);
        QFETCH(QString, shown);
        // The width function is passed in, so every QChar counts 10 pixels here and the results do
        // not depend on the installed fonts.
        const QString broken = QtDialogs::breakLongLines(text, maxChars * 10,
                                                         [](const QString &line) { return int(line.size()) * 10; });
        QCOMPARE(broken, shown);
        for (const QChar c : broken)
            QVERIFY2(c == QLatin1Char('\n') || c.isPrint(), qPrintable(QString::number(c.unicode(), 16)));
    }

    // 300 files left out: the box fits the screen, its button can be pressed, and the whole list
    // is in its details; a short box is wide enough for its title.
    void boxFitsScreenAndTitle_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("title");
        QTest::newRow("300 left out") << 300 << "Tessaline";
        // With 0 entries the text is just "Done.", so only the title decides the box's width.
        QTest::newRow("Done., long title") << 0 << "Tessaline - Join WebP Pictures Into One";
    }
    void boxFitsScreenAndTitle()
    {
        QFETCH(int, entries);
        QFETCH(QString, title);
        QString text = QStringLiteral("Done.");
        if (entries > 0) {
            text += QStringLiteral("\n\nThese files were left out:");
            for (int i = 1; i <= entries; ++i)
                text += QStringLiteral("\nfile-%1.webp: not a WebP picture").arg(i);
        }
        QSize size;
        QString details;
        int titleWidth = 0;
        int screenHeight = 0;
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                size = box->size();
                details = box->detailedText();
                // The title is measured with the box's own font, so it is comparable with the
                // box's width.
                titleWidth = box->fontMetrics().horizontalAdvance(title);
                screenHeight = box->screen()->availableGeometry().height();
                box->done(QMessageBox::Ok);
            }
        });
        QtDialogs dialogs;
        dialogs.message(text, title);
        // An invalid size means the timer never reached an open box.
        QVERIFY(size.isValid());
        QVERIFY2(size.height() <= screenHeight, qPrintable(QStringLiteral("%1 > %2").arg(size.height()).arg(screenHeight)));
        QVERIFY(size.width() > titleWidth);
        // Details hold the whole text only when the list had to be cut; a bare "Done." has none.
        QCOMPARE(details, entries > 0 ? text : QString());
    }

    // "Show Details..." keeps the box on the screen, and the details take the room there is.
    void detailsTakeTheRoomThereIs()
    {
        // This is the same 300-entry text as above, so the box has details and a button to show
        // them.
        QString text = QStringLiteral("Done.\n\nThese files were left out:");
        for (int i = 1; i <= 300; ++i)
            text += QStringLiteral("\nfile-%1.webp: not a WebP picture").arg(i);
        QRect closed, opened, room;
        int detailsHeight = 0, detailsWidth = 0, lineSpacing = 0;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            room = box->screen()->availableGeometry();
            closed = box->geometry();
            // The button that shows the details is found as the one with ActionRole; clicking it
            // toggles the details open.
            for (QAbstractButton *button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::ActionRole)
                    button->click();
            // A second zero timer lets the box expand before it is measured; box is captured by
            // value because the outer lambda's local is gone by then.
            QTimer::singleShot(0, [&, box] {
                // Repeated processEvents lets the posted resize and layout events run before the
                // geometry is read.
                for (int i = 0; i < 5; ++i)
                    QApplication::processEvents();
                opened = box->geometry();
                auto *details = box->findChild<QTextEdit *>();
                // If no QTextEdit is found, all three measurements stay 0 and the checks below
                // fail.
                detailsHeight = details ? details->height() : 0;
                detailsWidth = details ? details->width() : 0;
                lineSpacing = details ? details->fontMetrics().lineSpacing() : 0;
                box->done(QMessageBox::Ok);
            });
        });
        QtDialogs dialogs;
        dialogs.message(text, QStringLiteral("Tessaline"));
        QVERIFY(opened.isValid());
        QVERIFY2(room.contains(opened), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6").arg(opened.x()).arg(opened.y())
                                                      .arg(opened.width()).arg(opened.height())
                                                      .arg(room.width()).arg(room.height())));
        QVERIFY(opened.height() > closed.height());
        // More than Qt's four lines: what the screen leaves below the rest of the box.
        QVERIFY2(detailsHeight > 8 * lineSpacing, qPrintable(QString::number(detailsHeight)));
        // The details must be at least 480 pixels wide.
        QVERIFY(detailsWidth >= 480);
    }
};

// QTEST_MAIN supplies a main that creates the QApplication the widgets need; the moc include is
// required because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestQtDialogs)
#include "test_qtdialogs.moc"

/*
 * Exercises Trap, which runs a procedure's statements one at a time under a location and a label
 * and turns a failure into one error report through ScriptedDialogs before going on with the next
 * statement. Failures come from fail() or from a thrown runtime_error or out_of_range, and a
 * failing statement stops where it failed. An unlabelled statement reports under the last label
 * given, and a failing condition in test() counts as true. Each Trap starts at label 0, and a
 * routine with no trap of its own lets its failure reach the caller's statement.
 */
#include <QTest>
#include "ScriptedDialogs.h"
#include "report/ErrorReport.h"
#include "report/Failure.h"
#include "report/Trap.h"

#include <stdexcept>

namespace {

// A routine without a trap of its own: its failure belongs to whoever called it.
int parseCount(const QString &text, QStringList &ran)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // fail does not return: for "twelve" no "parsed" is added, so control leaves both parseCount
    // and the caller's statement.
    if (!ok)
        fail(QStringLiteral("Type mismatch"));
    ran << QStringLiteral("parsed");
    return value;
}

}  // namespace

class TestTrap : public QObject
{
    Q_OBJECT
private slots:
    void failingStatementsAreReportedAndTheCallGoesOn()
    {
        ScriptedDialogs dialogs;
        QStringList ran;
        {
            Trap trap(dialogs, Locations::PushButton2_Click);
            trap.run(100, [&] { ran << "100"; });
            trap.run(102, [&] {
                // fail ends the statement here, so "rest of 102" never runs and the report carries
                // label 102.
                fail("File not found");
                ran << "rest of 102";
            });
            trap.run(104, [&] { ran << "104"; });
            // Keeps the label 104 set by the statement before it; it succeeds, so nothing shows
            // that label.
            trap.run([&] { ran << "unlabelled"; });
            trap.run(106, [&] { throw std::runtime_error("Overflow"); });
            // Reported at 106, the last label given, since an unlabelled statement has none of its
            // own.
            trap.run([&] { throw std::out_of_range("Subscript out of range"); });
            trap.run(108, [&] { ran << "108"; });
            // One report from fail and two from the thrown exceptions; statements that succeed add
            // none.
            QCOMPARE(trap.reports(), 3);
            // label() holds the last label given, whether or not that statement failed.
            QCOMPARE(trap.label(), 108);
        }
        QCOMPARE(ran, (QStringList{"100", "104", "unlabelled", "108"}));
        const QString at = Locations::PushButton2_Click;
        QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::ErrorReport),
                 (QStringList{ErrorReport::text("File not found", at, 102),
                              ErrorReport::text("Overflow", at, 106),
                              ErrorReport::text("Subscript out of range", at, 106)}));
        // shown holds every dialog of any kind, so no dialog other than the three reports
        // appeared.
        QCOMPARE(dialogs.shown.size(), 3);  // nothing else was shown
    }

    void runTellsWhetherTheStatementSucceeded()
    {
        ScriptedDialogs dialogs;
        Trap trap(dialogs, Locations::Form_Load);
        // run returns true when the statement completes and false when it fails, after reporting
        // it.
        QVERIFY(trap.run(100, [] {}));
        QVERIFY(!trap.run(102, [] { fail("Invalid procedure call or argument"); }));
        QCOMPARE(trap.reports(), 1);
    }

    void failingTestEntersTheGuardedBranch_data()
    {
        QTest::addColumn<int>("condition");  // 0 false, 1 true, 2 fails
        QTest::addColumn<QString>("branch");
        QTest::addColumn<int>("reports");
        QTest::newRow("true") << 1 << "then" << 0;
        QTest::newRow("false") << 0 << "else" << 0;
        QTest::newRow("failing test counts as passed") << 2 << "then" << 1;
    }
    void failingTestEntersTheGuardedBranch()
    {
        QFETCH(int, condition);
        QFETCH(QString, branch);
        QFETCH(int, reports);

        ScriptedDialogs dialogs;
        QStringList ran;
        Trap trap(dialogs, Locations::PushButton4_Click);
        trap.run(100, [&] { ran << "100"; });
        // The condition runs under label 102; when it fails, test reports it and returns true, so
        // the then branch runs.
        if (trap.test(102, [&]() -> bool {
                if (condition == 2)
                    fail("Invalid use of Null");
                return condition == 1;
            })) {
            trap.run(104, [&] { ran << "then"; });
        } else {
            trap.run(106, [&] { ran << "else"; });
        }
        trap.run(108, [&] { ran << "after"; });

        QCOMPARE(ran, (QStringList{"100", branch, "after"}));
        QCOMPARE(trap.reports(), reports);
        // Only the failing row has a report whose text can be checked.
        if (reports)
            QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::ErrorReport).value(0),
                     ErrorReport::text("Invalid use of Null", Locations::PushButton4_Click, 102));
    }

    void failureInACalledRoutineCarriesTheCallersLabel()
    {
        ScriptedDialogs dialogs;
        QStringList ran;
        int count = -1;
        Trap trap(dialogs, Locations::JoinImages);
        trap.run(110, [&] { count = parseCount("12", ran); });
        trap.run(112, [&] {
            // The failure inside parseCount skips both the assignment to count and "rest of 112".
            count = parseCount("twelve", ran);
            ran << "rest of 112";
        });
        trap.run(114, [&] { ran << "114"; });

        // Still 12 from the statement at 110, because the failing assignment never happened.
        QCOMPARE(count, 12);
        QCOMPARE(ran, (QStringList{"parsed", "114"}));
        QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::ErrorReport),
                 QStringList{ErrorReport::text("Type mismatch", Locations::JoinImages, 112)});
    }

    void eachCallHasItsOwnLabel()
    {
        ScriptedDialogs dialogs;
        {
            Trap first(dialogs, Locations::PushButton3_Click);
            first.run(120, [] {});
        }
        Trap second(dialogs, Locations::PushButton3_Click);
        // A new Trap on the same location starts at 0 and does not inherit 120 from the one
        // before.
        QCOMPARE(second.label(), 0);
        // An unlabelled failure in a fresh Trap is reported with label 0.
        second.run([] { fail("Out of memory"); });
        QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::ErrorReport),
                 QStringList{ErrorReport::text("Out of memory", Locations::PushButton3_Click, 0)});
    }
};

QTEST_MAIN(TestTrap)
#include "test_trap.moc"

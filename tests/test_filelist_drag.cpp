/*
 * Drives DragExchange::Move through table cases: each row gives a list, the clicked row and a
 * series of pointer moves, then the list, current row, dragged row, scroll target and outcome
 * expected after the last move. Rows are numbered from 1, so clicked 2 in the list A to E is B.
 * The test function feeds each Step's rows and dragged row into the next call, as a real drag
 * does, and checks only the final Step.
 */
#include <QTest>
#include "filelist/DragExchange.h"

using DragExchange::GoneRow;
using DragExchange::NoRow;
using DragExchange::Outcome;

// Outcome, and QList<Hover> below, must be declared as metatypes so addColumn and QFETCH can carry
// them through the data table.
Q_DECLARE_METATYPE(DragExchange::Outcome)

namespace {

// One move of the pointer: the row under it and its height on the screen.
struct Hover
{
    // The 1-based row under the pointer, or NoRow when there is none.
    int row;
    // The pointer's height on the screen; the scroll cases below show that under 305 scrolls to
    // the row above and 365 or more to the row below.
    int screenY;
};

}  // namespace

Q_DECLARE_METATYPE(QList<Hover>)

class TestFileListDrag : public QObject
{
    Q_OBJECT
private slots:
    // A drag is a row click followed by moves; each move starts from the rows the last one left.
    void exchangesRowsWhileDragging_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QList<Hover>>("moves");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("current");   // after the last move; NoRow when none was selected
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("scrolledTo");
        QTest::addColumn<Outcome>("lastOutcome");

        const QStringList abcde{"A", "B", "C", "D", "E"};
        QTest::newRow("slow drag, over C") << abcde << 2 << QList<Hover>{{3, 330}}
                                           << QStringList{"A", "C", "B", "D", "E"} << 3 << 3 << NoRow
                                           << Outcome::Exchanged;
        // Traced: B over C gives A C B D E with B at 3; B over D then gives A C D B E with B at 4,
        // so each move starts where the last one left the dragged row.
        QTest::newRow("slow drag, over C then D") << abcde << 2 << QList<Hover>{{3, 330}, {4, 340}}
                                                  << QStringList{"A", "C", "D", "B", "E"} << 4 << 4
                                                  << NoRow << Outcome::Exchanged;
        // A move that lands several rows away passes each row between, as a slow drag does.
        QTest::newRow("one jump from A onto D") << abcde << 1 << QList<Hover>{{4, 330}}
                                                << QStringList{"B", "C", "D", "A", "E"} << 4 << 4
                                                << NoRow << Outcome::Exchanged;
        // An upward jump: E passes D, C and B in turn, ending at row 2 with the others shifted
        // down one.
        QTest::newRow("one jump from E up onto B") << abcde << 5 << QList<Hover>{{2, 330}}
                                                   << QStringList{"A", "E", "B", "C", "D"} << 2 << 2
                                                   << NoRow << Outcome::Exchanged;
        QStringList twenty;
        for (char c = 'A'; c <= 'T'; ++c)
            twenty << QString(QLatin1Char(c));
        // Expected after a top-to-bottom drag: B through T, then A last at row 20.
        QStringList twentyAfter = twenty.mid(1);
        twentyAfter << QStringLiteral("A");
        // Moves that skip rows must give the same list as the single jump in the next case.
        QTest::newRow("the top of 20 quickly to the bottom")
            << twenty << 1 << QList<Hover>{{3, 330}, {7, 330}, {8, 330}, {14, 330}, {16, 330}, {20, 330}}
            << twentyAfter << 20 << 20 << NoRow << Outcome::Exchanged;
        QTest::newRow("the top of 20 to the bottom in one move")
            << twenty << 1 << QList<Hover>{{20, 330}} << twentyAfter << 20 << 20 << NoRow << Outcome::Exchanged;
        // B goes to 5 (A C D E B), then to 1 (B A C D E), then to 3 (A C B D E): the end matches a
        // plain move from 2 to 3.
        QTest::newRow("jumps as slow moves give") << abcde << 2 << QList<Hover>{{5, 330}, {1, 330}, {3, 330}}
                                                  << QStringList{"A", "C", "B", "D", "E"} << 3 << 3 << NoRow
                                                  << Outcome::Exchanged;
        // As slowly over X, the second A (no exchange), Y and Z: the second A keeps its place.
        QTest::newRow("a passed row with the same text stays")
            << QStringList{"A", "X", "A", "Y", "Z"} << 1 << QList<Hover>{{5, 330}}
            << QStringList{"X", "Y", "A", "Z", "A"} << 5 << 5 << NoRow << Outcome::Exchanged;
        // Traced: over X gives X A A Y Z with A at 2; over the second A nothing changes; over Y
        // rows 2 and 4 swap (X Y A A Z); over Z gives X Y A Z A.
        QTest::newRow("the same, slowly") << QStringList{"A", "X", "A", "Y", "Z"} << 1
                                          << QList<Hover>{{2, 330}, {3, 330}, {4, 330}, {5, 330}}
                                          << QStringList{"X", "Y", "A", "Z", "A"} << 5 << 5 << NoRow
                                          << Outcome::Exchanged;
        // Passing X and Y leaves X Y A A with the dragged A at 3; the A at 4 equals it, so the
        // drag stops at 3.
        QTest::newRow("the row landed on has the same text")
            << QStringList{"A", "X", "Y", "A"} << 1 << QList<Hover>{{4, 330}}
            << QStringList{"X", "Y", "A", "A"} << 3 << 3 << NoRow << Outcome::Exchanged;
        // Every row passed has the dragged row's text, so nothing moves, there is no current row
        // and dragged stays 1.
        QTest::newRow("only rows with the same text passed")
            << QStringList{"A", "A", "A", "B"} << 1 << QList<Hover>{{3, 330}}
            << QStringList{"A", "A", "A", "B"} << NoRow << 1 << NoRow << Outcome::Nothing;
        // A passes B and C and ends at 3; the low pointer scrolls to 4, the row below where A
        // landed, not the row below the one hovered.
        QTest::newRow("a jump low on the screen: below the last exchanged")
            << abcde << 1 << QList<Hover>{{3, 900}} << QStringList{"B", "C", "A", "D", "E"} << 3 << 3 << 4
            << Outcome::Exchanged;
        // E ends at 3 and the high pointer scrolls to 2, the row above it.
        QTest::newRow("a jump up high on the screen: above the last exchanged")
            << abcde << 5 << QList<Hover>{{3, 0}} << QStringList{"A", "B", "E", "C", "D"} << 3 << 3 << 2
            << Outcome::Exchanged;
        QTest::newRow("dragged back up") << abcde << 4 << QList<Hover>{{3, 330}, {2, 330}}
                                         << QStringList{"A", "D", "B", "C", "E"} << 2 << 2 << NoRow
                                         << Outcome::Exchanged;
        // Hovering the dragged row itself gives Nothing, with dragged kept at 2 and no current
        // row.
        QTest::newRow("over its own row") << abcde << 2 << QList<Hover>{{2, 330}} << abcde << NoRow
                                          << 2 << NoRow << Outcome::Nothing;
        QTest::newRow("equal texts never exchanged")
            << QStringList{"A", "B", "B", "C"} << 2 << QList<Hover>{{3, 330}}
            << QStringList{"A", "B", "B", "C"} << NoRow << 2 << NoRow << Outcome::Nothing;
        // The comparison counts case: "a" and "A" differ, so they are exchanged.
        QTest::newRow("case counts") << QStringList{"a", "A"} << 1 << QList<Hover>{{2, 330}}
                                     << QStringList{"A", "a"} << 2 << 2 << NoRow << Outcome::Exchanged;
        QTest::newRow("no row under the pointer") << abcde << 2 << QList<Hover>{{NoRow, 330}} << abcde
                                                  << NoRow << 2 << NoRow << Outcome::Nothing;
        // With no clicked row the dragged row stays NoRow and the outcome is Nothing, unlike
        // GoneRow below, which gives DraggedGone.
        QTest::newRow("no row clicked yet") << abcde << NoRow << QList<Hover>{{3, 330}} << abcde
                                            << NoRow << NoRow << NoRow << Outcome::Nothing;
        QTest::newRow("dragged row removed") << abcde << GoneRow << QList<Hover>{{3, 330}} << abcde
                                             << NoRow << NoRow << NoRow << Outcome::DraggedGone;
        // A dragged row past the end of the list counts as gone, as GoneRow does.
        QTest::newRow("dragged row beyond a shortened list")
            << QStringList{"A", "B"} << 4 << QList<Hover>{{1, 330}} << QStringList{"A", "B"} << NoRow
            << NoRow << NoRow << Outcome::DraggedGone;
        // An empty list gives DraggedGone even though row 1 was clicked.
        QTest::newRow("cleared list") << QStringList{} << 1 << QList<Hover>{{NoRow, 330}}
                                      << QStringList{} << NoRow << NoRow << NoRow
                                      << Outcome::DraggedGone;

        // The pointer's height on the screen decides what scrolls into view.
        QTest::newRow("high: the row above") << abcde << 4 << QList<Hover>{{3, 304}}
                                             << QStringList{"A", "B", "D", "C", "E"} << 3 << 3 << 2
                                             << Outcome::Exchanged;
        QTest::newRow("high on row 2: row 1") << abcde << 3 << QList<Hover>{{2, 0}}
                                              << QStringList{"A", "C", "B", "D", "E"} << 2 << 2 << 1
                                              << Outcome::Exchanged;
        // Row 1 has no row above, so a high pointer scrolls nowhere.
        QTest::newRow("high on row 1: nothing above") << abcde << 2 << QList<Hover>{{1, 100}}
                                                      << QStringList{"B", "A", "C", "D", "E"} << 1 << 1
                                                      << NoRow << Outcome::Exchanged;
        // 305 and 364 are the edges of the band with no scrolling; 304 and 365 both scroll.
        QTest::newRow("305: no scrolling") << abcde << 4 << QList<Hover>{{3, 305}}
                                           << QStringList{"A", "B", "D", "C", "E"} << 3 << 3 << NoRow
                                           << Outcome::Exchanged;
        QTest::newRow("364: no scrolling") << abcde << 2 << QList<Hover>{{3, 364}}
                                           << QStringList{"A", "C", "B", "D", "E"} << 3 << 3 << NoRow
                                           << Outcome::Exchanged;
        QTest::newRow("365: the row below") << abcde << 2 << QList<Hover>{{3, 365}}
                                            << QStringList{"A", "C", "B", "D", "E"} << 3 << 3 << 4
                                            << Outcome::Exchanged;
        // Row 5 is last, so a low pointer has no row below to scroll to.
        QTest::newRow("low on the last row: nothing below") << abcde << 4 << QList<Hover>{{5, 900}}
                                                             << QStringList{"A", "B", "C", "E", "D"}
                                                             << 5 << 5 << NoRow << Outcome::Exchanged;
        // Without an exchange there is no scroll target either, even low on the screen.
        QTest::newRow("equal texts: no scrolling either")
            << QStringList{"A", "A", "A"} << 1 << QList<Hover>{{2, 900}}
            << QStringList{"A", "A", "A"} << NoRow << 1 << NoRow << Outcome::Nothing;
    }
    void exchangesRowsWhileDragging()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, clicked);
        QFETCH(QList<Hover>, moves);
        QFETCH(QStringList, after);
        QFETCH(int, current);
        QFETCH(int, dragged);
        QFETCH(int, scrolledTo);
        QFETCH(Outcome, lastOutcome);

        // draggedRow carries the dragged row from one move to the next, as rows is overwritten
        // with each step's list.
        int draggedRow = clicked;
        DragExchange::Step step;
        // std::as_const keeps the range-for from detaching the implicitly shared QList.
        for (const Hover &hover : std::as_const(moves)) {
            step = DragExchange::Move(rows, draggedRow, hover.row, hover.screenY);
            rows = step.rows;
            draggedRow = step.dragged;
        }
        // Only the last Step's fields are compared; earlier moves count only through the rows and
        // dragged row they pass on.
        QCOMPARE(rows, after);
        QCOMPARE(step.current, current);
        QCOMPARE(step.dragged, dragged);
        QCOMPARE(step.scrollTo, scrolledTo);
        QCOMPARE(step.outcome, lastOutcome);
    }
};

// Runs the tests with a QCoreApplication, since Move needs no window.
QTEST_GUILESS_MAIN(TestFileListDrag)
#include "test_filelist_drag.moc"

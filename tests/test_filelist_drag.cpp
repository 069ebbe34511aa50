#include <QTest>
#include "filelist/DragExchange.h"

using DragExchange::GoneRow;
using DragExchange::NoRow;
using DragExchange::Outcome;

Q_DECLARE_METATYPE(DragExchange::Outcome)

namespace {

// One move of the pointer: the row under it and its height on the screen.
struct Hover
{
    int row;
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
        QTest::newRow("slow drag, over C then D") << abcde << 2 << QList<Hover>{{3, 330}, {4, 340}}
                                                  << QStringList{"A", "C", "D", "B", "E"} << 4 << 4
                                                  << NoRow << Outcome::Exchanged;
        QTest::newRow("one jump from A onto D") << abcde << 1 << QList<Hover>{{4, 330}}
                                                << QStringList{"D", "B", "C", "A", "E"} << 4 << 4
                                                << NoRow << Outcome::Exchanged;
        QTest::newRow("dragged back up") << abcde << 4 << QList<Hover>{{3, 330}, {2, 330}}
                                         << QStringList{"A", "D", "B", "C", "E"} << 2 << 2 << NoRow
                                         << Outcome::Exchanged;
        QTest::newRow("over its own row") << abcde << 2 << QList<Hover>{{2, 330}} << abcde << NoRow
                                          << 2 << NoRow << Outcome::Nothing;
        QTest::newRow("equal texts never exchanged")
            << QStringList{"A", "B", "B", "C"} << 2 << QList<Hover>{{3, 330}}
            << QStringList{"A", "B", "B", "C"} << NoRow << 2 << NoRow << Outcome::Nothing;
        QTest::newRow("case counts") << QStringList{"a", "A"} << 1 << QList<Hover>{{2, 330}}
                                     << QStringList{"A", "a"} << 2 << 2 << NoRow << Outcome::Exchanged;
        QTest::newRow("no row under the pointer") << abcde << 2 << QList<Hover>{{NoRow, 330}} << abcde
                                                  << NoRow << 2 << NoRow << Outcome::Nothing;
        QTest::newRow("no row clicked yet") << abcde << NoRow << QList<Hover>{{3, 330}} << abcde
                                            << NoRow << NoRow << NoRow << Outcome::Nothing;
        QTest::newRow("dragged row removed") << abcde << GoneRow << QList<Hover>{{3, 330}} << abcde
                                             << NoRow << NoRow << NoRow << Outcome::DraggedGone;
        QTest::newRow("dragged row beyond a shortened list")
            << QStringList{"A", "B"} << 4 << QList<Hover>{{1, 330}} << QStringList{"A", "B"} << NoRow
            << NoRow << NoRow << Outcome::DraggedGone;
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
        QTest::newRow("high on row 1: nothing above") << abcde << 2 << QList<Hover>{{1, 100}}
                                                      << QStringList{"B", "A", "C", "D", "E"} << 1 << 1
                                                      << NoRow << Outcome::Exchanged;
        QTest::newRow("305: no scrolling") << abcde << 4 << QList<Hover>{{3, 305}}
                                           << QStringList{"A", "B", "D", "C", "E"} << 3 << 3 << NoRow
                                           << Outcome::Exchanged;
        QTest::newRow("364: no scrolling") << abcde << 2 << QList<Hover>{{3, 364}}
                                           << QStringList{"A", "C", "B", "D", "E"} << 3 << 3 << NoRow
                                           << Outcome::Exchanged;
        QTest::newRow("365: the row below") << abcde << 2 << QList<Hover>{{3, 365}}
                                            << QStringList{"A", "C", "B", "D", "E"} << 3 << 3 << 4
                                            << Outcome::Exchanged;
        QTest::newRow("low on the last row: nothing below") << abcde << 4 << QList<Hover>{{5, 900}}
                                                             << QStringList{"A", "B", "C", "E", "D"}
                                                             << 5 << 5 << NoRow << Outcome::Exchanged;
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

        int draggedRow = clicked;
        DragExchange::Step step;
        for (const Hover &hover : std::as_const(moves)) {
            step = DragExchange::Move(rows, draggedRow, hover.row, hover.screenY);
            rows = step.rows;
            draggedRow = step.dragged;
        }
        QCOMPARE(rows, after);
        QCOMPARE(step.current, current);
        QCOMPARE(step.dragged, dragged);
        QCOMPARE(step.scrollTo, scrolledTo);
        QCOMPARE(step.outcome, lastOutcome);
    }
};

QTEST_GUILESS_MAIN(TestFileListDrag)
#include "test_filelist_drag.moc"

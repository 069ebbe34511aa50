// Where a job waits: resumed from the event loop, held while a box of its own is open, stopped
// at once, and for its work aside to end.
#include <QTest>
#include <QTimer>

#include "StepRunner.h"
#include "TestSupport.h"
#include "join/AsideWork.h"
#include "join/JobTurns.h"
#include "join/Task.h"

#include <atomic>
#include <thread>

using namespace TestSupport;

namespace {

// A step that waits for a timer, then for its next turn, and counts how far it got.
Task<int> twoWaits(JobTurns &turns, int &reached)
{
    reached = 1;
    co_await turns.after(1);
    reached = 2;
    co_await turns.nextTurn();
    reached = 3;
    co_return turns.stopped() ? -1 : 3;
}

}  // namespace

class TestJobTurns : public QObject
{
    Q_OBJECT
private slots:
    // The step goes on from the event loop, never from a loop of its own.
    void resumedFromTheEventLoop()
    {
        JobTurns turns;
        int reached = 0;
        Task<int> step = twoWaits(turns, reached);
        step.start();
        QCOMPARE(reached, 1);
        QVERIFY(turns.waiting());
        QVERIFY(waitUntil([&] { return step.done(); }));
        QCOMPARE(reached, 3);
        QCOMPARE(step.result(), 3);
    }

    // A box the job shows itself holds it: what wakes it meanwhile waits until the box closes.
    void heldWhileItsOwnBoxShows()
    {
        JobTurns turns;
        int reached = 0;
        Task<int> step = twoWaits(turns, reached);
        step.start();
        {
            const JobHold box(&turns);
            // The timer fires and more turns pass while the box shows.
            waitUntil([] { return false; }, 100);
            QCOMPARE(reached, 1);
            QVERIFY(turns.waiting());
        }
        QVERIFY(waitUntil([&] { return step.done(); }));
        QCOMPARE(step.result(), 3);
    }

    // A box that is not the job's own (one that merely runs its own loop) does not hold it.
    void goesOnBehindAnotherBox()
    {
        JobTurns turns;
        int reached = 0;
        Task<int> step = twoWaits(turns, reached);
        step.start();
        // The other box's loop: the step ends inside it.
        QVERIFY(waitUntil([&] { return step.done(); }));
        QCOMPARE(reached, 3);
    }

    // A stop from outside ends the wait before stop() returns; every later wait ends at once.
    void stopEndsTheWaitsAtOnce()
    {
        JobTurns turns;
        int reached = 0;
        Task<int> step = twoWaits(turns, reached);
        step.start();
        QCOMPARE(reached, 1);
        turns.stop();
        QVERIFY(step.done());
        QCOMPARE(reached, 3);
        QCOMPARE(step.result(), -1);
    }

    // A wait the job takes even when stopped (a tool run to its end) is not ended by the stop.
    void waitEvenIfStopped()
    {
        JobTurns turns;
        turns.stop();
        bool ended = false;
        const auto step = [&]() -> Task<void> {
            co_await turns.after(1, true);
            ended = true;
        };
        Task<void> running = step();
        running.start();
        QVERIFY(!ended);
        QVERIFY(waitUntil([&] { return ended; }));
    }

    // Work aside, on a worker thread: the job waits for its end through its turns, also when it
    // is stopped meanwhile, and goes on once it has ended.
    void waitsForWorkAside()
    {
        JobTurns turns;
        AsideWork aside;
        std::atomic<bool> release{false};
        std::atomic<bool> worked{false};
        aside.start([&] {
            while (!release)
                std::this_thread::yield();
            worked = true;
        });
        bool ended = false;
        const auto step = [&]() -> Task<void> {
            co_await aside.ended(turns);
            ended = true;
        };
        Task<void> running = step();
        running.start();
        QVERIFY(turns.waiting());
        turns.stop();
        waitUntil([] { return false; }, 50);
        QVERIFY(!ended);
        release = true;
        QVERIFY(waitUntil([&] { return ended; }));
        QVERIFY(worked);
    }
};

QTEST_GUILESS_MAIN(TestJobTurns)
#include "test_jobturns.moc"

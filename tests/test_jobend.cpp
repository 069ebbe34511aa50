// The end of a job as values: what its steps made decides what it ends with and what it tells,
// without a tool, a file or a folder.
#include <QTest>

#include "join/JobEnd.h"
#include "plan/JoinPlan.h"
#include "plan/Messages.h"

// Checks EndOfJob and Told as pure functions over a StepsMade record, with paths kept as plain
// strings and no file or folder touched. Each data row builds the record with the local steps()
// helper. endOfJob compares the JobEnd fields: results, strips, dropped files and where metadata
// goes. told passes that end to Told, along with a metadata note, names of earlier results and
// left-out inputs, and checks the status, the message and the kept picture. The metatype
// declarations let QTest carry StepsMade and the left-out list as data columns.
Q_DECLARE_METATYPE(StepsMade)
Q_DECLARE_METATYPE(QList<Messages::LeftOut>)

namespace {

// Out ends with a slash so file names can be added by plain concatenation; Told gets it as the
// folder, and the strip messages name files relative to it.
const QString Out = QStringLiteral("/home/me/out/");
const QString Webp = Out + QStringLiteral("joined.webp");
const QString Kept = Out + QStringLiteral("joined.png");
const QString Note = QStringLiteral("The pictures' colour profile could not be added.");
const QStringList PngStrips{Out + QStringLiteral("joined-1.png"), Out + QStringLiteral("joined-2.png")};
const QStringList WebpStrips{Out + QStringLiteral("joined-1.webp"), Out + QStringLiteral("joined-2.webp")};

// The defaults describe a job with no problem, no strips, no stop, no split and nothing kept.
// split true marks the strips as WebP rather than PNG. joinedWebp is always set, so rows that
// expect no result show that EndOfJob does not go by that field alone.
StepsMade steps(const JobProblem &problem, bool madeStrips = false, const QStringList &strips = {},
                bool stopped = false, bool split = false, const QString &kept = {})
{
    StepsMade made;
    made.problem = problem;
    made.madeStrips = madeStrips;
    made.strips = strips;
    made.stopped = stopped;
    made.split = split;
    made.keptPicture = kept;
    made.joinedWebp = Webp;
    return made;
}

}  // namespace

class TestJobEnd : public QObject
{
    Q_OBJECT
private slots:
    void endOfJob_data()
    {
        using Kind = JobProblem::Kind;
        QTest::addColumn<StepsMade>("steps");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<bool>("strips");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<bool>("keepMetadata");
        QTest::addColumn<QStringList>("metadataInto");
        QTest::addColumn<bool>("quietMetadata");
        // Built with an empty first argument and the kept PNG; the same problem value serves rows
        // with and without a kept picture, so only keptPicture tells them apart.
        const JobProblem encoderFailed{Kind::ToolFailed, Messages::EncoderFailed({}, Kept)};
        const JobProblem workFull{Kind::WorkFolderFull, Messages::NotMade + Messages::WorkFolderFull(QStringLiteral("/tmp/w"))};
        const JobProblem stoppedEncoding{Kind::Stopped, Messages::StoppedWhileEncoding(Kept)};
        // The plain success case: joined.webp is the one result and takes the metadata, not
        // quietly.
        QTest::newRow("joined.webp made") << steps({}) << Kind::None << QStringList{Webp} << false << QStringList()
                                          << true << QStringList{Webp} << false;
        QTest::newRow("PNG strips made") << steps({}, true, PngStrips) << Kind::None << PngStrips << true
                                         << QStringList() << true << PngStrips << false;
        QTest::newRow("WebP strips made") << steps({}, true, WebpStrips, false, true) << Kind::None << WebpStrips << true
                                          << QStringList() << true << WebpStrips << false;
        // A kept picture after a failed encode still receives the metadata, though there are no
        // results.
        QTest::newRow("encoder failed, picture kept")
            << steps(encoderFailed, false, {}, false, false, Kept) << Kind::ToolFailed << QStringList() << false
            << QStringList() << true << QStringList{Kept} << false;
        // With nothing kept there is nowhere to write metadata, so keepMetadata is false and
        // metadataInto is empty.
        QTest::newRow("encoder failed, nothing kept") << steps(encoderFailed) << Kind::ToolFailed << QStringList()
                                                      << false << QStringList() << false << QStringList() << false;
        // Stopped while encoding: the kept picture still gets the metadata, but quietMetadata is
        // set.
        QTest::newRow("stopped while encoding, picture kept")
            << steps(stoppedEncoding, false, {}, true, false, Kept) << Kind::Stopped << QStringList() << false
            << QStringList() << true << QStringList{Kept} << true;
        // Stopped with no problem recorded: nothing is a result or dropped, and EndOfJob must
        // still report Kind::Stopped.
        QTest::newRow("stopped after the join") << steps({}, false, {}, true) << Kind::Stopped << QStringList() << false
                                                << QStringList() << false << QStringList() << false;
        // Told "stopped", nothing made: the strips in place must not stay as if they were a result.
        QTest::newRow("stopped after the PNG strips") << steps({}, true, PngStrips, true) << Kind::Stopped
                                                      << QStringList() << false << PngStrips << false
                                                      << QStringList() << false;
        // The strips exist but the problem drops them all, yet keepMetadata stays true and
        // metadataInto still lists them.
        QTest::newRow("PNG strips, then the work folder lost a picture")
            << steps(workFull, true, PngStrips) << Kind::WorkFolderFull << QStringList() << false << PngStrips << true
            << PngStrips << false;
        // Split WebP strips with one failed encode and no strips listed: keepMetadata is true
        // while metadataInto is empty, even though a PNG was kept.
        QTest::newRow("WebP strips, one failed to encode")
            << steps(encoderFailed, true, {}, false, true, Kept) << Kind::ToolFailed << QStringList() << false
            << QStringList() << true << QStringList() << false;
        // Nothing could be joined: every field stays at its empty or false value apart from the
        // kind.
        QTest::newRow("nothing joined")
            << steps({Kind::NothingJoined, Messages::NotMade + Messages::NothingJoinable}) << Kind::NothingJoined
            << QStringList() << false << QStringList() << false << QStringList() << false;
    }
    // Compares every JobEnd field against its row, so a new field that the rows do not cover goes
    // unchecked.
    void endOfJob()
    {
        QFETCH(StepsMade, steps);
        QFETCH(JobProblem::Kind, kind);
        QFETCH(QStringList, results);
        QFETCH(bool, strips);
        QFETCH(QStringList, dropped);
        QFETCH(bool, keepMetadata);
        QFETCH(QStringList, metadataInto);
        QFETCH(bool, quietMetadata);
        const JobEnd end = EndOfJob(steps);
        QCOMPARE(end.problem.kind, kind);
        QCOMPARE(end.results, results);
        QCOMPARE(end.strips, strips);
        QCOMPARE(end.dropped, dropped);
        QCOMPARE(end.keepMetadata, keepMetadata);
        QCOMPARE(end.metadataInto, metadataInto);
        QCOMPARE(end.quietMetadata, quietMetadata);
        // A stopped job says it was stopped, whatever its steps said.
        if (steps.stopped && !steps.problem.is(JobProblem::Kind::Stopped))
            QCOMPARE(end.problem.text, StoppedJob().text);
    }

    // Each row's expected message is built from the Messages helpers, so the test checks how parts
    // are combined, not their wording.
    void told_data()
    {
        using Kind = JobProblem::Kind;
        using Status = JobOutcome::Status;
        using LeftOuts = QList<Messages::LeftOut>;
        QTest::addColumn<StepsMade>("steps");
        QTest::addColumn<QString>("metadataNote");
        QTest::addColumn<QStringList>("stayed");
        QTest::addColumn<LeftOuts>("leftOut");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("kept");
        const JobProblem encoderFailed{Kind::ToolFailed, Messages::EncoderFailed({}, Kept)};
        const JobProblem stoppedEncoding{Kind::Stopped, Messages::StoppedWhileEncoding(Kept)};
        const LeftOuts twoLeftOut{{QStringLiteral("/p/a.webp"), Messages::NotDecoded},
                                  {QStringLiteral("/q/a.webp"), Messages::NotDecoded}};
        // Expected messages join the main text and the metadata note with this blank-line
        // separator.
        const QString paragraph = QStringLiteral("\r\n\r\n");
        QTest::newRow("done") << steps({}) << QString() << QStringList() << LeftOuts() << Status::Made << Messages::Done
                              << QString();
        QTest::newRow("done, with the metadata's note")
            << steps({}) << Note << QStringList() << LeftOuts() << Status::Made << Messages::Done + paragraph + Note
            << QString();
        // Earlier results that stayed are listed by file name only, added after Done as their own
        // paragraph.
        QTest::newRow("done, earlier results stayed")
            << steps({}) << QString() << QStringList{QStringLiteral("joined-1.png")} << LeftOuts() << Status::Made
            << Messages::Done + paragraph + Messages::EarlierResultsStay({QStringLiteral("joined-1.png")}) << QString();
        // Two inputs share the name a.webp in different folders; the expected text is Outcome with
        // an empty main part plus both left-out lines.
        QTest::newRow("done, two left out sharing a name")
            << steps({}) << QString() << QStringList() << twoLeftOut << Status::Made
            << Messages::Outcome({}, Messages::LeftOutLines(twoLeftOut)) << QString();
        // PNG strips are reported with JoinPlan::WebpMaxSide, the output folder and the strips'
        // bare names.
        QTest::newRow("PNG strips") << steps({}, true, PngStrips) << QString() << QStringList() << LeftOuts()
                                    << Status::Made
                                    << Messages::SavedAsStrips(JoinPlan::WebpMaxSide, Out,
                                                               {QStringLiteral("joined-1.png"), QStringLiteral("joined-2.png")})
                                    << QString();
        QTest::newRow("WebP strips, with the metadata's note")
            << steps({}, true, WebpStrips, false, true) << Note << QStringList() << LeftOuts() << Status::Made
            << Messages::SavedAsWebpStrips(Out, {QStringLiteral("joined-1.webp"), QStringLiteral("joined-2.webp")})
                   + paragraph + Note
            << QString();
        QTest::newRow("encoder failed, kept, with the metadata's note")
            << steps(encoderFailed, false, {}, false, false, Kept) << Note << QStringList() << LeftOuts()
            << Status::NotMade << encoderFailed.text + paragraph + Note << Kept;
        // With nothing kept the metadata note is not shown, even though one was given.
        QTest::newRow("encoder failed, nothing kept: no note")
            << steps(encoderFailed) << Note << QStringList() << LeftOuts() << Status::NotMade << encoderFailed.text
            << QString();
        // A stop during encoding shows only its own text; the note is dropped although a picture
        // was kept.
        QTest::newRow("stopped while encoding: the stop alone")
            << steps(stoppedEncoding, false, {}, true, false, Kept) << Note << QStringList() << LeftOuts()
            << Status::NotMade << stoppedEncoding.text << Kept;
        // A stop after the strips gives StoppedJob's text followed by the left-out lines, still
        // without the note.
        QTest::newRow("stopped after the PNG strips")
            << steps({}, true, PngStrips, true) << Note << QStringList() << twoLeftOut << Status::NotMade
            << Messages::Outcome(StoppedJob().text, Messages::LeftOutLines(twoLeftOut)) << QString();
    }
    void told()
    {
        QFETCH(StepsMade, steps);
        QFETCH(QString, metadataNote);
        QFETCH(QStringList, stayed);
        QFETCH(QList<Messages::LeftOut>, leftOut);
        QFETCH(JobOutcome::Status, status);
        QFETCH(QString, message);
        QFETCH(QString, kept);
        const JobEnd end = EndOfJob(steps);
        // Told must pass results and the problem kind through from the end unchanged; only status,
        // message and kept are worked out here.
        const JobOutcome outcome = Told(end, steps, Out, metadataNote, stayed, leftOut);
        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.kept, kept);
        QCOMPARE(outcome.results, end.results);
        QCOMPARE(outcome.problem.kind, end.problem.kind);
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(TestJobEnd)
#include "test_jobend.moc"

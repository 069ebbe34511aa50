// Faults a new user meets on the command line, shown through the engine that both front ends
// share: inputs the job would destroy, work files left behind, two jobs in one output folder,
// wrong reasons, a stop told as a failure, names that fake lines.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <optional>

#include "CraftedWebp.h"
#include "JobFixture.h"
#include "RecordingHost.h"
#include "TestSupport.h"
#include "join/JoinJob.h"
#include "join/ToolSet.h"
#include "plan/Messages.h"
#include "platform/OutputFolderLock.h"
#include "platform/ToolProcess.h"
#include "platform/WorkFolder.h"

#include <unistd.h>

using namespace TestSupport;

namespace {


const QStringList OnlyTheLock{QStringLiteral("tessaline.lock")};

// Lists placed as input: itself, or a hard or symbolic link of that name to it.
bool listedAs(const QString &placed, const QString &input, bool hardLink)
{
    if (input == placed)
        return true;
    const QByteArray from = QFile::encodeName(placed), to = QFile::encodeName(input);
    return (hardLink ? ::link(from.constData(), to.constData()) : ::symlink(from.constData(), to.constData())) == 0;
}

}  // namespace

class TestJoinFaults : public QObject
{
    Q_OBJECT
private slots:
    // An input that is one of the files the job replaces or removes (a strip it writes, a
    // leftover it removes, a file of the work folder) is refused up front, whatever path names it,
    // and stays as it was.
    void inputTheJobWouldReplace_data()
    {
        QTest::addColumn<QString>("placed");  // where the input's bytes are, in the sandbox
        QTest::addColumn<QString>("listed");  // the path given to the job; empty: placed itself
        QTest::addColumn<bool>("hardLink");   // listed is a hard link to placed, else a symbolic one
        QTest::addColumn<bool>("reduced");    // with a strip placed: two PNG strips; else two WebP strips
        QTest::addColumn<QString>("advice");
        const QString rename = QStringLiteral("Rename it, or choose another output folder");
        const QString move = QStringLiteral("Move it to another folder");
        // What a join ended outright left is removed before the job begins, and said so.
        const QString leftover = QStringLiteral("a temporary file that a join ended outright left in the output "
                                                "folder, and the job removes such files. Rename it, or move it to "
                                                "another folder");
        QTest::newRow("a strip") << "out/joined-2.png" << "" << false << true << rename;
        QTest::newRow("a WebP strip") << "out/joined-1.webp" << "" << false << false << rename;
        QTest::newRow("the encoder's temporary name") << "out/.joined-Ab12Cd.webp" << "" << false << false << leftover;
        QTest::newRow("a joined picture's temporary name") << "out/.joined-Ab12Cd.png" << "" << false << true << leftover;
        QTest::newRow("the joiner's temporary name") << "out/.pngjoin-x1Y2z3" << "" << false << false << leftover;
        QTest::newRow("hard link to a leftover") << "out/.joined-Zz9Yy8.bmp" << "in/x.webp" << true << false << leftover;
        QTest::newRow("symbolic link to a strip") << "out/joined-2.png" << "in/x.webp" << false << true << rename;
        QTest::newRow("a file in the work folder") << "WORK/c.png" << "" << false << false << move;
        QTest::newRow("link into the work folder") << "WORK/a.webp" << "in/w.webp" << false << true << move;
    }
    void inputTheJobWouldReplace()
    {
        QFETCH(QString, placed);
        QFETCH(QString, listed);
        QFETCH(bool, hardLink);
        QFETCH(bool, reduced);
        QFETCH(QString, advice);
        Job job;
        // A strip is refused where the job writes it: the pictures are cut in two strips.
        const bool strip = placed.contains(QStringLiteral("out/joined-"));
        job.add(QStringLiteral("a.webp"), makePicture(strip ? 10000 : 6, 4, 1));
        if (strip && reduced)
            job.add(QStringLiteral("b.webp"), makePicture(10000, 4, 3));
        if (placed.startsWith(QStringLiteral("WORK/"))) {
            const QString work = preparedWorkFolder();
            QCOMPARE(work, job.work());
            placed = QDir(job.sandbox.root()).relativeFilePath(work + placed.mid(4));
        }
        const QString placedPath = job.sandbox.path(placed);
        // A PNG strip is a PNG: anything else under its name is refused as no picture of a join.
        if (placed.endsWith(QStringLiteral(".png")))
            QVERIFY(makePicture(5, 3, 2).save(placedPath, "PNG"));
        else
            writeWebp(makePicture(strip ? 10000 : 5, 3, 2), placedPath);
        const QByteArray bytes = readFile(placedPath);
        const QString input = listed.isEmpty() ? placedPath : job.sandbox.path(listed);
        QVERIFY(listedAs(placedPath, input, hardLink));
        job.settings.rows << input;
        if (reduced) {
            job.settings.sizeMode = SizeMode::Reduced;
            job.settings.percentage = strip ? 100 : 50;
        }
        job.settings.split = strip && !reduced;
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::InputAtRisk);
        QVERIFY2(job.outcome.message.contains(QStringLiteral("\"%1\"").arg(input)), qPrintable(job.outcome.message));
        QVERIFY2(job.outcome.message.contains(advice), qPrintable(job.outcome.message));
        // Named by another path: the job's file it is, too.
        if (input != placedPath && !placed.contains(QStringLiteral("tessaline-")))
            QVERIFY2(job.outcome.message.contains(placedPath), qPrintable(job.outcome.message));
        QCOMPARE(readFile(placedPath), bytes);
        QVERIFY(!QFileInfo::exists(job.out + QStringLiteral("/joined.webp")));
        // Refused before anything was decoded.
        QCOMPARE(job.host.progress.last().text, QStringLiteral("Progress Bar"));
        QCOMPARE(job.host.progress.size(), 1);
    }

    // joined.png, joined.bmp and joined-N.bmp are the user's names, never the job's: listed, by
    // any path, they are joined like any input and stay as they were.
    void usersJoinedPicturesAreInputs_data()
    {
        QTest::addColumn<QString>("placed");
        QTest::addColumn<QString>("listed");  // empty: placed itself; else a link to it
        QTest::addColumn<bool>("hardLink");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("joined.png, full size") << "out/joined.png" << "" << false << false;
        QTest::newRow("joined.png, reduced size") << "out/joined.png" << "" << false << true;
        QTest::newRow("joined.bmp, reduced size") << "out/joined.bmp" << "" << false << true;
        QTest::newRow("joined-1.bmp, full size") << "out/joined-1.bmp" << "" << false << false;
        QTest::newRow("hard link to joined.png") << "out/joined.png" << "in/x.webp" << true << false;
        QTest::newRow("symbolic link to joined.bmp") << "out/joined.bmp" << "in/x.webp" << false << true;
    }
    void usersJoinedPicturesAreInputs()
    {
        QFETCH(QString, placed);
        QFETCH(QString, listed);
        QFETCH(bool, hardLink);
        QFETCH(bool, reduced);
        Job job;
        job.add(QStringLiteral("a.webp"), makePicture(6, 4, 1));
        const QString placedPath = job.sandbox.path(placed);
        writeWebp(makePicture(5, 4, 2), placedPath);
        const QByteArray bytes = readFile(placedPath);
        const QString input = listed.isEmpty() ? placedPath : job.sandbox.path(listed);
        QVERIFY(listedAs(placedPath, input, hardLink));
        job.settings.rows << input;
        if (reduced)
            job.settings.sizeMode = SizeMode::Reduced;
        job.start();
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        QCOMPARE(job.result().size(), QSize(11, 4));
        QCOMPARE(readFile(placedPath), bytes);
        QCOMPARE(entriesOf(job.out), (QStringList{QFileInfo(placedPath).fileName(), QStringLiteral("joined.webp")}));
    }

    // joined.webp is read before the new result replaces it: the last result joined with one
    // more picture is a normal use.
    void lastResultJoinedAgain_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("full size") << false;
        QTest::newRow("reduced size") << true;
    }
    void lastResultJoinedAgain()
    {
        QFETCH(bool, reduced);
        Job job;
        if (reduced)
            job.settings.sizeMode = SizeMode::Reduced;
        job.add(QStringLiteral("a.webp"), makePicture(6, 4, 1));
        job.add(QStringLiteral("b.webp"), makePicture(5, 4, 2));
        job.start();
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        const QImage first = job.result();
        QCOMPARE(first.size(), QSize(11, 4));

        Job again;
        again.settings = job.settings;
        again.settings.rows = {job.out + QStringLiteral("/joined.webp")};
        again.add(QStringLiteral("c.webp"), makePicture(3, 4, 3));
        again.start();
        QCOMPARE(again.outcome.status, JobOutcome::Status::Made);
        QCOMPARE(again.outcome.message, QStringLiteral("Done."));
        const QImage joined = job.result();
        QCOMPARE(joined.size(), QSize(14, 4));
        QCOMPARE(entriesOf(job.out), QStringList{QStringLiteral("joined.webp")});
    }

    // Whatever the outcome, the job leaves nothing of its own in the work folder but its lock
    // file, and says which stage runs after the per-input progress.
    void workFolderClearedAndStagesSaid_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<bool>("joinable");
        QTest::addColumn<QStringList>("stages");
        const QStringList both{QStringLiteral("Joining..."), QStringLiteral("Encoding joined.webp...")};
        QTest::newRow("full size, made") << false << true << both;
        QTest::newRow("reduced size, made") << true << true << both;
        QTest::newRow("full size, nothing to join") << false << false << QStringList();
        QTest::newRow("reduced size, nothing to join") << true << false << QStringList();
    }
    void workFolderClearedAndStagesSaid()
    {
        QFETCH(bool, reduced);
        QFETCH(bool, joinable);
        QFETCH(QStringList, stages);
        Job job;
        if (reduced) {
            job.settings.sizeMode = SizeMode::Reduced;
            job.settings.percentage = 50;
        }
        if (joinable) {
            job.add(QStringLiteral("a.webp"), makePicture(40, 30, 1));
            job.add(QStringLiteral("b.webp"), makePicture(30, 40, 2));
        } else {
            job.addBytes(QStringLiteral("a.webp"), "no picture");
        }
        job.start();
        QCOMPARE(job.outcome.status, joinable ? JobOutcome::Status::Made : JobOutcome::Status::NotMade);
        QCOMPARE(entriesOf(job.work()), OnlyTheLock);
        QCOMPARE(job.host.stages, stages);
    }

    // What a job ended outright left in the work folder goes with the next job.
    void leftoversOfAnEndedJobCleared()
    {
        Job job;
        job.add(QStringLiteral("a.webp"), makePicture(20, 10, 1));
        const QString work = preparedWorkFolder();
        for (const char *name : {"a.png", "old (2).png", "001.bmp", "filelist.txt", "b.pam", "joined.pam"})
            QVERIFY(writeFile(work + QLatin1Char('/') + QLatin1String(name), "left by a killed job"));
        // Its links to the pictures the joiner decoded, in their folder and its subfolders.
        QVERIFY(QDir().mkpath(work + QStringLiteral("/pictures/2")));
        QVERIFY(QFile::link(job.sandbox.path(QStringLiteral("gone.webp")), work + QStringLiteral("/pictures/000007.webp")));
        QVERIFY(QFile::link(job.sandbox.path(QStringLiteral("gone.webp")), work + QStringLiteral("/pictures/2/000003.webp")));
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        QCOMPARE(entriesOf(job.work()), OnlyTheLock);
    }

    // A stop at any stage (the application quitting, as when the window closes) is said as a
    // stop, and the work folder is cleared.
    void stopSaidAsStop_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<QString>("stopAt");  // a stage, or "decode" for the first input's decode
        QTest::newRow("full size, decoding") << false << "decode";
        QTest::newRow("full size, joining") << false << "Joining...";
        QTest::newRow("full size, encoding") << false << "Encoding joined.webp...";
        QTest::newRow("reduced size, decoding") << true << "decode";
        QTest::newRow("reduced size, joining") << true << "Joining...";
        QTest::newRow("reduced size, encoding") << true << "Encoding joined.webp...";
    }
    void stopSaidAsStop()
    {
        QFETCH(bool, reduced);
        QFETCH(QString, stopAt);
        Job job;
        if (reduced)
            job.settings.sizeMode = SizeMode::Reduced;
        job.add(QStringLiteral("a.webp"), makePicture(40, 30, 1));
        job.add(QStringLiteral("b.webp"), makePicture(30, 40, 2));
        // Quitting ends the next wait for a tool.
        QVERIFY(job.startAndQuitAt(stopAt));
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::Stopped);
        QVERIFY2(!job.outcome.message.contains(QStringLiteral("could not")), qPrintable(job.outcome.message));
        QVERIFY(!QFileInfo::exists(job.out + QStringLiteral("/joined.webp")));
        QCOMPARE(entriesOf(job.work()).join(", "), OnlyTheLock.join(", "));
        // Stopped while encoding, the joined picture is the user's: a PNG, never the raw picture
        // the encoder was reading, also when the job had been given the pictures raw.
        if (stopAt == QStringLiteral("Encoding joined.webp...")) {
            const QString kept = job.out + QStringLiteral("/joined.png");
            QCOMPARE(entriesOf(job.out), QStringList{QStringLiteral("joined.png")});
            QVERIFY2(job.outcome.message.contains(QStringLiteral("kept as ") + kept), qPrintable(job.outcome.message));
            QVERIFY(readFile(kept).startsWith("\x89PNG\r\n\x1a\n"));
            if (!reduced)
                QCOMPARE(QImage(kept).size(), QSize(70, 40));
        }
    }

    // A stop tells only the stop, wherever it comes: no picture is listed for a failure the stop
    // caused (a converter, a decoder or a strip ended by it). Stopped at every yield of the job.
    void stopBlamesNoPicture_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<int>("decodes");
        QTest::newRow("reduced size, one decode at a time") << true << 1;
        QTest::newRow("reduced size, decodes side by side") << true << 2;
        QTest::newRow("full size, one decode at a time") << false << 1;
        QTest::newRow("full size, decodes side by side") << false << 2;
    }
    void stopBlamesNoPicture()
    {
        QFETCH(bool, reduced);
        QFETCH(int, decodes);
        const auto makeJob = [&](Job &job) {
            if (reduced)
                job.settings.sizeMode = SizeMode::Reduced;
            job.settings.decodeSlots = decodes;
            job.add(QStringLiteral("a.webp"), makePicture(30, 20, 1));
            job.add(QStringLiteral("b.webp"), makePicture(20, 30, 2));
        };
        int yields = 0;
        {
            Job whole;
            makeJob(whole);
            whole.host.onYield = [&] { ++yields; };
            whole.start();
            QCOMPARE(whole.outcome.status, JobOutcome::Status::Made);
        }
        QVERIFY(yields > 3);
        for (int k = 1; k <= yields; ++k) {
            Job job;
            makeJob(job);
            int seen = 0;
            job.host.onYield = [&] {
                if (++seen == k)
                    job.stop();
            };
            job.start();
            job.host.onYield = nullptr;
            if (job.outcome.status == JobOutcome::Status::Made)
                continue;  // the stop came after the last wait
            const QString told = job.outcome.message;
            QVERIFY2(job.outcome.problem.kind == JobProblem::Kind::Stopped,
                     qPrintable(QStringLiteral("yield %1: %2").arg(k).arg(told)));
            QVERIFY2(!told.contains(QStringLiteral(".webp: ")) && !told.contains(QStringLiteral("left out")),
                     qPrintable(QStringLiteral("yield %1: %2").arg(k).arg(told)));
        }
    }

    // The joined picture goes to the encoder through the work folder when the pictures travel
    // raw: a work folder without room for it names its disk, and nothing is left half made.
    void joinedPictureTooLargeForWorkFolder()
    {
        Job job;
        job.settings.decodeSlots = 2;
        const SmallDisk disk(job.sandbox.tempBase(), QStringLiteral("size=16m"));
        if (!disk.mounted())
            QSKIP("cannot mount a small tmpfs here (not permitted): no full disk to try");
        const QString work = preparedWorkFolder();
        // 180 x 180 each: the opaque joined picture raw is 3 bytes a pixel, 194,400 bytes (48 pages).
        job.add(QStringLiteral("a.webp"), noisePicture(180, 180));
        job.add(QStringLiteral("b.webp"), noisePicture(180, 180));
        writeWebp(makePicture(7, 3, 8), job.out + QStringLiteral("/joined.webp"));
        const QByteArray earlier = readFile(job.out + QStringLiteral("/joined.webp"));
        // The tools, the lists (a page each) and 20 pages more: the joiner decodes the pictures
        // in memory, the joined picture needs 48 pages.
        qint64 room = (16 + 20) * 4096;
        for (int id : {ToolSet::Converter, ToolSet::Joiner, ToolSet::Encoder32, ToolSet::Encoder64, ToolSet::Decoder64})
            room += (ToolSet::ToolBytes(id).size() + 4095) / 4096 * 4096;
        QVERIFY(disk.leaveRoom(room));

        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::WorkFolderFull);
        QCOMPARE(job.outcome.message, job.outcome.problem.text);
        QVERIFY2(job.outcome.message.contains(QStringLiteral("\"%1\"").arg(work)), qPrintable(job.outcome.message));
        QVERIFY2(job.outcome.message.contains(QStringLiteral("needs 1 MiB")), qPrintable(job.outcome.message));
        QCOMPARE(readFile(job.out + QStringLiteral("/joined.webp")), earlier);
        QCOMPARE(entriesOf(job.out), QStringList{QStringLiteral("joined.webp")});
        QCOMPARE(entriesOf(job.work()).join(", "), OnlyTheLock.join(", "));
    }

    // Two jobs with different work folders into one output folder: the second waits, says so,
    // and joins when the first is done; both results are whole.
    void secondJobWaitsForTheOutputFolder()
    {
        Job job;
        job.add(QStringLiteral("a.webp"), makePicture(6, 4, 1));
        job.add(QStringLiteral("b.webp"), makePicture(5, 4, 2));
        Sandbox otherTemp;  // the TEMP of this process from here on; the first job's is set again below
        const QString other = otherTemp.path(QStringLiteral("c.webp"));
        writeWebp(makePicture(3, 7, 3), other);
        qputenv("TEMP", QFile::encodeName(job.sandbox.tempBase()));

        QProcess second;
        PidCleanup cleanup;
        QByteArray secondErr;
        bool started = false;
        job.host.onYield = [&] {
            if (started)
                return;
            started = true;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TEMP"), otherTemp.tempBase());
            second.setProcessEnvironment(env);
            second.start(tessalinePath(), {QStringLiteral("join"), QStringLiteral("--output"), job.out, other});
            if (!second.waitForStarted(10000))
                return;
            cleanup.add(second.processId());
            const QByteArray waiting = OutputFolderLock::WaitingText.toUtf8();
            for (int i = 0; i < 60 && !secondErr.contains(waiting) && second.state() == QProcess::Running; ++i) {
                second.waitForReadyRead(500);
                secondErr += second.readAllStandardError();
            }
        };
        job.start();
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        QCOMPARE(job.result().size(), QSize(11, 4));
        QVERIFY2(secondErr.contains(OutputFolderLock::WaitingText.toUtf8()), secondErr.constData());
        QVERIFY(second.waitForFinished(60000));
        secondErr += second.readAllStandardError();
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(secondErr.endsWith("Done.\n"), secondErr.constData());
        QCOMPARE(job.result().size(), QSize(3, 7));
        QCOMPARE(entriesOf(job.out), QStringList{QStringLiteral("joined.webp")});
    }

    // The work folder's faults are named as such, never as the inputs' own.
    // Decoded by the joiner itself, a picture needs no file of its own in the work folder: a name
    // too long for one loses nothing.
    void longNameJoinedByTheJoiner()
    {
        Job job;
        job.settings.decodeSlots = 4;
        job.add(QStringLiteral("small.webp"), makePicture(4, 4, 1));
        const QString input = job.in + QLatin1Char('/') + QString(253, QLatin1Char('n'));
        QVERIFY(QFile::rename(job.add(QStringLiteral("long.webp"), makePicture(3, 4, 2)), input));
        job.settings.rows.last() = input;
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        QCOMPARE(job.result().size(), QSize(7, 4));
    }

    void workFolderBlamed_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("a name too long for the decoded picture") << false;
        QTest::newRow("a full disk") << true;
    }
    void workFolderBlamed()
    {
        QFETCH(bool, fullDisk);
        Job job;
        // The decoder's road writes a file a picture to the work folder; the default job's joiner
        // decodes in memory and writes none.
        job.settings.decodeSlots = 1;
        job.add(QStringLiteral("small.webp"), makePicture(4, 4, 1));
        QString lost;
        QString reason;
        std::optional<SmallDisk> disk;
        if (fullDisk) {
            disk.emplace(job.sandbox.tempBase(), QStringLiteral("size=16m"));
            if (!disk->mounted())
                QSKIP("cannot mount a small tmpfs here (not permitted): no full disk to try");
            const QString work = preparedWorkFolder();
            // Room for the tools and small files, not for the large picture's PNG.
            qint64 room = 16 * 4096;
            for (int id : {ToolSet::Converter, ToolSet::Joiner, ToolSet::Encoder32, ToolSet::Encoder64,
                           ToolSet::Decoder64})
                room += (ToolSet::ToolBytes(id).size() + 4095) / 4096 * 4096;
            QVERIFY(disk->leaveRoom(room));
            lost = QStringLiteral("large.webp");
            job.add(QStringLiteral("large.webp"), noisePicture(700, 700));
            reason = QStringLiteral("the disk of the work folder \"%1\" is full").arg(work);
        } else {
            // No extension: the PNG's name is four bytes longer than the input's.
            lost = QString(253, QLatin1Char('n'));
            const QString input = job.in + QLatin1Char('/') + lost;
            // Written under a short name first: the fixture's own files would not fit the long one.
            QVERIFY(QFile::rename(job.add(QStringLiteral("long.webp"), makePicture(3, 4, 2)), input));
            job.settings.rows.last() = input;
            reason = QStringLiteral("its name is too long for a file in the work folder");
        }
        job.start();
        QVERIFY2(!job.outcome.message.contains(QStringLiteral("decode")), qPrintable(job.outcome.message));
        if (fullDisk) {
            // A picture lost to a full disk has no fault of its own: the job ends with the disk,
            // naming no picture, and makes nothing.
            QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
            QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::WorkFolderFull);
            QCOMPARE(job.outcome.message, job.outcome.problem.text);
            QVERIFY2(job.outcome.message.contains(reason), qPrintable(job.outcome.message));
            QCOMPARE(job.errorReports(), QStringList());
            QVERIFY(!QFileInfo::exists(job.outPath(QStringLiteral("joined.webp"))));
            return;
        }
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        QVERIFY2(job.outcome.message.contains(lost + QStringLiteral(": ") + reason), qPrintable(job.outcome.message));
        QVERIFY2(job.outcome.message.startsWith(QStringLiteral("Done.")), qPrintable(job.outcome.message));
        QCOMPARE(job.result().size(), QSize(4, 4));
    }

    // A work folder whose disk fills up part-way through the job, at full and reduced size, one
    // decode at a time or eight: the job ends once with the work folder's full disk, exit 1,
    // blaming no picture, reporting no error and making nothing. The built program on a real disk.
    void workFolderFillsPartWay_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("full size, --jobs 1") << QStringList{"--jobs", "1"};
        QTest::newRow("full size, --jobs 8") << QStringList{"--jobs", "8"};
        QTest::newRow("reduced, --jobs 1") << QStringList{"--jobs", "1", "--reduce", "50"};
        QTest::newRow("reduced, --jobs 8") << QStringList{"--jobs", "8", "--reduce", "50"};
    }
    void workFolderFillsPartWay()
    {
        QFETCH(QStringList, options);
        Sandbox box;
        const QString disk = box.mkdir(QStringLiteral("disk"));
        // The tools with room to spare, and two and a half of the six pictures decoded raw.
        const int side = 800;
        qint64 room = 64 * 4096 + qint64(side) * side * 4 * 5 / 2;
        for (int id : {ToolSet::Converter, ToolSet::Joiner, ToolSet::Encoder32, ToolSet::Encoder64, ToolSet::Decoder64})
            room += (ToolSet::ToolBytes(id).size() + 4095) / 4096 * 4096;
        const SmallDisk small(disk, QStringLiteral("size=%1k").arg(room / 1024));
        if (!small.mounted())
            QSKIP("cannot mount a small tmpfs here (not permitted): no full disk to try");
        QStringList files;
        for (int i = 0; i < 6; ++i) {
            files << box.path(QStringLiteral("photo%1.webp").arg(i));
            writeWebp(noisePicture(side, side), files.last(), true);
        }
        const QString out = box.mkdir(QStringLiteral("out"));
        const RunResult r = runWithVariables(tessalinePath(),
                                             QStringList{"join", "--vertical", "--output", out} + options + files,
                                             {{"TEMP", QFile::encodeName(disk)}});
        const QString err = QString::fromUtf8(r.err);
        QVERIFY2(r.finished && r.exitCode == 1, qPrintable(describe(r)));
        const QString work = WorkFolder::PathIn(disk);
        QVERIFY2(err.count(QStringLiteral("the disk of the work folder \"%1\" is full").arg(work)) == 1, qPrintable(err));
        for (const char *blame : {"Application Error", ".webp: ", "left out", "decode", "bitmap", "made, but", "lost to"})
            QVERIFY2(!err.contains(QLatin1String(blame)), qPrintable(err));
        QCOMPARE(entriesOf(out), QStringList());
        QCOMPARE(entriesOf(work), OnlyTheLock);
    }

    // A full disk of the work folder is said once and plainly, naming the folder: no error report,
    // no tool written in vain, nothing left on it. (The output folder's: test_outputfiles.)
    void fullWorkDiskSaidOnce_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("full size") << false;
        QTest::newRow("reduced size") << true;
    }
    void fullWorkDiskSaidOnce()
    {
        QFETCH(bool, reduced);
        Job job;
        const QString disk = job.sandbox.tempBase();
        const SmallDisk small(disk, QStringLiteral("size=1m"));
        if (!small.mounted())
            QSKIP("cannot mount a small tmpfs here (not permitted): no full disk to try");
        const QString work = preparedWorkFolder();
        job.add(QStringLiteral("a.webp"), makePicture(8, 6, 1));
        job.add(QStringLiteral("b.webp"), makePicture(6, 8, 2));
        if (reduced) {
            job.settings.sizeMode = SizeMode::Reduced;
            job.settings.percentage = 50;
        }
        QVERIFY(small.fill());
        const QStringList before = entriesOf(disk);

        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        QCOMPARE(job.errorReports(), QStringList());
        QCOMPARE(job.messages(), QStringList{job.outcome.message});
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::WorkFolderFull);
        QCOMPARE(job.outcome.message, job.outcome.problem.text);
        QVERIFY2(job.outcome.message.contains(QStringLiteral("\"%1\"").arg(work)), qPrintable(job.outcome.message));
        QCOMPARE(entriesOf(disk), before);
        QCOMPARE(entriesOf(work), OnlyTheLock);
    }

    // A canvas too large is refused naming the inputs whose sizes make it so.
    void canvasRefusalNamesInputs_data()
    {
        QTest::addColumn<QList<QSize>>("claims");  // an empty size: a real small picture
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QString>("named");
        const QString huge = QStringLiteral("16383 × 16383 pixels");
        QTest::newRow("one tiny file claiming a huge picture")
            << QList<QSize>{{}, {16383, 16383}, {}} << false << QStringLiteral("This file makes it too large: f1.webp (%1).").arg(huge);
        QTest::newRow("up and down") << QList<QSize>{{}, {}, {16383, 16383}} << true
                                     << QStringLiteral("This file makes it too large: f2.webp (%1).").arg(huge);
        QTest::newRow("three claims: two must go")
            << QList<QSize>{{16383, 16383}, {16383, 16383}, {16383, 16383}} << false
            << QStringLiteral("These files make it too large: f0.webp (%1), f1.webp (%1).").arg(huge);
        QTest::newRow("wide and tall: the tall one")
            << QList<QSize>{{16000, 100}, {100, 16383}, {16000, 100}} << false
            << QStringLiteral("This file makes it too large: f1.webp (100 × 16383 pixels).");
        QTest::newRow("five must go: all named")
            << QList<QSize>(6, {16383, 16383}) << false
            << QStringLiteral("These files make it too large: f0.webp (%1), f1.webp (%1), f2.webp (%1), f3.webp (%1), "
                              "f4.webp (%1).").arg(huge);
        // Beyond a few, it is the list that is too large: no file is to blame, and the search for
        // one must not hold the window.
        QTest::newRow("six must go: none named")
            << QList<QSize>(7, {16383, 16383}) << false << QStringLiteral("Join fewer or smaller pictures.");
        QTest::newRow("two thousand photos: none named")
            << QList<QSize>(2000, {6000, 4000}) << false << QStringLiteral("Join fewer or smaller pictures.");
        QTest::newRow("one claim among two thousand tiles")
            << [] { QList<QSize> claims(2000, {20, 10}); claims[1234] = {16383, 16383}; return claims; }() << true
            << QStringLiteral("This file makes it too large: f1234.webp (%1).").arg(huge);
    }
    void canvasRefusalNamesInputs()
    {
        QFETCH(QList<QSize>, claims);
        QFETCH(bool, vertical);
        QFETCH(QString, named);
        Job job;
        job.settings.vertical = vertical;
        for (int i = 0; i < claims.size(); ++i) {
            const QString name = QStringLiteral("f%1.webp").arg(i);
            if (claims[i].isEmpty())
                job.add(name, makePicture(20, 10, i));
            else
                job.addBytes(name, solidWebp(claims[i].width(), claims[i].height()));
        }
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::TooLarge);
        QVERIFY2(job.outcome.message.endsWith(named), qPrintable(job.outcome.message));
        // The window has no Split choice to offer.
        QVERIFY2(!job.outcome.message.contains(QStringLiteral("--split")), qPrintable(job.outcome.message));
        QCOMPARE(entriesOf(job.out), QStringList());
    }

    // The memory a job needs is worked out from what it runs: the program's own share for a tiny
    // picture (not a fixed gigabyte), the encoder for a large WebP, the program itself at reduced
    // size, no encoder for PNG strips; lossless asks more of the encoder than lossy.
    void memoryEstimate_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("percent");  // 100: full size
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("lowMiB");
        QTest::addColumn<int>("highMiB");
        const QList<QSize> tall(12, QSize(1500, 1200));
        QTest::newRow("one pixel") << QList<QSize>{{1, 1}} << 100 << false << "the program" << 20 << 30;
        QTest::newRow("twelve photos up and down") << tall << 100 << false << "the encoder" << 200 << 400;
        QTest::newRow("twelve photos, lossless") << tall << 100 << true << "the encoder" << 420 << 800;
        QTest::newRow("twelve photos at half size") << tall << 50 << false << "the program" << 68 << 136;
        QTest::newRow("PNG strips: nothing encoded")
            << QList<QSize>{{10000, 100}, {10000, 100}} << 100 << false << "the program" << 30 << 60;
    }
    void memoryEstimate()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, percent);
        QFETCH(bool, lossless);
        QFETCH(QString, which);
        QFETCH(int, lowMiB);
        QFETCH(int, highMiB);
        Job job;
        for (int i = 0; i < sizes.size(); ++i)
            job.addBytes(QStringLiteral("p%1.webp").arg(i), solidWebp(sizes[i].width(), sizes[i].height()));
        // Left and right for the strips, up and down otherwise.
        job.settings.vertical = sizes.first().width() < 10000;
        if (percent < 100 || sizes.first().width() >= 10000) {
            job.settings.sizeMode = SizeMode::Reduced;
            job.settings.percentage = percent;
        }
        job.settings.encoder.lossless = lossless;
        const HeaderPlan plan = PlanFromHeaders(job.settings);
        const MemoryEstimate estimate = EstimateMemory(job.settings, plan);
        QCOMPARE(estimate.which, which);
        QVERIFY2(estimate.process >= qint64(lowMiB) << 20 && estimate.process <= qint64(highMiB) << 20,
                 qPrintable(QString::number(estimate.process >> 20)));
    }

    // The room the work folder needs: the joiner that decodes the pictures itself keeps none of
    // them there, only the joined picture for the encoder; the decoder's road keeps each too.
    void workRoomEstimate_data()
    {
        QTest::addColumn<int>("decodes");
        QTest::addColumn<bool>("fitted");
        QTest::addColumn<int>("picturesThere");  // pictures of 1000 x 1000 counted, 4 bytes a pixel
        QTest::addColumn<bool>("joinedThere");   // the joined picture, raw
        QTest::newRow("decoded in the joiner") << 4 << false << 0 << true;
        QTest::newRow("one at a time, as PNGs") << 1 << false << 4 << false;
        QTest::newRow("fitted: the decoders' PNGs") << 4 << true << 4 << false;
    }
    void workRoomEstimate()
    {
        QFETCH(int, decodes);
        QFETCH(bool, fitted);
        QFETCH(int, picturesThere);
        QFETCH(bool, joinedThere);
        Job job;
        job.settings.vertical = true;
        job.settings.decodeSlots = decodes;
        if (fitted)
            job.settings.fit = JoinPlan::Fit::Smallest;
        for (int i = 0; i < 4; ++i)
            job.addBytes(QStringLiteral("p%1.webp").arg(i), solidWebp(1000, 1000));
        const HeaderPlan plan = PlanFromHeaders(job.settings);
        const MemoryEstimate estimate = EstimateMemory(job.settings, plan);
        const qint64 tools = qint64(4) << 20;
        QCOMPARE(estimate.workRoom, tools + qint64(picturesThere) * 4000000 + (joinedThere ? 16000000 : 0));
    }

    // A job whose largest process would not fit the memory available is refused before any
    // work, naming both figures.
    void notEnoughMemoryRefused()
    {
        Job job;
        job.settings.vertical = true;
        for (int i = 0; i < 4; ++i)
            job.addBytes(QStringLiteral("p%1.webp").arg(i), solidWebp(1000, 1000));
        const HeaderPlan plan = PlanFromHeaders(job.settings);
        const MemoryEstimate estimate = EstimateMemory(job.settings, plan);
        QCOMPARE(estimate.which, QStringLiteral("the encoder"));
        const qint64 needed = (estimate.process + (1 << 20) - 1) >> 20;
        OutputFolderFacts facts;
        facts.memoryAvailable = estimate.process - 1;
        const JobProblem problem = PlanProblem(job.settings, plan, facts);
        QVERIFY(problem.is(JobProblem::Kind::TooLarge));
        QCOMPARE(problem.text, Messages::NotEnoughMemory(needed, QStringLiteral("the encoder"),
                                                         (estimate.process - 1) >> 20));
        facts.memoryAvailable = estimate.process;
        QVERIFY(PlanProblem(job.settings, plan, facts).ok());
        // The machine's own figure is read, and this small job fits it.
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
    }

    // A file whose header claims a huge picture without the data of one is left out with its
    // reason, in both modes; it no longer makes the whole job too large.
    void lyingHeaderLeftOut_data()
    {
        using namespace CraftedWebp;
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("reduced");
        const QByteArray fortyBytes = riff(extended(0, 16383, 16383) + QByteArray("VP8L") + le(1000, 4) + "\x2f\xfe");
        const QString cutShort = QStringLiteral("the file is cut short: it ends before its picture data does");
        const QString noData = QStringLiteral("it holds no picture data");
        for (const bool reduced : {false, true}) {
            const char *mode = reduced ? ", reduced" : ", full size";
            QTest::addRow("40 bytes: VP8X claims 16383 x 16383, frame cut short%s", mode) << fortyBytes << cutShort << reduced;
            QTest::addRow("VP8X alone claims 16383 x 16383%s", mode) << riff(extended(0x10, 16383, 16383)) << noData << reduced;
            QTest::addRow("lossless header alone claims 16383 x 16383%s", mode)
                << riff(chunk("VP8L", vp8l(16383, 16383, 0))) << noData << reduced;
            QTest::addRow("RIFF claims more than the file%s", mode)
                << riff(chunk("VP8L", vp8l(16383, 16383, 20)), 5000) << cutShort << reduced;
            QTest::addRow("canvas claims more than the frame%s", mode)
                << riff(extended(0, 16383, 16383) + chunk("VP8L", vp8l(3, 3, 20)))
                << QStringLiteral("its header and its picture data disagree on its size") << reduced;
        }
    }
    void lyingHeaderLeftOut()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        QFETCH(bool, reduced);
        Job job;
        const QList<QImage> pictures{makePicture(12, 8, 1), makePicture(10, 8, 2)};
        job.add(QStringLiteral("a.webp"), pictures[0]);
        job.addBytes(QStringLiteral("liar.webp"), file);
        job.add(QStringLiteral("b.webp"), pictures[1]);
        if (reduced) {
            job.settings.sizeMode = SizeMode::Reduced;
            job.settings.percentage = 100;
        }
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        QCOMPARE(job.outcome.message, QStringLiteral("Done.\r\n\r\nThis file was left out:\r\nliar.webp: ") + reason);
        QCOMPARE(job.result().size(), QSize(22, 8));
        QCOMPARE(job.errorReports(), QStringList());
    }

    // A control character in a name shows as '?' in the left-out list and the progress line: it
    // cannot start a line of its own.
    void leftOutNamesShownPlainly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("new line") << QStringLiteral("x\ny.webp: faked.webp") << QStringLiteral("x?y.webp: faked.webp");
        QTest::newRow("carriage return") << QStringLiteral("x\ry.webp") << QStringLiteral("x?y.webp");
        QTest::newRow("escape") << QStringLiteral("x\033[2Jy.webp") << QStringLiteral("x?[2Jy.webp");
        QTest::newRow("tab") << QStringLiteral("x\ty.webp") << QStringLiteral("x?y.webp");
    }
    void leftOutNamesShownPlainly()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        Job job;
        job.add(QStringLiteral("a.webp"), makePicture(4, 4, 1));
        job.addBytes(QStringLiteral("") + name, "no picture");
        job.start();
        const QStringList lines = job.outcome.message.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(2), QStringLiteral("This file was left out:"));
        QVERIFY2(lines.at(3).startsWith(shown + QStringLiteral(": ")), qPrintable(lines.at(3)));
        // The progress line names it the same way.
        QCOMPARE(job.host.progress.at(job.host.progress.size() - 2).text, QStringLiteral("Processing: ") + shown);
    }

    // A private work folder in place of the usual one is said once, when the job starts.
    void privateWorkFolderSaid()
    {
        Job job;
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] {
            if (!runtime.isEmpty())
                qputenv("XDG_RUNTIME_DIR", runtime);
        });
        // Not ours: a link where our folder should be.
        QVERIFY(QDir().mkpath(job.sandbox.tempBase()));
        QVERIFY(QFile::link(job.sandbox.root(), job.work()));
        job.add(QStringLiteral("a.webp"), makePicture(4, 4, 1));
        job.start();
        const WorkFolder::Prepared used = WorkFolder::Prepare();
        QVERIFY(!used.note.isEmpty());
        QCOMPARE(job.messages(), (QStringList{used.note, QStringLiteral("Done.")}));
        QVERIFY2(used.note.contains(job.work()) && used.note.contains(used.path), qPrintable(used.note));
        QCOMPARE(entriesOf(used.path), OnlyTheLock);
    }

    // The last resort of a program ending on a second stop signal: every live tool's group,
    // grandchildren included, is killed at once.
    void allGroupsKilledAtOnce()
    {
        Sandbox sandbox;
        const QString pidFile = sandbox.path(QStringLiteral("pid"));
        ToolProcess tool;
        PidCleanup cleanup;
        tool.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("sleep 300 & echo $! > \"$1\"; wait"), QStringLiteral("sh"), pidFile});
        QVERIFY(tool.waitForStarted(10000));
        cleanup.add(tool.processId());
        QVERIFY(waitUntil([&] { return !readFile(pidFile).trimmed().isEmpty(); }));
        const qint64 grandchild = readFile(pidFile).trimmed().toLongLong();
        cleanup.add(grandchild);
        QVERIFY(processRuns(grandchild));
        ToolProcess::KillAllGroupsNow();
        QVERIFY(tool.waitForFinished(10000));
        QVERIFY(waitUntil([&] { return !processRuns(grandchild); }));
    }
};

QTEST_MAIN(TestJoinFaults)
#include "test_joinfaults.moc"

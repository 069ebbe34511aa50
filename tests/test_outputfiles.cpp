// The files of the output folder: a user's own files never touched, the job's in-between pictures
// private and gone when it ends, a kept picture under a free name, causes of a failed write named,
// the result set exactly the new one, and what a job killed outright left removed by the next.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

#include "JobFixture.h"
#include "Planted.h"
#include "RecordingHost.h"
#include "TestSupport.h"
#include "join/JoinJob.h"
#include "join/OutputFiles.h"
#include "plan/Messages.h"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// The names of the job's own temporary files among a folder's entries.
QStringList privateNames(const QString &folder)
{
    QStringList names;
    for (const QString &name : entriesOf(folder))
        if (name.startsWith(QLatin1Char('.')))
            names << name;
    return names;
}

// An earlier join's result at path: a WebP or a PNG picture, as its name says.
void writeEarlierResult(const QString &path, int seed = 1)
{
    if (path.endsWith(QStringLiteral(".png")))
        QVERIFY(makePicture(6, 4, seed).save(path, "PNG"));
    else
        writeWebp(makePicture(6, 4, seed), path);
}

// The room a full output disk is left with, for the job's pictures; -1 when it cannot be told.
using RoomLeft = std::function<qint64(const QList<QImage> &pictures)>;

qint64 noRoom(const QList<QImage> &)
{
    return 0;
}

// Room for the job's small and empty files, not for a joined picture of noise.
qint64 roomForSmallFiles(const QList<QImage> &)
{
    return 16 * 1024;
}

// Room for the joined PNG as the joiner writes it (measured beside the disk), and no more.
qint64 roomForJoinedPng(const QList<QImage> &pictures)
{
    QTemporaryDir probe;
    QString list;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QString png = probe.path() + QStringLiteral("/%1.png").arg(i);
        if (!pictures.at(i).save(png, "PNG"))
            return -1;
        list += png + QStringLiteral("\r\n");
    }
    if (!writeFile(probe.path() + QStringLiteral("/list.txt"), list.toUtf8()))
        return -1;
    const RunResult r = run(pngjoinPath(), {QStringLiteral("horizontal"), probe.path() + QStringLiteral("/list.txt"),
                                            probe.path() + QStringLiteral("/joined.png")});
    const qint64 room = (QFileInfo(probe.path() + QStringLiteral("/joined.png")).size() + 4095) / 4096 * 4096;
    return r.finished && r.exitCode == 0 && room > 0 && room < 150 * 1024 ? room : -1;
}

// The pictures side by side, as a full-size join places them.
QImage sideBySide(const QList<QImage> &pictures)
{
    int width = 0, height = 0;
    for (const QImage &picture : pictures) {
        width += picture.width();
        height = std::max(height, picture.height());
    }
    QImage joined(width, height, QImage::Format_ARGB32);
    joined.fill(Qt::transparent);
    QPainter painter(&joined);
    int x = 0;
    for (const QImage &picture : pictures) {
        painter.drawImage(x, 0, picture);
        x += picture.width();
    }
    return joined;
}

// What a job is to make: its inputs and settings.
using JobSetup = std::function<void(Job &job)>;

// joined.webp at full size.
void fullSize(Job &job)
{
    job.add(QStringLiteral("a.webp"), makePicture(6, 4, 1));
}

// joined.webp at a reduced size.
void reducedSize(Job &job)
{
    fullSize(job);
    job.settings.sizeMode = SizeMode::Reduced;
}

// Two pictures so wide that the result is cut in two: PNG strips at a reduced size.
void pngStrips(Job &job)
{
    job.add(QStringLiteral("a.webp"), makePicture(10000, 2, 1));
    job.add(QStringLiteral("b.webp"), makePicture(10000, 2, 2));
    job.settings.sizeMode = SizeMode::Reduced;
}

// The same cut into WebP strips (--split).
void webpStrips(Job &job)
{
    job.add(QStringLiteral("a.webp"), makePicture(10000, 2, 1));
    job.add(QStringLiteral("b.webp"), makePicture(10000, 2, 2));
    job.settings.split = true;
}

// Two small pictures, joined.webp at full size.
void twoPictures(Job &job)
{
    job.add(QStringLiteral("a.webp"), makePicture(5, 2, 1));
    job.add(QStringLiteral("b.webp"), makePicture(5, 2, 2));
}

// An input that is no picture: nothing is made.
void nothingMade(Job &job)
{
    job.addBytes(QStringLiteral("a.webp"), "no picture");
    job.settings.sizeMode = SizeMode::Reduced;
}

// One input of a job: the index among its inputs, and the width of a new picture.
using JobInput = std::function<void(Job &job, int index, int width)>;

// A new picture of the given width.
void newPicture(Job &job, int index, int width)
{
    job.add(QStringLiteral("new%1.webp").arg(index), makePicture(width, 4, 10 + index));
}

// An earlier result in the output folder, listed as it is.
JobInput earlierResult(const QString &name)
{
    return [name](Job &job, int, int) { job.settings.rows << job.outPath(name); };
}

// A link in the inputs' folder to an earlier result.
JobInput linkToEarlierResult(const QString &name)
{
    return [name](Job &job, int index, int) {
        const QString link = job.in + QStringLiteral("/link%1.webp").arg(index);
        QVERIFY(QFile::link(job.outPath(name), link));
        job.settings.rows << link;
    };
}

}  // namespace

Q_DECLARE_METATYPE(RoomLeft)
Q_DECLARE_METATYPE(JobSetup)
Q_DECLARE_METATYPE(QList<JobInput>)

class TestOutputFiles : public QObject
{
    Q_OBJECT
private slots:
    // The user's own joined.png, joined.bmp and joined-N.bmp in the output folder stay as they
    // were, whatever the job makes, and nothing of the job's own is left beside its result.
    void usersFilesUntouched_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QStringList>("results");
        QTest::newRow("full size") << false << QList<int>{6, 5} << QStringList{"joined.webp"};
        QTest::newRow("reduced size") << true << QList<int>{6, 5} << QStringList{"joined.webp"};
        QTest::newRow("reduced size, strips") << true << QList<int>{10000, 10000}
                                              << QStringList{"joined-1.png", "joined-2.png"};
    }
    void usersFilesUntouched()
    {
        QFETCH(bool, reduced);
        QFETCH(QList<int>, widths);
        QFETCH(QStringList, results);
        Job job;
        const QStringList mine{QStringLiteral("joined.png"), QStringLiteral("joined.bmp"), QStringLiteral("joined-1.bmp"),
                               QStringLiteral("joined-2.bmp")};
        for (const QString &name : mine)
            QVERIFY(writeFile(job.outPath(name), "the user's own " + name.toUtf8()));
        for (int i = 0; i < widths.size(); ++i)
            job.add(QStringLiteral("p%1.webp").arg(i), makePicture(widths[i], 4, i + 1));
        if (reduced)
            job.settings.sizeMode = SizeMode::Reduced;
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        for (const QString &name : mine)
            QCOMPARE(readFile(job.outPath(name)), "the user's own " + name.toUtf8());
        QStringList expected = mine + results;
        expected.sort();
        QCOMPARE(entriesOf(job.out), expected);
    }

    // A joined picture the job keeps goes under the first free name of the rule, never over a
    // file (or link, or folder) of the user's, and the message names it.
    void keptPictureTakesAFreeName_data()
    {
        QTest::addColumn<QStringList>("taken");  // "name" a file, "name>" a dangling link, "name/" a folder
        QTest::addColumn<QString>("kept");
        QTest::newRow("nothing there") << QStringList() << "joined.png";
        QTest::newRow("joined.png there") << QStringList{"joined.png"} << "joined (2).png";
        QTest::newRow("two there") << QStringList{"joined.png", "joined (2).png"} << "joined (3).png";
        QTest::newRow("a gap") << QStringList{"joined.png", "joined (3).png"} << "joined (2).png";
        QTest::newRow("a dangling link") << QStringList{"joined.png>"} << "joined (2).png";
        QTest::newRow("a folder") << QStringList{"joined.png/"} << "joined (2).png";
    }
    void keptPictureTakesAFreeName()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, kept);
        Job job;
        QStringList names;
        for (QString name : taken) {
            if (name.endsWith(QLatin1Char('>'))) {
                name.chop(1);
                QVERIFY(QFile::link(job.sandbox.path(QStringLiteral("nowhere")), job.outPath(name)));
            } else if (name.endsWith(QLatin1Char('/'))) {
                name.chop(1);
                QVERIFY(QDir().mkdir(job.outPath(name)));
            } else {
                QVERIFY(writeFile(job.outPath(name), "mine: " + name.toUtf8()));
            }
            names << name;
        }
        // One pixel wider than WebP allows: the joined picture is kept.
        job.add(QStringLiteral("a.webp"), makePicture(8192, 1, 1));
        job.add(QStringLiteral("b.webp"), makePicture(8192, 1, 2));
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::TooLargeForWebp);
        const QString keptPath = job.outPath(kept);
        QVERIFY2(job.outcome.message.endsWith(QStringLiteral(" The joined picture was kept as %1.").arg(keptPath)),
                 qPrintable(job.outcome.message));
        QCOMPARE(QImage(keptPath).size(), QSize(16384, 1));
        for (const QString &name : taken)
            if (!name.endsWith(QLatin1Char('>')) && !name.endsWith(QLatin1Char('/')))
                QCOMPARE(readFile(job.outPath(name)), "mine: " + name.toUtf8());
        if (!taken.isEmpty() && taken.first().endsWith(QLatin1Char('>')))
            QVERIFY(QFileInfo(job.outPath(QStringLiteral("joined.png"))).isSymLink());
        names << kept;
        names.sort();
        QCOMPARE(entriesOf(job.out), names);
        QCOMPARE(OutputFiles::KeptPicturePath(job.out, 1), job.outPath(QStringLiteral("joined.png")));
        QCOMPARE(OutputFiles::KeptPicturePath(job.out + QLatin1Char('/'), 3), job.outPath(QStringLiteral("joined (3).png")));
    }

    // The kept picture has the mode any new file of the user gets.
    void keptPictureModeFollowsTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        QTest::newRow("022") << 0022 << 0644;
        QTest::newRow("077") << 0077 << 0600;
    }
    void keptPictureModeFollowsTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(int, mode);
        const mode_t usual = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([usual] { ::umask(usual); });
        Job job;
        job.add(QStringLiteral("a.webp"), makePicture(8192, 1, 1));
        job.add(QStringLiteral("b.webp"), makePicture(8192, 1, 2));
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        QCOMPARE(modeOf(job.outPath(QStringLiteral("joined.png"))), unsigned(mode));
    }

    // However the job ends, its in-between pictures are gone from the output folder; stopped while
    // encoding, the joined picture is kept beside the user's joined.png, not over it. The window,
    // whose stop is its closing, keeps nothing (see the main window's test).
    void inBetweenPicturesGoneAfterAStop_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<QString>("stopAt");  // a stage, or "decode"
        QTest::addColumn<bool>("kept");
        QTest::newRow("full size, decoding") << false << "decode" << false;
        QTest::newRow("full size, joining") << false << "Joining..." << false;
        QTest::newRow("full size, encoding") << false << "Encoding joined.webp..." << true;
        QTest::newRow("reduced size, joining") << true << "Joining..." << false;
        QTest::newRow("reduced size, encoding") << true << "Encoding joined.webp..." << true;
    }
    void inBetweenPicturesGoneAfterAStop()
    {
        QFETCH(bool, reduced);
        QFETCH(QString, stopAt);
        QFETCH(bool, kept);
        Job job;
        QVERIFY(writeFile(job.outPath(QStringLiteral("joined.png")), "mine"));
        if (reduced)
            job.settings.sizeMode = SizeMode::Reduced;
        job.add(QStringLiteral("a.webp"), makePicture(400, 300, 1));
        job.add(QStringLiteral("b.webp"), makePicture(300, 400, 2));
        QVERIFY(job.startAndQuitAt(stopAt));
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::Stopped);
        QCOMPARE(readFile(job.outPath(QStringLiteral("joined.png"))), QByteArray("mine"));
        QStringList expected{QStringLiteral("joined.png")};
        if (kept) {
            expected << QStringLiteral("joined (2).png");
            QVERIFY2(job.outcome.message.contains(job.outPath(QStringLiteral("joined (2).png"))),
                     qPrintable(job.outcome.message));
            QCOMPARE(QImage(job.outPath(QStringLiteral("joined (2).png"))).size(), QSize(700, 400));
        }
        expected.sort();
        QCOMPARE(entriesOf(job.out), expected);
    }

    // A full output disk: said once and plainly, naming the disk, with no error report; no empty or
    // cut-short joined.webp, the earlier one intact, nothing of the job's left there; a joined PNG
    // that was made is kept and named. The one-at-a-time job writes its joined PNG there first;
    // side by side, the joined picture goes raw through the work folder, so the encoder is the first
    // to write there and room for the result alone is enough.
    void fullOutputDisk_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("side");  // of each of the two noise pictures
        QTest::addColumn<RoomLeft>("room");
        QTest::addColumn<JobProblem::Kind>("kind");
        QTest::addColumn<QString>("message");  // "<disk>": the disk's folder
        QTest::addColumn<bool>("kept");        // the joined picture kept as joined.png
        using Kind = JobProblem::Kind;
        const QString diskFull = Messages::OutputDiskFull;
        const QString notKept = QStringLiteral("The joined picture could not be kept.");
        const QString encoderFailed = Messages::EncoderFailed(diskFull, {}, notKept);
        const QString notSaved = Messages::NotMade + Messages::NotSaved + diskFull;
        QTest::newRow("full size, side by side, no room")
            << false << 4 << 60 << RoomLeft(noRoom) << Kind::ToolFailed << encoderFailed << false;
        QTest::newRow("full size, one at a time, no room")
            << false << 1 << 60 << RoomLeft(noRoom) << Kind::ToolFailed << Messages::NotMade + Messages::NotJoined + diskFull
            << false;
        QTest::newRow("full size, one at a time, room for the joined PNG")
            << false << 1 << 60 << RoomLeft(roomForJoinedPng) << Kind::ToolFailed
            << Messages::EncoderFailed(diskFull, QStringLiteral("<disk>/joined.png")) << true;
        QTest::newRow("full size, side by side, room for the joined PNG")
            << false << 4 << 60 << RoomLeft(roomForJoinedPng) << Kind::None << Messages::Done << false;
        QTest::newRow("full size, room for small files")
            << false << 4 << 300 << RoomLeft(roomForSmallFiles) << Kind::ToolFailed << encoderFailed << false;
        QTest::newRow("reduced size, no room") << true << 4 << 60 << RoomLeft(noRoom) << Kind::ToolFailed << notSaved << false;
        QTest::newRow("reduced size, room for small files")
            << true << 4 << 300 << RoomLeft(roomForSmallFiles) << Kind::ToolFailed << notSaved << false;
    }
    void fullOutputDisk()
    {
        QFETCH(bool, reduced);
        QFETCH(int, slotCount);
        QFETCH(int, side);
        QFETCH(RoomLeft, room);
        QFETCH(JobProblem::Kind, kind);
        QFETCH(QString, message);
        QFETCH(bool, kept);
        Job job;
        const SmallDisk disk(job.sandbox.mkdir(QStringLiteral("disk")), QStringLiteral("size=1m"));
        if (!disk.mounted())
            QSKIP("cannot mount a small tmpfs here (not permitted): no full disk to try");
        job.settings.outputFolder = job.out = disk.folder();
        job.settings.decodeSlots = slotCount;
        if (reduced)
            job.settings.sizeMode = SizeMode::Reduced;
        QList<QImage> pictures;
        for (int i = 0; i < 2; ++i) {
            pictures << noisePicture(side, side, quint32(i + 1));
            job.add(QStringLiteral("n%1.webp").arg(i), pictures.last());
        }
        const QString webp = job.outPath(QStringLiteral("joined.webp"));
        writeEarlierResult(webp, 8);
        const QByteArray earlier = readFile(webp);
        const qint64 left = room(pictures);
        QVERIFY(left >= 0);
        QVERIFY(disk.leaveRoom(left));

        job.start();
        QCOMPARE(job.outcome.problem.kind, kind);
        QCOMPARE(job.outcome.message, QString(message).replace(QStringLiteral("<disk>"), disk.folder()));
        QCOMPARE(job.messages(), QStringList{job.outcome.message});
        QCOMPARE(job.errorReports(), QStringList());
        QCOMPARE(entriesOf(job.work()), QStringList{QStringLiteral("tessaline.lock")});
        if (kind == JobProblem::Kind::None) {
            QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
            QCOMPARE(entriesOf(disk.folder()), (QStringList{QStringLiteral("filler"), QStringLiteral("joined.webp")}));
            QCOMPARE(decodeWebp(webp).size(), QSize(2 * side, side));
            return;
        }
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        QCOMPARE(readFile(webp), earlier);
        QStringList expected{QStringLiteral("filler"), QStringLiteral("joined.webp")};
        if (kept) {
            expected.insert(1, QStringLiteral("joined.png"));
            const QString difference = firstDifference(QImage(job.outPath(QStringLiteral("joined.png"))), sideBySide(pictures));
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
        QCOMPARE(entriesOf(disk.folder()), expected);
    }

    // A write into the output folder that fails because the folder is gone during the job names
    // that cause, at full and at reduced size.
    void folderGoneNamed_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("full size") << false;
        QTest::newRow("reduced size") << true;
    }
    void folderGoneNamed()
    {
        QFETCH(bool, reduced);
        Job job;
        const QString output = job.sandbox.mkdir(QStringLiteral("disk/out"));
        // Removed, with all in it, as the joined picture is about to be made.
        job.host.onStage = [&](const QString &stage) {
            if (stage == QStringLiteral("Joining..."))
                QVERIFY(QDir(output).removeRecursively());
        };
        job.settings.outputFolder = output;
        job.add(QStringLiteral("a.webp"), noisePicture(300, 300, 1));
        job.add(QStringLiteral("b.webp"), noisePicture(300, 300, 2));
        if (reduced)
            job.settings.sizeMode = SizeMode::Reduced;
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        // At full size the joined picture goes raw through the work folder: the encoder is first
        // to write into the output folder.
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::ToolFailed);
        const QString gone = Messages::OutputFolderGone(output + QLatin1Char('/'));
        const QString told = reduced ? Messages::NotMade + Messages::NotSaved + gone : Messages::EncoderFailed(gone, {});
        QVERIFY2(job.outcome.message.startsWith(told), qPrintable(job.outcome.message));
    }

    // When a job makes its result, the folder's results are exactly the new ones; a job that
    // makes none leaves the earlier ones. Files that only look like results stay.
    void staleResultsRemoved_data()
    {
        QTest::addColumn<QStringList>("earlier");
        QTest::addColumn<JobSetup>("setup");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QStringList>("after");
        const QStringList lookalikes{"joined-0.png", "joined-01.png", "joined-x.png", "joined.webp.png"};
        const QStringList webp{"joined.webp"};
        const QStringList three{"joined-1.png", "joined-2.png", "joined-3.png"};
        const QStringList both{"joined-1.png", "joined-2.png", "joined.webp"};
        const QStringList two{"joined-1.png", "joined-2.png"};
        const QList<QPair<QString, QStringList>> earlierSets{
            {"nothing", {}}, {"joined.webp", webp}, {"three strips", three}, {"webp and two strips", both}};
        for (const auto &[what, files] : earlierSets) {
            const QStringList before = files + lookalikes;
            QTest::newRow(qPrintable(what + QStringLiteral(", then full size")))
                << before << JobSetup(fullSize) << true << webp + lookalikes;
            QTest::newRow(qPrintable(what + QStringLiteral(", then reduced size")))
                << before << JobSetup(reducedSize) << true << webp + lookalikes;
            QTest::newRow(qPrintable(what + QStringLiteral(", then two strips")))
                << before << JobSetup(pngStrips) << true << two + lookalikes;
            QTest::newRow(qPrintable(what + QStringLiteral(", then nothing made")))
                << before << JobSetup(nothingMade) << false << before;
        }
    }
    void staleResultsRemoved()
    {
        QFETCH(QStringList, earlier);
        QFETCH(JobSetup, setup);
        QFETCH(bool, made);
        QFETCH(QStringList, after);
        Job job;
        QHash<QString, QByteArray> bytes;
        for (const QString &name : earlier) {
            // Results are pictures; look-alikes may be anything.
            if (QRegularExpression(QStringLiteral("^joined(-[1-9][0-9]*)?\\.(png|webp)$")).match(name).hasMatch())
                writeEarlierResult(job.outPath(name));
            else
                QVERIFY(writeFile(job.outPath(name), "earlier " + name.toUtf8()));
            bytes[name] = readFile(job.outPath(name));
        }
        setup(job);
        job.start();
        QCOMPARE(job.outcome.status, made ? JobOutcome::Status::Made : JobOutcome::Status::NotMade);
        after.sort();
        QCOMPARE(entriesOf(job.out), after);
        // What was not made now is as it was.
        for (const QString &name : after)
            if (!job.outcome.results.contains(job.outPath(name)))
                QCOMPARE(readFile(job.outPath(name)), bytes.value(name));
    }

    // An earlier result that is one of the job's inputs, by any name or link, is never removed,
    // and the final message says why it stays; joined.webp listed as an input is still replaced.
    void earlierResultsThatAreInputsStay_data()
    {
        using Inputs = QList<JobInput>;
        QTest::addColumn<QStringList>("earlier");  // earlier results in the output folder
        QTest::addColumn<Inputs>("inputs");
        QTest::addColumn<JobSetup>("setup");       // settings only; with --split, new pictures so wide that the result is cut in two
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("note");
        const QStringList strips{"joined-1.webp", "joined-2.webp"};
        const JobSetup full = [](Job &) {};
        const JobSetup reduced = [](Job &job) {
            job.settings.sizeMode = SizeMode::Reduced;
            job.settings.percentage = 10;
        };
        const JobSetup split = [](Job &job) { job.settings.split = true; };
        QTest::newRow("both strips joined at a reduced size")
            << strips << Inputs{earlierResult("joined-1.webp"), earlierResult("joined-2.webp")} << reduced
            << QStringList{"joined-1.webp", "joined-2.webp", "joined.webp"}
            << "joined-1.webp and joined-2.webp, earlier results, stay: they were among the pictures joined.";
        QTest::newRow("one strip and a new picture")
            << strips << Inputs{earlierResult("joined-2.webp"), newPicture} << full
            << QStringList{"joined-2.webp", "joined.webp"}
            << "joined-2.webp, an earlier result, stays: it was one of the pictures joined.";
        QTest::newRow("a link to a strip")
            << strips << Inputs{newPicture, linkToEarlierResult("joined-1.webp")} << full
            << QStringList{"joined-1.webp", "joined.webp"}
            << "joined-1.webp, an earlier result, stays: it was one of the pictures joined.";
        QTest::newRow("a PNG strip, full size")
            << QStringList{"joined-1.png", "joined-2.png", "joined.webp"} << Inputs{newPicture, earlierResult("joined-2.png")}
            << full << QStringList{"joined-2.png", "joined.webp"}
            << "joined-2.png, an earlier result, stays: it was one of the pictures joined.";
        QTest::newRow("joined.webp beside new strips")
            << QStringList{"joined.webp"} << Inputs{earlierResult("joined.webp"), newPicture, newPicture} << split
            << QStringList{"joined-1.webp", "joined-2.webp", "joined.webp"}
            << "joined.webp, an earlier result, stays: it was one of the pictures joined.";
        QTest::newRow("joined.webp replaced, a strip removed")
            << QStringList{"joined.webp", "joined-1.webp"} << Inputs{earlierResult("joined.webp"), newPicture} << full
            << QStringList{"joined.webp"} << "";
    }
    void earlierResultsThatAreInputsStay()
    {
        QFETCH(QStringList, earlier);
        QFETCH(QList<JobInput>, inputs);
        QFETCH(JobSetup, setup);
        QFETCH(QStringList, after);
        QFETCH(QString, note);
        Job job;
        QHash<QString, QByteArray> bytes;
        for (int i = 0; i < earlier.size(); ++i) {
            writeEarlierResult(job.outPath(earlier.at(i)), i + 1);
            bytes[earlier.at(i)] = readFile(job.outPath(earlier.at(i)));
        }
        setup(job);
        // With --split, pictures so wide that the result is cut in two.
        const int width = job.settings.split ? 10000 : 5;
        for (int i = 0; i < inputs.size(); ++i) {
            inputs.at(i)(job, i, width);
            if (QTest::currentTestFailed())
                return;
        }
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        if (note.isEmpty())
            QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        else
            QVERIFY2(job.outcome.message.contains(QStringLiteral("\r\n\r\n") + note), qPrintable(job.outcome.message));
        after.sort();
        QCOMPARE(entriesOf(job.out), after);
        for (const QString &name : after)
            if (!job.outcome.results.contains(job.outPath(name)))
                QCOMPARE(readFile(job.outPath(name)), bytes.value(name));
    }

    // The inputs' files as the plan's reads found them stand for a look at each input: an
    // earlier result is known as an input by its identity; an input without one is looked at.
    void earlierResultsKnownByIdentities()
    {
        Sandbox box;
        const QString out = box.mkdir(QStringLiteral("out"));
        writeEarlierResult(out + QStringLiteral("/joined-2.webp"));
        const std::optional<OutputFiles::FileId> id = OutputFiles::FileIdOf(out + QStringLiteral("/joined-2.webp"));
        QVERIFY(id);
        // Read as that file a moment ago; nothing is there now.
        const QString input = box.path(QStringLiteral("gone.webp"));
        const auto inputOf = [&](const QList<std::optional<OutputFiles::FileId>> &identities) {
            const OutputFolderFacts facts = OutputFiles::FindFacts(out, {input}, identities);
            return facts.earlier.size() == 1 ? facts.earlier.first().input : QStringLiteral("?");
        };
        QCOMPARE(inputOf({id}), input);
        QCOMPARE(inputOf({}), QString());
        QCOMPARE(inputOf({std::nullopt}), QString());
    }

    // A file under a result's name that is not a picture a join made is never removed or
    // replaced: where the job would write that very name, it refuses before any work.
    void filesThatAreNotPicturesStay_data()
    {
        QTest::addColumn<QString>("name");  // in the output folder
        QTest::addColumn<Planter>("what");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<JobSetup>("setup");
        QTest::addColumn<bool>("refused");
        const Planter text = Plant::bytes("notes of mine");
        const Planter webp = Plant::webp(5, 4, 3);
        const Planter folder = Plant::folder;
        const JobSetup full = twoPictures, png = pngStrips, webpSplit = webpStrips;
        QTest::newRow("a text joined-3.webp, joined.webp made") << "joined-3.webp" << text << false << full << false;
        QTest::newRow("a text joined-4.png, joined.webp made") << "joined-4.png" << text << false << full << false;
        QTest::newRow("a WebP named joined-1.png, joined.webp made") << "joined-1.png" << webp << false << full << false;
        QTest::newRow("a text joined-3.png, two PNG strips made") << "joined-3.png" << text << false << png << false;
        QTest::newRow("a text joined-2.png, two PNG strips planned") << "joined-2.png" << text << false << png << true;
        QTest::newRow("a folder joined-1.png, two PNG strips planned") << "joined-1.png" << folder << true << png << true;
        QTest::newRow("a WebP named joined-1.png, two PNG strips planned") << "joined-1.png" << webp << false << png << true;
        QTest::newRow("a text joined-2.webp, two WebP strips planned") << "joined-2.webp" << text << false << webpSplit << true;
        QTest::newRow("a text joined-1.png, two WebP strips made") << "joined-1.png" << text << false << webpSplit << false;
    }
    void filesThatAreNotPicturesStay()
    {
        QFETCH(QString, name);
        QFETCH(Planter, what);
        QFETCH(bool, folder);
        QFETCH(JobSetup, setup);
        QFETCH(bool, refused);
        Job job;
        const QString path = job.outPath(name);
        what(path);
        if (QTest::currentTestFailed())
            return;
        const QByteArray bytes = readFile(path);
        setup(job);
        job.start();
        if (refused) {
            QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
            QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::InputAtRisk);
            QCOMPARE(job.outcome.message, job.outcome.problem.text);
            QVERIFY2(job.outcome.message.contains(QStringLiteral("\"%1\"").arg(path)), qPrintable(job.outcome.message));
            // Before any work.
            QCOMPARE(job.host.progress.size(), 1);
            QCOMPARE(entriesOf(job.out), QStringList{name});
        } else {
            QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
            QVERIFY2(!job.outcome.message.contains(name), qPrintable(job.outcome.message));
            QVERIFY(entriesOf(job.out).contains(name));
        }
        QCOMPARE(QFileInfo(path).isDir(), folder);
        QCOMPARE(readFile(path), bytes);
    }

    // Temporary files left in the output folder by jobs that are gone go with the next job into
    // that folder, without a word; look-alikes and links stay.
    void leftoversOfJobsGoneRemoved()
    {
        Job job;
        const QStringList leftovers{".joined-Ab12Cd.webp", ".joined-Ab12Cd.png", ".joined-xY3zQ9.bmp",
                                    ".pngjoin-a1B2c3", ".pngbmp-Zz9Yy8"};
        for (const QString &name : leftovers)
            QVERIFY(writeFile(job.outPath(name), "left by a killed job"));
        const QStringList lookalikes{".joined-abc.webp", ".joined-Ab12Cd.txt", "joined-Ab12Cd.webp", ".pngjoin-a1B2c3d4"};
        for (const QString &name : lookalikes)
            QVERIFY(writeFile(job.outPath(name), "mine"));
        QVERIFY(writeFile(job.sandbox.path(QStringLiteral("target")), "mine"));
        QVERIFY(QFile::link(job.sandbox.path(QStringLiteral("target")), job.outPath(QStringLiteral(".joined-Qw12Er.png"))));
        job.add(QStringLiteral("a.webp"), makePicture(6, 4, 1));
        job.start();
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        QStringList expected = lookalikes + QStringList{QStringLiteral(".joined-Qw12Er.png"), QStringLiteral("joined.webp")};
        expected.sort();
        QCOMPARE(entriesOf(job.out), expected);
        QCOMPARE(readFile(job.sandbox.path(QStringLiteral("target"))), QByteArray("mine"));
    }

    // A join killed outright during its encode leaves its private files; the next join into that
    // folder refuses one of them as an input with a true reason, then removes them in silence.
    void killedDuringEncode()
    {
        Sandbox sandbox;
        const QString out = sandbox.mkdir(QStringLiteral("out"));
        QStringList inputs;
        for (int i = 0; i < 2; ++i) {
            inputs << sandbox.path(QStringLiteral("n%1.webp").arg(i));
            writeWebp(noisePicture(1200, 1200, quint32(i + 3)), inputs.last(), true);
        }
        QProcess job;
        PidCleanup cleanup;
        job.start(tessalinePath(), QStringList{QStringLiteral("join"), QStringLiteral("--output"), out} + inputs);
        QVERIFY(job.waitForStarted(10000));
        cleanup.add(job.processId());
        // Held still as soon as it runs, so the job is surely killed in the middle of its encode.
        qint64 encoder = 0;
        QVERIFY(waitUntil([&] {
            for (const QString &child : childrenOf(job.processId())) {
                if (child.section(QLatin1Char(' '), 1).startsWith(QStringLiteral("cwebp"))) {
                    encoder = child.section(QLatin1Char(' '), 0, 0).toLongLong();
                    ::kill(pid_t(encoder), SIGSTOP);
                    return true;
                }
            }
            return job.state() == QProcess::NotRunning;
        }, 60000));
        QVERIFY2(encoder > 0, job.readAllStandardError().constData());
        cleanup.add(encoder);
        ::kill(pid_t(job.processId()), SIGKILL);
        QVERIFY(job.waitForFinished(10000));
        QVERIFY(waitUntil([&] { return !processRuns(encoder); }));

        // The encoder's target, under the job's private name (the joined picture went raw
        // through the work folder).
        const QStringList left = privateNames(out);
        QCOMPARE(left.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\.joined-\\w{6}\\.webp$")).match(left.first()).hasMatch(),
                 qPrintable(left.first()));
        const QString leftover = out + QLatin1Char('/') + left.first();
        const QByteArray leftBytes = readFile(leftover);

        const RunResult refused = run(tessalinePath(), {QStringLiteral("join"), QStringLiteral("--output"), out, leftover});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains("it is a temporary file that a join ended outright left in the output folder"),
                 refused.err.constData());
        QCOMPARE(readFile(leftover), leftBytes);

        const RunResult next = run(tessalinePath(), {QStringLiteral("join"), QStringLiteral("--output"), out, inputs.at(0)});
        QVERIFY2(next.exitCode == 0 && next.err.endsWith("Done.\n"), qPrintable(describe(next)));
        QCOMPARE(entriesOf(out), QStringList{QStringLiteral("joined.webp")});
    }
};

QTEST_MAIN(TestOutputFiles)
#include "test_outputfiles.moc"

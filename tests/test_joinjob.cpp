// The join job as a whole: real tools, real files, a recording host.
#include <QDir>
#include <QMetaEnum>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QtEndian>

#include "JobFixture.h"
#include "RecordingHost.h"
#include "Planted.h"
#include "TestSupport.h"
#include "report/BuildConfig.h"
#include "join/JoinJob.h"
#include "plan/JoinPlan.h"
#include "platform/WorkFolder.h"

#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// cwebp re-encodes the joined PNG lossy at its defaults. Its colour is stored at half resolution and
// interpolated across the edges between pictures, so near an edge only the alpha is compared; away
// from one, smooth pictures stay well within the tolerance.
constexpr int LossyTolerance = 32;  // the largest error seen away from edges is 22
// A pixel counts as near a seam when it lies within EdgeMargin of either pixel beside it. For a
// seam at 24 (after a 24-wide picture), the test |along-24|<3 covers 22..26 and |along-23|<3
// covers 21..25, so columns 21 to 26 skip the colour check.
constexpr int EdgeMargin = 3;
// The grey that fills a reduced-size canvas where no picture lies. Layout checks pass it as the
// fill, so that background is compared like picture pixels.
const QColor Background(240, 240, 240);

// The do/while(false) wrapper makes the macro one statement, so it can stand unbraced under
// if/else. QVERIFY2 returns from the calling slot on failure, so it belongs only in void test
// functions.
#define COMPARE_PICTURE(actual, expected, tolerance)                                        \
    do {                                                                                   \
        const QString difference_ = firstDifference((actual), (expected), (tolerance));    \
        QVERIFY2(difference_.isEmpty(), qPrintable(difference_));                          \
    } while (false)

// A test picture whose gradients stay below 256: a wrapped channel would be a hard edge that the
// lossy encoder of the job blurs far beyond any small tolerance.
QImage picture(int width, int height, int index, bool withAlpha = false)
{
    // The index wraps modulo 8, so index 9 takes smoothSeeds[1] (4), the same as index 1. Tests
    // that need distinct pictures pass different indexes below 8.
    static const int smoothSeeds[] = {1, 4, 6, 9, 11, 5, 8, 0};
    // withAlpha is passed straight through, so a translucent picture differs from the opaque one
    // only as makePicture makes it.
    return makePicture(width, height, smoothSeeds[index % 8], withAlpha);
}

// Every picture at its place, the rest filled with fill (transparent for a full-size join).
QImage expectedLayout(const QList<QImage> &pictures, bool vertical, QColor fill = Qt::transparent)
{
    // Joined left and right, widths add and the height is the tallest; up and down it is the
    // reverse. For 24×10, 16×20 and 10×8 that gives 50×20 across and 24×38 down.
    int width = 0, height = 0;
    for (const QImage &p : pictures) {
        width = vertical ? std::max(width, p.width()) : width + p.width();
        height = vertical ? height + p.height() : std::max(height, p.height());
    }
    // ARGB32 is not premultiplied, and the default fill is transparent, so uncovered areas get
    // alpha 0. The colour check below skips them.
    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(fill);
    // Pixel by pixel: a painter would premultiply, and lose the colour of faint pixels.
    int offset = 0;
    for (const QImage &p : pictures) {
        // Each source is converted so pixel() returns unpremultiplied ARGB whatever format the
        // input had, and setPixel copies it unchanged.
        const QImage source = p.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                canvas.setPixel(vertical ? x : x + offset, vertical ? y + offset : y, source.pixel(x, y));
        // The offset advances by the picture's extent along the join, so the next picture starts
        // right after this one with no gap or overlap.
        offset += vertical ? p.height() : p.width();
    }
    return canvas;
}

// Empty when actual shows pictures laid out as the job lays them out; otherwise names the first
// pixel that differs. Alpha is compared everywhere, colour away from the edges between pictures.
QString layoutDifference(const QImage &actual, const QList<QImage> &pictures, bool vertical,
                         QColor fill = Qt::transparent, int tolerance = LossyTolerance)
{
    // The same expected canvas as COMPARE_PICTURE would use. Only the choice of which pixels have
    // their colour checked differs.
    const QImage expected = expectedLayout(pictures, vertical, fill);
    // Distance to the nearest edge between pictures, along the joining direction.
    QList<int> edges;
    // The edges are cumulative ends along the join. Widths 24, 16 and 10 give {24, 40, 50}; the
    // last entry is the canvas end and keeps the outer border out of the colour check too.
    int offset = 0;
    for (const QImage &p : pictures) {
        offset += vertical ? p.height() : p.width();
        edges << offset;
    }
    // Also true across the join, near the far side of a shorter picture. For a 24×10 picture
    // beside a taller one, rows 7 to 12 are skipped, where picture and fill meet.
    auto nearEdge = [&](int along, int across, int pictureIndex) {
        for (int e : edges)
            if (std::abs(along - e) < EdgeMargin || std::abs(along - (e - 1)) < EdgeMargin)
                return true;
        // The end of a shorter picture, where the fill begins.
        const QImage &p = pictures.at(pictureIndex);
        // The extent is measured across the join: a picture's height when joining left and right,
        // its width when joining up and down.
        const int extent = vertical ? p.width() : p.height();
        return std::abs(across - extent) < EdgeMargin || std::abs(across - (extent - 1)) < EdgeMargin;
    };
    // The lambda is evaluated per pixel. It returns true only where the expected pixel is covered
    // (alpha non-zero) and lies away from every seam and every picture's far side.
    return firstDifference(actual, expected, tolerance, [&](int x, int y) {
        const int along = vertical ? y : x, across = vertical ? x : y;
        // This finds the picture that owns a coordinate. With edges {24, 40, 50}, along 30 passes
        // 24 and stops at 40, giving index 1. The index+1 bound stops at the last picture, so a
        // value on the canvas end never runs past the list.
        int index = 0;
        while (index + 1 < edges.size() && along >= edges.at(index))
            ++index;
        // When the fill is opaque, as with Background, the uncovered area has alpha 255 and its
        // colour is checked too; a transparent fill is checked for alpha only.
        return qAlpha(expected.pixel(x, y)) != 0 && !nearEdge(along, across, index);
    });
}

// The arguments after actual are forwarded whole, so the fill and tolerance defaults of
// layoutDifference apply when a test omits them.
#define COMPARE_LAYOUT(actual, ...)                                                        \
    do {                                                                                   \
        const QString difference_ = layoutDifference((actual), __VA_ARGS__);               \
        QVERIFY2(difference_.isEmpty(), qPrintable(difference_));                          \
    } while (false)


}  // namespace

// Runs the job and checks what every job must leave: no tool in the work folder, the pointer and
// the progress bar back at rest, and the outcome told once with the program's title.
#define RUN_JOB(job)                                                                                   \
    do {                                                                                               \
        (job).start();                                                                                 \
        QVERIFY2((job).toolsLeft().isEmpty(),                                                          \
                 qPrintable(QStringLiteral("left in the work folder: ") + (job).toolsLeft().join(", "))); \
        QCOMPARE((job).host.pointer(), Pointer::Default);                                              \
        QVERIFY(!(job).host.progress.isEmpty());                                                       \
        QCOMPARE((job).host.progress.last().value, 0.0);                                               \
        QCOMPARE((job).host.progress.last().text, QStringLiteral("Progress Bar"));                    \
        QCOMPARE((job).host.resets, 1);                                                                \
        QCOMPARE((job).messages().size(), 1);                                                          \
        QCOMPARE((job).messages().last(), (job).outcome.message);                                      \
        QCOMPARE((job).host.scripted.shown.last().title, QStringLiteral("Tessaline"));                 \
    } while (false)

// QTest runs each private slot as a test. A slot with a matching _data slot runs once per row it
// adds, and QFETCH reads that row's columns.
class TestJoinJob : public QObject
{
    Q_OBJECT
private slots:
    // What a problem's kind means at the job's edge, from the one table: whether a result was
    // made, and the command line's exit status. Every kind has its row.
    void kindMeanings_data()
    {
        using K = JobProblem::Kind;
        using S = JobOutcome::Status;
        // The enum types must be known to the meta-type system for these columns; QFETCH reads
        // them back by the same types.
        QTest::addColumn<JobProblem::Kind>("kind");
        QTest::addColumn<JobOutcome::Status>("status");
        QTest::addColumn<int>("exitStatus");
        // Each row pairs a problem kind with its outcome status and exit status. Here None alone
        // is Made with 0, the checks before the job are Refused with 2, and every failure during
        // it is NotMade with 1.
        const QList<std::tuple<K, S, int>> rows{
            {K::None, S::Made, 0},
            {K::AlreadyRunning, S::Refused, 2},
            {K::NoFiles, S::Refused, 2},
            {K::NoOutputFolder, S::Refused, 2},
            {K::Broken, S::Refused, 2},
            {K::Stopped, S::NotMade, 1},
            {K::WorkFolder, S::NotMade, 1},
            {K::WorkFolderFull, S::NotMade, 1},
            {K::OutputFolder, S::NotMade, 1},
            {K::InputAtRisk, S::NotMade, 1},
            {K::TooLarge, S::NotMade, 1},
            {K::TooLargeForWebp, S::NotMade, 1},
            {K::NothingJoined, S::NotMade, 1},
            {K::ToolFailed, S::NotMade, 1},
            {K::NotPutInPlace, S::NotMade, 1},
            {K::Unexpected, S::NotMade, 1},
        };
        // QMetaEnum::fromType needs the enum registered with Q_ENUM or Q_ENUM_NS. It supplies both
        // the key count and the row names.
        const QMetaEnum kinds = QMetaEnum::fromType<K>();
        // A kind added to the enum without a row here makes the row count differ from keyCount, so
        // this slot fails until the table is extended.
        QCOMPARE(rows.size(), kinds.keyCount());
        // Each row is named after its enum key, so a failure report names the kind and not a row
        // number.
        for (const auto &[kind, status, exitStatus] : rows)
            QTest::newRow(kinds.valueToKey(int(kind))) << kind << status << exitStatus;
    }
    // Checks the two lookup functions directly and through JobOutcome::settle, so the outcome
    // stores the status the table gives for the kind it records.
    void kindMeanings()
    {
        QFETCH(JobProblem::Kind, kind);
        QFETCH(JobOutcome::Status, status);
        QFETCH(int, exitStatus);
        QCOMPARE(StatusOf(kind), status);
        QCOMPARE(ExitStatusOf(kind), exitStatus);
        JobOutcome outcome;
        // The problem text is arbitrary; only the kind decides status.
        outcome.settle({kind, QStringLiteral("why")});
        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.problem.kind, kind);
    }

    // The rows cover both directions, an output folder typed with a trailing slash, and a
    // translucent middle picture whose alpha must come through the lossy encode.
    void fullSizeLayout_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("trailingSlash");
        QTest::addColumn<bool>("withAlpha");
        QTest::newRow("left and right") << false << false << false;
        QTest::newRow("up and down") << true << false << false;
        QTest::newRow("folder text ending in /") << false << true << false;
        QTest::newRow("translucent picture") << false << false << true;
    }
    void fullSizeLayout()
    {
        QFETCH(bool, vertical);
        QFETCH(bool, trailingSlash);
        QFETCH(bool, withAlpha);
        Job job;
        // Three sizes that differ on both sides, so each direction leaves fill beside or below the
        // smaller pictures.
        const QList<QImage> pictures{picture(24, 10, 1), picture(16, 20, 2, withAlpha), picture(10, 8, 3)};
        job.add(QStringLiteral("a.webp"), pictures[0]);
        job.add(QStringLiteral("b.webp"), pictures[1]);
        job.add(QStringLiteral("c.webp"), pictures[2]);
        job.settings.vertical = vertical;
        // With the slash appended, the result must still be one joined.webp inside the folder and
        // not a file at a doubled-slash name.
        if (trailingSlash)
            job.settings.outputFolder += QLatin1Char('/');
        RUN_JOB(job);
        // An exact "Done." means no input was left out; a left-out input adds lines after it, as
        // the later tests show.
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        QVERIFY(job.errorReports().isEmpty());
        COMPARE_LAYOUT(job.result(), pictures, vertical);
        // Only joined.webp remains, so a successful full-size job leaves no joined.png or other
        // intermediate in the output folder.
        QCOMPARE(entriesOf(job.out), QStringList{QStringLiteral("joined.webp")});
        // A result file like any other the user makes, not a private temporary one.
        QCOMPARE(QFile::permissions(job.outPath(QStringLiteral("joined.webp"))),
                 QFile::permissions(job.in + QStringLiteral("/a.webp")));
    }

    // The command line passes paths as typed: relative to the current folder.
    void relativePaths_data()
    {
        // Run for both size modes, because each resolves the listed paths on its own way through
        // the job.
        QTest::addColumn<bool>("reduced");
        QTest::newRow("full size") << false;
        QTest::newRow("reduced size") << true;
    }
    void relativePaths()
    {
        QFETCH(bool, reduced);
        Job job;
        // Two small pictures of different heights, so the shorter one leaves fill under it.
        const QList<QImage> pictures{picture(12, 10, 1), picture(14, 12, 2)};
        job.add(QStringLiteral("a.webp"), pictures[0]);
        job.add(QStringLiteral("b.webp"), pictures[1]);
        // The current folder is process-wide. The guard puts it back even when a later QVERIFY or
        // QCOMPARE returns from the slot early.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(job.sandbox.root()));
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
        // One path is bare and one starts with "./", both relative to the sandbox root that is now
        // current.
        job.settings.rows = QStringList{QStringLiteral("in/a.webp"), QStringLiteral("./in/b.webp")};
        job.settings.outputFolder = QStringLiteral("out");
        if (reduced)
            job.settings.sizeMode = SizeMode::Reduced;
        RUN_JOB(job);
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        // A reduced-size join fills uncovered areas with Background, while a full-size one leaves
        // them transparent.
        COMPARE_LAYOUT(job.result(), pictures, false, reduced ? Background : QColor(Qt::transparent));
    }

    void undecodableMiddleInputIsLeftOut()
    {
        Job job;
        // Two good pictures with different sizes around a broken one, so a gap left for it would
        // show as misplaced pixels.
        const QImage a = picture(16, 10, 1), c = picture(12, 18, 3);
        job.add(QStringLiteral("a.webp"), a);
        job.addBytes(QStringLiteral("b.webp"), "this is no picture");
        job.add(QStringLiteral("c.webp"), c);
        RUN_JOB(job);
        // Only a and c are expected, side by side, so the undecodable input takes no room in the
        // join.
        COMPARE_LAYOUT(job.result(), {a, c}, false);
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        // The message starts with "Done." but goes on, naming the left-out file with a reason
        // after "b.webp: ". The good inputs are not named.
        QVERIFY2(job.outcome.message.startsWith(QStringLiteral("Done.")), qPrintable(job.outcome.message));
        QVERIFY2(job.outcome.message.contains(QStringLiteral("b.webp: ")), qPrintable(job.outcome.message));
        QVERIFY(!job.outcome.message.contains(QStringLiteral("a.webp")));
        // The joiner's list and the decoded pictures go with the job.
        QCOMPARE(entriesOf(job.work()), QStringList{QStringLiteral("tessaline.lock")});
    }

    // Neither input decodes: one holds text and one is empty.
    void noDecodableInput()
    {
        Job job;
        job.addBytes(QStringLiteral("a.webp"), "no picture");
        job.addBytes(QStringLiteral("b.webp"), QByteArray());
        RUN_JOB(job);
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        // With nothing decoded the job ends as NothingJoined and still names each input with its
        // reason.
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::NothingJoined);
        QVERIFY(job.outcome.message.contains(QStringLiteral("a.webp: ")));
        QVERIFY(job.outcome.message.contains(QStringLiteral("b.webp: ")));
        // The joiner's list is never left in the work folder, and the output folder stays empty.
        QVERIFY(!QFileInfo::exists(job.work() + QStringLiteral("/filelist.txt")));
        QCOMPARE(entriesOf(job.out), QStringList());
    }

    // A joined.png of the user's is never encoded nor touched; joined.webp is replaced only by a
    // good job.
    void earlierResults_data()
    {
        // The rows cross a good or failed job with earlier results that are plain files or links
        // to the user's files.
        QTest::addColumn<bool>("goodJob");
        QTest::addColumn<bool>("asLinks");
        QTest::newRow("good job") << true << false;
        QTest::newRow("failed job") << false << false;
        QTest::newRow("good job, results are links") << true << true;
        QTest::newRow("failed job, results are links") << false << true;
    }
    void earlierResults()
    {
        QFETCH(bool, goodJob);
        QFETCH(bool, asLinks);
        Job job;
        // As links, the earlier results point at files of the user's that must stay as they are.
        const QString png = asLinks ? job.sandbox.path(QStringLiteral("mine.png")) : job.outPath(QStringLiteral("joined.png"));
        const QString webp = asLinks ? job.sandbox.path(QStringLiteral("mine.webp")) : job.outPath(QStringLiteral("joined.webp"));
        QVERIFY(picture(5, 5, 9).save(png, "PNG"));
        writeWebp(picture(7, 3, 8), webp);
        // Bytes are taken before the job. Reads through a link read its target, so the same
        // comparisons work for both kinds of row.
        const QByteArray earlierPng = readFile(png), earlier = readFile(webp);
        if (asLinks) {
            QVERIFY(QFile::link(png, job.outPath(QStringLiteral("joined.png"))));
            QVERIFY(QFile::link(webp, job.outPath(QStringLiteral("joined.webp"))));
        }
        const QImage input = picture(12, 8, 4);
        if (goodJob)
            job.add(QStringLiteral("a.webp"), input);
        else
            job.addBytes(QStringLiteral("a.webp"), "broken");
        RUN_JOB(job);
        // Both names remain in every row: a good job replaces joined.webp, and neither outcome
        // removes joined.png.
        QCOMPARE(entriesOf(job.out), (QStringList{QStringLiteral("joined.png"), QStringLiteral("joined.webp")}));
        // joined.png is unchanged even after a good job, so the job neither re-encodes a
        // joined.png it did not make nor writes over it.
        QCOMPARE(readFile(job.outPath(QStringLiteral("joined.png"))), earlierPng);
        if (goodJob) {
            QCOMPARE(job.outcome.message, QStringLiteral("Done."));
            COMPARE_LAYOUT(job.result(), {input}, false);
            // A good job puts a new regular file at joined.webp instead of writing through the
            // link, so the link is gone and its target untouched.
            QVERIFY(!QFileInfo(job.outPath(QStringLiteral("joined.webp"))).isSymLink());
        } else {
            // A broken only input gives NothingJoined, and the earlier joined.webp keeps its
            // bytes.
            QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::NothingJoined);
            QCOMPARE(readFile(job.outPath(QStringLiteral("joined.webp"))), earlier);
        }
        // In both link rows the targets outside the output folder must still hold their original
        // bytes.
        if (asLinks) {
            QCOMPARE(readFile(webp), earlier);
            QCOMPARE(readFile(png), earlierPng);
        }
    }

    // Checks before the job: a message with the program's title, and nothing touched.
    void refusedBeforeTheJob_data()
    {
        QTest::addColumn<bool>("withRow");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        const QString noFolder = QStringLiteral("Folder does not exist. Please select another folder.");
        // The first row clears the list, and the rest give an output folder that is a file, does
        // not exist, or is not given at all.
        QTest::newRow("empty list") << false << "out" << "No files added.";
        QTest::newRow("folder is a file") << true << "in/a.webp" << noFolder;
        QTest::newRow("missing folder") << true << "missing" << noFolder;
        QTest::newRow("no folder given") << true << "" << noFolder;
    }
    void refusedBeforeTheJob()
    {
        QFETCH(bool, withRow);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        Job job;
        // One good input, so only the output folder (or the emptied list) can cause the refusal.
        const QString input = job.add(QStringLiteral("a.webp"), makePicture(4, 4));
        if (!withRow)
            job.settings.rows.clear();
        // An empty column becomes a null QString and not a sandbox path, so "no folder given"
        // really gives none.
        job.settings.outputFolder = folder.isEmpty() ? QString() : job.sandbox.path(folder);
        const QByteArray inputBytes = readFile(input);
        // The job is started without RUN_JOB, because a refusal shows no progress at all, while
        // RUN_JOB requires a last progress entry at rest.
        job.start();
        QCOMPARE(job.outcome.status, JobOutcome::Status::Refused);
        QCOMPARE(job.host.scripted.shown.size(), 1);
        // A folder that was looked for is named on a second line.
        QCOMPARE(job.messages(), QStringList{message.contains(QLatin1String("Folder")) && !folder.isEmpty()
                                                 ? message + QStringLiteral("\r\n") + job.settings.outputFolder
                                                 : message});
        QCOMPARE(job.host.scripted.shown.first().title, QStringLiteral("Tessaline"));
        // No progress, no pointer change, no work folder under tempBase and no output: the refusal
        // comes before anything is touched.
        QVERIFY(job.host.progress.isEmpty());
        QVERIFY(job.host.pointerChanges.isEmpty());
        QCOMPARE(entriesOf(job.sandbox.tempBase()), QStringList());
        QCOMPARE(entriesOf(job.out), QStringList());
        QCOMPARE(readFile(input), inputBytes);
    }

    // Same names without their folder or extension still give two pictures.
    void sameNamesKeptApart_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The bare names collide in every row: the same file name in two folders, the same base
        // with two extensions, and a first name already in the form "x (2)".
        QTest::newRow("two folders") << "a/x.webp" << "b/x.webp";
        QTest::newRow("two extensions") << "x.webp" << "x.pic";
        QTest::newRow("taken by a later name") << "x (2).webp" << "x.webp";
    }
    void sameNamesKeptApart()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        Job job;
        const QList<QImage> pictures{picture(12, 12, 1), picture(12, 12, 5), picture(12, 12, 7)};
        job.add(first, pictures[0]);
        job.add(second, pictures[1]);
        // A third input under c/ shares the second's name again, so three pictures must come out
        // from names that collide twice.
        job.add(QStringLiteral("c/") + second, pictures[2]);
        RUN_JOB(job);
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        // All three must appear in listed order, none replacing another.
        COMPARE_LAYOUT(job.result(), pictures, false);
    }

    void progressPointerAndSecondJob()
    {
        Job job;
        QStringList names;
        // Four inputs make each one a quarter of the progress.
        for (int i = 0; i < 4; ++i) {
            names << QStringLiteral("p%1.webp").arg(i);
            job.add(names.last(), picture(3, 3, i));
        }
        // A second job started while the first runs is refused and leaves the first alone.
        std::optional<JobOutcome> second;
        std::unique_ptr<JoinJob> secondJob;
        // onYield runs whenever the host yields during the first job. The null check makes the
        // second job start only on the first yield, while the pointer is already the hourglass.
        job.host.onYield = [&] {
            if (!secondJob) {
                QCOMPARE(job.host.pointer(), Pointer::Hourglass);
                // The second job shares the host and settings, so its refusal message lands in the
                // same message list as the first job's result.
                secondJob = std::make_unique<JoinJob>(job.host, job.settings);
                // Both captures are by reference, and second and this outlive the connection,
                // which is used only while job.start() runs below.
                connect(secondJob.get(), &JoinJob::finished, this, [&](const JobOutcome &outcome) { second = outcome; });
                secondJob->start();
            }
        };
        job.start();
        // The second outcome already exists when start() returns, so the refusal was reported
        // during the first job's run.
        QVERIFY(second.has_value());
        QCOMPARE(second->status, JobOutcome::Status::Refused);
        const QStringList messages = job.messages();
        // Exactly two messages: the refusal mentioning "already running" first, then the first
        // job's own "Done.", so the refusal did not end it.
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages.first().contains(QStringLiteral("already running")), qPrintable(messages.first()));
        QCOMPARE(messages.last(), QStringLiteral("Done."));
        QVERIFY(job.toolsLeft().isEmpty());

        // Only "Processing: " entries are checked. Entry n must name the nth input, since
        // values.size()-1 is its index right after appending, and show the hourglass.
        QList<double> values;
        for (const RecordingHost::Progress &p : job.host.progress) {
            if (!p.text.startsWith(QStringLiteral("Processing: ")))
                continue;
            values << p.value;
            QCOMPARE(p.text, QStringLiteral("Processing: ") + names.at(values.size() - 1));
            QCOMPARE(p.pointer, Pointer::Hourglass);
        }
        // Four inputs give 25, 50, 75 and 100: each step is its count over four, in percent.
        QCOMPARE(values, (QList<double>{25, 50, 75, 100}));
        QCOMPARE(job.host.progress.last().value, 0.0);
        QCOMPARE(job.host.progress.last().text, QStringLiteral("Progress Bar"));
        // The pointer changes to the hourglass first and back to the default once, at the end, so
        // the refused second job did not reset it midway.
        QCOMPARE(job.host.pointerChanges.first(), Pointer::Hourglass);
        QCOMPARE(job.host.pointerChanges.last(), Pointer::Default);
        QCOMPARE(job.host.pointerChanges.count(Pointer::Default), 1);
        QCOMPARE(job.host.pointer(), Pointer::Default);
    }

    // WebP stores at most 16383 a side: the joined PNG is kept for the user instead.
    void tooLargeForWebp_data()
    {
        QTest::addColumn<QSize>("piece");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QSize>("joined");
        // Two 8192-wide pieces side by side make 16384, one over the limit.
        QTest::newRow("one pixel too wide") << QSize(8192, 1) << 2 << false << QSize(16384, 1);
        // Longer than the million pixels libpng (and so Qt) reads by default.
        QTest::newRow("over a million high") << QSize(1, 16383) << 62 << true << QSize(1, 62 * 16383);
    }
    void tooLargeForWebp()
    {
        QFETCH(QSize, piece);
        QFETCH(int, count);
        QFETCH(bool, vertical);
        QFETCH(QSize, joined);
        Job job;
        job.settings.vertical = vertical;
        writeWebp(picture(7, 3, 8), job.outPath(QStringLiteral("joined.webp")));
        const QByteArray earlier = readFile(job.outPath(QStringLiteral("joined.webp")));
        // a and b share the piece size, so every row adds the same extent.
        const QImage a = picture(piece.width(), piece.height(), 1), b = picture(piece.width(), piece.height(), 2);
        job.add(QStringLiteral("a.webp"), a);
        job.add(QStringLiteral("b.webp"), b);
        // Rows are padded by repeating the last listed path. Two rows stay as a, b; sixty-two give
        // a and then b sixty-one times.
        while (job.settings.rows.size() < count)
            job.settings.rows << job.settings.rows.last();
        RUN_JOB(job);
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        const QString png = job.outPath(QStringLiteral("joined.png"));
        // The message must quote the joined size, "16384 × 1" for the first row, and the path of
        // the PNG kept instead.
        const QString sizeText = QStringLiteral("%1 × %2 pixels and WebP allows at most 16383")
                                     .arg(joined.width()).arg(joined.height());
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::TooLargeForWebp);
        QVERIFY2(job.outcome.message.contains(sizeText), qPrintable(job.outcome.message));
        QVERIFY2(job.outcome.message.contains(png), qPrintable(job.outcome.message));
        // The two-piece PNG is readable and lossless, so it is compared with tolerance 0 against
        // the exact layout.
        if (count == 2) {
            COMPARE_PICTURE(QImage(png), expectedLayout({a, b}, vertical), 0);
        } else {
            // Qt cannot read this one: its header says the size.
            const QByteArray head = readFile(png).left(24);
            QCOMPARE(qFromBigEndian<quint32>(head.constData() + 16), quint32(joined.width()));
            QCOMPARE(qFromBigEndian<quint32>(head.constData() + 20), quint32(joined.height()));
        }
        // The WebP that was there before is untouched, and the kept PNG is the only new entry.
        QCOMPARE(readFile(job.outPath(QStringLiteral("joined.webp"))), earlier);
        QCOMPARE(entriesOf(job.out), (QStringList{QStringLiteral("joined.png"), QStringLiteral("joined.webp")}));
    }

    void largestSides_data()
    {
        QTest::addColumn<QSize>("size");
        // Exactly 16383 on either side is the largest WebP allows, so these must still join.
        QTest::newRow("16383 wide") << QSize(16383, 1);
        QTest::newRow("16383 high") << QSize(1, 16383);
    }
    void largestSides()
    {
        QFETCH(QSize, size);
        Job job;
        const QImage input = picture(size.width(), size.height(), 6);
        job.add(QStringLiteral("a.webp"), input);
        RUN_JOB(job);
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        COMPARE_LAYOUT(job.result(), {input}, false);
    }

    // Pictures larger together than the job takes on are refused before anything is decoded.
    void hugeClaimRefusedUpFront()
    {
        Job job;
        // A tiny file that claims 16383 × 16383. The size check confirms the claim comes from the
        // header and not from real pixel data.
        const QByteArray huge = solidWebp(16383, 16383);
        QVERIFY(huge.size() < 64);
        // Three claims side by side give 3 × 16383 = 49149 wide, which the message must quote with
        // the height.
        for (const char *name : {"a.webp", "b.webp", "c.webp"})
            job.addBytes(QLatin1String(name), huge);
        RUN_JOB(job);
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::TooLarge);
        QVERIFY2(job.outcome.message.contains(QStringLiteral("49149 × 16383")), qPrintable(job.outcome.message));
        QCOMPARE(entriesOf(job.out), QStringList());
        // Nothing was decoded.
        QVERIFY(!QFileInfo::exists(job.work() + QStringLiteral("/a.png")));
        // The one progress entry is the final reset RUN_JOB demands, so no input reached a
        // "Processing" step.
        QCOMPARE(job.host.progress.size(), 1);
    }

    // Each bad input is left out and named with a reason; the good ones around it still join.
    void badInputs_data()
    {
        // Each Planter creates a kind of bad file at a given path.
        QTest::addColumn<Planter>("plant");
        QTest::addColumn<QString>("listed");  // empty: the planted file
        QTest::addColumn<QString>("shownName");
        // These rows list the planted path itself and expect it shown by its file name, bad.webp.
        const QList<std::pair<const char *, Planter>> planted{
            {"empty", Plant::empty}, {"truncated", Plant::truncated}, {"random bytes", Plant::randomBytes},
            {"PNG renamed", Plant::png(5, 5)}, {"animated", Plant::animated}, {"FIFO", Plant::fifo},
            {"folder", Plant::folder}, {"missing", Plant::nothing}, {"link to /dev/zero", Plant::linkToDevZero}};
        for (const auto &[name, plant] : planted)
            QTest::newRow(name) << plant << QString() << "bad.webp";
        // The device row plants nothing at bad.webp and lists /dev/null instead, shown by its file
        // name, null.
        QTest::newRow("device") << Planter(Plant::nothing) << "/dev/null" << "null";
    }
    void badInputs()
    {
        QFETCH(Planter, plant);
        QFETCH(QString, listed);
        QFETCH(QString, shownName);
        Job job;
        const QImage first = picture(14, 10, 1), last = picture(10, 16, 2);
        job.add(QStringLiteral("first.webp"), first);
        const QString bad = job.in + QStringLiteral("/bad.webp");
        // A planter that cannot make its file fails the test. The check after it stops the slot
        // there instead of joining with a wrong input.
        plant(bad);
        if (QTest::currentTestFailed())
            return;
        // The bad entry goes between the two good ones: add() appends rows, so its position is
        // first, bad, last.
        job.settings.rows << (listed.isEmpty() ? bad : listed);
        job.add(QStringLiteral("last.webp"), last);
        RUN_JOB(job);
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        COMPARE_LAYOUT(job.result(), {first, last}, false);
        const QString &message = job.outcome.message;
        // The message must begin with "Done." and the heading for one left-out file, separated by
        // CRLF.
        QVERIFY2(message.startsWith(QStringLiteral("Done.\r\n\r\nThis file was left out:\r\n")), qPrintable(message));
        // A line starting with the shown name, then ": " and at least one word character, so each
        // left-out file carries a reason.
        QVERIFY2(message.contains(QRegularExpression(QStringLiteral("\n") + QRegularExpression::escape(shownName)
                                                     + QStringLiteral(": \\w+"))),
                 qPrintable(message));
        QVERIFY(!message.contains(QStringLiteral("first.webp")));
        QVERIFY(!message.contains(QStringLiteral("last.webp")));
    }

    // Files planted at the work folder's names are never run or written through.
    void plantedWorkFiles_data()
    {
        // Each row plants a file or link under a name the work folder uses, and expects it never
        // to be run or written through.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asLink");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<bool>("inOutput");  // planted in the output folder, not the work folder
        // Every name gets a row as a plain file and as a link, both full size.
        for (const char *name : {"dwebp.exe", "cwebp32.exe", "cwebp64.exe", "pngjoin.exe", "nconvert.exe",
                                 "webp.bat", "temp_file.tmp", "filelist.txt", "a.png", "tessaline.lock"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 file").arg(QLatin1String(name)))) << name << false << false << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 link").arg(QLatin1String(name)))) << name << true << false << false;
        }
        // The bitmaps of a reduced-size join: the converter's, the scaled one, the canvas.
        for (const char *name : {"a.bmp", "001.bmp"}) {
            // The bitmap names are tried only in the reduced-size branch, which is where they
            // occur.
            QTest::newRow(qPrintable(QStringLiteral("%1 file, reduced").arg(QLatin1String(name)))) << name << false << true << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 link, reduced").arg(QLatin1String(name)))) << name << true << true << false;
        }
        // A link at the output folder's joined.bmp, which a reduced-size join must not write
        // through either.
        QTest::newRow("joined.bmp link in the output folder, reduced") << "joined.bmp" << true << true << true;
    }
    void plantedWorkFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, asLink);
        QFETCH(bool, reduced);
        QFETCH(bool, inOutput);
        Job job;
        // The work folder is prepared before the job so files can be planted in it at the path the
        // job will use.
        const WorkFolder::Prepared prepared = WorkFolder::PrepareIn(job.sandbox.tempBase());
        QVERIFY2(prepared.ok(), qPrintable(prepared.error));
        const QString mark = job.sandbox.path(QStringLiteral("ran"));
        // A shell script that creates the mark file if it is ever run. The mark's path is in local
        // 8-bit encoding and single-quoted.
        const QByteArray script = "#!/bin/sh\ntouch '" + QFile::encodeName(mark) + "'\n";
        // The planted path is in the output folder for the last row and in the work folder for all
        // the others.
        const QString planted = (inOutput ? job.out : prepared.path) + QLatin1Char('/') + name;
        const QString target = job.sandbox.path(QStringLiteral("target"));
        // For a link row the script goes into the target and the planted name becomes a link to
        // it; otherwise the script is the planted file.
        QVERIFY(writeFile(asLink ? target : planted, script));
        // Owner-executable, so a job that executed what it found would really run it and create
        // the mark.
        QVERIFY(QFile::setPermissions(asLink ? target : planted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (asLink)
            QVERIFY(QFile::link(target, planted));

        const QList<QImage> pictures{picture(12, 14, 1), picture(18, 10, 2)};
        job.add(QStringLiteral("a.webp"), pictures[0]);
        job.add(QStringLiteral("b.webp"), pictures[1]);
        if (reduced)
            job.settings.sizeMode = SizeMode::Reduced;
        RUN_JOB(job);
        // The mark's absence shows no planted script ran, whether found as a file or followed
        // through a link.
        QVERIFY2(!QFileInfo::exists(mark), "a planted file was run");
        // A linked lock is the one case that ends the job: NotMade, the message names the planted
        // link, and its target keeps the script.
        if (asLink && name == QLatin1String("tessaline.lock")) {
            // A lock that is not ours cannot keep two jobs apart: refused, and said so.
            QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
            QVERIFY2(job.outcome.message.contains(planted), qPrintable(job.outcome.message));
            QCOMPARE(readFile(target), script);
            return;
        }
        // Every other planted name is overcome: the join completes with the usual layout and no
        // error report.
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        if (reduced)
            COMPARE_LAYOUT(job.result(), pictures, false, Background);
        else
            COMPARE_LAYOUT(job.result(), pictures, false);
        // The link target still holds the script, so nothing was written through the planted link.
        if (asLink)
            QCOMPARE(readFile(target), script);
        QVERIFY(job.errorReports().isEmpty());
    }

    void outputFolderNotWritable()
    {
        Job job;
        job.add(QStringLiteral("a.webp"), makePicture(4, 4));
        // The optional holds a read-only mount only when running as root; it is empty otherwise.
        std::optional<SmallDisk> readOnly;
        // Root ignores mode bits, so the folder is made unwritable with a read-only mount instead.
        if (::geteuid() == 0) {
            // Modes do not stop root; a read-only file system does.
            readOnly.emplace(job.out, QStringLiteral("ro,size=64k"));
            // The test is skipped if the mount is not possible, since modes alone would not stop
            // root.
            if (!readOnly->mounted())
                QSKIP("running as root and cannot mount a read-only file system: modes would not stop a write");
        } else {
            // Read and search for everyone, but no write, so files can be listed yet not created.
            QVERIFY(QFile::setPermissions(job.out, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                       | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        }
        // Owner write is given back before the sandbox is cleaned up. The mount case needs nothing
        // here, since it is unmounted as readOnly goes out of scope.
        const auto restore = qScopeGuard([&] {
            if (::geteuid() != 0)
                QFile::setPermissions(job.out, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        RUN_JOB(job);
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        // An unwritable output folder is reported as OutputFolder, naming the folder, with nothing
        // written there.
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::OutputFolder);
        QVERIFY2(job.outcome.message.contains(job.out), qPrintable(job.outcome.message));
        QCOMPARE(entriesOf(job.out), QStringList());
        // Refused before the work began.
        QVERIFY(!QFileInfo::exists(job.work() + QStringLiteral("/a.png")));
    }

    void outputFolderIsInputFolder()
    {
        Job job;
        const QList<QImage> pictures{picture(10, 10, 1), picture(10, 16, 2)};
        const QString a = job.add(QStringLiteral("a.webp"), pictures[0]);
        const QString b = job.add(QStringLiteral("b.webp"), pictures[1]);
        const QByteArray aBytes = readFile(a), bBytes = readFile(b);
        // Output goes into the folder that holds the inputs.
        job.settings.outputFolder = job.in;
        RUN_JOB(job);
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        // The inputs keep their bytes, and the only addition is joined.webp beside them.
        QCOMPARE(readFile(a), aBytes);
        QCOMPARE(readFile(b), bBytes);
        QCOMPARE(entriesOf(job.in), (QStringList{QStringLiteral("a.webp"), QStringLiteral("b.webp"),
                                               QStringLiteral("joined.webp")}));
        // The result is decoded from the input folder, where it was written.
        COMPARE_LAYOUT(decodeWebp(job.in + QStringLiteral("/joined.webp")), pictures, false);
    }

    // The reduced-size branch at 100 %: the full-size layout on a grey background.
    void reducedLayout_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("percent");
        QTest::newRow("left and right") << false << 100;
        QTest::newRow("up and down") << true << 100;
        QTest::newRow("left and right, 50 %") << false << 50;
    }
    void reducedLayout()
    {
        QFETCH(bool, vertical);
        QFETCH(int, percent);
        Job job;
        // A wide, short picture and a narrow, tall one, so either direction leaves grey beside the
        // smaller.
        QList<QImage> pictures{picture(100, 50, 1), picture(80, 120, 2)};
        job.add(QStringLiteral("a.webp"), pictures[0]);
        job.add(QStringLiteral("b.webp"), pictures[1]);
        job.settings.vertical = vertical;
        job.settings.sizeMode = SizeMode::Reduced;
        job.settings.percentage = percent;
        RUN_JOB(job);
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        QVERIFY(job.errorReports().isEmpty());
        const QImage result = job.result();
        if (percent == 100) {
            // At 100 % the size equals the full-size join: 100+80 by 120 across, 100 by 50+120
            // down.
            QCOMPARE(result.size(), vertical ? QSize(100, 170) : QSize(180, 120));
            COMPARE_LAYOUT(result, pictures, vertical, Background);
            // Flat, so the encoder keeps it nearly exact: the grey itself, not just something light.
            const QRect uncovered = vertical ? QRect(88, 60, 12, 100) : QRect(10, 60, 80, 50);
            QImage grey(uncovered.size(), QImage::Format_ARGB32);
            grey.fill(Background);
            // Tolerance 6 instead of LossyTolerance, because a flat area survives the lossy encode
            // nearly unchanged.
            COMPARE_PICTURE(result.copy(uncovered), grey, 6);
        } else {
            // The scaling filter is ours to choose: only the geometry and the background are fixed.
            QCOMPARE(result.size(), QSize(90, 60));
            // The first picture shrinks to 50 × 25, so the block from y 30 and x 0..47 below it
            // lies in the background.
            QImage below(48, 30, QImage::Format_ARGB32);
            below.fill(Background);
            // Checked as a one-picture layout of opaque grey, so the edge margins keep the scaled
            // picture's border out of the comparison.
            COMPARE_LAYOUT(result.copy(0, 30, 48, 30), {below}, false);
        }
        QCOMPARE(entriesOf(job.out), QStringList{QStringLiteral("joined.webp")});
    }

    // A work folder with no room: the job says so instead of blaming the inputs, and the earlier
    // result stays.
    void fullWorkFolder_data()
    {
        // Both size modes must stop the same way when the work folder has no room.
        QTest::addColumn<bool>("reduced");
        QTest::newRow("full size") << false;
        QTest::newRow("reduced size") << true;
    }
    void fullWorkFolder()
    {
        QFETCH(bool, reduced);
        Job job;
        // A 64 KiB mount at the temporary base gives the work folder no room. It is unmounted when
        // disk goes out of scope.
        const SmallDisk disk(job.sandbox.tempBase(), QStringLiteral("size=64k"));
        if (!disk.mounted())
            QSKIP("cannot mount a small tmpfs here (not permitted): no full disk to try");
        job.add(QStringLiteral("a.webp"), picture(8, 6, 1));
        job.add(QStringLiteral("b.webp"), picture(6, 8, 2));
        if (reduced)
            job.settings.sizeMode = SizeMode::Reduced;
        // An earlier joined.webp must survive a job that cannot start its work.
        writeWebp(picture(7, 3, 8), job.outPath(QStringLiteral("joined.webp")));
        const QByteArray earlier = readFile(job.outPath(QStringLiteral("joined.webp")));
        RUN_JOB(job);
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        // Refused before any tool is written: said once, without an error report.
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::WorkFolderFull);
        // The message is the problem text exactly, with no error report or left-out list added.
        QCOMPARE(job.outcome.message, job.outcome.problem.text);
        QVERIFY2(job.outcome.message.contains(job.work()), qPrintable(job.outcome.message));
        QCOMPARE(job.errorReports(), QStringList());
        // No tools are left behind, since the job stopped before writing any.
        QCOMPARE(job.toolsLeft(), QStringList());
        QCOMPARE(readFile(job.outPath(QStringLiteral("joined.webp"))), earlier);
        QCOMPARE(entriesOf(job.out), QStringList{QStringLiteral("joined.webp")});
    }

    // Left and right, a strip is cut before it reaches 16384 pixels: no picture lost or drawn twice.
    void reducedStrips_data()
    {
        QTest::addColumn<QList<int>>("widths");
        // An empty stripOf means one strip, saved as joined.webp; otherwise each entry gives the
        // 1-based strip of that picture.
        QTest::addColumn<QList<int>>("stripOf");  // per picture; empty: one joined.webp
        QTest::addColumn<QString>("folder");      // the output folder's name
        // 10000 + 6383 = 16383 fits on one strip.
        QTest::newRow("16383 on one strip") << QList<int>{10000, 6383} << QList<int>{} << "out";
        // 10000 + 6384 = 16384, so the second picture starts strip 2.
        QTest::newRow("16384 cut") << QList<int>{10000, 6384} << QList<int>{1, 2} << "out";
        // Any two of these make 20000, so each picture is a strip of its own.
        QTest::newRow("three strips") << QList<int>{10000, 10000, 10000} << QList<int>{1, 2, 3} << "out";
        // 8000 + 8000 = 16000 fits, but a third would make 24000, so the pictures pair up.
        QTest::newRow("two to a strip") << QList<int>{8000, 8000, 8000, 8000} << QList<int>{1, 1, 2, 2} << "out";
        // The folder name contains "%2", so paths with placeholder-like text must reach the strip
        // names unaltered.
        QTest::newRow("folder named with %2") << QList<int>{10000, 6384} << QList<int>{1, 2} << "o%2x";
    }
    void reducedStrips()
    {
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, stripOf);
        QFETCH(QString, folder);
        Job job;
        // For a non-default folder name, both the settings and the fixture's out path point at the
        // new folder.
        if (folder != QLatin1String("out"))
            job.settings.outputFolder = job.out = job.sandbox.mkdir(folder);
        QList<QImage> pictures;
        for (int i = 0; i < widths.size(); ++i) {
            // Each picture has its own height and seed, so a picture drawn twice or on the wrong
            // strip shows as a mismatch.
            pictures << picture(widths[i], 2 + i, i + 1);
            job.add(QStringLiteral("p%1.webp").arg(i), pictures.last());
        }
        job.settings.sizeMode = SizeMode::Reduced;
        RUN_JOB(job);
        QCOMPARE(job.outcome.status, JobOutcome::Status::Made);
        if (stripOf.isEmpty()) {
            QCOMPARE(job.outcome.message, QStringLiteral("Done."));
            COMPARE_LAYOUT(job.result(), pictures, false, Background);
            QCOMPARE(entriesOf(job.out), QStringList{QStringLiteral("joined.webp")});
            return;
        }
        // The last picture's strip number is the strip count, since strips are numbered in listed
        // order.
        const int strips = stripOf.last();
        QStringList names;
        // Each strip is joined-N.png, compared exactly (PNG is lossless) with only its own
        // pictures on grey. The message must name every strip.
        for (int s = 1; s <= strips; ++s) {
            QList<QImage> onStrip;
            for (int i = 0; i < pictures.size(); ++i)
                if (stripOf[i] == s)
                    onStrip << pictures[i];
            names << QStringLiteral("joined-%1.png").arg(s);
            COMPARE_PICTURE(QImage(job.outPath(names.last())), expectedLayout(onStrip, false, Background), 0);
            QVERIFY2(job.outcome.message.contains(names.last()), qPrintable(job.outcome.message));
        }
        QCOMPARE(entriesOf(job.out), names);
        // One result per strip, and the output folder holds only the strip files.
        QCOMPARE(job.outcome.results.size(), strips);
        // Nothing was written beside the output folder.
        QStringList expected{QStringLiteral("in"), QStringLiteral("out"), QStringLiteral("temp")};
        if (folder != QLatin1String("out"))
            expected << folder;
        // The sandbox root is sorted on both sides, so no file or folder was created next to the
        // output folder.
        QStringList found = entriesOf(job.sandbox.root());
        expected.sort();
        found.sort();
        QCOMPARE(found, expected);
    }

    // A strip that cannot be saved loses its pictures: they are named, the other strips stay.
    void reducedLostStrip()
    {
        Job job;
        QList<QImage> pictures;
        // Three 10000-wide pictures make three strips, since any two would exceed 16383.
        for (int i = 0; i < 3; ++i) {
            pictures << picture(10000, 2 + i, i);
            job.add(QStringLiteral("p%1.webp").arg(i), pictures.last());
        }
        job.settings.sizeMode = SizeMode::Reduced;
        // A folder where the second strip goes, made once the job has begun (one there before is
        // refused up front): the strip cannot replace that.
        job.host.onYield = [&job] { QDir().mkdir(job.outPath(QStringLiteral("joined-2.png"))); };
        // The folder is created during the job, where the second strip would be saved.
        RUN_JOB(job);
        // The hook is cleared after the run so it does not act on a later yield of this host.
        job.host.onYield = nullptr;
        const QString &message = job.outcome.message;
        // The message names the lost strip's picture, p1.webp, with the strip file, and names
        // neither p0 nor p2.
        QVERIFY2(message.contains(QStringLiteral("p1.webp: ")) && message.contains(QStringLiteral("joined-2.png")),
                 qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("p0.webp")) && !message.contains(QStringLiteral("p2.webp")),
                 qPrintable(message));
        // The other two strips are saved exactly. Each holds one picture covering its whole
        // canvas, so no fill colour enters.
        COMPARE_PICTURE(QImage(job.outPath(QStringLiteral("joined-1.png"))), expectedLayout({pictures[0]}, false), 0);
        COMPARE_PICTURE(QImage(job.outPath(QStringLiteral("joined-3.png"))), expectedLayout({pictures[2]}, false), 0);
        QCOMPARE(entriesOf(job.out), (QStringList{QStringLiteral("joined-1.png"), QStringLiteral("joined-2.png"),
                                                QStringLiteral("joined-3.png")}));
        // The folder put in the second strip's place is still a folder, not replaced.
        QVERIFY(QFileInfo(job.outPath(QStringLiteral("joined-2.png"))).isDir());
    }

    // A picture whose bitmap is larger than Qt reads by default (256 MiB) is still joined.
    void reducedLargeBitmap()
    {
        Job job;
        // 16383 × 4200 × 4 bytes is about 275 MB, over the 268,435,456 bytes of 256 MiB.
        QImage large(16383, 4200, QImage::Format_RGB32);  // 275 MB as 32-bit pixels
        large.fill(QColor(200, 40, 40));
        // Rows from 2100 on are blue, so the top half is red and the bottom blue.
        for (int y = 2100; y < 4200; ++y)
            std::fill_n(reinterpret_cast<QRgb *>(large.scanLine(y)), large.width(), qRgb(40, 40, 200));
        job.add(QStringLiteral("large.webp"), large);
        job.settings.sizeMode = SizeMode::Reduced;
        // At 10 % the size becomes 1638 × 420, since 16383 / 10 rounds down to 1638.
        job.settings.percentage = 10;
        RUN_JOB(job);
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        const QImage result = job.result();
        QCOMPARE(result.size(), QSize(1638, 420));
        // The two halves, away from the line where they meet.
        QImage red(1638, 200, QImage::Format_ARGB32), blue(red.size(), red.format());
        red.fill(QColor(200, 40, 40));
        blue.fill(QColor(40, 40, 200));
        COMPARE_PICTURE(result.copy(0, 0, 1638, 200), red, LossyTolerance);
        COMPARE_PICTURE(result.copy(0, 220, 1638, 200), blue, LossyTolerance);
    }

    // The reduced-size branch leaves no work file: no bitmap, no decoded picture, no tool.
    void reducedWorkFolder()
    {
        Job job;
        job.add(QStringLiteral("a.webp"), picture(6, 4, 1));
        job.add(QStringLiteral("b.webp"), picture(3, 5, 2));
        job.settings.sizeMode = SizeMode::Reduced;
        job.settings.percentage = 50;
        RUN_JOB(job);
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        // After a reduced-size join only the lock file remains in the work folder, and no
        // joined.bmp in the output folder.
        QCOMPARE(entriesOf(job.work()), QStringList{QStringLiteral("tessaline.lock")});
        QVERIFY(!QFileInfo::exists(job.outPath(QStringLiteral("joined.bmp"))));
    }

    // Inputs the reduced-size branch cannot use are left out and named; nothing is made of nothing.
    void reducedLeftOut_data()
    {
        // Either one good input survives with the others left out, or nothing is usable.
        QTest::addColumn<bool>("oneGood");
        QTest::newRow("no bitmap for one") << true;
        QTest::newRow("nothing decodes") << false;
    }
    void reducedLeftOut()
    {
        QFETCH(bool, oneGood);
        Job job;
        const QImage good = picture(7, 5, 1);
        if (oneGood)
            job.add(QStringLiteral("good.webp"), good);
        job.add(QStringLiteral("nobmp.webp"), picture(4, 4, 2));
        job.addBytes(QStringLiteral("broken.webp"), "broken");
        // A folder where the converter would write its bitmap: it cannot make one.
        const WorkFolder::Prepared prepared = WorkFolder::PrepareIn(job.sandbox.tempBase());
        QVERIFY(QDir().mkdir(prepared.path + QStringLiteral("/nobmp.bmp")));
        job.settings.sizeMode = SizeMode::Reduced;
        RUN_JOB(job);
        const QString &message = job.outcome.message;
        QVERIFY2(message.contains(QStringLiteral("nobmp.webp: ")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("broken.webp: ")), qPrintable(message));
        // With one good input the join is made and both failures are named after "Done.".
        if (oneGood) {
            QVERIFY2(message.startsWith(QStringLiteral("Done.\r\n")), qPrintable(message));
            COMPARE_LAYOUT(job.result(), {good}, false);
            QCOMPARE(entriesOf(job.out), QStringList{QStringLiteral("joined.webp")});
        } else {
            // With none usable it is NothingJoined, and the message opens with the problem text
            // followed by the left-out list.
            QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::NothingJoined);
            QVERIFY2(message.startsWith(job.outcome.problem.text + QStringLiteral("\r\n")), qPrintable(message));
            QCOMPARE(entriesOf(job.out), QStringList());
        }
    }

    // Complete reports of failing steps, pinned: the location and the label a user reads stay
    // where they are whatever the code around them becomes.
    void reportTexts_data()
    {
        // A folder is planted where the job must write a file, so that step fails with "Is a
        // directory".
        QTest::addColumn<QString>("planted");  // a folder in the work folder where a file must go
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("label");
        // %1 is filled with the planted path in the work folder.
        const QString cannotWrite = QStringLiteral("Cannot write \"%1\": Is a directory.");
        // The label column is the number the report must show after "at line".
        QTest::newRow("converter") << "nconvert.exe" << false << cannotWrite << 102;
        QTest::newRow("first encoder") << "cwebp32.exe" << false << cannotWrite << 106;
        QTest::newRow("second encoder") << "cwebp64.exe" << false << cannotWrite << 110;
        QTest::newRow("decoder") << "dwebp.exe" << false << cannotWrite << 118;
        QTest::newRow("joiner") << "pngjoin.exe" << false << cannotWrite << 304;
        QTest::newRow("marker, full size") << "temp_file.tmp" << false << cannotWrite << 338;
        QTest::newRow("script, full size") << "webp.bat" << false << cannotWrite << 340;
        QTest::newRow("joiner's list") << "filelist.txt" << false << cannotWrite << 354;
        QTest::newRow("marker, reduced") << "temp_file.tmp" << true << cannotWrite << 172;
        QTest::newRow("script, reduced") << "webp.bat" << true << cannotWrite << 174;
        QTest::newRow("scaled bitmap") << "001.bmp" << true << cannotWrite << 220;
    }
    void reportTexts()
    {
        QFETCH(QString, planted);
        QFETCH(bool, reduced);
        QFETCH(QString, description);
        QFETCH(int, label);
        Job job;
        // The work folder's path is computed first so the planted folder can be made there before
        // the job begins.
        const QString folder = WorkFolder::PathIn(job.sandbox.tempBase());
        QVERIFY2(WorkFolder::PrepareIn(job.sandbox.tempBase()).ok(), qPrintable(folder));
        // The extra keep entry makes the planted folder non-empty, so the job cannot simply remove
        // it and write the file.
        QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + planted + QStringLiteral("/keep")));
        job.add(QStringLiteral("a.webp"), picture(5, 4, 1));
        if (reduced)
            job.settings.sizeMode = SizeMode::Reduced;
        // At full size only the one-at-a-time job runs a decode script.
        else if (planted == QLatin1String("temp_file.tmp") || planted == QLatin1String("webp.bat"))
            job.settings.decodeSlots = 1;
        // Started without RUN_JOB, because only the report text is checked here.
        job.start();
        // The request line follows only when the build names a support address.
        QString expected = description.arg(folder + QLatin1Char('/') + planted)
            + QStringLiteral("\r\nin Polvane2017/04/05.modJoinImages.JoinImages at line %1").arg(label);
        // The request line is appended, after "\r\r", only when the build's support address is not
        // empty.
        if (!QString::fromUtf8(BuildConfig::SupportEmail).isEmpty())
            expected += QStringLiteral("\r\rPlease email screenshot of this message to ")
                + QString::fromUtf8(BuildConfig::SupportEmail);
        // The expected report must be among those shown, matched whole; on failure all of them are
        // printed.
        QVERIFY2(job.errorReports().contains(expected),
                 qPrintable(QStringLiteral("expected:\n%1\nshown:\n%2").arg(expected, job.errorReports().join("\n--\n"))));
    }

    // joined.webp gets the mode any new file of the user gets; the process umask is left as it was.
    void resultModeFollowsTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        // The mode is 0666 with the mask's bits cleared: 022 gives 0644, 077 gives 0600, and 002
        // gives 0664.
        QTest::newRow("022") << 0022 << 0644;
        QTest::newRow("077") << 0077 << 0600;
        QTest::newRow("002") << 0002 << 0664;
    }
    void resultModeFollowsTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(int, mode);
        // umask sets the process mask and returns the previous one, which the guard puts back when
        // the slot returns.
        const mode_t usual = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([usual] { ::umask(usual); });
        Job job;
        job.add(QStringLiteral("a.webp"), picture(5, 4, 1));
        RUN_JOB(job);
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        // The new joined.webp must carry exactly the mode the mask yields.
        QCOMPARE(modeOf(job.outPath(QStringLiteral("joined.webp"))), unsigned(mode));
        // umask returns the mask before this call. Getting mask back shows the job left the
        // process umask as this test set it.
        QCOMPARE(::umask(mode_t(mask)), mode_t(mask));
    }

    // The encode was good but cannot be put at joined.webp: said why and where, nothing half-made
    // left, the joined PNG kept.
    void resultNotPutInPlace_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<bool>("emptyFolder");
        QTest::newRow("full size, folder with a file in it") << false << false;
        QTest::newRow("full size, empty folder") << false << true;
        QTest::newRow("reduced size") << true << false;
    }
    void resultNotPutInPlace()
    {
        QFETCH(bool, reduced);
        QFETCH(bool, emptyFolder);
        Job job;
        // A folder at the result's path, so the finished encode cannot be renamed into place.
        const QString blocker = job.outPath(QStringLiteral("joined.webp"));
        QVERIFY(QDir().mkpath(blocker));
        // Two rows add a file to the folder, and one leaves it empty.
        if (!emptyFolder)
            QVERIFY(writeFile(blocker + QStringLiteral("/mine.txt"), "keep me"));
        const QList<QImage> pictures{picture(6, 4, 1), picture(5, 4, 2)};
        job.add(QStringLiteral("a.webp"), pictures[0]);
        job.add(QStringLiteral("b.webp"), pictures[1]);
        if (reduced)
            job.settings.sizeMode = SizeMode::Reduced;
        RUN_JOB(job);
        QCOMPARE(job.outcome.status, JobOutcome::Status::NotMade);
        const QString png = job.outPath(QStringLiteral("joined.png"));
        QCOMPARE(job.outcome.problem.kind, JobProblem::Kind::NotPutInPlace);
        QCOMPARE(job.outcome.message, job.outcome.problem.text);
        // The message quotes the blocked path with the reason "Is a directory" and ends by naming
        // the PNG kept.
        QVERIFY2(job.outcome.message.contains(QStringLiteral("\"%1\" (Is a directory)").arg(blocker)),
                 qPrintable(job.outcome.message));
        QVERIFY2(job.outcome.message.endsWith(QStringLiteral(" kept as %1.").arg(png)), qPrintable(job.outcome.message));
        QCOMPARE(entriesOf(job.out), (QStringList{QStringLiteral("joined.png"), QStringLiteral("joined.webp")}));
        // The folder and its contents stay exactly as the user left them.
        QCOMPARE(entriesOf(blocker), emptyFolder ? QStringList() : QStringList{QStringLiteral("mine.txt")});
        // The kept PNG is lossless, so both branches compare with tolerance 0. The reduced branch
        // checks its layout on grey, and the full-size branch the exact transparent layout.
        if (reduced)
            COMPARE_LAYOUT(QImage(png), pictures, false, Background, 0);
        else
            COMPARE_PICTURE(QImage(png), expectedLayout(pictures, false), 0);
    }

    // The reduced-size join reads bitmaps up to 1 GiB, but leaves Qt's reader limit, which guards
    // every picture the window loads, as it found it.
    void readerLimitRestored_data()
    {
        // One row starts from 256 MiB and the other from a smaller limit, so restoring a fixed
        // value would fail one of them.
        QTest::addColumn<int>("limit");
        QTest::newRow("256 MiB, as Qt sets it") << 256;
        QTest::newRow("a limit of the program's own") << 64;
    }
    void readerLimitRestored()
    {
        QFETCH(int, limit);
        // The reader limit is process-wide, so the guard restores it after this slot whatever
        // happens.
        const int usual = QImageReader::allocationLimit();
        const auto restore = qScopeGuard([usual] { QImageReader::setAllocationLimit(usual); });
        QImageReader::setAllocationLimit(limit);
        Job job;
        job.add(QStringLiteral("a.webp"), picture(5, 4, 1));
        job.settings.sizeMode = SizeMode::Reduced;
        RUN_JOB(job);
        QCOMPARE(job.outcome.message, QStringLiteral("Done."));
        // After a reduced-size join the limit is still the one set before it ran.
        QCOMPARE(QImageReader::allocationLimit(), limit);
    }
};

// QTEST_MAIN supplies main with an application object and runs every slot. The moc include after
// it is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestJoinJob)
#include "test_joinjob.moc"

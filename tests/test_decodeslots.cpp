// Decodes side by side: the job must show and make exactly what the one-at-a-time job does.
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "JobFixture.h"
#include "RecordingHost.h"
#include "TestSupport.h"
#include "join/DecodeSlots.h"
#include "join/JoinJob.h"
#include "platform/WorkFolder.h"
#include "platform/WorkFolderLock.h"

#include <csignal>
#include <functional>

using namespace TestSupport;

namespace {

// One sandbox (one TEMP, so one work folder) and its inputs; each run writes to an output folder
// of its own.
struct Inputs
{
    Sandbox sandbox;
    QString in = sandbox.mkdir(QStringLiteral("in"));
    QStringList rows;

    QString work() const { return WorkFolder::PathIn(sandbox.tempBase()); }

    // A lossless WebP of the picture, added to the list.
    QString add(const QString &relative, const QImage &picture)
    {
        const QString path = addBytes(relative, QByteArray());
        writeWebp(picture, path);
        return path;
    }
    QString addBytes(const QString &relative, const QByteArray &bytes)
    {
        const QString path = in + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile(path, bytes);
        rows << path;
        return path;
    }

    // Good pictures, a broken one (its header is whole, its data cut short), two of the same
    // name, one that is not WebP, a name sh would read as code, and numbered names like those
    // of the scaled bitmaps (row 1's is 001.bmp).
    void addMixedList()
    {
        add(QStringLiteral("000.webp"), makePicture(60, 40, 8));
        add(QStringLiteral("001.webp"), makePicture(40, 60, 9));
        add(QStringLiteral("a.webp"), makePicture(120, 80, 1));
        add(QStringLiteral("one/same.webp"), makePicture(90, 110, 2, true));
        const QString broken = add(QStringLiteral("broken.webp"), makePicture(100, 100, 3));
        writeFile(broken, readFile(broken).left(60));
        add(QStringLiteral("two/same.webp"), makePicture(70, 60, 4));
        addBytes(QStringLiteral("notes.webp"), "these are notes, not a picture\n");
        add(QStringLiteral("it's $(echo x) `y`.webp"), makePicture(50, 130, 5));
        add(QStringLiteral("b.webp"), makePicture(140, 40, 6, true));
        add(QStringLiteral("c.webp"), makePicture(30, 30, 7));
    }
};

struct Run
{
    RecordingHost host;
    JobSettings settings;
    JobOutcome outcome;
    QString out;

    // fitted: --fit, which keeps the decoder's slots at full size (without it the joiner decodes
    // there itself); the pictures of these tests are of one height, so nothing is scaled.
    Run(const Inputs &inputs, const QString &name, int slotCount, SizeMode mode, bool vertical, bool fitted = false)
    {
        if (fitted)
            settings.fit = JoinPlan::Fit::Smallest;
        out = inputs.sandbox.mkdir(name);
        settings.rows = inputs.rows;
        settings.outputFolder = out;
        settings.decodeSlots = slotCount;
        settings.sizeMode = mode;
        settings.percentage = 50;
        settings.vertical = vertical;
    }
    JoinJob *running = nullptr;
    void start() { outcome = RunJob(host, settings, &running); }
    QByteArray result() const { return readFile(out + QStringLiteral("/joined.webp")); }
    QList<QPair<double, QString>> progress() const
    {
        QList<QPair<double, QString>> shown;
        for (const RecordingHost::Progress &p : host.progress)
            shown << qMakePair(p.value, p.text);
        return shown;
    }
};

// What a job leaves in the work folder besides the decoded pictures: nothing of its slots, tools
// or scripts.
QStringList strays(const QString &work)
{
    QStringList found;
    for (const QString &name : entriesOf(work)) {
        if (!name.endsWith(QLatin1String(".png")) && !name.endsWith(QLatin1String(".bmp"))
            && name != QLatin1String("filelist.txt") && name != WorkFolderLock::FileName)
            found << name;
    }
    return found;
}

// Processes whose command line names a path under root.
QList<qint64> processesUnder(const QString &root)
{
    QList<qint64> pids;
    const QByteArray needle = QFile::encodeName(root);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == QCoreApplication::applicationPid() || !processRuns(pid))
            continue;
        if (readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(needle))
            pids << pid;
    }
    return pids;
}

// The markers of the decodes running now, in the work folder and its slots.
int markersNow(const QString &work)
{
    int markers = 0;
    QDirIterator it(work, {QStringLiteral("temp_file.tmp")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++markers;
    }
    return markers;
}

// Plants something at a slot's folder (elsewhere: a folder of the user's it may point to), or
// checks what stands there afterwards.
using SlotPlant = std::function<void(const QString &slot, const QString &elsewhere)>;

}  // namespace

Q_DECLARE_METATYPE(SlotPlant)

class TestDecodeSlots : public QObject
{
    Q_OBJECT
private slots:
    void defaultSlots()
    {
        const int count = DefaultDecodeSlots();
        QVERIFY(count >= 1 && count <= 8);
        QCOMPARE(count, std::min(QThread::idealThreadCount(), 8));
        QCOMPARE(JobSettings().decodeSlots, count);
    }

    // Side by side or one after another: the same bytes, messages, progress and left-out list.
    // Hundreds of pictures: the joiner's links are made side by side, a folder of them a thread;
    // the result, the progress and the messages are the one-at-a-time job's, and no link and no
    // folder of them stays.
    void manyPicturesSameAsOneAtATime()
    {
        Inputs inputs;
        for (int i = 0; i < 260; ++i) {
            if (i == 101)
                inputs.addBytes(QStringLiteral("notes.webp"), "these are notes, not a picture\n");
            else
                inputs.add(QStringLiteral("p%1.webp").arg(i, 3, 10, QLatin1Char('0')), makePicture(6 + i % 5, 4 + i % 3, i % 8));
        }
        Run single(inputs, QStringLiteral("single"), 1, SizeMode::Full, false);
        single.settings.across = 20;
        single.start();
        Run side(inputs, QStringLiteral("side"), 8, SizeMode::Full, false);
        side.settings.across = 20;
        QStringList shelves;  // the links' folders seen while the joiner runs
        side.host.onYield = [&] {
            if (shelves.isEmpty())
                shelves = entriesOf(inputs.work() + QStringLiteral("/pictures"));
        };
        side.start();

        QCOMPARE(single.outcome.status, JobOutcome::Status::Made);
        QVERIFY2(side.result() == single.result(), "joined.webp differs from the one-at-a-time job's");
        QCOMPARE(side.outcome.message, single.outcome.message);
        QVERIFY2(side.outcome.message.contains(QStringLiteral("notes.webp: ")), qPrintable(side.outcome.message));
        QCOMPARE(side.progress(), single.progress());
        QCOMPARE(shelves, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(strays(inputs.work()), QStringList());
        QCOMPARE(entriesOf(side.out), QStringList{QStringLiteral("joined.webp")});
    }

    void sameAsOneAtATime_data()
    {
        QTest::addColumn<SizeMode>("mode");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("slotCount");
        QTest::newRow("full size, left and right, 4 slots") << SizeMode::Full << false << 4;
        QTest::newRow("full size, up and down, 8 slots") << SizeMode::Full << true << 8;
        QTest::newRow("full size, more slots than rows") << SizeMode::Full << false << 20;
        QTest::newRow("reduced, left and right, 4 slots") << SizeMode::Reduced << false << 4;
        QTest::newRow("reduced, up and down, 2 slots") << SizeMode::Reduced << true << 2;
    }
    void sameAsOneAtATime()
    {
        QFETCH(SizeMode, mode);
        QFETCH(bool, vertical);
        QFETCH(int, slotCount);
        Inputs inputs;
        inputs.addMixedList();

        Run single(inputs, QStringLiteral("single"), 1, mode, vertical);
        // The one-at-a-time job makes no slot: a job that did would leave its trace while running.
        bool slotSeen = false;
        QSet<QString> singleDecoded;
        single.host.onYield = [&] {
            for (const QString &name : entriesOf(inputs.work())) {
                slotSeen |= name.startsWith(QLatin1String("slot-"));
                if (name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".pam")))
                    singleDecoded << name;
            }
        };
        single.start();
        QVERIFY(!slotSeen);
        Run side(inputs, QStringLiteral("side"), slotCount, mode, vertical);
        // The pictures seen while the job runs (the job removes them at its end); nothing in
        // between ever shows in the output folder.
        QSet<QString> decoded;
        QStringList inOutput;
        side.host.onYield = [&] {
            for (const QString &name : entriesOf(inputs.work()))
                if (name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".pam")))
                    decoded << name;
            for (const QString &name : entriesOf(side.out))
                if (name != QLatin1String("joined.webp") && !inOutput.contains(name))
                    inOutput << name;
        };
        side.start();

        QCOMPARE(single.outcome.status, JobOutcome::Status::Made);
        QVERIFY(!single.result().isEmpty());
        QVERIFY2(side.result() == single.result(), "joined.webp differs from the one-at-a-time job's");
        QCOMPARE(side.outcome.status, single.outcome.status);
        QCOMPARE(side.outcome.message, single.outcome.message);
        // The left-out inputs, in list order, each with its reason.
        const QStringList lines = single.outcome.message.split(QLatin1Char('\n'));
        const auto lineOf = [&](const QString &start) {
            for (int i = 0; i < lines.size(); ++i)
                if (lines.at(i).startsWith(start))
                    return i;
            return -1;
        };
        QVERIFY2(lineOf(QStringLiteral("broken.webp: ")) >= 0, qPrintable(single.outcome.message));
        QVERIFY2(lineOf(QStringLiteral("broken.webp: ")) < lineOf(QStringLiteral("notes.webp: ")),
                 qPrintable(single.outcome.message));
        QCOMPARE(side.host.scripted.texts(ScriptedDialogs::Kind::ErrorReport), QStringList());
        QCOMPARE(side.host.scripted.texts(ScriptedDialogs::Kind::Message),
                 single.host.scripted.texts(ScriptedDialogs::Kind::Message));

        // Progress row by row, in list order, never ahead.
        QList<QPair<double, QString>> expected;
        const int n = int(inputs.rows.size());
        for (int j = 1; j <= n; ++j)
            expected << qMakePair(double(j) / n * 100.0,
                                  QStringLiteral("Processing: ") + QFileInfo(inputs.rows.at(j - 1)).fileName());
        expected << qMakePair(0.0, QStringLiteral("Progress Bar"));
        QCOMPARE(single.progress(), expected);
        QCOMPARE(side.progress(), expected);

        // Both same-named pictures are in the result under names of their own. At full size the
        // joiner decodes them itself: no file a picture, only the joined picture, raw, never
        // through the output folder. Reduced, side by side, they travel raw to the converter, as
        // PAM; one at a time, as PNG.
        const bool fullSize = mode == SizeMode::Full;
        if (fullSize) {
            QCOMPARE(decoded, QSet<QString>{QStringLiteral("joined.pam")});
        } else {
            QVERIFY2(decoded.contains(QStringLiteral("same.pam")), qPrintable(QStringList(decoded.values()).join(", ")));
            QVERIFY(decoded.contains(QStringLiteral("same (2).pam")));
        }
        for (const QString &name : std::as_const(decoded))
            QVERIFY2(name.endsWith(QLatin1String(".pam")), qPrintable(name));
        for (const QString &name : std::as_const(singleDecoded))
            QVERIFY2(name.endsWith(QLatin1String(".png")), qPrintable(name));
        QVERIFY(singleDecoded.contains(QStringLiteral("same (2).png")));
        if (fullSize)
            QCOMPARE(inOutput, QStringList{});
        QCOMPARE(strays(inputs.work()), QStringList());
        QCOMPARE(entriesOf(side.out), QStringList{QStringLiteral("joined.webp")});
    }

    // A picture the decoder refuses takes no place, and in a grid the pictures after it move up:
    // here two tall ones meet in a row, and the grid grows past what WebP takes. The joiner's road
    // must tell it and keep the same PNG as the one-at-a-time road, not fail in the encoder.
    void gridGrownPastWebpByALeftOutPicture()
    {
        Inputs inputs;
        inputs.add(QStringLiteral("1-small.webp"), makePicture(10, 10, 1));
        // Its header whole and its size right, so only the decoder finds it broken.
        const QString broken = inputs.add(QStringLiteral("2-broken.webp"), makePicture(10, 10, 2));
        QByteArray bytes = readFile(broken);
        bytes.replace(30, bytes.size() - 30, QByteArray(bytes.size() - 30, '\x55'));
        writeFile(broken, bytes);
        inputs.addBytes(QStringLiteral("3-tall.webp"), solidWebp(10, 9000));
        inputs.addBytes(QStringLiteral("4-tall.webp"), solidWebp(10, 9000));
        Run single(inputs, QStringLiteral("single"), 1, SizeMode::Full, false);
        Run side(inputs, QStringLiteral("side"), 4, SizeMode::Full, false);
        for (Run *run : {&single, &side}) {
            run->settings.across = 2;
            run->start();
        }
        QCOMPARE(single.outcome.problem.kind, JobProblem::Kind::TooLargeForWebp);
        QVERIFY2(single.outcome.message.contains(QStringLiteral("20 × 18000")), qPrintable(single.outcome.message));
        QCOMPARE(side.outcome.problem.kind, single.outcome.problem.kind);
        QCOMPARE(side.outcome.message, single.outcome.message.replace(single.out, side.out));
        QCOMPARE(side.outcome.kept, side.out + QStringLiteral("/joined.png"));
        QCOMPARE(entriesOf(side.out), QStringList{QStringLiteral("joined.png")});
        QCOMPARE(QImage(side.outcome.kept), QImage(single.out + QStringLiteral("/joined.png")));
        QCOMPARE(strays(inputs.work()), QStringList());
    }

    // A marker that cannot be written is reported at its row's own label, one report after another,
    // as the one-at-a-time job reports it; the decodes still run.
    void reportsAtTheirLabels_data()
    {
        QTest::addColumn<SizeMode>("mode");
        QTest::addColumn<int>("label");
        QTest::newRow("full size") << SizeMode::Full << 338;
        QTest::newRow("reduced size") << SizeMode::Reduced << 172;
    }
    void reportsAtTheirLabels()
    {
        QFETCH(SizeMode, mode);
        QFETCH(int, label);
        Inputs inputs;
        for (int i = 0; i < 5; ++i)
            inputs.add(QStringLiteral("p%1.webp").arg(i), makePicture(40, 30, i));
        const WorkFolder::Prepared work = WorkFolder::PrepareIn(inputs.sandbox.tempBase());
        QVERIFY2(work.ok(), qPrintable(work.error));
        // A folder where each slot's marker goes: no marker can be written in either slot.
        QVERIFY(QDir().mkpath(work.path + QStringLiteral("/temp_file.tmp")));
        QVERIFY(QDir().mkpath(work.path + QStringLiteral("/slot-2/temp_file.tmp")));
        QVERIFY(QFile::setPermissions(work.path + QStringLiteral("/slot-2"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        const auto labels = [](const Run &run) {
            QList<int> found;
            static const QRegularExpression line(QStringLiteral("at line (\\d+)"));
            for (const QString &report : run.host.scripted.texts(ScriptedDialogs::Kind::ErrorReport))
                found << line.match(report).captured(1).toInt();
            return found;
        };
        Run single(inputs, QStringLiteral("single"), 1, mode, false, true);
        single.start();
        Run side(inputs, QStringLiteral("side"), 2, mode, false, true);
        side.start();
        QCOMPARE(labels(single), QList<int>(5, label));
        QCOMPARE(labels(side), QList<int>(5, label));
        QCOMPARE(side.outcome.message, single.outcome.message);
        QVERIFY2(side.result() == single.result(), "joined.webp differs from the one-at-a-time job's");
    }

    // A slot's folder is the job's own: whatever stands at its name is never written through.
    void plantedSlotFolders_data()
    {
        QTest::addColumn<SlotPlant>("plant");
        QTest::addColumn<bool>("open");  // a folder others may write into
        QTest::addColumn<SlotPlant>("stays");
        QTest::newRow("a link to a folder")
            << SlotPlant([](const QString &slot, const QString &elsewhere) { QVERIFY(QFile::link(elsewhere, slot)); })
            << false << SlotPlant([](const QString &slot, const QString &) { QVERIFY(QFileInfo(slot).isSymLink()); });
        QTest::newRow("a file")
            << SlotPlant([](const QString &slot, const QString &) { QVERIFY(writeFile(slot, "mine")); }) << false
            << SlotPlant([](const QString &slot, const QString &) { QCOMPARE(readFile(slot), QByteArray("mine")); });
        QTest::newRow("a folder open to all")
            << SlotPlant([](const QString &slot, const QString &) {
                   QVERIFY(QDir().mkdir(slot) && QFile::setPermissions(slot, QFileDevice::Permissions(0x7777)));
               })
            << true
            // Made private, used and removed.
            << SlotPlant([](const QString &slot, const QString &) { QVERIFY(!QFileInfo::exists(slot)); });
    }
    void plantedSlotFolders()
    {
        QFETCH(SlotPlant, plant);
        QFETCH(bool, open);
        QFETCH(SlotPlant, stays);
        Inputs inputs;
        for (int i = 0; i < 6; ++i)
            inputs.add(QStringLiteral("p%1.webp").arg(i), makePicture(60, 40, i));
        const WorkFolder::Prepared work = WorkFolder::PrepareIn(inputs.sandbox.tempBase());
        QVERIFY2(work.ok(), qPrintable(work.error));
        const QString slot = work.path + QStringLiteral("/slot-2");
        const QString elsewhere = inputs.sandbox.mkdir(QStringLiteral("elsewhere"));
        plant(slot, elsewhere);
        if (QTest::currentTestFailed())
            return;

        Run single(inputs, QStringLiteral("single"), 1, SizeMode::Full, false, true);
        single.start();
        Run side(inputs, QStringLiteral("side"), 4, SizeMode::Full, false, true);
        // Watched while the job runs: what it writes it removes at the end.
        QStringList writtenThrough;
        bool leftOpen = false;
        side.host.onYield = [&] {
            writtenThrough << entriesOf(elsewhere);
            leftOpen |= open && QFileInfo::exists(slot + QStringLiteral("/webp.bat"))
                && modeOf(slot) != 0700;
        };
        side.start();
        QCOMPARE(writtenThrough, QStringList());
        QVERIFY2(!leftOpen, "a slot's folder was used open to others");
        QCOMPARE(side.outcome.message, QStringLiteral("Done."));
        QVERIFY2(side.result() == single.result(), "joined.webp differs from the one-at-a-time job's");
        QCOMPARE(entriesOf(elsewhere), QStringList());
        stays(slot, elsewhere);
    }

    // Pictures that together exceed the budget still join: the later ones wait for room.
    void budgetMakesDecodesWait_data()
    {
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<int>("most");
        // Each picture holds 400 × 300 × 4 = 480000 bytes once decoded.
        QTest::newRow("two fit") << qint64(1000000) << 2;
        QTest::newRow("each larger than the budget, so alone") << qint64(1000) << 1;
    }
    void budgetMakesDecodesWait()
    {
        QFETCH(qint64, budget);
        QFETCH(int, most);
        Inputs inputs;
        for (int i = 0; i < 8; ++i)
            inputs.add(QStringLiteral("p%1.webp").arg(i), makePicture(400, 300, i));
        Run single(inputs, QStringLiteral("single"), 1, SizeMode::Full, false, true);
        single.start();

        Run side(inputs, QStringLiteral("side"), 8, SizeMode::Full, false, true);
        side.settings.decodeBudget = budget;
        int seen = 0;
        side.host.onYield = [&] { seen = std::max(seen, markersNow(inputs.work())); };
        side.start();
        QVERIFY2(seen <= most, qPrintable(QStringLiteral("%1 decodes ran at once").arg(seen)));
        QVERIFY(seen >= 1);
        QCOMPARE(side.outcome.message, QStringLiteral("Done."));
        QVERIFY2(side.result() == single.result(), "joined.webp differs from the one-at-a-time job's");
    }

    // A stop while decodes run side by side ends them all and leaves nothing half made: the
    // decoders of the slots, or the joiner decoding them itself.
    void stopDuringDecodes_data()
    {
        QTest::addColumn<SizeMode>("mode");
        QTest::addColumn<bool>("fitted");
        QTest::newRow("full size, fitted: decoder slots") << SizeMode::Full << true;
        QTest::newRow("full size, in the joiner") << SizeMode::Full << false;
        QTest::newRow("reduced size") << SizeMode::Reduced << false;
    }
    void stopDuringDecodes()
    {
        QFETCH(SizeMode, mode);
        QFETCH(bool, fitted);
        const bool inJoiner = mode == SizeMode::Full && !fitted;
        Inputs inputs;
        for (int i = 0; i < 6; ++i)
            inputs.add(QStringLiteral("p%1.webp").arg(i), makePicture(1200, 900, i));
        Run side(inputs, QStringLiteral("side"), 4, mode, false, fitted);
        // Stop as the window's closing would, once several decodes are under way; in the joiner,
        // once it runs, held there (SIGSTOP) so that it cannot finish first.
        bool quit = false;
        int runningAtQuit = 0;
        QTimer joinerWatch;
        QObject::connect(&joinerWatch, &QTimer::timeout, &joinerWatch, [&] {
            for (const qint64 pid : processesUnder(inputs.sandbox.root())) {
                if (quit || !readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains("pngjoin.exe"))
                    continue;
                ::kill(pid_t(pid), SIGSTOP);
                quit = true;
                runningAtQuit = 1;
                joinerWatch.stop();
                side.running->stop();
            }
        });
        if (inJoiner)
            joinerWatch.start(1);
        side.host.onYield = [&] {
            const int running = inJoiner ? 0 : markersNow(inputs.work());
            if (!quit && running >= 2) {
                quit = true;
                runningAtQuit = running;
                side.running->stop();
            }
        };
        side.start();
        PidCleanup cleanup;
        const QList<qint64> left = processesUnder(inputs.sandbox.root());
        for (const qint64 pid : left)
            cleanup.add(pid);

        QVERIFY2(quit, "the job ended before its decodes were under way");
        QVERIFY(runningAtQuit >= (inJoiner ? 1 : 2));
        QVERIFY2(left.isEmpty(), "processes of the job outlived it");
        QCOMPARE(side.outcome.status, JobOutcome::Status::NotMade);
        QCOMPARE(side.outcome.problem.kind, JobProblem::Kind::Stopped);
        QCOMPARE(strays(inputs.work()), QStringList());
        QCOMPARE(entriesOf(side.out), QStringList());
        // Every picture left in the work folder is whole, and no input's bitmap made ahead stays.
        for (const QString &name : entriesOf(inputs.work())) {
            QVERIFY2(!(name.startsWith(QLatin1Char('p')) && name.endsWith(QLatin1String(".bmp"))), qPrintable(name));
            if (!name.endsWith(QLatin1String(".png")) && !name.endsWith(QLatin1String(".bmp")))
                continue;
            const QImage image(inputs.work() + QLatin1Char('/') + name);
            QVERIFY2(image.size() == QSize(1200, 900), qPrintable(name + QStringLiteral(" is not whole")));
        }
    }

    // The slot's script with the conversion: a name sh would read as code stays a name.
    void slotScriptConverts()
    {
        Sandbox sandbox;
        const QString work = sandbox.mkdir(QStringLiteral("w $x"));
        QVERIFY(QFile::copy(dwebpPath(), work + QStringLiteral("/dwebp.exe")));
        QVERIFY(QFile::copy(converterPath(), work + QStringLiteral("/nconvert.exe")));
        const QString input = sandbox.path(QStringLiteral("it's `a` $(b).webp"));
        const QImage picture = makePicture(21, 13, 2);
        writeWebp(picture, input);
        const QString png = work + QStringLiteral("/it's `a` $(b).png");
        writeFile(work + QStringLiteral("/temp_file.tmp"), "Varnelle\r\n");
        writeFile(work + QStringLiteral("/webp.bat"),
                  DecodeSlots::ScriptText(work, input, png, true).toUtf8());
        const RunResult r = run(QStringLiteral("/bin/sh"), {QStringLiteral("webp.bat")}, work);
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(describe(r)));
        QVERIFY(!QFileInfo::exists(work + QStringLiteral("/temp_file.tmp")));
        const QImage bitmap(work + QStringLiteral("/it's `a` $(b).bmp"));
        QCOMPARE(bitmap.size(), picture.size());
        QCOMPARE(firstDifference(bitmap.convertToFormat(QImage::Format_RGB32),
                                 picture.convertToFormat(QImage::Format_RGB32)),
                 QString());

        // No PNG, no conversion: the marker still goes.
        QVERIFY(QFile::remove(work + QStringLiteral("/it's `a` $(b).bmp")));
        writeFile(input, "no picture");
        writeFile(work + QStringLiteral("/temp_file.tmp"), "Varnelle\r\n");
        writeFile(work + QStringLiteral("/webp.bat"), DecodeSlots::ScriptText(work, input, png, true).toUtf8());
        run(QStringLiteral("/bin/sh"), {QStringLiteral("webp.bat")}, work);
        QVERIFY(!QFileInfo::exists(work + QStringLiteral("/temp_file.tmp")));
        QVERIFY(!QFileInfo::exists(png));
        QVERIFY(!QFileInfo::exists(work + QStringLiteral("/it's `a` $(b).bmp")));
    }
};

QTEST_MAIN(TestDecodeSlots)
#include "test_decodeslots.moc"

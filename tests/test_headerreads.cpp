// The inputs' headers for the job's plan: the same as one read after another, whatever the files
// are, and a long list read on worker threads while the job waits through its turns; a stop ends
// that wait at once.
#include <QDir>
#include <QFile>
#include <QTest>

#include "TestSupport.h"
#include "join/HeaderReads.h"
#include "join/JobTurns.h"
#include "webp/WebpHeader.h"

#include <sys/stat.h>

using namespace TestSupport;

class TestHeaderReads : public QObject
{
    Q_OBJECT
private slots:
    void sameAsOneByOne_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("aside");    // read on threads: the step waits for them
        QTest::addColumn<bool>("stopped");  // the job stopped while they are read
        QTest::newRow("a few, read at once") << 20 << false << false;
        QTest::newRow("many, read on threads") << 300 << true << false;
        // The job ends at once, with no plan: the reads that may still run end with their file.
        QTest::newRow("many, stopped meanwhile") << 300 << true << true;
    }
    void sameAsOneByOne()
    {
        QFETCH(int, count);
        QFETCH(bool, aside);
        QFETCH(bool, stopped);
        Sandbox box;
        const QString opaque = box.path(QStringLiteral("opaque.webp"));
        const QString clear = box.path(QStringLiteral("clear.webp"));
        writeWebp(makePicture(7, 5, 1), opaque);
        writeWebp(makePicture(3, 9, 2, true), clear, true);
        const QString linked = box.path(QStringLiteral("linked.webp"));
        QVERIFY(QFile::link(clear, linked));
        const QString text = box.path(QStringLiteral("notes.webp"));
        QVERIFY(writeFile(text, "no picture\n"));
        const QString fifo = box.path(QStringLiteral("fifo.webp"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString folder = box.path(QStringLiteral("folder.webp"));
        QVERIFY(QDir().mkpath(folder));
        const QStringList kinds{opaque, clear, linked, box.path(QStringLiteral("missing.webp")), text, fifo, folder};
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << kinds.at(i % kinds.size());

        JobTurns turns;
        Task<QList<InputHeader>> step = ReadInputHeaders(turns, paths);
        step.start();
        QCOMPARE(turns.waiting(), aside);
        if (stopped)
            turns.stop();
        if (stopped)
            QVERIFY(step.done());
        QVERIFY(waitUntil([&] { return step.done(); }));
        const QList<InputHeader> headers = step.result();
        // Stopped, it may yet have found them all read.
        if (stopped && headers.isEmpty())
            return;

        QCOMPARE(headers.size(), paths.size());
        for (int i = 0; i < count; ++i) {
            const WebpHeader expected = ReadInputHeader(paths.at(i));
            const WebpHeader &got = headers.at(i).header;
            const QString where = QStringLiteral("%1: %2").arg(i).arg(paths.at(i));
            QVERIFY2(got.problem == expected.problem, qPrintable(where + QStringLiteral(" said ") + got.problem));
            QVERIFY2(got.width == expected.width && got.height == expected.height, qPrintable(where));
            QVERIFY2(got.alpha == expected.alpha, qPrintable(where));
            QVERIFY2(headers.at(i).fileBytes == (expected.ok() ? QFileInfo(paths.at(i)).size() : 0), qPrintable(where));
            // The file read, whatever name reached it; none where no regular file opened.
            struct stat st;
            const bool regular = ::stat(QFile::encodeName(paths.at(i)).constData(), &st) == 0 && S_ISREG(st.st_mode);
            QVERIFY2(got.identified == regular, qPrintable(where));
            if (regular)
                QVERIFY2(got.device == quint64(st.st_dev) && got.inode == quint64(st.st_ino), qPrintable(where));
        }
        QCOMPARE(headers.at(0).header.width, 7);
        QCOMPARE(headers.at(2).header.height, 9);
        QCOMPARE(headers.at(3).header.problem, QStringLiteral("the file cannot be found"));
        QCOMPARE(headers.at(5).header.problem, QStringLiteral("not a regular file"));
    }
};

QTEST_GUILESS_MAIN(TestHeaderReads)
#include "test_headerreads.moc"

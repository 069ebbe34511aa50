/*
 * Tests OutputFolderLock, an exclusive lock on an output folder that conflicts with another
 * OutputFolderLock or with flock(1) run on the same folder. While the folder is held, tryLock()
 * fails with an empty error(). lock() reports waiting once through its first callback and retries
 * for as long as its second callback returns true. A missing folder or a plain file fails with an
 * error naming the path and the reason. The folder's entries are compared to check that locking
 * adds nothing to it.
 */
#include <QDir>
#include <QFile>
#include <QTest>

#include "TestSupport.h"
#include "platform/OutputFolderLock.h"
#include "platform/ToolProcess.h"

using namespace TestSupport;

class TestOutputFolderLock : public QObject
{
    Q_OBJECT
private slots:
    // Another program holds the folder (flock(1), as a second job would); however the folder is
    // named, the job waits, says so once, and takes the lock when the other lets go.
    void waitsForAnotherProcessAndSaysSo_data()
    {
        QTest::addColumn<QString>("folder");  // created in the sandbox
        QTest::addColumn<QString>("named");   // as handed to the lock
        QTest::newRow("plain") << "out" << "out";
        QTest::newRow("trailing slash") << "out" << "out/";
        QTest::newRow("through a symbolic link") << "out" << "link";
        QTest::newRow("blanks, quotes and a dollar") << "my 'out' $HOME" << "my 'out' $HOME";
    }
    void waitsForAnotherProcessAndSaysSo()
    {
        QFETCH(QString, folder);
        QFETCH(QString, named);
        Sandbox sandbox;
        const QString real = sandbox.mkdir(folder);
        // The link is made in every row so the symbolic-link row can name it, and the lock through
        // it must still conflict with flock on the real folder.
        QVERIFY(QFile::link(real, sandbox.path("link")));
        QVERIFY(writeFile(real + "/joined.webp", "earlier"));
        const QStringList before = entriesOf(real);

        // Holds the lock for as long as cat reads its input; the whole group ends with it.
        ToolProcess holder;
        holder.start("flock", {real, "cat"});
        QVERIFY(holder.waitForStarted());
        // Polls until flock really holds the folder; a failed tryLock with an empty error means it
        // is held, not that it could not be opened, so lock() below is sure to wait.
        QVERIFY(waitUntil([&] {
            OutputFolderLock probe(real);
            return !probe.tryLock() && probe.error().isEmpty();
        }));

        OutputFolderLock lock(sandbox.path(named));
        QStringList said;
        int pauses = 0;
        QStringList whileHeld;
        const bool taken = lock.lock([&](const QString &text) { said << text; }, [&] {
            // On the first pause, snapshot the folder while it is still held, then close cat's
            // input so cat and flock exit and release; the cap of 300 pauses stops a lock that
            // never frees from hanging the test.
            if (++pauses == 1) {
                whileHeld = entriesOf(real);
                holder.closeWriteChannel();
            }
            return pauses < 300 && TestSupport::pauseBriefly();
        });
        QVERIFY(taken);
        QVERIFY(lock.isLocked());
        QVERIFY(!lock.withoutLock());
        QCOMPARE(said, QStringList{"Waiting for another join into this output folder to finish..."});
        QCOMPARE(whileHeld, before);
        QCOMPARE(entriesOf(real), before);  // nothing left behind in the user's folder
        // Once released, flock should be finished or finish within ten seconds.
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(10000));
    }

    void secondLockerWaitsForTheFirst()
    {
        Sandbox sandbox;
        const QString out = sandbox.mkdir("out");
        OutputFolderLock first(out);
        OutputFolderLock second(out);
        QVERIFY(first.tryLock());
        QVERIFY(!second.tryLock());
        QCOMPARE(second.error(), QString());
        bool told = false;
        // A pause callback returning false makes lock() give up and return false, but only after
        // it has reported waiting.
        QVERIFY(!second.lock([&](const QString &) { told = true; }, [] { return false; }));
        QVERIFY(told);
        first.unlock();
        QVERIFY(second.tryLock());
        // After unlock the lock passes to second, and first cannot take it back.
        QVERIFY(!first.tryLock());
        QCOMPARE(entriesOf(out), QStringList());
    }

    void folderThatCannotBeLockedIsAnError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "gone" << "No such file or directory";
        QTest::newRow("a file") << "file" << "Not a directory";
    }
    void folderThatCannotBeLockedIsAnError()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        Sandbox sandbox;
        // The file exists for both rows; the file row locks it, and its contents must still read
        // keep afterwards.
        QVERIFY(writeFile(sandbox.path("file"), "keep"));
        OutputFolderLock lock(sandbox.path(name));
        bool told = false;
        // The pause callback would keep waiting, so this false comes from the error, and told
        // stays false because lock() never starts waiting.
        QVERIFY(!lock.lock([&](const QString &) { told = true; }, [] { return true; }));
        QVERIFY(!told);
        QVERIFY(!lock.isLocked());
        QVERIFY2(lock.error().contains(sandbox.path(name)), qPrintable(lock.error()));
        QVERIFY2(lock.error().contains(reason), qPrintable(lock.error()));
        QCOMPARE(readFile(sandbox.path("file")), QByteArray("keep"));
    }
};

QTEST_MAIN(TestOutputFolderLock)
#include "test_outputfolderlock.moc"

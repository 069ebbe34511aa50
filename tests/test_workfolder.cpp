#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "TestSupport.h"
#include "platform/WorkFolder.h"
#include "platform/WorkFolderLock.h"

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// Sets or unsets an environment variable for one test, and puts it back.
class EnvironmentGuard
{
public:
    EnvironmentGuard(const char *name, const std::optional<QString> &value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    ~EnvironmentGuard()
    {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    std::optional<QByteArray> m_old;
};

QString Uid()
{
    return QString::number(::geteuid());
}

// "<root>" in a table cell stands for the test's temporary folder; "unset" for no variable.
std::optional<QString> Cell(const QString &cell, const QString &root)
{
    if (cell == QLatin1String("unset"))
        return std::nullopt;
    QString value = cell;
    return value.replace(QStringLiteral("<root>"), root);
}

}  // namespace

class TestWorkFolder : public QObject
{
    Q_OBJECT
private slots:
    void baseRule_data()
    {
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("tmpdir");
        QTest::addColumn<QString>("workFolder");
        const QString tail = QStringLiteral("/tessaline-") + Uid();
        QTest::newRow("both unset") << "unset" << "unset" << "/tmp" + tail;
        QTest::newRow("TEMP an absolute folder") << "<root>/a" << "<root>/b" << "<root>/a" + tail;
        QTest::newRow("TEMP with trailing slashes") << "<root>/a//" << "unset" << "<root>/a" + tail;
        QTest::newRow("TEMP empty") << "" << "<root>/b" << "<root>/b" + tail;
        QTest::newRow("TEMP relative") << "a" << "<root>/b" << "<root>/b" + tail;
        QTest::newRow("TEMP missing") << "<root>/none" << "<root>/b" << "<root>/b" + tail;
        QTest::newRow("TEMP a file") << "<root>/file" << "<root>/b" << "<root>/b" + tail;
        QTest::newRow("both relative") << "a" << "b" << "/tmp" + tail;
        QTest::newRow("TEMP unset, TMPDIR empty") << "unset" << "" << "/tmp" + tail;
        QTest::newRow("TEMP the root") << "/" << "unset" << tail;
    }
    void baseRule()
    {
        QFETCH(QString, temp);
        QFETCH(QString, tmpdir);
        QFETCH(QString, workFolder);
        QTemporaryDir dir;
        const QString root = dir.path();
        QDir(root).mkdir(QStringLiteral("a"));
        QDir(root).mkdir(QStringLiteral("b"));
        QVERIFY(writeFile(root + QStringLiteral("/file"), "x"));
        // Relative names would resolve here; the rule must still refuse them.
        const QString oldCurrent = QDir::currentPath();
        QDir::setCurrent(root);
        EnvironmentGuard tempGuard("TEMP", Cell(temp, root));
        EnvironmentGuard tmpdirGuard("TMPDIR", Cell(tmpdir, root));
        const QString actual = WorkFolder::PathIn(WorkFolder::Base());
        QDir::setCurrent(oldCurrent);
        QCOMPARE(actual, *Cell(workFolder, root));
    }

    void prepare_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("fault");
        QTest::newRow("fresh, in a shared sticky base") << "sticky base" << true << "";
        QTest::newRow("the user's home as base") << "home base" << true << "";
        QTest::newRow("our folder with mode 0755") << "loose" << true << "";
        QTest::newRow("our folder, kept files") << "ours" << true << "";
        QTest::newRow("a symbolic link to a folder of ours") << "link" << false << "symbolic link";
        QTest::newRow("owned by nobody") << "foreign" << false << "belongs to another user";
        QTest::newRow("a file") << "file" << false << "not a folder";
        QTest::newRow("base missing") << "no base" << false << "cannot be created";
    }
    void prepare()
    {
        QFETCH(QString, setup);
        QFETCH(bool, ok);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        QString base = dir.filePath(QStringLiteral("base"));
        QVERIFY(QDir().mkdir(base));
        const QString path = WorkFolder::PathIn(base);
        const QByteArray name = QFile::encodeName(path);
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(elsewhere));
        QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0755) == 0);
        unsigned baseMode = 0755;

        if (setup == QLatin1String("sticky base")) {
            baseMode = 01777;
        } else if (setup == QLatin1String("loose") || setup == QLatin1String("ours")) {
            QVERIFY(::mkdir(name.constData(), 0755) == 0);
            QVERIFY(::chmod(name.constData(), setup == QLatin1String("loose") ? 0755 : 0700) == 0);
            QVERIFY(writeFile(path + QStringLiteral("/kept"), "k"));
        } else if (setup == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere, path));
        } else if (setup == QLatin1String("foreign")) {
            QVERIFY(::mkdir(name.constData(), 0755) == 0);
            QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
        } else if (setup == QLatin1String("file")) {
            QVERIFY(writeFile(path, "x"));
        } else if (setup == QLatin1String("no base")) {
            QVERIFY(QDir(base).removeRecursively());
        }
        if (setup != QLatin1String("no base"))
            QVERIFY(::chmod(QFile::encodeName(base).constData(), baseMode) == 0);

        const WorkFolder::Prepared prepared = WorkFolder::PrepareIn(base);
        QCOMPARE(prepared.path, path);
        QCOMPARE(prepared.ok(), ok);
        if (ok) {
            QVERIFY(QFileInfo(path).isDir() && !QFileInfo(path).isSymLink());
            QCOMPARE(modeOf(path), 0700u);
            QCOMPARE(QFileInfo(path).ownerId(), uint(::geteuid()));
            QCOMPARE(modeOf(base), baseMode);  // the base is never the work folder nor changed
            if (setup == QLatin1String("loose") || setup == QLatin1String("ours"))
                QCOMPARE(readFile(path + QStringLiteral("/kept")), QByteArray("k"));
        } else {
            QVERIFY2(prepared.error.contains(path), qPrintable(prepared.error));
            QVERIFY2(prepared.error.contains(fault), qPrintable(prepared.error));
            QCOMPARE(modeOf(elsewhere), 0755u);  // a link's target is not repaired
            if (setup == QLatin1String("foreign"))
                QCOMPARE(modeOf(path), 0755u);
        }
    }

    void secondLockWaitsUntilTheFirstIsReleased()
    {
        QTemporaryDir dir;
        WorkFolderLock first(dir.path());
        WorkFolderLock second(dir.path());
        QVERIFY(first.tryLock());
        QVERIFY(!second.tryLock());
        QCOMPARE(second.error(), QString());

        QStringList said;
        int pauses = 0;
        const bool taken = second.lock([&](const QString &text) { said << text; },
                                       [&] {
                                           if (++pauses == 3)
                                               first.unlock();
                                           return pauses < 100;
                                       });
        QVERIFY(taken);
        QCOMPARE(pauses, 3);
        QCOMPARE(said, QStringList{QStringLiteral("Waiting for another join to finish...")});
        QVERIFY(!first.tryLock());
        second.unlock();
        QVERIFY(first.tryLock());
    }

    void freeLockIsTakenWithoutWaiting()
    {
        QTemporaryDir dir;
        WorkFolderLock lock(dir.path());
        bool told = false;
        QVERIFY(lock.lock([&](const QString &) { told = true; }, [] { return false; }));
        QVERIFY(!told);
    }

    void lockHeldByAnotherProcess()
    {
        QTemporaryDir dir;
        const QString lockFile = dir.filePath(WorkFolderLock::FileName);
        QProcess holder;  // flock(1) holds the lock for as long as cat reads its input
        holder.start(QStringLiteral("flock"), {lockFile, QStringLiteral("cat")});
        QVERIFY(holder.waitForStarted());
        QVERIFY(waitUntil([&] {
            WorkFolderLock probe(dir.path());
            return !probe.tryLock() && probe.error().isEmpty();
        }));

        WorkFolderLock lock(dir.path());
        int said = 0;
        int pauses = 0;
        const bool taken = lock.lock([&](const QString &) { ++said; }, [&] {
            if (++pauses == 1)
                holder.closeWriteChannel();
            return pauses < 300 && WorkFolderLock::PauseBriefly();
        });
        QVERIFY(taken);
        QCOMPARE(said, 1);
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(10000));
    }

    // A tool started while the job holds the lock must not keep it once the job lets go.
    void startedProgramsDoNotInheritTheLock()
    {
        QTemporaryDir dir;
        WorkFolderLock job(dir.path());
        QVERIFY(job.tryLock());
        QProcess tool;
        tool.start(QStringLiteral("cat"), {});
        QVERIFY(tool.waitForStarted());
        job.unlock();
        WorkFolderLock next(dir.path());
        const bool taken = next.tryLock();
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(10000));
        QVERIFY(taken);
    }

    void lockFileLinkIsNotFollowed()
    {
        QTemporaryDir dir;
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QVERIFY(writeFile(outside, "keep"));
        QVERIFY(QFile::link(outside, dir.filePath(WorkFolderLock::FileName)));
        WorkFolderLock lock(dir.path());
        QVERIFY(!lock.lock({}, [] { return false; }));
        QVERIFY2(lock.error().contains(dir.filePath(WorkFolderLock::FileName)), qPrintable(lock.error()));
        QCOMPARE(readFile(outside), QByteArray("keep"));
    }
};

QTEST_MAIN(TestWorkFolder)
#include "test_workfolder.moc"

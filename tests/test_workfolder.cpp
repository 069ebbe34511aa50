/*
 * Checks how the work folder is chosen, made and locked. The baseRule rows cover how TEMP and
 * TMPDIR pick the base folder. The prepare rows cover how PrepareIn uses, replaces or refuses the
 * per-user folder, and the private-folder tests cover where a replacement folder goes and that it
 * is reused. The lock tests cover WorkFolderLock, both between objects in one process and against
 * other processes. Each test builds its scene in a QTemporaryDir and sets variables through
 * EnvironmentGuard, so the environment is put back when the test returns. It then checks the
 * returned path and message, and that folders of other users or reached through links keep their
 * mode and owner.
 */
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
    // The earlier value is saved before anything changes, so the destructor can tell a variable
    // that was unset from one that was set to an empty value. The new value is encoded with
    // QFile::encodeName, as file names are.
    EnvironmentGuard(const char *name, const std::optional<QString> &value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    // Puts back the exact earlier state. Guards declared later in a test are destroyed first, so
    // two guards on the same name would unwind in reverse order.
    ~EnvironmentGuard()
    {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the string literals used here
    // do.
    const char *m_name;
    std::optional<QByteArray> m_old;
};

// The effective user id as decimal text, which the per-user folder names end with; for uid 1000
// the tail is "/tessaline-1000".
QString Uid()
{
    return QString::number(::geteuid());
}

// "<root>" in a table cell stands for the test's temporary folder; "unset" for no variable.
std::optional<QString> Cell(const QString &cell, const QString &root)
{
    // A copy is needed because replace works in place and the cell is const.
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
    // The expected results: TEMP wins when it is an absolute existing folder. Otherwise TMPDIR is
    // tried under the same tests, and /tmp is used when neither qualifies. Trailing slashes are
    // dropped.
    void baseRule_data()
    {
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("tmpdir");
        QTest::addColumn<QString>("workFolder");
        // Every expected path ends in this tail, for example "<root>/a/tessaline-1000".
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
        // A base of "/" gives "/tessaline-<uid>" with no doubled slash.
        QTest::newRow("TEMP the root") << "/" << "unset" << tail;
    }
    void baseRule()
    {
        QFETCH(QString, temp);
        QFETCH(QString, tmpdir);
        QFETCH(QString, workFolder);
        // The temporary folder holds real folders a and b and a plain file, so rows can name a
        // folder that exists, one that does not, and a file.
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
        // The current folder is restored before QCOMPARE, because a failed QCOMPARE returns at
        // once and would leave the process inside a folder that QTemporaryDir then deletes.
        QDir::setCurrent(oldCurrent);
        // The expected cell is never "unset", so the optional always holds a value here.
        QCOMPARE(actual, *Cell(workFolder, root));
    }

    // Three outcomes: the usual folder is used (ok, not elsewhere); a private folder is made
    // beside it and a note names the fault; or nothing is usable and the error names the fault.
    void prepare_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("elsewhere");  // a private folder instead of the usual one
        QTest::addColumn<QString>("fault");   // in the error, or in the note when elsewhere
        QTest::newRow("fresh, in a shared sticky base") << "sticky base" << true << false << "";
        QTest::newRow("the user's home as base") << "home base" << true << false << "";
        QTest::newRow("our folder with mode 0755") << "loose" << true << false << "";
        QTest::newRow("our folder, kept files") << "ours" << true << false << "";
        QTest::newRow("a symbolic link to a folder of ours") << "link" << true << true << "symbolic link";
        QTest::newRow("owned by nobody") << "foreign" << true << true << "belongs to another user";
        QTest::newRow("owned by nobody, in a shared sticky base")
            << "foreign, sticky base" << true << true << "belongs to another user";
        QTest::newRow("a file") << "file" << true << true << "not a folder";
        QTest::newRow("base missing") << "no base" << false << false << "cannot be created";
    }
    void prepare()
    {
        QFETCH(QString, setup);
        QFETCH(bool, ok);
        QFETCH(bool, elsewhere);
        QFETCH(QString, fault);
        // With no runtime folder, any private folder must land in the base, where the checks look
        // for it by prefix.
        EnvironmentGuard runtime("XDG_RUNTIME_DIR", std::nullopt);
        QTemporaryDir dir;
        QString base = dir.filePath(QStringLiteral("base"));
        QVERIFY(QDir().mkdir(base));
        const QString path = WorkFolder::PathIn(base);
        const QByteArray name = QFile::encodeName(path);
        // A 0755 folder of ours. In the "link" row the usual path points at it, and the closing
        // check proves that PrepareIn did not change its mode through the link.
        const QString linked = dir.filePath(QStringLiteral("linked"));
        QVERIFY(QDir().mkdir(linked));
        QVERIFY(::chmod(QFile::encodeName(linked).constData(), 0755) == 0);
        unsigned baseMode = 0755;

        // Rows ending in "sticky base" give the base mode 01777, a world-writable folder with the
        // sticky bit, as /tmp usually is.
        if (setup.endsWith(QLatin1String("sticky base")))
            baseMode = 01777;
        if (setup == QLatin1String("loose") || setup == QLatin1String("ours")) {
            // mkdir's mode is reduced by the umask, so the explicit chmod sets the exact mode. The
            // "loose" row stays at 0755, which PrepareIn must tighten without losing the kept
            // file.
            QVERIFY(::mkdir(name.constData(), 0755) == 0);
            QVERIFY(::chmod(name.constData(), setup == QLatin1String("loose") ? 0755 : 0700) == 0);
            QVERIFY(writeFile(path + QStringLiteral("/kept"), "k"));
        } else if (setup == QLatin1String("link")) {
            QVERIFY(QFile::link(linked, path));
        } else if (setup.startsWith(QLatin1String("foreign"))) {
            QVERIFY(::mkdir(name.constData(), 0755) == 0);
            // Hands the folder to user and group 65534, so it belongs to another user; changing
            // the owner needs the privilege to chown.
            QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
        } else if (setup == QLatin1String("file")) {
            QVERIFY(writeFile(path, "x"));
        } else if (setup == QLatin1String("no base")) {
            QVERIFY(QDir(base).removeRecursively());
        }
        // The base's mode is set after the row's setup, so it is exactly baseMode when PrepareIn
        // runs.
        if (setup != QLatin1String("no base"))
            QVERIFY(::chmod(QFile::encodeName(base).constData(), baseMode) == 0);
        // A snapshot of the base, so that a replacement folder can be counted as exactly one new
        // entry.
        const QStringList before = setup == QLatin1String("no base") ? QStringList() : entriesOf(base);

        const WorkFolder::Prepared prepared = WorkFolder::PrepareIn(base);
        QCOMPARE(prepared.ok(), ok);
        if (ok) {
            const QString used = prepared.path;
            if (elsewhere) {
                // A replacement folder is named after the usual path with a dash and a suffix
                // after it.
                QVERIFY2(used.startsWith(base + QStringLiteral("/tessaline-") + Uid() + QLatin1Char('-')),
                         qPrintable(used));
                // The note names the usual path, the reason it was passed over, and the folder
                // used instead.
                QVERIFY2(prepared.note.contains(path), qPrintable(prepared.note));
                QVERIFY2(prepared.note.contains(fault), qPrintable(prepared.note));
                QVERIFY2(prepared.note.contains(used), qPrintable(prepared.note));
            } else {
                QCOMPARE(used, path);
                QCOMPARE(prepared.note, QString());
            }
            // Whatever folder is returned is a real folder, not a link, with mode 0700 and owned
            // by the effective user.
            QVERIFY(QFileInfo(used).isDir() && !QFileInfo(used).isSymLink());
            QCOMPARE(modeOf(used), 0700u);
            QCOMPARE(QFileInfo(used).ownerId(), uint(::geteuid()));
            QCOMPARE(modeOf(base), baseMode);  // the base is never the work folder nor changed
            if (setup == QLatin1String("loose") || setup == QLatin1String("ours"))
                QCOMPARE(readFile(path + QStringLiteral("/kept")), QByteArray("k"));
        } else {
            // On failure the usual path is still reported, so the caller can name it.
            QCOMPARE(prepared.path, path);
            QVERIFY2(prepared.error.contains(path), qPrintable(prepared.error));
            QVERIFY2(prepared.error.contains(fault), qPrintable(prepared.error));
        }
        // What is not ours is left as it was.
        QCOMPARE(modeOf(linked), 0755u);
        // The foreign folder keeps its 0755 mode and its owner; it was passed over, not taken.
        if (setup.startsWith(QLatin1String("foreign"))) {
            QCOMPARE(modeOf(path), 0755u);
            QCOMPARE(QFileInfo(path).ownerId(), 65534u);
        }
        if (setup == QLatin1String("file"))
            QCOMPARE(readFile(path), QByteArray("x"));
        if (elsewhere)
            QCOMPARE(entriesOf(base).size(), before.size() + 1);
    }

    // Where the private folder goes when the usual one is taken: the runtime folder only when
    // it is surely private, else a folder of ours in the base.
    void privateFolderInsteadOfAForeignOne_data()
    {
        QTest::addColumn<QString>("runtime");  // XDG_RUNTIME_DIR; <root> = the test's folder
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("inRuntime");
        // Only an absolute, existing, non-link runtime folder with mode 0700 that belongs to the
        // user is used; a trailing slash is accepted.
        QTest::newRow("private runtime folder") << "<root>/run" << "private" << true;
        QTest::newRow("private runtime folder, trailing slash") << "<root>/run/" << "private" << true;
        QTest::newRow("runtime folder unset") << "unset" << "private" << false;
        QTest::newRow("runtime folder relative") << "run" << "private" << false;
        QTest::newRow("runtime folder missing") << "<root>/gone" << "private" << false;
        QTest::newRow("runtime folder with mode 0755") << "<root>/run" << "loose" << false;
        QTest::newRow("runtime folder of another user") << "<root>/run" << "foreign" << false;
        QTest::newRow("runtime folder a link to a private one") << "<root>/runlink" << "private" << false;
        QTest::newRow("its tessaline folder of another user") << "<root>/run" << "taken" << false;
    }
    void privateFolderInsteadOfAForeignOne()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, setup);
        QFETCH(bool, inRuntime);
        QTemporaryDir dir;
        const QString root = dir.path();
        const QString base = dir.filePath(QStringLiteral("base"));
        const QString run = dir.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkdir(base) && QDir().mkdir(run));
        QVERIFY(QFile::link(run, dir.filePath(QStringLiteral("runlink"))));
        // The run folder is made private (0700) in every row except "loose".
        QVERIFY(::chmod(QFile::encodeName(run).constData(), setup == QLatin1String("loose") ? 0755 : 0700) == 0);
        if (setup == QLatin1String("foreign"))
            QVERIFY(::chown(QFile::encodeName(run).constData(), 65534, 65534) == 0);
        // In the "taken" row the runtime folder itself qualifies, but its tessaline folder belongs
        // to another user, so the base must be used.
        if (setup == QLatin1String("taken")) {
            QVERIFY(QDir().mkdir(run + QStringLiteral("/tessaline")));
            QVERIFY(::chown(QFile::encodeName(run + QStringLiteral("/tessaline")).constData(), 65534, 65534) == 0);
        }
        const QString usual = WorkFolder::PathIn(base);
        // The usual folder is given to another user in every row, so PrepareIn must always look
        // elsewhere.
        QVERIFY(QDir().mkdir(usual));
        QVERIFY(::chown(QFile::encodeName(usual).constData(), 65534, 65534) == 0);
        QCOMPARE(QDir::setCurrent(root), true);  // a relative runtime folder would resolve here
        EnvironmentGuard guard("XDG_RUNTIME_DIR", Cell(runtime, root));

        // Two calls in a row: the second must find and reuse what the first made, not make another
        // folder.
        const WorkFolder::Prepared first = WorkFolder::PrepareIn(base);
        const WorkFolder::Prepared second = WorkFolder::PrepareIn(base);
        // Leaves root before the checks, since a failed check returns early and root is removed
        // with dir.
        QDir::setCurrent(QDir::tempPath());
        QVERIFY2(first.ok(), qPrintable(first.error));
        if (inRuntime)
            QCOMPARE(first.path, run + QStringLiteral("/tessaline"));
        else
            QVERIFY2(first.path.startsWith(base + QStringLiteral("/tessaline-") + Uid() + QLatin1Char('-')),
                     qPrintable(first.path));
        QCOMPARE(modeOf(first.path), 0700u);
        QCOMPARE(QFileInfo(first.path).ownerId(), uint(::geteuid()));
        // The next job works in the same folder: the base does not fill with private folders.
        QCOMPARE(second.path, first.path);
        QCOMPARE(second.note, first.note);
        // The base holds the foreign usual folder, plus the private folder only when the runtime
        // folder was not used.
        QCOMPARE(entriesOf(base).size(), inRuntime ? 1 : 2);
    }

    // A folder under the private name that someone else made is not taken for ours.
    void foreignPrivateFolderIsNotReused()
    {
        EnvironmentGuard runtime("XDG_RUNTIME_DIR", std::nullopt);
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("base"));
        QVERIFY(QDir().mkdir(base));
        // Both the usual name and a name shaped like a private folder belong to another user, so
        // PrepareIn must skip both and make a third folder.
        for (const QString &name : {WorkFolder::PathIn(base), WorkFolder::PathIn(base) + QStringLiteral("-aaaaaa")}) {
            QVERIFY(QDir().mkdir(name));
            QVERIFY(::chown(QFile::encodeName(name).constData(), 65534, 65534) == 0);
        }
        const WorkFolder::Prepared prepared = WorkFolder::PrepareIn(base);
        QVERIFY2(prepared.ok(), qPrintable(prepared.error));
        QVERIFY(!prepared.path.endsWith(QStringLiteral("-aaaaaa")));
        QCOMPARE(QFileInfo(prepared.path).ownerId(), uint(::geteuid()));
        // Two foreign folders plus the new one.
        QCOMPARE(entriesOf(base).size(), 3);
    }

    // The tools are written into the work folder and run from there.
    void folderWhereProgramsCannotRunIsRefused()
    {
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("noexec"));
        QVERIFY(QDir().mkdir(base));
        // A small file system mounted on the base with noexec, so nothing written under it may be
        // run.
        const SmallDisk mount(base, QStringLiteral("noexec,nosuid,nodev,size=1m,mode=0755"));
        // Mounting needs privileges that the machine may not grant; the test is skipped rather
        // than failed.
        if (!mount.mounted())
            QSKIP("this machine does not let the test mount a file system");
        // The folder must not exist beforehand, so the refusal comes from the mount and not from
        // an existing folder.
        QVERIFY(QFileInfo(WorkFolder::PathIn(base)).exists() == false);

        const WorkFolder::Prepared prepared = WorkFolder::PrepareIn(base);
        QVERIFY(!prepared.ok());
        QCOMPARE(prepared.path, WorkFolder::PathIn(base));
        QVERIFY2(prepared.error.contains(prepared.path), qPrintable(prepared.error));
        QVERIFY2(prepared.error.contains(QStringLiteral("noexec")), qPrintable(prepared.error));
        // The error names the folder, the mount option that blocks it, and advice to set TMPDIR.
        QVERIFY2(prepared.error.contains(QStringLiteral("set TMPDIR")), qPrintable(prepared.error));
    }

    void secondLockWaitsUntilTheFirstIsReleased()
    {
        QTemporaryDir dir;
        WorkFolderLock first(dir.path());
        WorkFolderLock second(dir.path());
        QVERIFY(first.tryLock());
        QVERIFY(!second.tryLock());
        // An empty error means the lock is busy rather than broken.
        QCOMPARE(second.error(), QString());

        QStringList said;
        int pauses = 0;
        // lock reports through the first callback and calls the second between attempts; a false
        // result from that pause ends the wait. The third pause releases the first lock, so the
        // next attempt succeeds.
        const bool taken = second.lock([&](const QString &text) { said << text; },
                                       [&] {
                                           if (++pauses == 3)
                                               first.unlock();
                                           return pauses < 100;
                                       });
        QVERIFY(taken);
        QCOMPARE(pauses, 3);
        // The wait is announced exactly once, not once per attempt.
        QCOMPARE(said, QStringList{QStringLiteral("Waiting for another join to finish...")});
        // The lock is exclusive both ways: first cannot take it back until second lets go.
        QVERIFY(!first.tryLock());
        second.unlock();
        QVERIFY(first.tryLock());
    }

    void freeLockIsTakenWithoutWaiting()
    {
        QTemporaryDir dir;
        WorkFolderLock lock(dir.path());
        bool told = false;
        // The pause returns false, so any wait would fail at once; success with no message shows
        // the free lock was taken on the first attempt.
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
        // Polls until a probe sees the lock busy with no error, so flock really holds it before
        // the test continues.
        QVERIFY(waitUntil([&] {
            WorkFolderLock probe(dir.path());
            return !probe.tryLock() && probe.error().isEmpty();
        }));

        WorkFolderLock lock(dir.path());
        int said = 0;
        int pauses = 0;
        // The first pause closes cat's input, so cat ends and flock lets go; later pauses retry,
        // up to 300 times in all.
        const bool taken = lock.lock([&](const QString &) { ++said; }, [&] {
            if (++pauses == 1)
                holder.closeWriteChannel();
            return pauses < 300 && TestSupport::pauseBriefly();
        });
        QVERIFY(taken);
        QCOMPARE(said, 1);
        // The holder must have exited once the lock was taken.
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(10000));
    }

    // A tool started while the job holds the lock must not keep it once the job lets go.
    void startedProgramsDoNotInheritTheLock()
    {
        QTemporaryDir dir;
        WorkFolderLock job(dir.path());
        QVERIFY(job.tryLock());
        QProcess tool;
        // cat is started while the job holds the lock. If the child inherited the lock's
        // descriptor, the lock would stay held after job.unlock.
        tool.start(QStringLiteral("cat"), {});
        QVERIFY(tool.waitForStarted());
        job.unlock();
        WorkFolderLock next(dir.path());
        // Measured while cat is still running, before its input is closed.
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
        // The lock file's name is a symbolic link to a file outside.
        QVERIFY(QFile::link(outside, dir.filePath(WorkFolderLock::FileName)));
        WorkFolderLock lock(dir.path());
        // Empty report callback and a pause that gives up; the lock must fail rather than open the
        // file through the link.
        QVERIFY(!lock.lock({}, [] { return false; }));
        QVERIFY2(lock.error().contains(dir.filePath(WorkFolderLock::FileName)), qPrintable(lock.error()));
        // The link's target keeps its content.
        QCOMPARE(readFile(outside), QByteArray("keep"));
    }
};

QTEST_MAIN(TestWorkFolder)
#include "test_workfolder.moc"

/*
 * Calls Launcher::Open on scripts and programs written into a fresh sandbox for each row. One test
 * expects a process that finishes normally with code 0 and leaves an "out" file whose content
 * shows where and how it ran. The other expects each failure to return a numeric code with no
 * process and no trace of the script having run. The tables show that files without the execute
 * right run under sh, and that a relative name resolves against the working folder.
 */
#include <QTest>
#include <QDir>
#include <QFile>
#include <QProcess>
#include "TestSupport.h"
#include "platform/Launcher.h"

#include <sys/stat.h>

using TestSupport::Sandbox;

namespace {

// Only owner bits are set. A QVERIFY failure here returns from this helper only, so the calling
// test keeps running after a failed write.
void writeScript(const QString &path, const QByteArray &text, bool executable)
{
    QVERIFY(TestSupport::writeFile(path, text));
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    QVERIFY(QFile::setPermissions(path, permissions));
}

}  // namespace

class TestLauncher : public QObject
{
    Q_OBJECT
private slots:
    // Each case writes "out" into the working folder; what it holds shows how the file ran.
    void startsAProcessToWaitFor_data()
    {
        QTest::addColumn<QString>("name");        // created in the sandbox
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("file");        // as handed to the launcher; %1 = sandbox root
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("out");      // %W = working folder

        // pwd must print the working folder, so the script starts there and not in its own folder.
        QTest::newRow("bat runs under sh without the execute right")
            << "scripts/webp.bat" << QByteArray("pwd > out\n") << false
            << "%1/scripts/webp.bat" << QStringList() << QByteArray("%W\n");
        // The path arrives wrapped in quotes. The argument's quote and $HOME must arrive
        // literally, with no shell expansion on the way, and ".exe" in a folder name must not make
        // the file a program.
        QTest::newRow("quoted path, folder name containing .exe")
            << "a.exe.d/webp.BAT" << QByteArray("printf '%s' \"$1\" > out\n") << false
            << "\"%1/a.exe.d/webp.BAT\"" << QStringList{"it's $HOME"} << QByteArray("it's $HOME");
        // The #! line is not followed: running /bin/false would write nothing and fail the exit
        // check.
        QTest::newRow("#! file runs under sh whatever its name")
            << "scripts/tool" << QByteArray("#!/bin/false\necho sh ran > out\n") << false
            << "%1/scripts/tool" << QStringList() << QByteArray("sh ran\n");
        // The leading dash must not be read as an option.
        QTest::newRow("relative name is taken from the working folder, even with a dash")
            << "work/-x.bat" << QByteArray("echo dash > out\n") << false
            << "-x.bat" << QStringList() << QByteArray("dash\n");
        // An empty content row copies /bin/sh, so "-c" runs the second argument.
        QTest::newRow("executable starts directly with its arguments")
            << "bin/prog" << QByteArray() << true
            << "%1/bin/prog" << QStringList{"-c", "pwd > out"} << QByteArray("%W\n");
        // cat must see end of input at once; otherwise the wait below would time out.
        QTest::newRow("nothing to read on standard input")
            << "scripts/reads.bat" << QByteArray("cat > out; echo end >> out\n") << false
            << "%1/scripts/reads.bat" << QStringList() << QByteArray("end\n");
    }
    void startsAProcessToWaitFor()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(QString, file);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, out);

        Sandbox sandbox;
        const QString work = sandbox.mkdir("work");
        // Creates the folder that will hold the file, since name may include subfolders.
        QDir().mkpath(QFileInfo(sandbox.path(name)).absolutePath());
        if (content.isEmpty())  // a real program: a copy of the shell
            QVERIFY(QFile::copy("/bin/sh", sandbox.path(name)));
        else
            writeScript(sandbox.path(name), content, executable);

        const Launcher::Result result =
            Launcher::Open(file.arg(sandbox.root()), arguments, work, 0);
        ToolProcess *process = result.process.get();
        QCOMPARE(result.code, Launcher::Opened);
        QVERIFY(process);
        // The 20-second wait keeps a hung process from stalling the test forever.
        QVERIFY(process->waitForFinished(20000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
        // pwd prints the resolved folder, so the expected text uses the canonical path in case the
        // temporary folder sits behind a symlink.
        out.replace("%W", QFile::encodeName(QDir(work).canonicalPath()));
        QCOMPARE(TestSupport::readFile(QDir(work).filePath("out")), out);
    }

    void failuresGiveShellCodes_data()
    {
        QTest::addColumn<QString>("file");           // %1 = sandbox root
        QTest::addColumn<QString>("workingFolder");  // %1 = sandbox root
        QTest::addColumn<QString>("verb");
        QTest::addColumn<int>("code");

        // In this table, 2 means a missing file, 3 a missing folder, 5 something that is not a
        // file, 31 an unknown verb and 11 an executable that cannot run.
        QTest::newRow("no such file") << "%1/scripts/missing.bat" << "%1" << "open" << 2;
        QTest::newRow("no such file, quoted") << "\"%1/missing.bat\"" << "" << "open" << 2;
        QTest::newRow("empty file text") << "" << "" << "open" << 2;
        QTest::newRow("no such parent folder") << "%1/nowhere/x.bat" << "%1" << "open" << 3;
        QTest::newRow("no such working folder") << "%1/scripts/ok.bat" << "%1/gone" << "open" << 3;
        QTest::newRow("working folder is a file") << "%1/scripts/ok.bat" << "%1/scripts/ok.bat"
                                                  << "open" << 3;
        QTest::newRow("a pipe is nothing to open") << "%1/pipe.bat" << "%1" << "open" << 5;
        QTest::newRow("unknown verb") << "%1/scripts/ok.bat" << "%1" << "print" << 31;
        QTest::newRow("executable that is no program") << "%1/bin/garbage" << "%1" << "open" << 11;
    }
    void failuresGiveShellCodes()
    {
        QFETCH(QString, file);
        QFETCH(QString, workingFolder);
        QFETCH(QString, verb);
        QFETCH(int, code);

        Sandbox sandbox;
        sandbox.mkdir("scripts");
        sandbox.mkdir("bin");
        writeScript(sandbox.path("scripts/ok.bat"), "touch ran\n", false);
        // The file has the execute right, but its content is not a program it can start.
        writeScript(sandbox.path("bin/garbage"), QByteArray("\x7f" "ELF not really", 15), true);
        // A named pipe that carries a .bat name still must not be opened.
        QCOMPARE(::mkfifo(QFile::encodeName(sandbox.path("pipe.bat")).constData(), 0600), 0);

        const Launcher::Result result =
            Launcher::Open(file.arg(sandbox.root()), {}, workingFolder.arg(sandbox.root()), 0, verb);
        QCOMPARE(result.code, code);
        // No code path may hand back a process on failure.
        QVERIFY(!result.process);
        QVERIFY(!QFile::exists(sandbox.path("ran")));
        // ok.bat writes "ran" into the folder it runs in, so its absence from both folders shows
        // that it never started.
        QVERIFY(!QFile::exists(sandbox.path("scripts/ran")));
    }
};

QTEST_MAIN(TestLauncher)
#include "test_launcher.moc"

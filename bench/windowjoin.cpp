// A join started from the window against the same join from the command line: the window is
// driven through its own code on the offscreen platform ("Start Joining" pressed, timed until its
// join has ended), the command line is the program run as a user would run it (timed from its
// start to its end). Prints "window: ms", "command line: ms" and "window / command line: ratio".
//   windowjoin TESSALINE LIST OUTPUT [command-line-first]
// LIST holds the pictures' paths, one a line; both joins write into folders under OUTPUT.
#include "app/window/MainWindow.h"
#include "WindowBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// The window's join, from the press of "Start Joining" to the end of its job; -1 when it did not end.
qint64 windowJoin(const QStringList &files, const QString &output, const QString &config)
{
    WindowBench::SilentDialogs dialogs("windowjoin", false);
    WindowSetup setup = WindowSetup::ForProgram();
    setup.programFolder = config;
    setup.settingsPath = config + QStringLiteral("/Varnelle.ini");
    setup.random = [] { return 0.5; };
    MainWindow window(&dialogs, setup);
    window.addStartFiles(files, {});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "windowjoin: the window was not shown\n");
    window.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(output);
    auto *start = window.findChild<QPushButton *>(QStringLiteral("PushButton2"));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(start, Qt::LeftButton);
    // The loop a user's window runs: events as they come, nothing else.
    while (window.joining() && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 ms = clock.elapsed();
    return window.joining() ? -1 : ms;
}

// The command line's join of the same files, as its own process; -1 when it crashed or could not
// run. Its exit status may be 1: 10,000 tiles side by side are too wide for WebP, and the joined
// picture is kept as joined.png, in the window too.
qint64 commandLineJoin(const QString &tessaline, const QStringList &files, const QString &output)
{
    QProcess process;
    process.setProgram(tessaline);
    process.setArguments(QStringList{QStringLiteral("join"), QStringLiteral("--output"), output} + files);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start();
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() > 1)
        return -1;
    return clock.elapsed();
}

}  // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox;
    WindowBench::StartOffscreen(sandbox);
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: windowjoin TESSALINE LIST OUTPUT [command-line-first]\n");
        return 2;
    }
    const QString tessaline = QString::fromLocal8Bit(argv[1]);
    QFile list(QString::fromLocal8Bit(argv[2]));
    if (!list.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "windowjoin: cannot read %s\n", argv[2]);
        return 2;
    }
    QStringList files;
    for (const QByteArray &line : list.readAll().split('\n'))
        if (!line.isEmpty())
            files << QString::fromLocal8Bit(line);
    const QString output = QString::fromLocal8Bit(argv[3]);
    const bool commandLineFirst = argc > 4 && QByteArray(argv[4]) == "command-line-first";
    const QString windowOut = output + QStringLiteral("/window");
    const QString commandLineOut = output + QStringLiteral("/command-line");
    for (const QString &folder : {windowOut, commandLineOut}) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    QDir().mkpath(sandbox.path() + QStringLiteral("/config"));

    qint64 window = 0, commandLine = 0;
    if (commandLineFirst)
        commandLine = commandLineJoin(tessaline, files, commandLineOut);
    window = windowJoin(files, windowOut, sandbox.path() + QStringLiteral("/config"));
    if (!commandLineFirst)
        commandLine = commandLineJoin(tessaline, files, commandLineOut);
    if (window < 0 || commandLine < 0) {
        std::fprintf(stderr, "windowjoin: a join did not end well (window %lld ms, command line %lld ms)\n",
                     static_cast<long long>(window), static_cast<long long>(commandLine));
        return 1;
    }
    // Both made the same files, or the comparison means nothing.
    const QStringList made = QDir(windowOut).entryList(QDir::Files);
    if (made.isEmpty() || made != QDir(commandLineOut).entryList(QDir::Files)) {
        std::fprintf(stderr, "windowjoin: the joins made different files\n");
        return 1;
    }
    std::printf("window: %lld\ncommand line: %lld\nwindow / command line: %.3f\n", static_cast<long long>(window),
                static_cast<long long>(commandLine), double(window) / double(commandLine));
    return 0;
}

// Whether the window can be shown: looked at before Qt is started, with real displays.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "app/window/WindowMain.h"

#include <QScopeGuard>

#include <csignal>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The four variables that decide which display is used. DisplayEnvironment saves them by index and
// the child run of withoutDisplayTheProgramSaysWhatToDo walks them, so a saved value belongs to
// the name at the same position.
const char *const DisplayVariables[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};

// Sets the display variables for one case and puts them back afterwards.
class DisplayEnvironment
{
public:
    // Saves each display variable and then unsets it, so every case starts from no display
    // settings, whatever the environment the test runs in.
    DisplayEnvironment()
    {
        for (const char *name : DisplayVariables) {
            // An unset variable is kept as nullopt, not as an empty value, so the destructor can
            // tell "unset" from "set to nothing" and put back exactly what was there.
            m_saved.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qunsetenv(name);
        }
    }
    ~DisplayEnvironment()
    {
        // m_saved holds one entry per DisplayVariables name, in the same order, so index i names
        // the variable to restore.
        for (int i = 0; i < m_saved.size(); ++i) {
            if (m_saved.at(i))
                qputenv(DisplayVariables[i], *m_saved.at(i));
            else
                qunsetenv(DisplayVariables[i]);
        }
    }

private:
    QList<std::optional<QByteArray>> m_saved;
};

// An X server of the test's own, on a display number it chooses itself, ended by its id.
class OwnXServer
{
public:
    // With -displayfd 1 the server picks a free display number and writes it to its standard
    // output, so two runs never fight over a number. display() stays empty when the server does
    // not start or writes nothing, and displayProblem fails the case on that.
    OwnXServer()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("640x480x24")});
        // Xvfb missing, or not started within 10 s: the constructor returns early with display()
        // empty.
        if (!m_server.waitForStarted(10000))
            return;
        // It writes the number when it accepts connections.
        while (!m_server.canReadLine() && m_server.waitForReadyRead(20000)) {
        }
        // A line such as "99" becomes ":99". An empty or missing line leaves display() empty.
        const QByteArray line = m_server.readLine().trimmed();
        if (!line.isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(line);
    }
    // Asks the server to end, and kills it if it has not ended within 10 s. A server that never
    // started or already ended needs neither.
    ~OwnXServer()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(10000);
        }
    }

    const QString &display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// A Unix socket that accepts connections, as a display server's does.
class ListeningSocket
{
public:
    // Binds and listens on a Unix stream socket at path, so a connect to it succeeds even though
    // nothing on it speaks any display protocol. Returns false when the path is too long or any
    // call fails.
    bool listen(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address {};
        // sun_path must hold the path and its terminating zero. The zero comes from the
        // value-initialised address, which is why a name exactly as long as sun_path is refused.
        if (name.size() >= qsizetype(sizeof address.sun_path))
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Each call runs only if the one before succeeded. A failed bind or listen leaves m_fd
        // open, and the destructor closes it.
        return m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
               && ::listen(m_fd, 4) == 0;
    }
    ~ListeningSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    // -1 stands for no socket, and the destructor closes only a descriptor that was opened.
    int m_fd = -1;
};

}  // namespace

class TestDisplay : public QObject
{
    Q_OBJECT
private slots:
    void displayProblem_data();
    void displayProblem();
    void withoutDisplayTheProgramSaysWhatToDo();
    void stopSignalClosesTheWindow_data();
    void stopSignalClosesTheWindow();
};

// A row sets at most three variables and names a part of the message it expects. The markers "own"
// and "listening" are replaced in displayProblem by a running X server's display and by the path
// of a listening socket.
void TestDisplay::displayProblem_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");   // "own": the test's X server
    QTest::addColumn<QString>("wayland");   // "listening": a socket of the test's
    QTest::addColumn<QString>("problem");   // a part of the problem; empty: none
    // offscreen, also with options after the colon, and minimal need no display, so no problem is
    // reported.
    QTest::newRow("offscreen") << "offscreen" << "" << "" << "";
    QTest::newRow("offscreen with options") << "offscreen:fontengine=freetype" << "" << "" << "";
    QTest::newRow("minimal") << "minimal" << "" << "" << "";
    QTest::newRow("nothing set") << "" << "" << "" << "neither DISPLAY nor WAYLAND_DISPLAY is set";
    // Nothing serves display 4711, so the message must name that display as unreachable.
    QTest::newRow("an X display nobody serves") << "" << ":4711" << "" << "the display \":4711\" cannot be reached";
    QTest::newRow("a real X display") << "" << "own" << "" << "";
    QTest::newRow("X asked for, an X display") << "xcb" << "own" << "" << "";
    // X is asked for explicitly, so a reachable Wayland socket does not count.
    QTest::newRow("X asked for, only Wayland") << "xcb" << "" << "listening" << "cannot be reached";
    QTest::newRow("a Wayland socket nobody serves") << "wayland" << "" << "/nonexistent/wayland-9" << "cannot be reached";
    // In a list of platforms the first that works is enough: Wayland fails, X succeeds, no
    // problem.
    QTest::newRow("Wayland first, then a real X display") << "wayland;xcb" << "own" << "/nonexistent/wayland-9" << "";
}

void TestDisplay::displayProblem()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, problem);
    std::optional<OwnXServer> server;
    if (display == QLatin1String("own")) {
        server.emplace();
        QVERIFY2(!server->display().isEmpty(), "Xvfb did not start");
        display = server->display();
    }
    // Holds the listening socket and is declared before it, so the socket is closed before the
    // folder is removed.
    QTemporaryDir runtime;
    ListeningSocket socket;
    if (wayland == QLatin1String("listening")) {
        wayland = runtime.path() + QStringLiteral("/wayland-0");
        QVERIFY(socket.listen(wayland));
    }
    // Created only after Xvfb has started and the socket is listening, so those start under the
    // test's own environment; from here on only this row's variables are set. Declared last, so it
    // is destroyed first and the variables are back before the socket closes and the server ends.
    DisplayEnvironment environment;
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.toUtf8());
    if (!display.isEmpty())
        qputenv("DISPLAY", display.toUtf8());
    if (!wayland.isEmpty())
        qputenv("WAYLAND_DISPLAY", wayland.toUtf8());

    // Empty when a display can be used, otherwise the message to show.
    const QString found = DisplayProblem();
    if (problem.isEmpty()) {
        QCOMPARE(found, QString());
        return;
    }
    // Each message names its problem, points at the 'tessaline join' command and is a single line.
    QVERIFY2(found.contains(problem), qPrintable(found));
    QVERIFY2(found.contains(QStringLiteral("'tessaline join'")), qPrintable(found));
    QVERIFY(!found.contains(QLatin1Char('\n')));
}

// Runs this test binary again with CHILD_MODE=window, which main sends straight to RunWindow.
// Every display variable is listed with an empty value, and the child gets 60 s.
void TestDisplay::withoutDisplayTheProgramSaysWhatToDo()
{
    // In a process of its own: the window's entry creates the application itself.
    QList<QPair<QByteArray, QByteArray>> variables{{"CHILD_MODE", "window"}};
    for (const char *name : DisplayVariables)
        variables.append({name, QByteArray()});
    const TestSupport::RunResult child =
        TestSupport::runWithVariables(QCoreApplication::applicationFilePath(), {}, variables, 60000);
    const QString errors = QString::fromLocal8Bit(child.err);
    QVERIFY2(child.finished, qPrintable(TestSupport::describe(child)));
    // The child ends with code 2 and writes exactly one line to standard error, the no-display
    // message with its hint, and nothing to standard output.
    QCOMPARE(child.exitCode, 2);
    QCOMPARE(errors.count(QLatin1Char('\n')), 1);
    QVERIFY2(errors.startsWith(QStringLiteral("tessaline: there is no display"))
                 && errors.contains(QStringLiteral("'tessaline join'")),
             qPrintable(errors));
    QCOMPARE(child.out, QByteArray());
}

void TestDisplay::stopSignalClosesTheWindow_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A stop signal closes the window as its close button does (so a running job ends its tools):
// the program then ends by itself, not killed by the signal.
void TestDisplay::stopSignalClosesTheWindow()
{
    // Each row sends one stop signal to a window started on the offscreen platform.
    QFETCH(int, signal);
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Settings go to a fresh folder, so the settings file appearing there shows that this very run
    // has started.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    program.setProcessEnvironment(environment);
    // A program started in the background inherits SIGINT ignored, and keeps it so.
    program.setChildProcessModifier([signal] { ::signal(signal, SIG_DFL); });
    program.start(TestSupport::tessalinePath(), {});
    QVERIFY(program.waitForStarted(10000));
    // If a check fails before the program has ended, the guard kills it, so no window process
    // outlives the case.
    const auto ended = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    });
    // The window writes its settings back while it starts: then it is up.
    const QString settings = config.path() + QStringLiteral("/Varnelle.ini");
    // Up to 30 s for the window to start, then up to 1 s for the process to show as running before
    // it is signalled.
    QVERIFY(TestSupport::waitUntil([&] { return QFile::exists(settings); }, 30000));
    QVERIFY(TestSupport::waitUntil([&] { return program.state() == QProcess::Running; }, 1000));
    ::kill(pid_t(program.processId()), signal);
    // NormalExit with code 0 means the program caught the signal, closed its window and ended by
    // itself. A death by the signal would show as CrashExit.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// In CHILD_MODE=window, no QCoreApplication is made here, because RunWindow creates its own
// application. Otherwise the test cases run.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariable("CHILD_MODE") == QLatin1String("window"))
        return RunWindow(argc, argv, {});
    QCoreApplication app(argc, argv);
    TestDisplay test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_mainwindow_display.moc"

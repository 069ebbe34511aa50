#include "app/window/WindowMain.h"

#include "app/window/MainWindow.h"
#include "platform/StopSignals.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>

#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

const char JoinHint[] = " To join without a window, use 'tessaline join' (see 'tessaline --help').";

// A connection to the X display, held until Qt has made its own: an X server whose last client
// leaves resets itself, and a connection tried during the reset fails.
class XConnection
{
public:
    XConnection()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        int screen = 0;
        m_connection = xcb_connect(nullptr, &screen);
    }
    ~XConnection()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    bool connected() const { return m_connection && xcb_connection_has_error(m_connection) == 0; }

private:
    xcb_connection_t *m_connection = nullptr;
};

bool WaylandReachable()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + '/' + name;
    }
    sockaddr_un address {};
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool reachable = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return reachable;
}

bool WaylandSupportInstalled()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
}

// Why no window can be shown now; an X connection made to find out stays open in x, held until
// Qt has made its own.
QString DisplayProblemHoldingX(std::optional<XConnection> &x)
{
    // The platforms Qt will try, in its order: the one asked for, else Wayland and then X.
    QList<QByteArray> platforms;
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (asked.isEmpty())
        platforms = {"wayland", "xcb"};
    for (const QByteArray &entry : asked.split(';'))
        if (const QByteArray name = entry.split(':').first().trimmed(); !name.isEmpty())
            platforms << name;

    bool waylandWithoutSupport = false;
    for (const QByteArray &platform : platforms) {
        if (platform == "xcb") {
            if (!x)
                x.emplace();
            if (x->connected())
                return {};
        } else if (platform.startsWith("wayland")) {
            if (WaylandReachable()) {
                if (WaylandSupportInstalled())
                    return {};
                waylandWithoutSupport = true;
            }
        } else {
            // offscreen and the like draw without a display server.
            return {};
        }
    }

    const QString hint = QString::fromLatin1(JoinHint);
    if (waylandWithoutSupport)
        return QStringLiteral("the Wayland display \"%1\" needs Qt's Wayland support (Debian package qt6-wayland), "
                              "and no X display can be reached.")
                   .arg(qEnvironmentVariable("WAYLAND_DISPLAY"))
               + hint;
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty() && wayland.isEmpty())
        return QStringLiteral("there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY "
                              "is set).")
               + hint;
    return QStringLiteral("the display \"%1\" cannot be reached to show the window.")
               .arg(display.isEmpty() ? wayland : display)
           + hint;
}

}  // namespace

QString DisplayProblem()
{
    std::optional<XConnection> x;
    return DisplayProblemHoldingX(x);
}

int RunWindow(int &argc, char **argv, const QStringList &files, const QList<QByteArray> &unusableFiles)
{
    std::optional<XConnection> x;
    const QString problem = DisplayProblemHoldingX(x);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "tessaline: %s\n", problem.toLocal8Bit().constData());
        return 2;
    }
    // The arguments are file names, already read: a file called "-reverse" must not turn the
    // window around, so Qt sees only the program's name.
    static int qtArgc = 1;
    static char *qtArgv[2] = {nullptr, nullptr};
    static char fallbackName[] = "tessaline";
    qtArgv[0] = argc > 0 && argv && argv[0] ? argv[0] : fallbackName;
    QApplication app(qtArgc, qtArgv);
    // A stop signal closes the window, so a running job ends its tools and what they had begun.
    StopOnSignals(app, [] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    x.reset();
    QApplication::setWindowIcon(MainWindow::ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tessaline"));

    MainWindow window(nullptr, WindowSetup::ForProgram());
    window.addStartFiles(files, unusableFiles);
    window.show();
    return QApplication::exec();
}

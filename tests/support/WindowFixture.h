#pragma once
// A main window built as the program builds it, with a program folder, a settings file under a
// temporary XDG_CONFIG_HOME, a random source and a URL opener of the test's own; its controls by
// name; and a window test run in a child process of its own.
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "app/window/ArrowButton.h"
#include "app/window/ControlTable.h"
#include "app/window/MainWindow.h"
#include "app/window/ProgressBar.h"
#include "app/window/SettingsStore.h"
#include "app/window/WindowLabels.h"
#include "report/ErrorReport.h"
#include "platform/Launcher.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QGroupBox>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtEndian>
#include <functional>
#include <memory>
#include <optional>

class WindowFixture
{
public:
    WindowFixture()
    {
        if (qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
            m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        QDir().mkpath(programFolder);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder));
    }
    ~WindowFixture()
    {
        window.reset();
        if (m_oldConfig)
            qputenv("XDG_CONFIG_HOME", *m_oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    QTemporaryDir dir;
    const QString programFolder = dir.path() + QStringLiteral("/program");
    const QString configFolder = dir.path() + QStringLiteral("/config");
    ScriptedDialogs dialogs;
    double fraction = 0.5;   // the draw gives 51: no home page
    QString homePage;
    bool openSucceeds = true;
    // The program's own folder opener (the desktop's, through the launcher) instead of a record.
    bool desktopOpensFolders = false;
    QList<QUrl> opened;
    // "Show in Folder": the files asked for, and whether a file manager took them.
    QList<QStringList> shownItems;
    bool fileManagerShows = true;
    std::unique_ptr<MainWindow> window;

    QString settingsPath() const { return SettingsStore::DefaultPath(); }

    // Builds the window (again): its start-up runs now.
    MainWindow &open()
    {
        window.reset();
        WindowSetup setup;
        setup.programFolder = programFolder;
        setup.settingsPath = settingsPath();
        setup.homePage = homePage;
        setup.random = [this] { return fraction; };
        setup.openUrl = [this](const QUrl &url) {
            opened << url;
            return openSucceeds;
        };
        setup.openFolder = [this](const QString &folder) {
            opened << QUrl::fromLocalFile(folder);
            if (desktopOpensFolders)
                return WindowSetup::ForProgram().openFolder(folder);
            return openSucceeds ? Launcher::Opened : Launcher::NothingToOpenWith;
        };
        setup.showItems = [this](const QStringList &files, std::function<void(bool)> done) {
            shownItems << files;
            done(fileManagerShows);
        };
        window = std::make_unique<MainWindow>(&dialogs, setup);
        return *window;
    }

    QStringList reports() const { return dialogs.texts(ScriptedDialogs::Kind::ErrorReport); }
    QStringList messages() const { return dialogs.texts(ScriptedDialogs::Kind::Message); }
    // Plain messages and boxes with buttons of their own ("Done."), in order.
    QStringList told() const
    {
        QStringList out;
        for (const ScriptedDialogs::Shown &s : dialogs.shown)
            if (s.kind == ScriptedDialogs::Kind::Message || s.kind == ScriptedDialogs::Kind::Choice)
                out << s.text;
        return out;
    }
    // The final box of a join that made path.
    static QString doneWith(const QString &path) { return QStringLiteral("Done.\r\n\r\n") + path; }

private:
    std::optional<QByteArray> m_oldConfig;
};

// The window's controls, found by the names the window's control table gives them (the window
// keeps them to itself).
struct WindowControls
{
    QPushButton *PushButton1, *PushButton2, *PushButton4, *PushButton6, *PushButton7, *PushButton8,
        *PushButton9;
    ArrowButton *PushButton3, *PushButton5;
    QTreeWidget *ListView1;
    QGroupBox *Frame1, *Frame2, *Frame3;
    QRadioButton *Option1, *Option2, *Option6, *Option7;
    QSlider *Slider2;
    QLabel *Slider2Value;
    QLineEdit *Text1;
    ProgressBar *ProgressBar1;
};

// The control called name, of type T; a missing one ends the test program, naming it.
template <class T>
T *controlNamed(const QWidget &window, const char *name)
{
    T *control = window.findChild<T *>(QLatin1String(name));
    if (!control)
        qFatal("The window has no %s called %s", T::staticMetaObject.className(), name);
    return control;
}

inline WindowControls controls(const QWidget &window)
{
    WindowControls ui;
    for (auto [control, name] :
         {std::pair{&ui.PushButton1, Control::PushButton1}, std::pair{&ui.PushButton2, Control::PushButton2},
          std::pair{&ui.PushButton4, Control::PushButton4}, std::pair{&ui.PushButton6, Control::PushButton6},
          std::pair{&ui.PushButton7, Control::PushButton7}, std::pair{&ui.PushButton8, Control::PushButton8},
          std::pair{&ui.PushButton9, Control::PushButton9}})
        *control = controlNamed<QPushButton>(window, NameOf(name));
    ui.PushButton3 = controlNamed<ArrowButton>(window, NameOf(Control::PushButton3));
    ui.PushButton5 = controlNamed<ArrowButton>(window, NameOf(Control::PushButton5));
    ui.ListView1 = controlNamed<QTreeWidget>(window, NameOf(Control::ListView1));
    ui.Frame1 = controlNamed<QGroupBox>(window, NameOf(Control::Frame1));
    ui.Frame2 = controlNamed<QGroupBox>(window, NameOf(Control::Frame2));
    ui.Frame3 = controlNamed<QGroupBox>(window, NameOf(Control::Frame3));
    ui.Option1 = controlNamed<QRadioButton>(window, NameOf(Control::Option1));
    ui.Option2 = controlNamed<QRadioButton>(window, NameOf(Control::Option2));
    ui.Option6 = controlNamed<QRadioButton>(window, NameOf(Control::Option6));
    ui.Option7 = controlNamed<QRadioButton>(window, NameOf(Control::Option7));
    ui.Slider2 = controlNamed<QSlider>(window, NameOf(Control::Slider2));
    ui.Slider2Value = controlNamed<QLabel>(window, NameOf(Control::Slider2Value));
    ui.Text1 = controlNamed<QLineEdit>(window, NameOf(Control::Text1));
    ui.ProgressBar1 = controlNamed<ProgressBar>(window, NameOf(Control::ProgressBar1));
    return ui;
}

// picture as a Windows cursor file with its hotspot, or as an icon file when there is none.
// "Start Joining" pressed: its job goes on from the event loop. True once it has ended.
inline bool joinEnded(const MainWindow &window)
{
    return TestSupport::waitUntil([&] { return !window.joining(); }, 600000);
}

inline QByteArray cursorFileBytes(const QImage &picture, std::optional<QPoint> hotspot)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    if (!writer.write(picture))
        return {};
    QByteArray bytes = buffer.data();
    if (hotspot) {
        // Type 2, and the hotspot where an icon keeps its planes and bit count.
        qToLittleEndian<quint16>(2, bytes.data() + 2);
        qToLittleEndian<quint16>(quint16(hotspot->x()), bytes.data() + 6 + 4);
        qToLittleEndian<quint16>(quint16(hotspot->y()), bytes.data() + 6 + 6);
    }
    return bytes;
}

// A window test that ends its application runs in a copy of its own test program: once an
// application has quit, every later local event loop of the process returns at once. The test
// calls runWindowChild(); the copy's main() sees windowChildMode() set and calls
// windowChildMain(), which builds the window as open() does and hands it to the child's part.
inline const char WindowChildModeVariable[] = "TESSALINE_TEST_CHILD_MODE";

inline TestSupport::RunResult runWindowChild(const QByteArray &mode, QList<QPair<QByteArray, QByteArray>> variables,
                                             int timeoutMs = 120000)
{
    variables.prepend({WindowChildModeVariable, mode});
    return TestSupport::runWithVariables(QCoreApplication::applicationFilePath(), {}, variables, timeoutMs);
}

// The mode runWindowChild() was given; empty in the test program itself.
inline QString windowChildMode()
{
    return qEnvironmentVariable(WindowChildModeVariable);
}

// The child's main(): an application without the test's arguments, a window in a fixture, and
// part(fixture, window), whose result is the child's exit status.
inline int windowChildMain(const std::function<int(WindowFixture &, MainWindow &)> &part)
{
    int argc = 1;
    char name[] = "window-test-child";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    return part(fixture, window);
}

// The [Tessaline] keys as the settings file on disk holds them (plain values only).
inline QMap<QString, QString> storedOnDisk(const QString &path)
{
    QMap<QString, QString> values;
    bool ours = false;
    for (QByteArray line : TestSupport::readFile(path).split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            ours = line == "[Tessaline]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (ours && equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return values;
}

// The error report the window's start-up gives at this label.
inline QString reportAt(int label, const QString &description)
{
    return ErrorReport::text(description, QString::fromLatin1(Locations::Form_Load), label);
}

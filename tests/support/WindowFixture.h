#pragma once
// A main window built as the program builds it, with a program folder, a settings file under a
// temporary XDG_CONFIG_HOME, a random source and a URL opener of the test's own.
#include "ScriptedDialogs.h"
#include "app/window/MainWindow.h"
#include "app/window/SettingsStore.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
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
    QList<QUrl> opened;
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
        window = std::make_unique<MainWindow>(&dialogs, setup);
        return *window;
    }

    QStringList reports() const { return dialogs.texts(ScriptedDialogs::Kind::ErrorReport); }
    QStringList messages() const { return dialogs.texts(ScriptedDialogs::Kind::Message); }

private:
    std::optional<QByteArray> m_oldConfig;
};

// picture as a Windows cursor file with its hotspot, or as an icon file when there is none.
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

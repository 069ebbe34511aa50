#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

// The user's remembered choices: one INI file per user, group [Tessaline], every value a text.
// Each save is in the file when it returns, so a program that is killed loses nothing; another
// running copy's keys survive our saves (the last writer of a key wins).
class SettingsStore
{
public:
    // Tells the user something in a plain message.
    using Tell = std::function<void(const QString &text)>;

    // $XDG_CONFIG_HOME/Varnelle.ini, or ~/.config/Varnelle.ini when that is not set.
    static QString DefaultPath();

    SettingsStore(QString path, Tell tell);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    const QString &path() const { return m_path; }

    // The stored text of key, or fallback when the key has none.
    QString get(const QString &key, const QString &fallback) const;

    // Stores the values together and writes the file. A failure is told once per run (never
    // while quiet); false when the values are not in the file.
    bool save(const QList<QPair<QString, QString>> &values);
    bool save(const QString &key, const QString &text) { return save({{key, text}}); }

    // While quiet, a failing save is not told: start-up writes back what it has just read.
    void setQuiet(bool quiet) { m_quiet = quiet; }

    // Where a file that was not ours went; empty when none was moved.
    const QString &keptAs() const { return m_keptAs; }

private:
    void open();
    QString saveProblem() const;

    QString m_path;
    Tell m_tell;
    std::unique_ptr<QSettings> m_settings;  // null when the file may not be written
    QString m_keptAs;
    bool m_quiet = false;
    bool m_failureTold = false;
};

// A stored option's value: "True"/"False" in any case, or a number (zero is false).
std::optional<bool> SettingAsBool(const QString &text);
// A stored number, rounded half to even; nothing for a text that is not a finite number.
std::optional<qint64> SettingAsWholeNumber(const QString &text);

// Why a file at path may not be rewritten as our settings; empty when it may (or is missing).
QString SettingsFileProblem(const QString &path);

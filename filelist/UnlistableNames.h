#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond
// U+10FFFF).
bool IsValidUtf8(const QByteArray &bytes);

// The bytes as text for a message: valid UTF-8 as it stands, every other byte and every control
// character written as \xNN, so the message stays one line per name and shows what is there.
QString ShownBytes(const QByteArray &bytes);

// Names a listing met that cannot become rows because they are not UTF-8 text (a row is text).
// They are counted while a tree is walked, so the user hears of them once, afterwards, instead of
// losing them in silence.
class UnlistableNames
{
public:
    void addFile(const QString &folder, const QByteArray &name);
    // A folder is passed over with everything below it.
    void addFolder(const QString &folder, const QByteArray &name);
    // A whole path given by someone else (a drop, the command line): a folder or a file.
    void addPath(const QByteArray &path);

    int files() const { return m_files; }
    int folders() const { return m_folders; }
    bool isEmpty() const { return m_files == 0 && m_folders == 0; }
    // The paths met, as shown: only the first few are kept.
    const QStringList &shown() const { return m_shown; }

    // One plain message naming how many and where; empty when none were met.
    QString message() const;

    static constexpr int ShownAtMost = 10;

private:
    void add(const QString &folder, const QByteArray &name);

    int m_files = 0;
    int m_folders = 0;
    QStringList m_shown;
};

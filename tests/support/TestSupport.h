#pragma once
// One helper for every test program: sandbox folders, real-codec fixtures, picture comparison,
// bounded waits and running our built programs.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace TestSupport {

// A temporary folder that also becomes this process's TEMP (as <root>/temp) while it lives,
// so every job a test starts has a work folder of its own.
class Sandbox
{
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const;   // root + "/" + relative
    QString mkdir(const QString &relative) const;  // creates it (and parents); returns the path
    QString tempBase() const { return path(QStringLiteral("temp")); }

private:
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_oldTemp;
};

// A deterministic picture: a colour per seed, a gradient, and a marked top-left pixel.
QImage makePicture(int width, int height, int seed = 0, bool withAlpha = false);

// Noise that neither deflate nor WebP can shrink much, each pixel the next step of one
// pseudo-random sequence started at seed: opaque (RGB32) from the step's top three bytes, or with
// alpha (ARGB32) from all four.
QImage noisePicture(int width, int height, quint32 seed = 7, bool withAlpha = false);

QByteArray readFile(const QString &path);
// "\xNN" in a test's text stands for that byte, so names that are not UTF-8 can be written.
QByteArray escapedBytes(const QString &text);
bool writeFile(const QString &path, const QByteArray &bytes);

// Encodes with the real cwebp (lossless unless lossy is asked for). Fails the test on error.
void writeWebp(const QImage &image, const QString &path, bool lossy = false);
// Decodes with the real dwebp; a null image when it cannot.
QImage decodeWebp(const QString &path);

// A real lossless WebP of width × height pixels of one colour, a few dozen bytes whatever its size.
QByteArray solidWebp(int width, int height);

// A tmpfs mounted on a folder with these mount options (e.g. "size=64k", "ro,size=64k") while it
// lives, unmounted whatever happens. A test that cannot mount one skips.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, const QString &options);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString folder() const { return m_folder; }
    // The bytes free on it for this user.
    qint64 freeBytes() const;
    // Fills it with a file "filler" until room bytes are left free for this user; false when no
    // more than that is free already or the filler cannot be written.
    bool leaveRoom(qint64 room) const;
    // Fills it with "filler" until no block is left.
    bool fill() const;

private:
    QString m_folder;
    bool m_mounted = false;
};

// Empty when the pictures have the same size and every channel differs by at most tolerance;
// otherwise a sentence naming the first differing pixel. Alpha is compared everywhere, colour
// where either pixel shows any and colourCounts (when given) says yes for the pixel.
QString firstDifference(const QImage &actual, const QImage &expected, int tolerance = 0,
                        const std::function<bool(int x, int y)> &colourCounts = {});

// Runs the event loop until done() or the time limit; returns done().
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000);

// Lets events run for a tenth of a second; true. The pause of a test that tries a lock again.
bool pauseBriefly();

struct RunResult
{
    int exitCode = -1;
    bool finished = false;  // false: crashed, failed to start or timed out
    QByteArray out;
    QByteArray err;
};
// "exit N, stderr: ..." for a failure message.
QString describe(const RunResult &r);

// The names of a folder's entries, hidden ones included, sorted.
QStringList entriesOf(const QString &folder);

// The permission bits of path itself (a link is not followed); 0 when it is missing.
unsigned modeOf(const QString &path);

// The job's work folder for the current TEMP, prepared; a test cannot go on without it.
QString preparedWorkFolder();

// True while the process runs; a zombie waiting to be reaped has ended.
bool processRuns(qint64 pid);

// Kills (SIGKILL) every process it was given when it goes, so a test that fails half-way leaves
// nothing running.
class PidCleanup
{
public:
    PidCleanup() = default;
    PidCleanup(const PidCleanup &) = delete;
    PidCleanup &operator=(const PidCleanup &) = delete;
    ~PidCleanup();
    void add(qint64 pid);

private:
    QList<qint64> m_pids;
};

// Runs a program with a time limit (killed on time-out), from workingFolder when given.
// childSetup runs in the child before the program starts (file descriptors, signals).
RunResult run(const QString &program, const QStringList &args, const QString &workingFolder = {},
              int timeoutMs = 120000, const std::function<void()> &childSetup = {});

// Runs a program as run() does with some environment variables changed for it (a null value
// removes one); this process's own environment is as before afterwards.
RunResult runWithVariables(const QString &program, const QStringList &args,
                           const QList<QPair<QByteArray, QByteArray>> &variables, int timeoutMs = 120000);

// The processes whose parent is pid and that still run (not ended and awaiting collection):
// "pid name" each.
QStringList childrenOf(qint64 pid);

// Paths of the programs this build made, and of Debian's codec tools.
QString pngjoinPath();
QString stoppedWriterPath();  // see stopped_writer.cpp
QString converterPath();
QString tessalinePath();
QString cwebpPath();
QString dwebpPath();

}  // namespace TestSupport

/*
 * Shared helpers for the test programs, built on Qt and the POSIX process and file calls. They
 * make picture fixtures in memory and through the cwebp and dwebp tools, compare decoded pictures,
 * wait on the event loop with time limits, and run child programs whose exit, output and leftover
 * children a test can check. Sandbox and SmallDisk change the process's TEMP or mount a tmpfs only
 * while they live. PidCleanup kills in its destructor what a test gave it.
 */
#include "TestSupport.h"

#include "platform/WorkFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace TestSupport {

Sandbox::Sandbox()
{
    // QVERIFY2 returns from the constructor on failure, so TEMP is then left as it was.
    QVERIFY2(m_dir.isValid(), "cannot create a temporary folder");
    // An unset TEMP is remembered as no value, so the destructor can unset it again rather than
    // leave it set to empty.
    if (qEnvironmentVariableIsSet("TEMP"))
        m_oldTemp = qgetenv("TEMP");
    // The folder is created before TEMP points at it, so a job started right away finds it there.
    QDir().mkpath(tempBase());
    qputenv("TEMP", QFile::encodeName(tempBase()));
}

Sandbox::~Sandbox()
{
    if (m_oldTemp)
        qputenv("TEMP", *m_oldTemp);
    else
        qunsetenv("TEMP");
}

QString Sandbox::path(const QString &relative) const
{
    // Plain joining with no cleaning: "a/../b" stays as written.
    return m_dir.path() + QLatin1Char('/') + relative;
}

QString Sandbox::mkdir(const QString &relative) const
{
    const QString p = path(relative);
    // A failure to create the folder is not reported; the path is returned either way.
    QDir().mkpath(p);
    return p;
}

QImage makePicture(int width, int height, int seed, bool withAlpha)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // Each seed shifts the base colour. Seed 0 gives base (40, 90, 160), seed 1 gives (137, 143,
    // 189).
    const int r0 = (seed * 97 + 40) % 256, g0 = (seed * 53 + 90) % 256, b0 = (seed * 29 + 160) % 256;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Gentle gradients keep lossy encoders close to the source.
            const int r = (r0 + x * 64 / qMax(1, width)) % 256;
            const int g = (g0 + y * 64 / qMax(1, height)) % 256;
            // With alpha, opacity falls from 255 at the left edge toward 0 at the right.
            const int a = withAlpha ? 255 - (x * 255 / qMax(1, width)) : 255;
            line[x] = qRgba(r, g, b0, a);
        }
    }
    return image;
}

QImage noisePicture(int width, int height, quint32 seed, bool withAlpha)
{
    QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // One linear congruential step per pixel, so the same seed and size always give the
            // same noise.
            seed = seed * 1664525u + 1013904223u;
            // With alpha the whole 32-bit state becomes the ARGB pixel; without it, only the top
            // three bytes are used, as red, green and blue.
            line[x] = withAlpha ? seed : qRgb(int(seed >> 24), int(seed >> 16) & 255, int(seed >> 8) & 255);
        }
    }
    return image;
}

QByteArray escapedBytes(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // i + 3 < size makes sure both hex digits are there; a short "\x" at the end is copied as
        // it is.
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int byte = in.mid(i + 2, 2).toInt(&ok, 16);
            // When the two characters are not hex, the backslash is copied and the scan goes on
            // from the next character. "\xff" becomes the single byte 0xFF.
            if (ok) {
                out.append(char(byte));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return out;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when the open succeeds and every byte is written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void writeWebp(const QImage &image, const QString &path, bool lossy)
{
    // cwebp reads a file, so the picture is first saved as a PNG next to the target.
    const QString png = path + QStringLiteral(".fixture.png");
    QVERIFY2(image.save(png, "PNG"), qPrintable(QStringLiteral("cannot save ") + png));
    QStringList args;
    // -exact keeps the colour under fully transparent pixels, so lossless output matches the
    // source pixel for pixel.
    if (!lossy)
        args << QStringLiteral("-lossless") << QStringLiteral("-exact");
    args << QStringLiteral("-quiet") << png << QStringLiteral("-o") << path;
    const RunResult r = run(cwebpPath(), args);
    // The PNG is removed before the result is checked, so a failing encode does not leave it
    // behind.
    QFile::remove(png);
    QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
}

QImage decodeWebp(const QString &path)
{
    // The temporary folder and the decoded PNG go away on return, after the image has been loaded.
    QTemporaryDir dir;
    const QString png = dir.path() + QStringLiteral("/decoded.png");
    const RunResult r = run(dwebpPath(), {QStringLiteral("-quiet"), path, QStringLiteral("-o"), png});
    if (!r.finished || r.exitCode != 0)
        return {};
    QImage image(png);
    // ARGB32 gives callers one known layout; a PNG that failed to load stays a null image.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QString firstDifference(const QImage &actualIn, const QImage &expectedIn, int tolerance,
                        const std::function<bool(int x, int y)> &colourCounts)
{
    if (actualIn.isNull())
        return QStringLiteral("the picture is missing");
    // A size mismatch is reported before any pixel is looked at.
    if (actualIn.size() != expectedIn.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actualIn.width()).arg(actualIn.height())
            .arg(expectedIn.width()).arg(expectedIn.height());
    const QImage actual = actualIn.convertToFormat(QImage::Format_ARGB32);
    const QImage expected = expectedIn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < actual.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
        const auto *e = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            // Colour is skipped where both pixels are fully transparent, since any RGB there is
            // invisible; alpha is still compared.
            const bool colour = (qAlpha(a[x]) != 0 || qAlpha(e[x]) != 0) && (!colourCounts || colourCounts(x, y));
            const int d = std::max({std::abs(qAlpha(a[x]) - qAlpha(e[x])),
                                    colour ? std::abs(qRed(a[x]) - qRed(e[x])) : 0,
                                    colour ? std::abs(qGreen(a[x]) - qGreen(e[x])) : 0,
                                    colour ? std::abs(qBlue(a[x]) - qBlue(e[x])) : 0});
            // Pixels are checked row by row, so the sentence names the first failing pixel in that
            // order.
            if (d > tolerance)
                return QStringLiteral("pixel (%1, %2) is rgba(%3, %4, %5, %6), expected rgba(%7, %8, %9, %10)")
                    .arg(x).arg(y)
                    .arg(qRed(a[x])).arg(qGreen(a[x])).arg(qBlue(a[x])).arg(qAlpha(a[x]))
                    .arg(qRed(e[x])).arg(qGreen(e[x])).arg(qBlue(e[x])).arg(qAlpha(e[x]));
        }
    }
    return {};
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // done() is checked before the deadline, so a condition that already holds returns true even
    // with a zero time limit.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Events are handled for up to 20 ms at a time, then a 1 ms sleep keeps an idle loop from
        // spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

bool pauseBriefly()
{
    // The condition never holds, so this always waits the full 100 ms.
    waitUntil([] { return false; }, 100);
    return true;
}

QString describe(const RunResult &r)
{
    return QStringLiteral("exit %1, stderr: %2").arg(r.exitCode).arg(QString::fromUtf8(r.err));
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

unsigned modeOf(const QString &path)
{
    // The zeroed stat stays as it is when lstat fails, which gives 0 for a missing path.
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QString preparedWorkFolder()
{
    const WorkFolder::Prepared prepared = WorkFolder::Prepare();
    if (!prepared.ok())
        qFatal("%s", qPrintable(prepared.error));
    return prepared.path;
}

bool processRuns(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (comm) S ...": the state follows the last ')', as comm may hold one.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    // The state letter sits two bytes after the last ')'. Z (zombie) and X (dead) count as ended,
    // and so does a process with no /proc entry.
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z'
        && line.at(close + 2) != 'X';
}

PidCleanup::~PidCleanup()
{
    for (const qint64 pid : std::as_const(m_pids)) {
        // Only processes still running get the signal.
        if (processRuns(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
}

void PidCleanup::add(qint64 pid)
{
    if (pid > 0)
        m_pids << pid;
}

RunResult run(const QString &program, const QStringList &args, const QString &workingFolder,
              int timeoutMs, const std::function<void()> &childSetup)
{
    RunResult result;
    QProcess p;
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    if (childSetup)
        p.setChildProcessModifier(childSetup);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return result;
    // Closing stdin lets a child that reads its input see the end of it instead of waiting.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        result.out = p.readAllStandardOutput();
        // On time-out finished stays false and exitCode stays -1; the note on stderr tells it from
        // a crash.
        result.err = p.readAllStandardError() + "\n(timed out)";
        return result;
    }
    // A crash also leaves finished false, but exitCode is then whatever QProcess reports.
    result.finished = p.exitStatus() == QProcess::NormalExit;
    result.exitCode = p.exitCode();
    result.out = p.readAllStandardOutput();
    result.err = p.readAllStandardError();
    return result;
}

RunResult runWithVariables(const QString &program, const QStringList &args,
                           const QList<QPair<QByteArray, QByteArray>> &variables, int timeoutMs)
{
    // The variables are set in this process because the child inherits its environment when it
    // starts.
    QList<std::optional<QByteArray>> saved;
    for (const auto &[name, value] : variables) {
        saved << (qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData()))
                                                               : std::nullopt);
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
    const RunResult result = run(program, args, {}, timeoutMs);
    // Restoring in reverse order means a name listed twice ends with the value it had before the
    // first change.
    for (qsizetype i = variables.size() - 1; i >= 0; --i) {
        if (saved.at(i))
            qputenv(variables.at(i).first.constData(), *saved.at(i));
        else
            qunsetenv(variables.at(i).first.constData());
    }
    return result;
}

QStringList childrenOf(qint64 pid)
{
    QStringList children;
    const QByteArray parent = QByteArray::number(pid);
    // Entries that are not processes have no stat file; readFile gives empty bytes, and the
    // bracket check skips them.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // pid (name) state ppid ...: the name may hold blanks and brackets.
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(entry));
        const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // After ") " the fields begin with the state and then the parent pid, so fields 0 and 1
        // are used.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        // A zombie has ended already; it only waits for its parent to collect it.
        if (fields.size() > 1 && fields.at(1) == parent && fields.at(0) != "Z")
            children << entry + QLatin1Char(' ') + QString::fromUtf8(stat.mid(open + 1, close - open - 1));
    }
    return children;
}

// Each path is a string macro given when this file is compiled.
QString pngjoinPath() { return QStringLiteral(PNGJOIN_PATH); }
QString stoppedWriterPath() { return QStringLiteral(STOPPED_WRITER_PATH); }
QString converterPath() { return QStringLiteral(CONVERTER_PATH); }
QString tessalinePath() { return QStringLiteral(TESSALINE_PATH); }
QString cwebpPath() { return QStringLiteral(CWEBP_PATH); }
QString dwebpPath() { return QStringLiteral(DWEBP_PATH); }

QByteArray solidWebp(int width, int height)
{
    // A lossless bitstream, written a bit at a time from the lowest: the header, no transform,
    // no colour cache, one group of codes, each code a single 8-bit symbol, so no pixel takes a
    // bit and the picture is one colour however large.
    QByteArray stream;
    int used = 0;
    // Bits go in from the lowest of each byte. A fresh zero byte is added whenever a new byte
    // begins, and only the 1 bits are then set.
    const auto put = [&](quint32 value, int count) {
        for (int i = 0; i < count; ++i, ++used) {
            if (used % 8 == 0)
                stream += '\0';
            if ((value >> i) & 1)
                stream[used / 8] = char(stream[used / 8] | (1 << (used % 8)));
        }
    };
    put(0x2f, 8);
    // Width and height are stored minus one in 14 bits, so 1 to 16384 fit.
    put(quint32(width - 1), 14);
    put(quint32(height - 1), 14);
    put(0, 1);  // alpha unused
    put(0, 3);  // version
    put(0, 3);  // no transform, no colour cache, no meta codes
    // Green, red, blue, alpha, distance: each a simple code of one 8-bit symbol.
    for (const quint32 symbol : {120u, 200u, 40u, 255u, 0u}) {
        put(1, 1);
        put(0, 1);
        put(1, 1);
        put(symbol, 8);
    }
    stream += QByteArray(8, '\0');  // the decoder reads ahead
    // A RIFF chunk's data is padded to an even size. Here 98 bits give 13 bytes; 8 more make 21,
    // and the padding makes 22.
    if (stream.size() % 2)
        stream += '\0';
    auto le32 = [](quint32 v) {
        QByteArray b;
        for (int i = 0; i < 4; ++i)
            b += char((v >> (8 * i)) & 0xff);
        return b;
    };
    const QByteArray chunk = "VP8L" + le32(quint32(stream.size())) + stream;
    // The RIFF size counts "WEBP" and the chunk. With the 22-byte stream the chunk is 30 bytes,
    // RIFF claims 34, and the whole file is 42 bytes.
    return "RIFF" + le32(quint32(4 + chunk.size())) + "WEBP" + chunk;
}

SmallDisk::SmallDisk(const QString &folder, const QString &options) : m_folder(folder)
{
    const RunResult r = run(QStringLiteral("mount"),
                            {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                             QStringLiteral("tmpfs"), folder}, {}, 20000);
    // Mounting needs privileges; without them mounted() is false and the destructor does nothing.
    m_mounted = r.finished && r.exitCode == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        run(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder}, {}, 20000);
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs fs;
    if (!m_mounted || ::statvfs(QFile::encodeName(m_folder).constData(), &fs) != 0)
        return 0;
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

bool SmallDisk::leaveRoom(qint64 room) const
{
    const qint64 free = freeBytes();
    // The filler takes everything but room: with 65536 bytes free and room 4096, it is 61440
    // bytes. When free is no more than room, nothing is written.
    return free > room && writeFile(m_folder + QStringLiteral("/filler"), QByteArray(free - room, '\0'));
}

bool SmallDisk::fill() const
{
    // An unmounted disk reports 0 free, and the && returns false before any filler is written.
    return m_mounted && writeFile(m_folder + QStringLiteral("/filler"), QByteArray(freeBytes(), '\0'));
}

}  // namespace TestSupport

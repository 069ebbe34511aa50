#include "app/window/SettingsStore.h"

#include "platform/FileHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QString Group = QStringLiteral("Tessaline");

// Qt's reader takes almost anything; a line it would drop on rewriting is not ours to drop.
// Counted as settings: blank lines, ';' comments, [section] headers, key=value lines and the
// lines a trailing backslash continues. Qt itself refuses '#' comments.
QString NonIniLine(const QByteArray &bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    bool continued = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const bool wasContinued = continued;
        continued = line.endsWith('\\');
        if (wasContinued || line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']'))
            continue;
        if (line.indexOf('=') > 0)
            continue;
        return QStringLiteral("line %1 is not a setting").arg(i + 1);
    }
    return {};
}

// Why these bytes are not a settings file's text; empty when they are.
QString TextProblem(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return QStringLiteral("it holds binary data");
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QStringLiteral("it is not UTF-8 text");
    return NonIniLine(bytes);
}

// A name beside path that nothing holds yet.
bool RenameAside(const QString &path, QString &keptAs, QString &error)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = path + QStringLiteral(".kept-") + stamp
                                  + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const QByteArray to = QFile::encodeName(candidate);
        int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) {
            // A file system without the no-replace rename: look first.
            struct stat st {};
            if (::lstat(to.constData(), &st) == 0)
                continue;
            rc = ::rename(from.constData(), to.constData());
        }
        if (rc == 0) {
            keptAs = candidate;
            return true;
        }
        if (errno != EEXIST) {
            error = SystemError(errno);
            return false;
        }
    }
    error = QStringLiteral("no free name was found beside it");
    return false;
}

const QByteArray ByteOrderMark = "\xEF\xBB\xBF";

// Some editors begin UTF-8 text with a byte-order mark. Qt reads the settings after one but
// calls the file malformed, and then no save counts as done: the mark goes (Qt's next save would
// write the file without it anyway). Left as it is when it cannot be rewritten.
void DropByteOrderMark(const QString &path)
{
    struct stat st {};
    // Only a regular file is opened: reading a FIFO would wait for ever.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(ByteOrderMark.size()) != ByteOrderMark)
        return;
    const QByteArray rest = file.readAll();
    // A file that is not settings after the mark is kept aside whole, mark and all.
    if (file.error() != QFileDevice::NoError || !TextProblem(rest).isEmpty())
        return;
    file.close();
    // As Qt saves settings: a new file renamed over the old one, a link's target written.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(rest) == rest.size())
        out.commit();
}

}  // namespace

std::optional<bool> SettingAsBool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number != 0.0;
}

std::optional<qint64> SettingAsWholeNumber(const QString &text)
{
    bool ok = false;
    const double number = QLocale::c().toDouble(text.trimmed(), &ok);
    // Beyond this the rounding says nothing useful and the cast would overflow.
    if (!ok || !std::isfinite(number) || std::fabs(number) > 9.0e15)
        return std::nullopt;
    // rint rounds half to even in the default rounding mode.
    return qint64(std::rint(number));
}

QString SettingsFileProblem(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return {};
    // Checked before anything opens it: reading a FIFO would wait for ever.
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("it is not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read (%1)").arg(file.errorString());
    const QString problem = TextProblem(file.readAll());
    if (!problem.isEmpty())
        return problem;
    // Qt's own verdict, last.
    QSettings settings(path, QSettings::IniFormat);
    (void)settings.childGroups();
    if (settings.status() == QSettings::FormatError)
        return QStringLiteral("it cannot be read as settings");
    return {};
}

QString SettingsStore::DefaultPath()
{
    // Relative values are to be ignored, as the base directory rules say.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Varnelle.ini");
}

SettingsStore::SettingsStore(QString path, Tell tell) : m_path(std::move(path)), m_tell(std::move(tell))
{
    open();
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::open()
{
    DropByteOrderMark(m_path);
    const QString problem = SettingsFileProblem(m_path);
    if (!problem.isEmpty()) {
        QString error;
        if (!RenameAside(m_path, m_keptAs, error)) {
            m_failureTold = true;
            m_tell(QStringLiteral("The settings file \"%1\" is not one Tessaline can use: %2. It could not "
                                  "be moved aside (%3), so your choices will not be remembered this time.")
                       .arg(m_path, problem, error));
            return;
        }
        m_tell(QStringLiteral("The settings file \"%1\" is not one Tessaline can use: %2. It was kept as "
                              "\"%3\", and Tessaline starts with new settings.")
                   .arg(m_path, problem, m_keptAs));
    }
    m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
}

QString SettingsStore::get(const QString &key, const QString &fallback) const
{
    if (!m_settings)
        return fallback;
    const QVariant value = m_settings->value(Group + QLatin1Char('/') + key);
    if (!value.isValid())
        return fallback;
    // An unquoted comma written by hand makes Qt read a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool SettingsStore::save(const QList<QPair<QString, QString>> &values)
{
    if (!m_settings)
        return false;
    for (const auto &[key, text] : values)
        m_settings->setValue(Group + QLatin1Char('/') + key, text);
    // Reads what another copy wrote meanwhile and writes only our keys over it.
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    if (!m_quiet && !m_failureTold) {
        m_failureTold = true;
        m_tell(QStringLiteral("Your settings could not be saved to \"%1\": %2. Changes you make now "
                              "last until Tessaline is closed.")
                   .arg(m_path, saveProblem()));
    }
    return false;
}

QString SettingsStore::saveProblem() const
{
    const QByteArray file = QFile::encodeName(m_path);
    struct stat st {};
    if (::stat(file.constData(), &st) == 0 && ::access(file.constData(), W_OK) != 0)
        return SystemError(errno);
    // Qt makes the missing folders: the first one that exists is where it was stopped.
    QString folder = QFileInfo(m_path).absolutePath();
    while (::stat(QFile::encodeName(folder).constData(), &st) != 0) {
        if (errno != ENOENT || folder == QLatin1String("/"))
            return SystemError(errno);
        folder = QFileInfo(folder).absolutePath();
    }
    if (!S_ISDIR(st.st_mode))
        return SystemError(ENOTDIR);
    // The new file is written beside the old one and renamed over it.
    const QByteArray name = QFile::encodeName(folder);
    if (::access(name.constData(), W_OK | X_OK) != 0)
        return SystemError(errno);
    struct statvfs fs {};
    if (::statvfs(name.constData(), &fs) == 0 && (fs.f_bavail == 0 || fs.f_favail == 0))
        return SystemError(ENOSPC);
    return QStringLiteral("the file could not be written");
}

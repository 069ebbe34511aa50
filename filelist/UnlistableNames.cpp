/*
 * Checks byte strings against strict UTF-8 and gathers the names a listing cannot show as text.
 * SequenceLength measures one well-formed sequence. IsValidUtf8 walks a whole string with it, and
 * ShownBytes uses it to copy valid text and escape everything else. UnlistableNames counts files
 * and folders through addFile, addFolder or addPath, and keeps up to ShownAtMost escaped paths
 * through add. message then builds the report from those counts and paths.
 */
#include "filelist/UnlistableNames.h"

#include "platform/FileHelpers.h"

#include <sys/stat.h>

namespace {

// The length of the well-formed UTF-8 sequence at data[i], or 0 when there is none.
int SequenceLength(const unsigned char *data, qsizetype size, qsizetype i)
{
    const unsigned char c = data[i];
    if (c < 0x80)
        return 1;
    int length;
    // These defaults suit most lead bytes; E0, ED, F0 and F4 narrow one end of the range just
    // below.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;  // overlong
        else if (c == 0xED)
            high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;  // overlong
        else if (c == 0xF4)
            high = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    // The size check comes first, so no byte past the end is read. Only the second byte has the
    // narrowed range. For example, E0 80 80 fails here because 0x80 is below 0xA0.
    if (i + length > size || data[i + 1] < low || data[i + 1] > high)
        return 0;
    // Any third and fourth bytes only need to be plain continuation bytes, 0x80 to 0xBF.
    for (int k = 2; k < length; ++k)
        if (data[i + k] < 0x80 || data[i + k] > 0xBF)
            return 0;
    return length;
}

}  // namespace

bool IsValidUtf8(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = SequenceLength(data, bytes.size(), i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

QString ShownBytes(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    QString shown;
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = SequenceLength(data, bytes.size(), i);
        // ASCII controls and DEL are one byte each. C1 controls U+0080 to U+009F are encoded as C2
        // 80 to C2 9F, so they are caught as two-byte sequences.
        const bool control = length == 1 ? (data[i] < 0x20 || data[i] == 0x7F)
                                         : length == 2 && data[i] == 0xC2 && data[i + 1] < 0xA0;
        if (length == 0 || control) {
            // An invalid byte is escaped on its own and the scan resumes at the next byte. For
            // example, FF 41 shows as \xFF followed by A. A control sequence has all its bytes
            // escaped.
            for (int k = 0; k < qMax(length, 1); ++k)
                shown += QStringLiteral("\\x")
                    + QStringLiteral("%1").arg(data[i + k], 2, 16, QLatin1Char('0')).toUpper();
            i += qMax(length, 1);
        } else {
            shown += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        }
    }
    return shown;
}

void UnlistableNames::addFile(const QString &folder, const QByteArray &name)
{
    ++m_files;
    add(folder, name);
}

void UnlistableNames::addFolder(const QString &folder, const QByteArray &name)
{
    ++m_folders;
    add(folder, name);
}

void UnlistableNames::addPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // The folder may be no UTF-8 either: shown byte by byte.
    const QString folder = ShownBytes(path.left(qMax<qsizetype>(slash, 1)));
    const QByteArray name = path.mid(slash + 1);
    struct stat st;
    // A path that stat cannot reach is counted as a file.
    if (::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        addFolder(folder, name);
    else
        addFile(folder, name);
}

void UnlistableNames::add(const QString &folder, const QByteArray &name)
{
    // The counts keep rising past ShownAtMost. message reports the paths left out as a number.
    if (m_shown.size() < ShownAtMost)
        m_shown << JoinPath(ShownBytes(folder.toUtf8()), ShownBytes(name));
}

QString UnlistableNames::message() const
{
    if (isEmpty())
        return {};
    QStringList what;
    if (m_files > 0)
        what << (m_files == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(m_files));
    if (m_folders > 0)
        what << (m_folders == 1 ? QStringLiteral("1 folder (with everything in it)")
                                : QStringLiteral("%1 folders (with everything in them)").arg(m_folders));
    // This single flag picks both "was"/"were" and "its name is"/"their names are".
    const bool one = m_files + m_folders == 1;
    QString text = QStringLiteral("%1 %2 not added because %3 not valid UTF-8 text:\n")
                       .arg(what.join(QStringLiteral(" and ")),
                            one ? QStringLiteral("was") : QStringLiteral("were"),
                            one ? QStringLiteral("its name is") : QStringLiteral("their names are"));
    text += m_shown.join(QLatin1Char('\n'));
    // For example, 12 files and 1 folder with 10 paths shown ends with "... and 3 more."
    const int more = m_files + m_folders - int(m_shown.size());
    if (more > 0)
        text += QStringLiteral("\n... and %1 more.").arg(more);
    text += one ? QStringLiteral("\n\nRename it with a valid UTF-8 name to add it.")
                : QStringLiteral("\n\nRename them with valid UTF-8 names to add them.");
    return text;
}

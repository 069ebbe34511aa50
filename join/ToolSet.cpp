/*
 * Pulls the carried tools out of the program's Qt resources, writes them into a work folder, and
 * deletes them again. A file is rewritten only when it is not already an identical private
 * executable of this user. Both resource lookups call InitToolResources first, because the
 * resources must be registered before any lookup.
 */
#include "join/ToolSet.h"

#include "report/Failure.h"

#include <QFile>
#include <QResource>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The tool resources are compiled into the static library tess_tools; referencing their
// initialiser here keeps the linker from dropping them.
static void InitToolResources()
{
    // A function-local static runs Q_INIT_RESOURCE once per process, even across threads; Q_UNUSED
    // only quiets the unused-variable warning.
    static const bool done = [] {
        Q_INIT_RESOURCE(tessaline_tools);
        return true;
    }();
    Q_UNUSED(done);
}

namespace ToolSet {

QByteArray ToolBytes(int resourceId)
{
    InitToolResources();
    QFile resource(QStringLiteral(":/tools/%1").arg(resourceId));
    if (!resource.open(QIODevice::ReadOnly))
        fail(QStringLiteral("The program carries no tool with resource id %1.").arg(resourceId));
    return resource.readAll();
}

qint64 ToolSize(int resourceId)
{
    InitToolResources();
    const QResource resource(QStringLiteral(":/tools/%1").arg(resourceId));
    return resource.isValid() ? resource.uncompressedSize() : 0;
}

int DecoderResourceFor(const QString &width)
{
    return width == QLatin1String("64") ? Decoder64 : Decoder32;
}

}  // namespace ToolSet

namespace {

// Whether path is already our copy: a regular file of this user, mode 0700, with these bytes.
bool HoldsOurTool(const QString &path, const QByteArray &bytes)
{
    // O_NOFOLLOW makes a symbolic link at path fail the open, so the link is replaced rather than
    // read. O_NONBLOCK keeps a FIFO from blocking, and every check below runs on this one
    // descriptor.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so a mode such as 04700 does
    // not match. The size test spares reading a file that cannot be equal.
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 07777) == 0700 && st.st_size == bytes.size();
    if (same) {
        QFile file;
        // QFile does not take over the descriptor here, so the single close below releases it.
        same = file.open(fd, QIODevice::ReadOnly) && file.readAll() == bytes;
    }
    ::close(fd);
    return same;
}

}  // namespace

void ProvisionTool(int resourceId, const QString &fileName, const QString &workFolder,
                   const Yield &yield)
{
    WriteBytesIfAbsent(ToolSet::ToolBytes(resourceId), JoinPath(workFolder, fileName),
                       yield);
}

void ProvisionDecoder(const QString &width, const QString &workFolder, const Yield &yield)
{
    ProvisionTool(ToolSet::DecoderResourceFor(width), ToolSet::DecoderFile, workFolder, yield);
}

void WriteBytesIfAbsent(const QByteArray &bytes, const QString &path, const Yield &yield)
{
    // The yield comes before the check, so it happens once per tool whether or not a write
    // follows.
    if (yield)
        yield();
    if (FileIsPresent(path) && HoldsOurTool(path, bytes))
        return;
    ReplaceFile(path, bytes, 0700);
}

void RemoveTools(const QString &workFolder, const Yield &yield)
{
    for (const QString &name : {ToolSet::ScriptFile, ToolSet::ConverterFile, ToolSet::Encoder32File,
                                ToolSet::Encoder64File, ToolSet::DecoderFile})
        DeleteQuietly(JoinPath(workFolder, name), yield);
}

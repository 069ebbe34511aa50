#include "join/InputGuard.h"

#include "join/Messages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId &) const = default;
};

// Links followed: a link to a job's file is that file.
std::optional<FileId> idOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

struct JobFile
{
    QString path;
    FileId id;
};

QList<JobFile> filesIn(const QString &folder, const QRegularExpression &names)
{
    QList<JobFile> files;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : entries) {
        if (!names.match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        if (const auto id = idOf(path))
            files << JobFile{path, *id};
    }
    return files;
}

}  // namespace

JobProblem OverwrittenInputProblem(const QStringList &inputs, const QString &workFolder,
                                   const QString &outputFolder)
{
    // The names the full- and reduced-size joins write before the inputs are read, and the
    // temporary names of the encoder's target, of our own writes and of the joiner and converter.
    static const QRegularExpression outputNames(
        QStringLiteral("^(joined\\.(png|bmp)|joined-[0-9]+\\.(png|bmp)|\\.joined-.*\\.webp"
                       "|\\.(tessaline|pngjoin|pngbmp)-[A-Za-z0-9]{6})$"));
    static const QRegularExpression anyName(QStringLiteral("."));
    const QList<JobFile> outputFiles = filesIn(outputFolder, outputNames);
    const QList<JobFile> workFiles = filesIn(workFolder, anyName);
    for (const QString &input : inputs) {
        const auto id = idOf(input);
        if (!id)
            continue;
        for (const JobFile &file : outputFiles) {
            if (file.id == *id)
                return {JobProblem::Kind::InputAtRisk, Messages::InputIsJobFile(input, file.path)};
        }
        for (const JobFile &file : workFiles) {
            if (file.id == *id)
                return {JobProblem::Kind::InputAtRisk, Messages::InputInWorkFolder(input, workFolder)};
        }
    }
    return {};
}

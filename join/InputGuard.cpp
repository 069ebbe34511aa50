/*
 * Checks, before a job begins, that no input is the same file as one the job will remove or write
 * over: the leftovers of earlier jobs in the output folder (only when those are to be removed) and
 * every file in the work folder. Files are compared by identity with links followed, so a link to
 * such a file counts as that file. The first clash found comes back as an InputAtRisk problem
 * naming the input; with no clash the problem is empty.
 */
#include "join/InputGuard.h"

#include "plan/Messages.h"
#include "join/OutputFiles.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <sys/stat.h>

namespace {

using OutputFiles::FileId;

// Links followed: a link to a job's file is that file.
std::optional<FileId> IdOf(const QString &path)
{
    return OutputFiles::FileIdOf(path, true);
}

struct JobFile
{
    QString path;
    FileId id;
};

// Lists the regular files, hidden and system ones included, by name, and keeps each chosen one
// whose identity can be read; a file without an identity cannot clash and is left out.
QList<JobFile> FilesIn(const QString &folder, const std::function<bool(const QString &)> &chosen)
{
    QList<JobFile> files;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : entries) {
        if (!chosen(name))
            continue;
        const QString path = dir.filePath(name);
        if (const auto id = IdOf(path))
            files << JobFile{path, *id};
    }
    return files;
}

}  // namespace

JobProblem OverwrittenInputProblem(const QStringList &inputs, const QString &workFolder,
                                   const QString &outputFolder, bool leftoversRemoved,
                                   const QList<std::optional<FileId>> &identities)
{
    // The temporary files of jobs gone, which the job removes before it begins.
    const QList<JobFile> outputFiles = FilesIn(outputFolder, [&](const QString &name) {
        return leftoversRemoved && OutputFiles::IsLeftover(outputFolder, name);
    });
    const QList<JobFile> workFiles = FilesIn(workFolder, [](const QString &) { return true; });
    // With nothing at risk in either folder, no input needs its identity read.
    if (outputFiles.isEmpty() && workFiles.isEmpty())
        return {};
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QString &input = inputs.at(i);
        // An identity given for this input's index is used as it is; when none is given, it is
        // read now. An input whose identity cannot be read is passed over.
        const auto id = i < identities.size() && identities.at(i) ? identities.at(i) : IdOf(input);
        if (!id)
            continue;
        // Leftovers are checked before the work folder, and the first match ends the search.
        for (const JobFile &file : outputFiles) {
            if (file.id == *id)
                return {JobProblem::Kind::InputAtRisk, Messages::InputIsLeftover(input, file.path)};
        }
        for (const JobFile &file : workFiles) {
            if (file.id == *id)
                return {JobProblem::Kind::InputAtRisk, Messages::InputInWorkFolder(input, workFolder)};
        }
    }
    return {};
}

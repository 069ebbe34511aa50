#include "join/KeptMetadata.h"

#include "report/Failure.h"
#include "platform/FileHelpers.h"
#include "join/JobContext.h"
#include "plan/Messages.h"
#include "webp/PngChunks.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstdio>

namespace {

const QString Paragraph = QStringLiteral("\r\n\r\n");
const QString DiskFull = QStringLiteral("the disk of the output folder is full");

// Writes icc into the result at path through a fresh file beside it, renamed over it once whole.
// Returns why it could not; the result is then as it was.
QString AddProfile(JobContext &job, const QString &path, const QByteArray &icc)
{
    const bool png = path.endsWith(QStringLiteral(".png"));
    QString temp;
    try {
        temp = NewEmptyFile(job.outputFolder, QStringLiteral(".joined-"),
                            png ? QStringLiteral(".png") : QStringLiteral(".webp"));
    } catch (const Failure &) {
        return job.outputDiskNote().isEmpty() ? QStringLiteral("no file could be made beside it") : DiskFull;
    }
    QString problem;
    {
        QFile in(path);
        QFile out(temp);
        if (!in.open(QIODevice::ReadOnly))
            problem = in.errorString();
        else if (!out.open(QIODevice::WriteOnly))
            problem = out.errorString();
        else
            problem = png ? PngChunks::WriteWithProfile(in, out, icc)
                          : WebpChunks::WriteWithProfile(in, out, icc);
        // A short write shows as the system's reason (a full disk above all), not as our own.
        if (out.isOpen() && (!out.flush() || out.error() != QFileDevice::NoError))
            problem = out.errorString();
    }
    if (problem.isEmpty()
        && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        problem = SystemError(errno);
    if (!problem.isEmpty()) {
        // Before the copy goes: it may be what filled the disk.
        if (!job.outputDiskNote().isEmpty())
            problem = DiskFull;
        DeleteQuietly(temp, job.yield);
    }
    return problem;
}

}  // namespace

MetadataDecision DecideMetadata(const QList<PictureMetadata> &pictures)
{
    MetadataDecision decision;
    QStringList carriers;
    bool differ = false, tooLarge = false, exif = false, xmp = false;
    const QByteArray *first = nullptr;
    for (const PictureMetadata &p : pictures) {
        exif |= p.metadata.exif;
        xmp |= p.metadata.xmp;
        if (!p.metadata.hasProfile())
            continue;
        carriers << p.name;
        tooLarge |= p.metadata.iccTooLarge;
        if (!first)
            first = &p.metadata.icc;
        else if (p.metadata.icc != *first)
            differ = true;
    }
    QStringList notes;
    if (!carriers.isEmpty()) {
        if (!tooLarge && !differ && carriers.size() == pictures.size()) {
            decision.icc = *first;
        } else {
            carriers.removeDuplicates();
            const Messages::ProfileLoss why = tooLarge ? Messages::ProfileLoss::TooLarge
                : differ                               ? Messages::ProfileLoss::Differ
                                                       : Messages::ProfileLoss::OnlySome;
            notes << Messages::ProfileDropped(why, carriers);
        }
    }
    if (exif || xmp)
        notes << Messages::MetadataDropped(exif, xmp);
    decision.note = notes.join(Paragraph);
    return decision;
}

QString KeepMetadata(JobContext &job, const QStringList &results)
{
    StageTimer timer(job.timings.encode);
    // The rows in the result: every row but one left out per time it was left out.
    QHash<QString, int> leftOut;
    for (const Messages::LeftOut &each : std::as_const(job.leftOut))
        ++leftOut[each.input];
    // A file whose header showed nothing but its picture carries none: not read again.
    QList<bool> pictureOnly(job.settings.rows.size(), false);
    if (job.plan) {
        for (qsizetype k = 0; k < job.plan->rows.size() && k < job.plan->pictureOnly.size(); ++k)
            pictureOnly[job.plan->rows.at(k)] = job.plan->pictureOnly.at(k);
    }
    QList<PictureMetadata> pictures;
    for (qsizetype i = 0; i < job.settings.rows.size(); ++i) {
        const QString &row = job.settings.rows.at(i);
        if (auto it = leftOut.find(row); it != leftOut.end() && it.value() > 0) {
            --it.value();
            continue;
        }
        pictures << PictureMetadata{Messages::ShownName(FileNameOf(row)),
                                    pictureOnly.at(i) ? WebpChunks::Metadata() : WebpChunks::ReadMetadata(row)};
    }
    const MetadataDecision decision = DecideMetadata(pictures);
    QStringList notes;
    if (!decision.icc.isEmpty()) {
        for (const QString &result : results) {
            const QString problem = AddProfile(job, result, decision.icc);
            if (!problem.isEmpty())
                notes << Messages::ProfileNotAdded(Messages::ShownName(FileNameOf(result)), problem);
        }
    }
    if (!decision.note.isEmpty())
        notes << decision.note;
    return notes.join(Paragraph);
}

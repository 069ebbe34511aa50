/*
 * Builds the user-facing text of a join's outcomes and failures: each function fills a fixed
 * English sentence with the sizes, names and reasons it is given, and most failure texts begin
 * with NotMade. Lines inside one message are separated by CR LF, and Outcome joins a problem, or
 * Done, with the list of files left out.
 */
#include "join/Messages.h"

namespace Messages {

namespace {
const QString CrLf = QStringLiteral("\r\n");
}

QString StripLost(const QString &stripName)
{
    return QStringLiteral("its strip %1 could not be saved").arg(stripName);
}

// Width comes first, then height: 4000 and 300 give "4000 × 300 pixels".
QString SizeText(qint64 width, qint64 height)
{
    return QStringLiteral("%1 × %2 pixels").arg(width).arg(height);
}

QString Outcome(const QString &problem, const QStringList &leftOut)
{
    // An empty problem means success, so the text starts with Done; otherwise the problem stands
    // in its place.
    QString text = problem.isEmpty() ? Done : problem;
    if (!leftOut.isEmpty()) {
        // A blank line separates the outcome from the left-out list. The heading is singular for
        // exactly one file, so two files give "These files were left out:" followed by one line
        // each.
        text += CrLf + CrLf + (leftOut.size() == 1 ? QStringLiteral("This file was left out:")
                                                   : QStringLiteral("These files were left out:"));
        for (const QString &line : leftOut)
            text += CrLf + line;
    }
    return text;
}

QString CanvasTooLarge(qint64 width, qint64 height, qint64 limit)
{
    // Here limit is a count of pixels over the whole area, unlike TooLargeForWebp, whose limit is
    // the longest allowed side.
    return NotMade + QStringLiteral("the joined picture would be %1, more than the %2 pixels "
                                    "(1 GiB) this program can join. Join fewer or smaller pictures.")
                         .arg(SizeText(width, height))
                         .arg(limit);
}

QString OutputFolderNotWritable(const QString &folder, const QString &reason)
{
    return NotMade + QStringLiteral("the output folder \"%1\" cannot be written to (%2).").arg(folder, reason);
}

QString WorkFolderNotWritable(const QString &folder, bool diskFull)
{
    return NotMade + QStringLiteral("files could not be written to the work folder \"%1\".%2")
                         .arg(folder, diskFull ? QStringLiteral(" Its disk is full.") : QString());
}

QString TooLargeForWebp(qint64 width, qint64 height, qint64 limit, const QString &keptPng)
{
    return NotMade + QStringLiteral("the joined picture is %1 and WebP allows at most %2 on each side. "
                                    "The joined picture was kept as %3.")
                         .arg(SizeText(width, height))
                         .arg(limit).arg(keptPng);
}

QString StoppedWhileEncoding(const QString &keptPng)
{
    return NotMade + QStringLiteral("the job was stopped. The joined picture was kept as %1.").arg(keptPng);
}

QString EncoderFailed(const QString &diskNote, const QString &keptPng)
{
    return NotMade + QStringLiteral("the WebP encoder failed.%1 The joined picture was kept as %2.")
                         .arg(diskNote, keptPng);
}

QString NotPutInPlace(const QString &result, const QString &reason, const QString &keptPng)
{
    return NotMade + QStringLiteral("the encoded picture could not be saved as \"%1\" (%2). Remove or rename "
                                    "what is in its place and join again. The joined picture was kept as %3.")
                         .arg(result, reason, keptPng);
}

QString SavedAsStrips(qint64 limit, const QString &folder, const QStringList &names)
{
    // The strip count is taken from names, so it always matches the names listed after it.
    return QStringLiteral("The joined picture is wider than WebP allows (%1 pixels), so it was "
                          "saved as %2 PNG strips in %3: %4.")
        .arg(limit).arg(names.size())
        .arg(folder, names.join(QStringLiteral(", ")));
}

QString NoMemoryForCanvas(qint64 width, qint64 height)
{
    return QStringLiteral("Not enough memory for a canvas of %1 × %2 pixels.").arg(width).arg(height);
}

QString NoMemoryToScale(const QString &fileName)
{
    return QStringLiteral("Not enough memory to scale \"%1\".").arg(fileName);
}

QString CannotLoadBitmap(const QString &path)
{
    return QStringLiteral("Cannot load the bitmap \"%1\".").arg(path);
}

}  // namespace Messages

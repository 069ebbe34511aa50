/*
 * Builds the user-facing text of a join: progress lines, notes on what was saved or dropped, and
 * failure messages. Failures that stop the result begin with NotMade, which AsPlanned rewrites
 * into a would-be form. Pieces that begin with a space are meant to be appended to another
 * sentence. Most paths, and the tool's words, go through ShownName, which masks control
 * characters, before they are embedded. Outcome assembles the final report from a problem and the
 * lines LeftOutLines makes.
 */
#include "plan/Messages.h"

#include "platform/FileHelpers.h"

#include <QHash>
#include <QSet>

namespace Messages {

namespace {
// Lines within a message are separated with CR LF.
const QString CrLf = QStringLiteral("\r\n");
}

QString AsPlanned(const QString &problem)
{
    // Text without the NotMade prefix is returned unchanged.
    if (!problem.startsWith(NotMade))
        return problem;
    // The prefix is replaced and the rest of the message is kept word for word.
    return QStringLiteral("No joined.webp would be made: ") + problem.mid(NotMade.size());
}

QString Encoding(const QString &resultName)
{
    // The result name is inserted as given, without masking.
    return QStringLiteral("Encoding %1...").arg(resultName);
}

QString StripLost(const QString &stripName)
{
    // Starts in lower case with no final stop, so it can follow other words.
    return QStringLiteral("its strip %1 could not be saved").arg(stripName);
}

QString WorkFolderFull(const QString &folder)
{
    // Also a lower-case clause with no final stop; only the folder name is masked.
    return QStringLiteral("the disk of the work folder \"%1\" is full. Make room there and join again")
        .arg(ShownName(folder));
}

QString NotJoinedWorkFolderFull(const QString &folder, qint64 bytes)
{
    // Bytes round up to whole MiB: 1 byte shows as 1, 1048577 bytes as 2, and 0 as 0.
    const qint64 mib = (bytes + (1 << 20) - 1) >> 20;
    return QStringLiteral("the pictures could not be joined: the disk of the work folder \"%1\" is full (the "
                          "joined picture needs %2 MiB there). Make room there and join again.")
        .arg(ShownName(folder)).arg(mib);
}

QString OutputFolderGone(const QString &folder)
{
    // Begins with a space, to be appended after another sentence.
    return QStringLiteral(" The output folder \"%1\" is gone: it was removed or moved during the job. "
                          "Choose an output folder that exists and join again.")
        .arg(ShownName(folder));
}

QString OutputWriteFailed(const QString &reason)
{
    // The reason is inserted unmasked and followed by a stop.
    return QStringLiteral(" Writing into the output folder failed: %1.").arg(reason);
}

QString ToolSaid(const QString &words)
{
    // The tool's words are masked like a path, so a line break in them cannot split the message.
    return QStringLiteral(" The tool said: \"%1\".").arg(ShownName(words));
}

QString NoSuchFolderNamed(const QString &folder)
{
    // An empty folder gives the bare NoSuchFolder text; otherwise the name follows on a line of
    // its own.
    return folder.isEmpty() ? NoSuchFolder : NoSuchFolder + CrLf + ShownName(folder);
}

QString ShownName(const QString &path)
{
    QString name = path;
    // Code points below 0x20 (tab, CR and LF among them), DEL and 0x80 to 0x9f each become one
    // '?': "a\nb" shows as "a?b". Surrogate halves lie above this range and are left alone.
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            c = QLatin1Char('?');
    }
    return name;
}

QString SizeText(qint64 width, qint64 height)
{
    return QStringLiteral("%1 × %2 pixels").arg(width).arg(height);
}

QString Outcome(const QString &problem, const QStringList &leftOut)
{
    // An empty problem means success and reads Done. A left-out list follows after a blank line,
    // under a singular or plural heading.
    QString text = problem.isEmpty() ? Done : problem;
    if (!leftOut.isEmpty()) {
        text += CrLf + CrLf + (leftOut.size() == 1 ? QStringLiteral("This file was left out:")
                                                   : QStringLiteral("These files were left out:"));
        for (const QString &line : leftOut)
            text += CrLf + line;
    }
    return text;
}

QStringList LeftOutLines(const QList<LeftOut> &leftOut)
{
    const auto nameOf = [](const QString &path) { return FileNameOf(path); };
    // Paths are grouped by bare file name in sets, so the same path listed twice counts once.
    QHash<QString, QSet<QString>> pathsByName;
    for (const LeftOut &each : leftOut)
        pathsByName[nameOf(each.input)].insert(each.input);
    QStringList lines;
    for (const LeftOut &each : leftOut) {
        // The full path is shown only where different inputs share a file name, so their lines can
        // be told apart; the order follows leftOut.
        const bool shared = pathsByName.value(nameOf(each.input)).size() > 1;
        lines << ShownName(shared ? each.input : nameOf(each.input)) + QStringLiteral(": ") + each.reason;
    }
    return lines;
}

QString CanvasTooLarge(qint64 width, qint64 height, qint64 limit, bool splitWouldFit)
{
    // splitWouldFit adds the --split suggestion before the final stop; limit is printed as given.
    return NotMade + QStringLiteral("the joined picture would be %1, more than the %2 pixels "
                                    "(1 GiB) this program can join. Join fewer or smaller pictures%3.")
                         .arg(SizeText(width, height))
                         .arg(limit)
                         .arg(splitWouldFit ? QStringLiteral(", or add --split to save it as WebP strips") : QString());
}

QString NotEnoughMemory(qint64 neededMiB, const QString &process, qint64 availableMiB)
{
    return NotMade + QStringLiteral("the join would need about %1 MiB of memory in one process (%2), and only "
                                    "%3 MiB is available. Close other programs, or join fewer or smaller pictures.")
                         .arg(neededMiB).arg(process).arg(availableMiB);
}

QString CanvasTooLargeBecauseOf(const QStringList &inputs)
{
    // The wording agrees in number with the inputs named, which are joined with commas.
    return (inputs.size() == 1 ? QStringLiteral(" This file makes it too large: %1.")
                               : QStringLiteral(" These files make it too large: %1."))
        .arg(inputs.join(QStringLiteral(", ")));
}

QString InputIsJobFile(const QString &input, const QString &jobFile)
{
    // When the input is the strip's own file the short wording is used; otherwise the clashing job
    // file is named.
    const QString what = input == jobFile
        ? QStringLiteral("the job writes a strip of its result under that name")
        : QStringLiteral("it is \"%1\", under whose name the job writes a strip of its result").arg(ShownName(jobFile));
    return NotMade + QStringLiteral("the file \"%1\" would be lost: %2. "
                                    "Rename it, or choose another output folder, and join again.")
                         .arg(ShownName(input), what);
}

QString NotAJoinPicture(const QString &path)
{
    return NotMade + QStringLiteral("\"%1\" is not a picture made by a join; move it away and join again.")
                         .arg(ShownName(path));
}

QString EarlierResultsStay(const QStringList &names)
{
    // One name stands alone; more are joined as "a, b and c", and two as "a and b".
    if (names.size() == 1)
        return QStringLiteral("%1, an earlier result, stays: it was one of the pictures joined.").arg(names.first());
    const QString all = names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
    return QStringLiteral("%1, earlier results, stay: they were among the pictures joined.").arg(all);
}

QString InputInWorkFolder(const QString &input, const QString &workFolder)
{
    return NotMade + QStringLiteral("the file \"%1\" would be lost: it is in the work folder \"%2\", whose "
                                    "files the job replaces. Move it to another folder and join again.")
                         .arg(ShownName(input), ShownName(workFolder));
}

QString InputIsLeftover(const QString &input, const QString &leftover)
{
    // As for the job file: the short wording when the input is the temporary file itself,
    // otherwise that file is named.
    const QString what = input == leftover
        ? QStringLiteral("it is a temporary file")
        : QStringLiteral("it is \"%1\", a temporary file").arg(ShownName(leftover));
    return NotMade + QStringLiteral("the file \"%1\" would be lost: %2 that a join ended outright left in the "
                                    "output folder, and the job removes such files. Rename it, or move it to "
                                    "another folder, and join again.")
                         .arg(ShownName(input), what);
}

QString OutputFolderNotWritable(const QString &folder, const QString &reason)
{
    // Folder and reason are inserted as given.
    return NotMade + QStringLiteral("the output folder \"%1\" cannot be written to (%2).").arg(folder, reason);
}

QString WorkFolderNotWritable(const QString &folder, bool diskFull)
{
    // diskFull adds a second sentence; otherwise the message ends after the folder.
    return NotMade + QStringLiteral("files could not be written to the work folder \"%1\".%2")
                         .arg(folder, diskFull ? QStringLiteral(" Its disk is full.") : QString());
}

namespace {
QString kept(const QString &keptPng, const QString &notKept)
{
    // A kept PNG takes priority; without one, notKept follows a space if it has text, and an empty
    // string results otherwise.
    if (keptPng.isEmpty())
        return notKept.isEmpty() ? QString() : QLatin1Char(' ') + notKept;
    return QStringLiteral(" The joined picture was kept as %1.").arg(keptPng);
}
}  // namespace

QString TooLargeForWebp(qint64 width, qint64 height, qint64 limit, const QString &keptPng, const QString &notKept)
{
    // The sentence ends with what kept adds, so the report says whether the joined picture
    // survives as a PNG.
    return NotMade + QStringLiteral("the joined picture is %1 and WebP allows at most %2 on each side.%3")
                         .arg(SizeText(width, height))
                         .arg(limit).arg(kept(keptPng, notKept));
}

QString StoppedWhileEncoding(const QString &keptPng, const QString &notKept)
{
    return NotMade + QStringLiteral("the job was stopped.%1").arg(kept(keptPng, notKept));
}

QString EncoderFailed(const QString &diskNote, const QString &keptPng, const QString &notKept)
{
    // diskNote goes straight after the stop, ahead of the kept note, with no space added.
    return NotMade + QStringLiteral("the WebP encoder failed.%1%2").arg(diskNote, kept(keptPng, notKept));
}

QString NotPutInPlace(const QString &result, const QString &reason, const QString &keptPng, const QString &notKept)
{
    // The result name and reason are inserted unmasked; the kept note closes the message.
    return NotMade + QStringLiteral("the encoded picture could not be saved as \"%1\" (%2). Remove or rename "
                                    "what is in its place and join again.%3")
                         .arg(result, reason, kept(keptPng, notKept));
}

QString SavedAsStrips(qint64 limit, const QString &folder, const QStringList &names)
{
    // The count is the number of names given, and the names are listed comma-separated after the
    // folder.
    return QStringLiteral("The joined picture is wider than WebP allows (%1 pixels), so it was "
                          "saved as %2 PNG strips in %3: %4.")
        .arg(limit).arg(names.size())
        .arg(folder, names.join(QStringLiteral(", ")));
}

QString WillKeepPng(const QString &size, qint64 limit, const QString &keptPng)
{
    // The size text comes preformatted from the caller; limit is turned into digits here.
    return QStringLiteral("The joined picture will be %1, larger than WebP allows (%2 pixels a side): it "
                          "will be kept as %3 instead of joined.webp. Add --split for WebP strips.")
        .arg(size, QString::number(limit), keptPng);
}

QString WillMakeStrips(const QString &size, qint64 limit, int count, const QString &first, const QString &last)
{
    // count, first and last are given by the caller and are not checked against each other.
    return QStringLiteral("The joined picture will be %1, larger than WebP allows (%2 pixels a side): it "
                          "will be saved as %3 strips, %4 to %5.")
        .arg(size, QString::number(limit), QString::number(count), first, last);
}

QString PictureTooLargeForStrips(const QString &name, const QString &size, qint64 limit)
{
    // The --reduce hint follows, since scaling is the remedy the text offers for a picture no
    // strip can hold.
    return NotMade + QStringLiteral("%1 is %2 as joined, larger than WebP allows (%3 pixels a side), so "
                                    "no strip can hold it. Leave it out, or join with --reduce.")
                         .arg(name, size, QString::number(limit));
}

QString LineTooLargeForStrips(bool vertical, int line, const QString &first, const QString &last,
                              const QString &size, qint64 limit)
{
    // row or column is chosen by direction; line is printed as the number given.
    return NotMade + QStringLiteral("%1 %2 of the grid (%3 to %4) is %5, larger than WebP allows (%6 pixels "
                                    "a side), so no strip can hold it. Use a smaller --across, or --reduce.")
                         .arg(vertical ? QStringLiteral("column") : QStringLiteral("row"),
                              QString::number(line), first, last, size, QString::number(limit));
}

QString SavedAsWebpStrips(const QString &folder, const QStringList &names)
{
    // Unlike SavedAsStrips it names no limit; the count is the number of names.
    return QStringLiteral("The joined picture is larger than WebP allows, so it was saved as %1 WebP "
                          "strips in %2: %3.")
        .arg(QString::number(names.size()), folder, names.join(QStringLiteral(", ")));
}

QString NoMemoryForCanvas(qint64 width, qint64 height)
{
    return QStringLiteral("Not enough memory for a canvas of %1 × %2 pixels.").arg(width).arg(height);
}

QString NoMemoryToScale(const QString &fileName)
{
    // The file name is quoted as given, without masking.
    return QStringLiteral("Not enough memory to scale \"%1\".").arg(fileName);
}

QString CannotLoadBitmap(const QString &path)
{
    return QStringLiteral("Cannot load the bitmap \"%1\".").arg(path);
}

QString ProfileDropped(ProfileLoss why, const QStringList &pictures)
{
    QString reason;
    // One lead sentence for each kind of loss; the rest names the affected pictures, with "this"
    // or "these" by count.
    switch (why) {
    case ProfileLoss::Differ:
        reason = QStringLiteral("The pictures carry different colour profiles");
        break;
    case ProfileLoss::OnlySome:
        reason = QStringLiteral("Only some of the pictures carry a colour profile");
        break;
    case ProfileLoss::TooLarge:
        reason = QStringLiteral("A colour profile is too large to carry over (more than 16 MiB)");
        break;
    }
    return reason
        + QStringLiteral(", so the joined picture carries none. The colours of %1 may look different in it: %2.")
              .arg(pictures.size() == 1 ? QStringLiteral("this picture") : QStringLiteral("these pictures"),
                   pictures.join(QStringLiteral(", ")));
}

QString ProfileNotAdded(const QString &resultName, const QString &reason)
{
    // The result name and the reason are inserted as given.
    return QStringLiteral("The pictures' colour profile could not be added to %1 (%2), so its colours may "
                          "look different from theirs.")
        .arg(resultName, reason);
}

QString MetadataDropped(bool exif, bool xmp)
{
    // exif and xmp pick the wording; whenever exif is false the XMP wording is used.
    const QString what = exif && xmp ? QStringLiteral("EXIF and XMP data")
        : exif                       ? QStringLiteral("EXIF data")
                                     : QStringLiteral("XMP data");
    return QStringLiteral("The pictures' %1 was left out of the joined picture: it describes each picture "
                          "on its own, not the joined one.")
        .arg(what);
}

}  // namespace Messages

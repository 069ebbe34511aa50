#pragma once
// The texts a join shows its user, in one place.
#include <QString>
#include <QStringList>

namespace Messages {

inline const QString ApplicationTitle = QStringLiteral("Tessaline");
inline const QString Done = QStringLiteral("Done.");
inline const QString NotMade = QStringLiteral("No joined.webp was made: ");
inline const QString Processing = QStringLiteral("Processing: ");

// What a dry run says of a job's problem: "No joined.webp would be made: …" for NotMade's text.
QString AsPlanned(const QString &problem);
// A dry run reads headers only, and says so once.
inline const QString HeadersOnly = QStringLiteral(
    "Only the pictures' headers were read: a picture whose data is damaged is found only when the join decodes it.");

// The stages after the per-input progress.
inline const QString Joining = QStringLiteral("Joining...");
// "Encoding joined.webp...", or the strip's name.
QString Encoding(const QString &resultName);

// "Start Joining" refused.
inline const QString AlreadyRunning = QStringLiteral("A join is already running. Please wait until it has finished.");
inline const QString NoFilesAdded = QStringLiteral("No files added.");
inline const QString NoSuchFolder = QStringLiteral("Folder does not exist. Please select another folder.");
// NoSuchFolder, and on a second line the folder it looked for (none when the box is empty).
QString NoSuchFolderNamed(const QString &folder);

// Why nothing, or not everything, was made (each follows NotMade).
inline const QString Stopped = QStringLiteral("the job was stopped.");
inline const QString NothingReadable = QStringLiteral("none of the files could be read as a WebP picture.");
inline const QString NothingJoinable = QStringLiteral("none of the files could be joined.");
inline const QString NotJoined = QStringLiteral("the pictures could not be joined.");
// The joined picture of this many bytes did not fit in the work folder (follows NotMade).
QString NotJoinedWorkFolderFull(const QString &folder, qint64 bytes);
inline const QString NotSaved = QStringLiteral("the joined picture could not be saved.");
inline const QString OutputDiskFull = QStringLiteral(" The disk of the output folder is full.");
// Why a write into the output folder failed (each follows a reason above).
QString OutputFolderGone(const QString &folder);
QString OutputWriteFailed(const QString &reason);
QString ToolSaid(const QString &words);

// Why an input was left out.
inline const QString NotDecoded = QStringLiteral("it could not be decoded");
inline const QString NoBitmap = QStringLiteral("the converter could not make a bitmap of it");
inline const QString BitmapUnreadable = QStringLiteral("its bitmap could not be read");
QString StripLost(const QString &stripName);
QString WorkFolderFull(const QString &folder);
inline const QString NameTooLong =
    QStringLiteral("its name is too long for a file in the work folder. Rename it shorter and join again");

// A file name as a message shows it: a control character (a new line above all) becomes '?',
// so a name can never fake a line of its own.
QString ShownName(const QString &path);

// "width × height pixels".
QString SizeText(qint64 width, qint64 height);

// The message a job ends with: "Done." only when the result holds every input; the inputs left
// out follow, one "file name: reason" a line.
QString Outcome(const QString &problem, const QStringList &leftOut);
// An input left out of the joined picture, and why; once each time it was left out.
struct LeftOut
{
    QString input;   // as listed
    QString reason;
};
// The lines of the inputs left out, "name: reason" each; where two different paths share a
// name, their lines name the whole path, so the user can tell which file of which folder.
QStringList LeftOutLines(const QList<LeftOut> &leftOut);

// splitWouldFit: cut into WebP strips (--split, where the front end has it), it would be joined.
QString CanvasTooLarge(qint64 width, qint64 height, qint64 limit, bool splitWouldFit = false);
// The largest process of the job would need more memory than the machine has available.
QString NotEnoughMemory(qint64 neededMiB, const QString &process, qint64 availableMiB);
// The inputs without which the canvas would fit, each "name (width × height pixels)".
QString CanvasTooLargeBecauseOf(const QStringList &inputs);
// The input is a strip the job writes (jobFile: the strip's path).
QString InputIsJobFile(const QString &input, const QString &jobFile);
// A file under a name the job writes that is not a picture of a join: never replaced.
QString NotAJoinPicture(const QString &path);
// Earlier results (names) that stay beside the new one: they were among the job's inputs.
QString EarlierResultsStay(const QStringList &names);
QString InputInWorkFolder(const QString &input, const QString &workFolder);
// The input is a temporary file a job ended outright left in the output folder.
QString InputIsLeftover(const QString &input, const QString &leftover);
QString OutputFolderNotWritable(const QString &folder, const QString &reason);
QString WorkFolderNotWritable(const QString &folder, bool diskFull);
// These end saying where the joined picture was kept (see OutputFiles::KeepPicture) or, when
// keptPng is empty, why it could not be (notKept, KeepPicture's description).
QString TooLargeForWebp(qint64 width, qint64 height, qint64 limit, const QString &keptPng,
                        const QString &notKept = {});
QString StoppedWhileEncoding(const QString &keptPng, const QString &notKept = {});
QString EncoderFailed(const QString &diskNote, const QString &keptPng, const QString &notKept = {});
QString NotPutInPlace(const QString &result, const QString &reason, const QString &keptPng,
                      const QString &notKept = {});
QString SavedAsStrips(qint64 limit, const QString &folder, const QStringList &names);

// The result will not fit WebP: what the job does instead (said before the work starts).
QString WillKeepPng(const QString &size, qint64 limit, const QString &keptPng);
QString WillMakeStrips(const QString &size, qint64 limit, int count, const QString &first, const QString &last);
// With strips asked for: what no strip can hold.
QString PictureTooLargeForStrips(const QString &name, const QString &size, qint64 limit);
QString LineTooLargeForStrips(bool vertical, int line, const QString &first, const QString &last,
                              const QString &size, qint64 limit);
QString SavedAsWebpStrips(const QString &folder, const QStringList &names);

// Failures reported at a label.
QString NoMemoryForCanvas(qint64 width, qint64 height);
QString NoMemoryToScale(const QString &fileName);
QString CannotLoadBitmap(const QString &path);

// What the joined picture keeps of its pictures' metadata.
enum class ProfileLoss { Differ, OnlySome, TooLarge };
// The joined picture carries no colour profile; pictures names those that carried one.
QString ProfileDropped(ProfileLoss why, const QStringList &pictures);
// The pictures' shared profile could not be written into the result of that name.
QString ProfileNotAdded(const QString &resultName, const QString &reason);
// The pictures' EXIF and/or XMP data was left out.
QString MetadataDropped(bool exif, bool xmp);

}  // namespace Messages

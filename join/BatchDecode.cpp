#include "join/BatchDecode.h"

#include "report/Failure.h"
#include "report/Trap.h"
#include "join/ProcessRunner.h"
#include "join/ShellQuote.h"
#include "join/ToolSet.h"
#include "webp/WebpHeader.h"
#include "platform/FileHelpers.h"

#include "plan/Messages.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace BatchDecode {

namespace {

QString PlainName(QString name)
{
    for (QChar &c : name) {
        if (c.unicode() < 32 || c.unicode() == 127 || c == QLatin1Char('/'))
            c = QLatin1Char('_');
    }
    return name;
}

}  // namespace

QString PngNameFor(const QString &inputPath)
{
    return DecodedNameFor(inputPath, false);
}

QString DecodedNameFor(const QString &inputPath, bool raw)
{
    const QString name = FileNameOf(inputPath);
    const QString stem = name.contains(QLatin1Char('.')) ? StripExtension(name) : name;
    return PlainName(stem) + (raw ? QStringLiteral(".pam") : QStringLiteral(".png"));
}

QString ScriptText(const QString &workFolder, const QString &inputPath, const QString &pngPath, bool raw)
{
    // A relative path starting with '-' would read as an option of the decoder.
    const QString input = inputPath.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + inputPath
                                                                 : inputPath;
    const QString png = ShellQuote(pngPath);
    const QString decoder = ShellQuote(JoinPath(workFolder, ToolSet::DecoderFile)) + QLatin1Char(' ')
        + ShellQuote(input);
    // The decoder says nothing specific about a full disk: when it fails, a second run that writes
    // nothing tells whether the picture itself decodes, and so that its write found no room.
    return QStringLiteral("s=0; ") + decoder + (raw ? QStringLiteral(" -pam -o ") : QStringLiteral(" -o ")) + png
        + QStringLiteral(" || { rm -f ") + png + QStringLiteral("; ") + decoder + QStringLiteral(" && s=")
        + QString::number(ToolSet::NoRoomExit) + QStringLiteral("; }\n") + QStringLiteral("rm -f ") + MarkerFile
        + QStringLiteral("; exit $s\n");
}

DecodeResult Prepare(const QString &inputPath, const QString &pngPath, const QString &workFolder,
                     const Yield &yield, QString &input)
{
    DecodeResult result;
    // An earlier job's PNG of this name must not pass for this input's.
    DeleteQuietly(pngPath, yield);

    // The script runs in the work folder, so a relative input must be made whole here.
    input = QFileInfo(inputPath).absoluteFilePath();
    const WebpHeader header = ReadInputHeader(input);
    if (!header.ok()) {
        result.reason = header.problem;
        return result;
    }
    result.width = header.width;
    result.height = header.height;
    // The decoder could not even create a PNG of that name: say so, not that it failed to decode.
    const long nameMax = ::pathconf(QFile::encodeName(workFolder).constData(), _PC_NAME_MAX);
    if (QFile::encodeName(FileNameOf(pngPath)).size() > (nameMax > 0 ? nameMax : NAME_MAX))
        result.reason = Messages::NameTooLong;
    return result;
}

void Finish(DecodeResult &result, const QString &marker, const QString &pngPath, const QString &workFolder,
            const Yield &yield, int exitCode)
{
    // The script has ended, so a marker still there means it never ran.
    if (RegularFileExists(marker)) {
        DeleteQuietly(marker, yield);
        result.reason = QStringLiteral("the decoder could not be started");
        return;
    }
    // What the script wrote found no room (the picture, or the bitmap made after it).
    if (exitCode == ToolSet::NoRoomExit) {
        result.workFolderFull = true;
        result.reason = Messages::WorkFolderFull(workFolder);
        return;
    }
    if (!RegularFileExists(pngPath)) {
        result.reason = QStringLiteral("the decoder could not decode it");
        return;
    }
    result.pngPath = pngPath;
}

}  // namespace BatchDecode

Task<DecodeResult> DecodeToPng(JobTurns &turns, QString inputPath, QString workFolder, Yield yield,
                               QString pngName, Trap *trap, DecodeWriteLabels labels)
{
    using namespace BatchDecode;
    const QString png = workFolder + QLatin1Char('/')
        + (pngName.isEmpty() ? PngNameFor(inputPath) : PlainName(pngName));
    QString input;
    DecodeResult result = Prepare(inputPath, png, workFolder, yield, input);
    if (!result.reason.isEmpty())
        co_return result;

    const QString marker = JoinPath(workFolder, MarkerFile);
    const QString script = JoinPath(workFolder, ToolSet::ScriptFile);
    bool noRoom = false;
    const auto step = [&](int label, const auto &statement) {
        if (!trap) {
            statement();
            return true;
        }
        // A write that finds no room is the job's to tell once, not a report of its own.
        return trap->run(label, [&] {
            try {
                statement();
            } catch (const Failure &) {
                if (errno != ENOSPC && errno != EDQUOT && !DiskIsFull(workFolder, true))
                    throw;
                noRoom = true;
            }
        }) && !noRoom;
    };
    step(labels.marker, [&] { WriteTextFile(MarkerText, marker); });
    // LF line ends: sh would take a CR as part of the last word.
    if (noRoom || !step(labels.script, [&] { ReplaceFile(script, ScriptText(workFolder, input, png).toUtf8(), 0600); })) {
        DeleteQuietly(marker, yield);
        if (noRoom) {
            result.workFolderFull = true;
            result.reason = Messages::WorkFolderFull(workFolder);
        } else {
            result.workFolderFailed = true;
            result.reason = ScriptNotWritten;
        }
        co_return result;
    }

    const qint32 rc = co_await ProcessRunner::OpenAndWait(turns, script, 0, workFolder);
    if (rc == ProcessRunner::WaitAbandoned) {
        // The script was ended before its last line: its marker is ours to remove.
        DeleteQuietly(marker, yield);
        result.abandoned = true;
        result.reason = QStringLiteral("the job was stopped");
        co_return result;
    }
    // OpenAndWait returns only when the script has ended.
    Finish(result, marker, png, workFolder, yield, rc);
    co_return result;
}

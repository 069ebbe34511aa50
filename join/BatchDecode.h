#pragma once
#include "platform/FileHelpers.h"
#include "join/Task.h"

#include <QString>

// Decodes one input WebP to a PNG in the work folder through the two-line script webp.bat.
namespace BatchDecode {

inline const QString MarkerFile = QStringLiteral("temp_file.tmp");
inline const QString MarkerText = QStringLiteral("Varnelle");

// {name}.png, name being the input's file name without its last extension (the whole name when
// it has no full stop). Control characters become '_': they have no place in a name we write.
QString PngNameFor(const QString &inputPath);
// The same name with ".pam" when raw: the decoder's PAM, raw samples that no tool has to compress
// or uncompress, for the joiner.
QString DecodedNameFor(const QString &inputPath, bool raw);

// The script's text: line 1 runs {workFolder}/dwebp.exe on the input (with -pam when raw) and
// removes a picture it left half-written; line 2 removes the marker, relative to the current
// folder. Every path is quoted for sh, so no character of a path can change the commands.
QString ScriptText(const QString &workFolder, const QString &inputPath, const QString &pngPath,
                   bool raw = false);

}  // namespace BatchDecode

struct DecodeResult
{
    QString pngPath;       // the decoded picture (a PNG, or a PAM when raw); empty when none was made
    int width = 0;         // the picture's size, from its header
    int height = 0;
    QString reason;        // why the input is left out; empty when pngPath is set
    bool abandoned = false;  // the job was stopped
    bool workFolderFailed = false;  // the script could not be written there
    bool workFolderFull = false;    // what the script wrote found no room on the work folder's disk
};

namespace BatchDecode {

inline const QString ScriptNotWritten = QStringLiteral("its decode script could not be written to the work folder");

// What comes before a decode runs: an earlier job's PNG at pngPath removed, then the input (made
// absolute into input), its header and the PNG's name checked. The result holds the header's
// size, or the reason the input is left out without running the decoder.
DecodeResult Prepare(const QString &inputPath, const QString &pngPath, const QString &workFolder,
                     const Yield &yield, QString &input);

// Once the script has ended with exitCode: the PNG, or why there is none (the script never ran,
// the work folder's disk is full, the decoder could not decode the input).
void Finish(DecodeResult &result, const QString &marker, const QString &pngPath, const QString &workFolder,
            const Yield &yield, int exitCode);

}  // namespace BatchDecode

class JobTurns;
class Trap;

// The labels of a trapped decode's writes.
struct DecodeWriteLabels
{
    int marker = 0;
    int script = 0;
};

// Decodes inputPath to {workFolder}/{pngName} (PngNameFor(inputPath) when pngName is empty),
// removing a PNG of that name from an earlier job first. Inputs that are not regular files, not
// WebP or animated are left out with a reason and never reach the decoder. Fails when the marker
// or the script cannot be written, unless a trap is given: each failure is then reported at its
// label, and an input whose script could not be written is left out rather than run with an
// earlier input's script.
// A step of the job: a stop of the job ends the decode (abandoned is then set).
Task<DecodeResult> DecodeToPng(JobTurns &turns, QString inputPath, QString workFolder, Yield yield,
                               QString pngName = {}, Trap *trap = nullptr, DecodeWriteLabels labels = {});

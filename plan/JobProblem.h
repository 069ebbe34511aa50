#pragma once
// Why a job made nothing: a kind the job decides by, and the text its user is told, made once
// where the problem is found. No problem is the kind None, with no text.
#include <QObject>
#include <QString>

struct JobProblem
{
    Q_GADGET
public:
    enum class Kind {
        None,
        AlreadyRunning,   // "Start Joining" while a job runs
        NoFiles,          // "Start Joining" with an empty list
        NoOutputFolder,   // "Start Joining" with an output folder that is not a folder
        Broken,           // the job broke off at a failure its error report told
        Stopped,          // the user stopped the job, or the application is quitting
        WorkFolder,       // the work folder could not be prepared, locked or written
        WorkFolderFull,   // the work folder's disk has no room for what the job writes there
        OutputFolder,     // the output folder cannot be written to or locked
        InputAtRisk,      // an input is a file the job replaces or removes
        TooLarge,         // the canvas is larger than the job takes on, or than any strip holds
        TooLargeForWebp,  // the joined picture was made, larger than WebP allows, and kept
        NothingJoined,    // no input could be read or joined
        ToolFailed,       // the joiner, the converter or the encoder made nothing
        NotPutInPlace,    // the encoded picture could not take its name
        Unexpected,       // a failure no step of the job reported
    };
    Q_ENUM(Kind)

    Kind kind = Kind::None;
    QString text;  // the whole sentence, "No joined.webp was made: …"

    bool ok() const { return kind == Kind::None; }
    bool is(Kind k) const { return kind == k; }
};

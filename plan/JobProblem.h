#pragma once
// Why a job made nothing: a kind the job decides by, and the text its user is told, made once
// where the problem is found. No problem is the kind None, with no text.
#include <QString>

struct JobProblem
{
    enum class Kind {
        None,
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
    };

    Kind kind = Kind::None;
    QString text;  // the whole sentence, "No joined.webp was made: …"

    bool ok() const { return kind == Kind::None; }
    bool is(Kind k) const { return kind == k; }
};

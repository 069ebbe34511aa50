#pragma once
// The end of a job as values: from what its steps made, what the job ends with, what it tells, and
// what stays. No file is looked at here; the job does what these decide.
#include "join/JoinJob.h"
#include "plan/Messages.h"

#include <QString>
#include <QStringList>

// The problem of a job that was stopped: what it had begun is gone, and it says so.
JobProblem StoppedJob();

// What the steps of a job came to.
struct StepsMade
{
    JobProblem problem;       // the first problem of the steps; None when they made the result
    bool madeStrips = false;  // the joining step cut the result into strips
    // The strips in place: PNG strips, or with split the WebP strips encoded from them (none when
    // their encode failed).
    QStringList strips;
    bool stopped = false;     // the job was stopped on the way
    bool split = false;     // --split: the strips are WebP strips
    QString keptPicture;    // the joined picture kept for the user when no joined.webp was made
    QString joinedWebp;     // where joined.webp is made
};

// What the job ends with, decided before its folders are tidied.
struct JobEnd
{
    JobProblem problem;     // None: the results were made
    QStringList results;    // the files that are the result; empty when none was made
    bool strips = false;    // the results are strips
    QStringList dropped;    // strips made that are no result after all: removed
    // Whether the pictures' metadata is kept while the folder is still the job's, and in which
    // files: the results (none when the strips' encode failed: its note is still told), or the
    // picture kept in their place. quietMetadata: its note is not told (a stopped job tells only
    // the stop).
    bool keepMetadata = false;
    QStringList metadataInto;
    bool quietMetadata = false;
};
JobEnd EndOfJob(const StepsMade &steps);

// The outcome told: the end's problem or "Done.", the strips' sentence, the note on the metadata,
// the earlier results that stayed, and the inputs left out.
JobOutcome Told(const JobEnd &end, const StepsMade &steps, const QString &outputFolder, const QString &metadataNote,
                const QStringList &stayed, const QList<Messages::LeftOut> &leftOut);

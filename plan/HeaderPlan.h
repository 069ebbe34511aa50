#pragma once
// The job planned from the inputs' headers: the command line tells the size before any work, and
// the memory check sees the canvas the options make.
#include "plan/JobProblem.h"
#include "plan/JobSettings.h"
#include "webp/WebpHeader.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// The whole job planned from the inputs' headers, before anything is decoded.
struct HeaderPlan
{
    enum class Result {
        Nothing,     // no input has a readable header
        Webp,        // joined.webp
        WebpStrips,  // joined-1.webp, joined-2.webp …
        PngStrips,   // the reduced-size join's PNG strips
        KeptPng,     // too large for WebP: the joined picture is kept as PNG
        Refused,     // with --split: something no strip can hold
    };
    Result result = Result::Nothing;
    QList<int> rows;              // the rows planned (0-based), in order
    QList<QSize> headerSizes;     // as their headers give them
    QList<qint64> fileBytes;      // the files' sizes
    QList<bool> pictureOnly;      // the file holds its picture and nothing else (WebpHeader)
    bool alpha = false;           // a picture says it has transparent parts
    QList<QSize> sizes;           // as they are joined: fitted, then scaled
    int fitTarget = 0;            // the common side of --fit, before any reduction
    QList<JoinPlan::StripPlan> strips;
    JoinPlan::CanvasSize whole;   // the canvas uncut
    JoinPlan::CanvasSize largest; // the largest canvas the job paints
    JoinPlan::Unsplittable unsplittable;
    QStringList skipped;          // "name: reason" for rows without a readable header
};
HeaderPlan PlanFromHeaders(const JobSettings &settings);
// The same from headers read already (one per row, in order), with their files' sizes: the
// window's preview keeps them between its plans.
struct InputHeader
{
    WebpHeader header;
    qint64 fileBytes = 0;
};
HeaderPlan PlanFromHeaders(const JobSettings &settings, const QList<InputHeader> &headers);
// One input's header read now, with its file's size when it was read.
InputHeader ReadInput(const QString &path);

// The default full-size job: the joiner decodes the pictures itself (its "webp" mode), with no
// decoder process and no file a picture, when decodes run side by side, nothing is fitted and
// the plan makes one canvas. --jobs 1 keeps the decoder's one-at-a-time road, the reference.
bool DecodesInJoiner(const JobSettings &settings, const HeaderPlan &plan);

// What the output folder holds that a plan's outcome depends on: found by the caller, so that the
// plan stays a function of what it is given.
struct OutputFolderFacts
{
    // A file under a result's name (joined.webp, joined-N.png, joined-N.webp) before the job.
    struct Earlier
    {
        QString name;
        bool picture = true;  // a picture a join could have made, by its first bytes
        QString input;        // the input it is, as listed (by any name or link); empty: none
    };
    QList<Earlier> earlier;  // by name
    QString keptName = QStringLiteral("joined.png");  // the name a kept picture takes: the first free one
    QString notWritable;     // why the folder cannot be written to; empty: it can
    qint64 memoryAvailable = -1;  // the machine's, bytes (MemoryAvailable); -1: unknown, not checked
};

// What a planned job needs, worked out from the headers (the manual page says how): the peak of
// its largest process, and the room its files take in the work folder.
struct MemoryEstimate
{
    qint64 process = 0;   // bytes
    QString which;        // that process: "the encoder", "the joiner", "the program" …
    qint64 workRoom = 0;  // bytes
    bool roomAtMost = false;  // the pictures go there as PNGs, which usually take far less
};
MemoryEstimate EstimateMemory(const JobSettings &settings, const HeaderPlan &plan);

// What a planned job that makes its result does to the files under result names.
struct ResultChanges
{
    QStringList writes;    // the names it writes: joined.webp or its strips
    QStringList replaces;  // earlier pictures under those names
    QStringList removes;   // earlier results it does not make again
    QStringList stays;     // earlier results that are inputs: never removed
    QStringList notPictures;  // files under names it writes that are not pictures: it refuses
};
ResultChanges ChangesOf(const HeaderPlan &plan, const OutputFolderFacts &facts);

// The checks a job makes before any work, in its order, on the plan and the output folder's facts:
// something no strip can hold, a canvas too large for memory, an output folder that cannot be
// written to, a file under a name the job writes that is not a picture, an input that is a strip
// the job writes. The real job and --dry-run run the same checks; the job adds its own on the
// work folder (see OverwrittenInputProblem).
JobProblem PlanProblem(const JobSettings &settings, const HeaderPlan &plan, const OutputFolderFacts &facts);

// The planned job makes its result: joined.webp or strips (exit status 0).
bool PlanMakesResult(const HeaderPlan &plan);

// The plan as the command line's --dry-run prints it, ending with what the job would do: the
// problem that refuses it (found by PlanProblem and the job's own checks), or its result.
QString DescribePlan(const JobSettings &settings, const HeaderPlan &plan, const OutputFolderFacts &facts,
                     const JobProblem &problem);
// Why a planned job cannot make anything (Refused), or what it will do with a result too large
// for WebP; empty when the result is an ordinary joined.webp.
QString TooLargeNotice(const JobSettings &settings, const HeaderPlan &plan, const OutputFolderFacts &facts);

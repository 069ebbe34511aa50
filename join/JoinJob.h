#pragma once
#include "join/DecodeSlots.h"
#include "join/JobProblem.h"
#include "join/JoinPlan.h"
#include "join/Task.h"

#include <QObject>
#include <QString>
#include <QStringList>

class JobHost;
class JobTurns;

enum class SizeMode { Full, Reduced };

// What a job works from, taken when it starts: later edits of the list or the options do not
// change a running job.
struct JobSettings
{
    QStringList rows;          // full paths, in picture order
    bool vertical = false;     // up and down; otherwise left and right
    SizeMode sizeMode = SizeMode::Full;
    int percentage = 100;      // reduced size only, 1..100
    QString outputFolder;      // as the user typed it; a trailing '/' is optional
    int decodeSlots = DefaultDecodeSlots();  // decodes at once; 1: one after another, as ever
    qint64 decodeBudget = DefaultDecodeBudget;  // bytes of decoded pixels the decodes may hold

    // Layouts of the command line; the window keeps the defaults, today's plain join.
    JoinPlan::Align align = JoinPlan::Align::Start;
    int gap = 0;
    int across = 0;
    JoinPlan::Fit fit = JoinPlan::Fit::None;
    JoinPlan::Background background;
    JoinPlan::EncoderOptions encoder;
    bool split = false;  // a result too large for WebP becomes WebP strips
    bool splitOffered = false;  // the front end has --split: a refusal may suggest it

    JoinPlan::LayoutOptions layoutOptions() const
    {
        return {vertical, align, gap, across, fit};
    }
    // The joiner's own arrangement by its mode word, no picture scaled for it and nothing to
    // draw under the pictures: its mode word knows no background.
    bool plainLayout() const
    {
        return layoutOptions().plain() && fit == JoinPlan::Fit::None && !background.drawn();
    }
    // The reduced-size join's opaque road: bitmaps through the converter onto the canvas colour.
    bool throughBitmaps() const { return background.kind == JoinPlan::Background::Kind::Default; }
    // The pictures travel between the tools as raw PAM, with nothing to compress or uncompress,
    // when decodes run side by side and only our own tools read them: the joiner, or the converter
    // that makes the reduced-size join's bitmaps; not where the job reads or scales a decoded
    // picture itself (--fit at full size, reduced size without bitmaps). The one-at-a-time job
    // keeps its PNGs.
    bool rawPictures() const
    {
        if (decodeSlots <= 1)
            return false;
        return sizeMode == SizeMode::Full ? fit == JoinPlan::Fit::None : throughBitmaps();
    }
    JoinPlan::Cut cut() const
    {
        return split ? JoinPlan::Cut::WebpStrips
                     : sizeMode == SizeMode::Reduced ? JoinPlan::Cut::PngStrips : JoinPlan::Cut::None;
    }
};

// Where the time of a job went, in milliseconds.
struct JobTimings
{
    qint64 waiting = 0;   // for another job's lock
    qint64 decode = 0;
    qint64 join = 0;
    qint64 scale = 0;
    qint64 encode = 0;
    qint64 total = 0;
};

struct JobOutcome
{
    enum class Status {
        Refused,      // a check before the job failed, or a job was already running
        Made,         // joined.webp, or the strips of a very wide reduced-size join
        NotMade,
    };
    Status status = Status::NotMade;
    QString message;          // what the user is told at the end
    QStringList results;      // the files made
    JobTimings timings;
};

// The whole job planned from the inputs' headers, before anything is decoded.
struct HeaderPlan
{
    enum class Result {
        Nothing,     // no input has a readable header
        Webp,        // joined.webp
        WebpStrips,  // joined-1.webp, joined-2.webp …
        PngStrips,   // the reduced-size join's PNG strips, as ever
        KeptPng,     // too large for WebP: the joined picture is kept as PNG
        Refused,     // with --split: something no strip can hold
    };
    Result result = Result::Nothing;
    QList<int> rows;              // the rows planned (0-based), in order
    QList<QSize> headerSizes;     // as their headers give them
    QList<qint64> fileBytes;      // the files' sizes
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

// The "Start Joining" handler: checks the list and the folder, marks the host busy, joins and
// tells the outcome. The whole of a JoinJob.
Task<JobOutcome> PushButton2_Click(JobHost &host, JobSettings settings, JobTurns &turns);

// The join routine: tools in, decode, join, encode, tools out. Reports its own failures.
Task<JobOutcome> JoinImages(JobHost &host, JobSettings settings, QString resultPath, JobTurns &turns);

// One join, from "Start Joining" to its outcome, as an object that the window and the command
// line drive alike. It never waits in an event loop of its own: its steps go on from its tools'
// ends, its decode slots' and its timers, as the event loop that runs anyway delivers them, so a
// box opened meanwhile (Help, a chooser) does not pause it. A box it shows itself holds it until
// closed (JobTurns).
class JoinJob final : public QObject
{
    Q_OBJECT
public:
    // The host outlives the job; the settings are the job's own from here on.
    JoinJob(JobHost &host, JobSettings settings, QObject *parent = nullptr);
    // A job still running is stopped first: its tools end and its files go.
    ~JoinJob() override;

    // Begins the job on the event loop's next turn. Once only.
    void start();
    // Ends the job: its tool ends, what it had begun is removed, and its outcome says it was
    // stopped. Where nothing is left to wait for, finished comes before stop() returns.
    void stop();

    bool running() const { return m_started && !m_finished; }
    bool isFinished() const { return m_finished; }
    const JobOutcome &outcome() const { return m_outcome; }

signals:
    // Once, when the job is over (its final message shown).
    void finished(const JobOutcome &outcome);

private:
    void afterTurn();

    JobHost &m_host;
    JobSettings m_settings;
    JobTurns *m_turns;
    Task<JobOutcome> m_task;
    JobOutcome m_outcome;
    bool m_started = false;
    bool m_finished = false;
};

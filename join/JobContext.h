#pragma once
// The state one run of JoinImages shares between its branches.
#include "report/Trap.h"
#include "join/AsideWork.h"
#include "join/BatchDecode.h"
#include "join/DecodeSlots.h"
#include "join/JobHost.h"
#include "join/JobTurns.h"
#include "plan/JobProblem.h"
#include "join/JoinJob.h"
#include "join/Labels.h"
#include "join/Task.h"
#include "plan/Messages.h"

#include <QElapsedTimer>
#include <QSet>

#include <functional>

// What a job works in: the same from its start to its end.
struct JobEnvironment
{
    JobEnvironment(JobHost &host, const JobSettings &settings, Trap &trap, QString workFolder,
                   QString outputFolder, JobTurns &turns, int fitTarget)
        : host(host), settings(settings), trap(trap), workFolder(std::move(workFolder)),
          outputFolder(std::move(outputFolder)), turns(turns), yield([&host] { host.yield(); }),
          fitTarget(fitTarget)
    {}

    JobHost &host;
    const JobSettings &settings;
    Trap &trap;
    const QString workFolder;
    const QString outputFolder;  // ends in '/'
    JobTurns &turns;             // where the job waits
    // JobHost::yield, at the job's file operations: it lets no events run there (the job lets
    // them run by waiting, JobTurns), and a test watches the job through it.
    const Yield yield;
    const int fitTarget;         // the common side of --fit, from the headers; 0: no fit

    bool rawPictures() const { return settings.rawPictures(); }
    // The extension of the decoded pictures' names: ".pam" or ".png".
    QString decodedExtension() const { return rawPictures() ? QStringLiteral(".pam") : QStringLiteral(".png"); }
    QString workPath(const QString &name) const { return JoinPath(workFolder, name); }
    QString outputPath(const QString &name) const { return outputFolder + name; }
};

// The files a job writes for its own use: the pictures and lists of its work folder, and its
// private files in the output folder. The job removes them at their points of its end; whatever
// is still listed goes with the list.
class JobFiles
{
public:
    explicit JobFiles(Yield yield) : m_yield(std::move(yield)) {}
    ~JobFiles();
    JobFiles(const JobFiles &) = delete;
    JobFiles &operator=(const JobFiles &) = delete;

    QStringList work;         // in the work folder
    QStringList outputTemps;  // the job's own private files in the output folder

    void removeWork();
    void removeOutputTemps();

private:
    Yield m_yield;
};

// What went wrong with the job's writes, its tools' and its work folder's, for what it tells.
struct WriteFailures
{
    bool workFolderFailed = false;  // a tool or a script could not be written to the work folder
    // A picture lost to the work folder (its decode script not written): the job ends with the
    // folder's problem, blaming no picture.
    bool inputsLostToWorkFolder = false;
    // A picture, a bitmap or the joined picture found no room on the work folder's disk: the job
    // ends, telling that once and blaming no picture.
    bool workFolderFull = false;
    bool outputDiskFull = false;  // a file the job writes found no room in the output folder
    QByteArray toolWords;         // what the last tool that failed wrote to its standard error, at its end
    qint32 toolExit = 0;          // the last tool's exit code (see JobContext::runTool)
    int writeError = 0;           // errno of the job's own last failed write into the output folder

    // A picture was lost to the work folder: no result is made without it.
    bool lostToWorkFolder() const { return workFolderFull || inputsLostToWorkFolder; }
    // When the job's own files could not be written, the inputs are not to blame (WorkFolder, or
    // WorkFolderFull when their disk had no room).
    JobProblem workFolderProblem(const QString &workFolder) const;
    // After a failed write into the output folder: the usual reason, a full disk, named.
    QString outputDiskNote(const QString &outputFolder) const;
    // After a failed write into the output folder, why, beginning with a blank: the folder gone,
    // its disk full, or else the words of the tool that failed. Empty when nothing tells.
    QString outputFailureNote(const QString &outputFolder) const;
};

// One run of JoinImages: what it works in, and what its steps share as they go.
struct JobContext : JobEnvironment
{
    JobContext(JobHost &host, const JobSettings &settings, Trap &trap, QString workFolder,
               QString outputFolder, JobTurns &turns, int fitTarget = 0)
        : JobEnvironment(host, settings, trap, std::move(workFolder), std::move(outputFolder), turns, fitTarget),
          files(yield)
    {}

    JobFiles files;
    WriteFailures failures;
    QList<Messages::LeftOut> leftOut;  // in list order
    QSet<QString> pngNamesUsed;        // keeps apart inputs whose names agree without extension
    JobTimings timings;
    bool abandoned = false;            // the job was stopped: do no more work
    std::unique_ptr<DecodeSlots> decodeSlots;  // with more than one slot, once the first row is decoded
    AsideWork aside;                   // on worker threads; ended before the job lets its folders go
    const HeaderPlan *plan = nullptr;  // the job planned from the headers, before any decode

    // The default full-size job: the joiner decodes the pictures itself (DecodesInJoiner).
    bool decodesInJoiner() const { return plan && DecodesInJoiner(settings, *plan); }

    // No more work: the job was stopped, or a picture was lost to its work folder.
    bool halted() const { return abandoned || failures.lostToWorkFolder(); }
    // After a write of the job's own into the work folder failed with error: true (and the job
    // halted) when the disk had no room for it.
    bool noRoomForWork(int error);
    // A write of the job's own into the work folder, under the trap (at label, when not 0). One
    // that finds no room halts the job without an error report: the job says so once, at its end.
    // True when it was written.
    bool writeWork(int label, const std::function<void()> &write);

    // New private files in the output folder (see OutputFiles), one per suffix, removed when the
    // job ends. Empty when they cannot be made; failures.writeError then says why.
    QStringList newOutputTemps(const QStringList &suffixes);
    // A strip made under a private name becomes the result joined-{number}.png, replacing an
    // earlier strip of that number. Its path, or empty when it cannot (failures.writeError says why).
    QString putStripInPlace(const QString &png, int number);

    // Progress, the window's turn, busy pointer and decode of row j (1-based) of n. The PNG
    // path, or empty when the input is left out (and recorded in leftOut).
    Task<QString> decodeRow(int j, int n, RowLabels labels);

    // The reduced-size join's bitmaps were made by the slots' scripts, right after the decode.
    bool bitmapsMadeInSlots() const { return decodeSlots && decodeSlots->makesBitmaps(); }

    void leaveOut(const QString &input, const QString &reason);

    // Runs a tool and waits (window state 0); a wait ended by a stop of the job marks the job
    // abandoned. The tool's exit code, or ProcessRunner's failure value.
    Task<qint32> runTool(QStringList command);
    // Runs a short tool to its end even when the job has been stopped (see ProcessRunner::RunToEnd).
    Task<qint32> runToolToEnd(QStringList command);
    // The converter: `-out format file`.
    Task<qint32> convert(QString format, QString file);

    JobProblem workFolderProblem() const { return failures.workFolderProblem(workFolder); }
    // Every input was left out: the work folder is to blame when it could not be written, else
    // why (NothingJoined).
    JobProblem nothingJoined(const QString &why) const;
    QString outputDiskNote() const { return failures.outputDiskNote(outputFolder); }
    QString outputFailureNote() const { return failures.outputFailureNote(outputFolder); }
};

// Milliseconds spent in a scope, added to a counter.
class StageTimer
{
public:
    explicit StageTimer(qint64 &counter) : m_counter(counter) { m_timer.start(); }
    ~StageTimer() { m_counter += m_timer.elapsed(); }

private:
    qint64 &m_counter;
    QElapsedTimer m_timer;
};

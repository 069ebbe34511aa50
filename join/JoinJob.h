#pragma once
#include "join/DecodeSlots.h"
#include "join/JoinPlan.h"

#include <QString>
#include <QStringList>

class JobHost;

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

// The "Start Joining" handler: checks the list and the folder, marks the host busy, joins and
// tells the outcome.
JobOutcome PushButton2_Click(JobHost &host, const JobSettings &settings);

// The join routine: tools in, decode, join, encode, tools out. Reports its own failures.
JobOutcome JoinImages(JobHost &host, const JobSettings &settings, const QString &resultPath);

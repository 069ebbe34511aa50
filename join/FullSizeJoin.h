#pragma once
#include "join/Task.h"
#include "plan/JobProblem.h"

#include <QImage>
#include <QString>

struct JobContext;

// The full-size branch: every input decoded and joined by the joiner into a PNG of the job's own
// in the output folder (job.joinedPng), or, when the plan cuts it, the PNG strips of job.strips
// (private too while they are still to be encoded). Returns the problem when no joined PNG was
// made; None when it was.
Task<JobProblem> JoinFullSize(JobContext &job, QString resultPath, bool vertical);

// A picture of the job read at any size the job takes on (Qt's own guard is lower); null on failure.
QImage LoadJobPicture(const QString &path, const char *format);
// The picture at size, with the reduced-size join's filter; alpha kept.
QImage ScaleJobPicture(const QImage &picture, const QSize &size);

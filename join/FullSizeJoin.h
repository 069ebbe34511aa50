#pragma once
#include "join/Task.h"
#include "plan/JobProblem.h"

#include <QString>

struct JobContext;

// The full-size branch: every input decoded and joined by the joiner into a PNG of the job's own
// in the output folder (job.joinedPng), or, when the plan cuts it, the PNG strips of job.strips
// (private too while they are still to be encoded). Returns the problem when no joined PNG was
// made; None when it was.
Task<JobProblem> JoinFullSize(JobContext &job, QString resultPath, bool vertical);

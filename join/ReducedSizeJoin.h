#pragma once
#include "join/Task.h"

#include <QString>

struct JobContext;

// The reduced-size branch: every input decoded, converted to a bitmap, scaled and placed on one
// canvas, saved as a PNG of the job's own in the output folder (job.joinedPng); a left-and-right
// canvas the plan cuts becomes numbered strips instead (job.strips): the results joined-1.png,
// joined-2.png … named after resultPath, or, to be encoded, PNGs of the job's own.
Task<void> JoinReducedSize(JobContext &job, QString resultPath, bool vertical);

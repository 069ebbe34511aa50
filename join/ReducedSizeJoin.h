#pragma once
#include "join/JoinSteps.h"
#include "join/Task.h"

#include <QString>

struct JobContext;

// The reduced-size branch: every input decoded, converted to a bitmap, scaled and placed on one
// canvas, saved as the joined picture, a PNG of the job's own in the output folder; a
// left-and-right canvas the plan cuts becomes numbered strips instead: the results joined-1.png,
// joined-2.png … named after resultPath, or, to be encoded, PNGs of the job's own. With the
// problem when neither was made, or when a picture was lost to the work folder.
Task<Joined> JoinReducedSize(JobContext &job, QString resultPath, bool vertical);

// What the reduced-size branch came to when it broke off before its end: nothing, and why.
Joined ReducedSizeUnmade(const JobContext &job);

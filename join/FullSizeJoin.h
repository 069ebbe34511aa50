#pragma once
#include "join/JoinSteps.h"
#include "join/Task.h"
#include "plan/JobProblem.h"

#include <QString>

struct JobContext;

// The full-size branch: every input decoded and joined by the joiner into the joined picture (raw
// in the work folder when it goes to the encoder that way, else a PNG of the job's own in the
// output folder), or, when the plan cuts it, PNG strips (private too while they are still to be
// encoded). With the problem when neither was made.
Task<Joined> JoinFullSize(JobContext &job, bool vertical);

#pragma once
#include "plan/JobProblem.h"
#include "join/Labels.h"
#include "join/Task.h"

#include <QString>

struct JobContext;

// Encodes the joined picture to {stem}.webp in the output folder, with the carried encoders; stem:
// joined, or a strip's joined-N. The picture is JobContext::joinedPicture (raw, in the work folder)
// for joined when there is one, else png, a PNG under the job's private name in the output folder.
// Returns the problem when no WebP was made though the picture existed; it is then kept for the
// user as a PNG under a name of its own (OutputFiles::KeepPicture), which the problem names.
// Nothing to do (and None) when there is no picture.
Task<JobProblem> EncodeJoined(JobContext &job, EncodeLabels labels, QString stem, QString png);

#pragma once
#include "plan/JobProblem.h"
#include "join/JoinSteps.h"
#include "join/Labels.h"
#include "join/Task.h"

#include <QString>

struct JobContext;

// Encodes the joined picture (raw in the work folder, or a PNG under the job's private name in
// the output folder) to joinedWebp, with the carried encoders: joined.webp, or with strip a
// strip's joined-N.webp, which the plan may not have foreseen and so is checked before it
// replaces a file. Returns the problem when no WebP was made though the picture existed; it is
// then kept for the user as a PNG under a name of its own (OutputFiles::KeepPicture), which the
// problem names and Encoded::kept holds. Nothing to do (and None) when there is no picture.
Task<Encoded> EncodeJoined(JobContext &job, EncodeLabels labels, JoinedPicture picture, QString joinedWebp, bool strip);

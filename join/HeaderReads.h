#pragma once
// The inputs' headers for the job's plan. Thousands of small files read one after another cost
// the job more than its joiner's start; they are read side by side on worker threads, and the job
// waits for them as it waits for a tool, through its turns, never in a loop of its own.
#include "join/JobTurns.h"
#include "join/Task.h"
#include "plan/HeaderPlan.h"

#include <QList>
#include <QStringList>

// One header a path, in order, as ReadInputHeader gives it, with the file's size when it was read.
// A short list is read at once, where it is. None when the job was stopped before all were read.
Task<QList<InputHeader>> ReadInputHeaders(JobTurns &turns, QStringList paths);

#pragma once
// Runs one step of the job (a Task) on the event loop until it ends, for the tests of a step on
// its own: the job's object does the same for the whole job.
#include "TestSupport.h"
#include "join/JobTurns.h"
#include "join/Task.h"

#include <QtGlobal>

namespace TestSupport {

template <typename T>
T Finish(Task<T> task, int timeoutMs = 600000)
{
    task.start();
    if (!waitUntil([&] { return task.done(); }, timeoutMs))
        qFatal("a step of the job did not end in time");
    return task.result();
}

}  // namespace TestSupport

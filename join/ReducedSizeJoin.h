#pragma once
#include <QString>

struct JobContext;

// The reduced-size branch: every input decoded, converted to a bitmap, scaled and placed on one
// canvas, saved as the PNG beside resultPath; a left-and-right canvas that would pass the WebP
// width limit becomes numbered PNG strips instead (job.strips).
void JoinReducedSize(JobContext &job, const QString &resultPath, bool vertical);

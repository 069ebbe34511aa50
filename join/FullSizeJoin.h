#pragma once
#include <QString>

struct JobContext;

// The full-size branch: every input decoded and joined by the joiner into the PNG beside
// resultPath. Returns the problem when no joined PNG was made; empty when it was.
QString JoinFullSize(JobContext &job, const QString &resultPath, bool vertical);

#pragma once
#include "join/JobProblem.h"

#include <QString>
#include <QStringList>

// The job replaces or removes some files: the strips it writes (joined-N.png of a reduced-size
// join, while it still reads its inputs; joined-N.webp with --split), the temporary files that
// jobs ended outright left in the output folder, and every file of the work folder. An input that
// is one of them (the same file, by device and inode, whatever path names it) would be lost or
// joined half-written, so the job refuses up front. joined.webp is not among them: it is read
// before the new result replaces it. Nor is an earlier strip the job does not write again: an
// input is never removed as a stale result. Nor are joined.png and joined.bmp: the job never
// touches them.
//
// strips: the names of the strips the job writes in the output folder. leftoversRemoved: the job
// removes the leftovers of jobs gone (OutputFiles::RemoveLeftovers). None when no input is such a
// file; otherwise InputAtRisk, naming the input and what to do.
JobProblem OverwrittenInputProblem(const QStringList &inputs, const QString &workFolder,
                                   const QString &outputFolder, const QStringList &strips, bool leftoversRemoved);

#pragma once
#include "join/JobProblem.h"

#include <QString>
#include <QStringList>

// The job replaces or removes some files of the output folder before it has read all its
// inputs: the strips joined-N.png of a reduced-size join, and the temporary files that jobs ended
// outright left there; it also replaces every file of the work folder. An input that is one of
// them (the same file, by device and inode, whatever path names it) would be lost or joined
// half-written, so the job refuses up front. joined.webp is not among them: it is read before the
// new result replaces it. Nor are joined.png and joined.bmp: the job never touches them.
//
// leftoversRemoved: the job removes the leftovers of jobs gone (OutputFiles::RemoveLeftovers).
// None when no input is such a file; otherwise InputAtRisk, naming the input and what to do.
JobProblem OverwrittenInputProblem(const QStringList &inputs, const QString &workFolder,
                                   const QString &outputFolder, bool leftoversRemoved);

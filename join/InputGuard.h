#pragma once
#include "join/JobProblem.h"

#include <QString>
#include <QStringList>

// The job deletes or replaces some files before it has read its inputs: joined.png, joined.bmp
// and the strips joined-N.* in the output folder, its temporary names there, and every file of
// the work folder. An input that is one of them (the same file, by device and inode, whatever
// path names it) would be lost or joined half-written, so the job refuses up front.
// joined.webp is not among them: it is read before the new result replaces it.
//
// None when no input is such a file; otherwise InputAtRisk, naming the input and what to do.
JobProblem OverwrittenInputProblem(const QStringList &inputs, const QString &workFolder,
                                   const QString &outputFolder);
